// Device controls for the tests, written from what the drivers expect: each
// has a model of its device, a log of the calls it took (dispatch id, kind and
// argument types, which it checks), and a switch that makes calls fail.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/ActiveX.h"

namespace fakeax {

using activex::TInvokeKind;
using activex::TVariant;
using activex::TVarType;

struct TCall {
  std::int32_t Dispid = 0;
  TInvokeKind Kind = TInvokeKind::Method;
  std::vector<double> Args;
  bool operator==(const TCall&) const = default;
};

// Shared by the fake and the test, so the test sees the log after the driver freed the control.
struct TFakeState {
  std::vector<TCall> Log;
  bool Fail = false;
  int Created = 0;
  int Released = 0;
  void* Owner = nullptr;
  std::vector<TCall> Calls(std::int32_t dispid) const {
    std::vector<TCall> r;
    for (const auto& c : Log)
      if (c.Dispid == dispid) r.push_back(c);
    return r;
  }
};

// The argument types of a member: checked on every call.
struct TSignature {
  TInvokeKind Kind;
  std::vector<TVarType> Types;
};

using TMembers = std::map<std::pair<std::int32_t, TInvokeKind>, TSignature>;

// A call checked against a control's members: one of them, with its count and types of arguments.
inline void ExpectMemberCall(const TMembers& members, std::int32_t dispid, TInvokeKind kind,
                             std::span<const TVariant> args) {
  const auto it = members.find({dispid, kind});
  EXPECT_NE(it, members.end()) << "no member " << dispid << " of kind " << static_cast<int>(kind);
  if (it == members.end()) return;
  EXPECT_EQ(args.size(), it->second.Types.size()) << "dispid " << dispid;
  for (std::size_t i = 0; i < args.size() && i < it->second.Types.size(); ++i)
    EXPECT_EQ(args[i].Type, it->second.Types[i]) << "dispid " << dispid << " argument " << i;
}

class TFakeControl : public activex::IDispatchObject {
 public:
  TFakeControl(std::shared_ptr<TFakeState> state, TMembers members)
      : state_(std::move(state)), members_(std::move(members)) {
    ++state_->Created;
  }
  ~TFakeControl() override { ++state_->Released; }

  TVariant Invoke(std::int32_t dispid, TInvokeKind kind, std::span<TVariant> args) override {
    ExpectMemberCall(members_, dispid, kind, args);
    TCall call{dispid, kind, {}};
    for (const auto& a : args) call.Args.push_back(a.AsDouble());
    state_->Log.push_back(std::move(call));
    if (state_->Fail) throw activex::TActiveXError("call failed");
    return Answer(dispid, kind, args);
  }

 protected:
  virtual TVariant Answer(std::int32_t dispid, TInvokeKind kind, std::span<TVariant> args) = 0;
  std::shared_ptr<TFakeState> state_;

 private:
  TMembers members_;
};

// Registers a control for a test and removes every one at its end.
class TControlScope {
 public:
  TControlScope() { activex::ClearControls(); }
  ~TControlScope() { activex::ClearControls(); }
  TControlScope(const TControlScope&) = delete;
  TControlScope& operator=(const TControlScope&) = delete;
};

}  // namespace fakeax
