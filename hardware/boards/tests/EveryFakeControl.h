// A control for every class identifier the device-control drivers create, for the
// programs that run all of them at once: one that answers every call with
// changing data and writes each reference argument, or one that stays silent
// (opens succeed, reads give nothing and leave the references as they were).
// Each checks every call against its class's members, as the device fakes do.
#pragma once

#include <cstdint>
#include <memory>

#include "FakeMembers.h"
#include "hardware/boards/AX_Controls.h"
#include "platform/ActiveX.h"

namespace fakeax {

enum class TAnswers { Data, Silent };

class TEveryControl : public activex::IDispatchObject {
 public:
  TEveryControl(TAnswers answers, std::int32_t openDispid, const TMembers& members)
      : answers_(answers), openDispid_(openDispid), members_(members) {}

  activex::TVariant Invoke(std::int32_t dispid, activex::TInvokeKind kind, std::span<activex::TVariant> args) override {
    ExpectMemberCall(members_, dispid, kind, args);
    if (dispid == openDispid_ && kind == activex::TInvokeKind::Method) return activex::TVariant::Boolean(true);
    if (answers_ == TAnswers::Silent) return {};
    ++n_;
    for (auto& a : args) a.Store(static_cast<double>(n_ % 7));
    return activex::TVariant::Double(static_cast<double>(n_ % 11) - 5);
  }

 private:
  TAnswers answers_;
  std::int32_t openDispid_;
  const TMembers& members_;
  long n_ = 0;
};

// Registers one for each class identifier; activex::ClearControls() removes them.
inline void RegisterEveryFakeControl(TAnswers answers) {
  static const TMembers voltcraft3 = VoltcraftMembers(TAD_USB2XX::Ids), voltcraft4 = VoltcraftMembers(TAD_USB::Ids),
                        u12 = U12Members(), pio = MemPioMembers(), madda = MemAdMembers(), pc20 = Pc20Members(),
                        libadx = LibadxMembers();
  struct TClass {
    const char* Id;
    std::int32_t Open;  // the member that opens the device and answers success, or 0
    const TMembers* Members;
  };
  const TClass classes[] = {{TAD_USB2XX::Ids.ClassId, TAD_USB2XX::Ids.Open, &voltcraft3},
                            {TAD_USB::Ids.ClassId, TAD_USB::Ids.Open, &voltcraft4},
                            {TLjackuwx::ClassIdText, 0, &u12},
                            {TmeMPIO::ClassIdText, 0, &pio},
                            {TmeMADfo::Ids.ClassId, 0, &madda},
                            {TmeMADDA::Ids.ClassId, 0, &madda},
                            {TPC20::ClassIdText, 0, &pc20},
                            {TLIBADX::ClassIdText, TLIBADX::kOpen, &libadx}};
  for (const TClass& c : classes) {
    const std::int32_t open = c.Open;
    const TMembers* members = c.Members;
    activex::RegisterControl(
        c.Id, [answers, open, members](void*) { return std::make_unique<TEveryControl>(answers, open, *members); });
  }
}

}  // namespace fakeax
