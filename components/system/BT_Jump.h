// A jump and its targets carry a signal across a sheet without a wire: every
// target on the same sheet whose name (caption) equals a jump's puts that jump's
// input on its output, as text. Pairing is fixed at start; the last jump of a
// name in the sheet's object order wins, and macro sheets stay apart.
#pragma once

#include <string>

#include "core/FamilyMember.h"
#include "core/Services.h"

// One input without a name.
class TBTJump final : public TBTFamily, public IJumpComponent {
 public:
  TBTJump();

  // Jump names are this many characters at most.
  static constexpr std::size_t kMaxName = 6;

  void NameInputs() override;
  void Calculate() override;
  int EditProperties() override;
  TRect GetBounds() const override;
  void Paint(TCanvas& canvas) override;

  // The input's text in the last cycle.
  const std::string& JumpText() const { return jumpText_; }

 private:
  std::string jumpText_;
};

// "$" out; named "?" until a jump is chosen.
class TBTJumpTarget final : public TBTFamily {
 public:
  TBTJumpTarget();

  void Init() override;
  void NameOutputs() override;
  void SimStart() override;
  void Calculate() override;
  int EditProperties() override;
  TRect GetBounds() const override;
  void Paint(TCanvas& canvas) override;

  const TBTJump* Source() const { return source_; }

 private:
  const TBTJump* source_ = nullptr;
};
