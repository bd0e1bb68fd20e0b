// A control for every class identifier the device-control drivers create, for the
// programs that run all of them at once: one that answers every call with
// changing data and writes each reference argument, or one that stays silent
// (opens succeed, reads give nothing and leave the references as they were).
#pragma once

#include <cstdint>
#include <memory>

#include "hardware/vendor/AX_Controls.h"
#include "platform/ActiveX.h"

namespace fakeax {

enum class TAnswers { Data, Silent };

class TEveryControl : public activex::IDispatchObject {
 public:
  TEveryControl(TAnswers answers, std::int32_t openDispid) : answers_(answers), openDispid_(openDispid) {}

  activex::TVariant Invoke(std::int32_t dispid, activex::TInvokeKind kind, std::span<activex::TVariant> args) override {
    if (dispid == openDispid_ && kind == activex::TInvokeKind::Method) return activex::TVariant::Boolean(true);
    if (answers_ == TAnswers::Silent) return {};
    ++n_;
    for (auto& a : args) a.Store(static_cast<double>(n_ % 7));
    return activex::TVariant::Double(static_cast<double>(n_ % 11) - 5);
  }

 private:
  TAnswers answers_;
  std::int32_t openDispid_;
  long n_ = 0;
};

// Registers one for each class identifier; activex::ClearControls() removes them.
inline void RegisterEveryFakeControl(TAnswers answers) {
  struct TClass {
    const char* Id;
    std::int32_t Open;  // the member that opens the device and answers success, or 0
  };
  const TClass classes[] = {{TAD_USB2XX::Ids.ClassId, TAD_USB2XX::Ids.Open},
                            {TAD_USB::Ids.ClassId, TAD_USB::Ids.Open},
                            {TLjackuwx::ClassIdText, 0},
                            {TmeMPIO::ClassIdText, 0},
                            {TmeMADfo::Ids.ClassId, 0},
                            {TmeMADDA::Ids.ClassId, 0},
                            {TPC20::ClassIdText, 0},
                            {TLIBADX::ClassIdText, TLIBADX::kOpen}};
  for (const TClass& c : classes) {
    const std::int32_t open = c.Open;
    activex::RegisterControl(c.Id, [answers, open](void*) { return std::make_unique<TEveryControl>(answers, open); });
  }
}

}  // namespace fakeax
