// The running panel's slider moved by the real keyboard and wheel: Page Up and Page
// Down, wheel notches and the "= INC" and "= DEC" hot keys move the knob every time
// until it reaches the end, also where a logarithmic characteristic crowds several
// whole values onto one pixel.
#include <QTest>

#include <sstream>
#include <string>
#include <vector>

#include "UserInput.h"
#include "WindowManager.h"
#include "core/Hotkey.h"
#include "frontpanel/FP_Slider.h"
#include "registry/Families.h"

namespace {

enum class TInput { PageKeys, Wheel, HotKeys };

struct TSliderRow {
  TInput Input;
  std::uint8_t Characteristic;  // 0 linear, 1 logarithmic up, 2 logarithmic down
  bool Up;
};

std::string Name(const TSliderRow& r) {
  static const char* const inputs[] = {"Page Up/Down", "wheel", "hot keys INC/DEC"};
  static const char* const characteristics[] = {"linear", "logarithmic up", "logarithmic down"};
  return std::string(inputs[static_cast<int>(r.Input)]) + ", " + characteristics[r.Characteristic] +
         (r.Up ? ", up from the min end" : ", down from the max end");
}

class SliderKeys : public PanelOnTheServerTest {
 protected:
  void SetUp() override {
    PanelOnTheServerTest::SetUp();
    if (IsSkipped()) return;
    ShowMainWindow();
    if (HasFatalFailure()) return;
    TIOBauteil* c = PlaceByName("TBTSlider");
    ASSERT_NE(c, nullptr);
    slider_ = dynamic_cast<TSlider*>(c->PanelElement);
    ASSERT_NE(slider_, nullptr);
    Fp().Root().DeselectElement(slider_);
    slider_->SetBounds(20, 20, slider_->Width, slider_->Height);
    slider_->Hotkeys[0]->KeyCode = 'A';
    slider_->Hotkeys[0]->ActionIndex = 5;  // "= INC"
    slider_->Hotkeys[1]->KeyCode = 'B';
    slider_->Hotkeys[1]->ActionIndex = 6;  // "= DEC"
    Form->RootSheet->SetAllSelected(false);
    Form->StartSimulation();
    ASSERT_TRUE(globals::SimulationRunning);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Fp()));
    ASSERT_TRUE(TXUser::Activate(Fp()));
  }
  void TearDown() override {
    if (Form && globals::SimulationRunning) Form->SB_StopClick();
    PanelOnTheServerTest::TearDown();
  }
  panel::TFrontPanel& Fp() { return dynamic_cast<panel::TFrontPanel&>(*Form->FrontPanel); }

  // The inputs of one row, `count` of them.
  bool Send(const TSliderRow& r, int count) {
    switch (r.Input) {
      case TInput::PageKeys: return User.Key(r.Up ? "Prior" : "Next", count);
      case TInput::Wheel: return User.Wheel(*slider_, r.Up, count);
      case TInput::HotKeys: return User.Key(r.Up ? "a" : "b", count);
    }
    return false;
  }

  TSlider* slider_ = nullptr;
  TXUser User;
};

TEST_F(SliderKeys, EveryMoveMovesTheKnobUntilAnEnd) {
  const TSliderRow rows[] = {
      {TInput::PageKeys, 0, true}, {TInput::PageKeys, 0, false}, {TInput::PageKeys, 1, true},
      {TInput::PageKeys, 1, false}, {TInput::PageKeys, 2, true}, {TInput::PageKeys, 2, false},
      {TInput::Wheel, 1, true},     {TInput::Wheel, 2, false},    {TInput::HotKeys, 1, false},
      {TInput::HotKeys, 2, true},
  };
  slider_->SetMinWert(0);
  slider_->SetMaxWert(100);
  slider_->GanzWert = true;
  const int a = slider_->A(), b = slider_->B();
  ASSERT_GT(b - a, 100) << "more pixels than values: a move is one whole value";
  // Focused as a person focuses it: a click on the element beside the groove.
  ASSERT_TRUE(User.Click(*slider_, QPoint(3, slider_->Height / 2)));
  ASSERT_TRUE(QTest::qWaitFor([this] { return slider_->hasFocus(); }));
  for (const TSliderRow& row : rows) {
    SCOPED_TRACE(Name(row));
    slider_->Charakteristik = row.Characteristic;
    const int from = row.Up ? a : b, to = row.Up ? b : a, step = row.Up ? 1 : -1;
    slider_->SetStellung(from);
    // The knob's position before each input, and after the last.
    std::vector<int> seen;
    User.BeforeInput = [&] { seen.push_back(slider_->GetStellung()); };
    ASSERT_TRUE(Send(row, b - a + 10));
    User.BeforeInput = nullptr;
    QApplication::processEvents();
    seen.push_back(slider_->GetStellung());
    // Each input moves the knob toward the end, or finds it there.
    auto moved = [&](std::size_t i) { return seen[i] == to || (seen[i + 1] - seen[i]) * step > 0; };
    std::size_t i = 0;
    while (i + 1 < seen.size() && moved(i)) ++i;
    EXPECT_EQ(i + 1, seen.size()) << "input " << i + 1 << " left the knob at position " << seen[i];
    EXPECT_EQ(seen.back(), to) << "stopped at the value " << slider_->GetWert();
  }
}

}  // namespace
