// Components whose one input or output has no name: their symbol draws none beside
// the pin, where a component with named pins draws its names.
#include <algorithm>
#include <functional>
#include <memory>

#include "PanelFixture.h"
#include "frontpanel/bound/BT_Bars.h"
#include "frontpanel/bound/BT_Einsteller.h"
#include "frontpanel/bound/BT_LED.h"
#include "frontpanel/bound/BT_Media.h"
#include "frontpanel/bound/BT_NumDisplay.h"
#include "testsupport/platform/CanvasCalls.h"

namespace {

using UnnamedPins = PanelTest;

// The texts the symbol draws, in order.
std::vector<std::string> SymbolTexts(TIOBauteil& c) {
  TRecordingCanvas canvas(400, 400);
  c.Paint(canvas);
  std::vector<std::string> texts;
  // Keeps only the text calls of the painting, so captions and pin names come out together and
  // lines or boxes are left out.
  for (const TCanvasCall& call : canvas.CallsNamed("TextOut")) texts.push_back(call.Text);
  return texts;
}

// Compares whole texts: a longer caption that merely contains the wanted text does not count as a
// match.
bool Draws(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST_F(UnnamedPins, SingleValuePinsDrawNoName) {
  // The table holds functions that make the components, so each one is created within its own
  // trace and destroyed before the next.
  const struct {
    const char* Class;
    std::function<std::unique_ptr<TIOBauteil>()> Make;
  } cases[] = {
      {"LED", [] { return MakeObject<TBTLed>(); }},
      {"plastic lamp", [] { return MakeObject<TBTLampe>(); }},
      {"LED bar", [] { return MakeObject<TBTLedBar>(); }},
      {"light bar", [] { return MakeObject<TBTLeuchtbalken>(); }},
      {"numeric display", [] { return MakeObject<TBTNumDisplay>(); }},
      {"pointer instrument", [] { return MakeObject<TBTZeiger>(); }},
      {"slide projector", [] { return MakeObject<TBTProjektor>(); }},
      {"analog slider", [] { return MakeObject<TBTSlider>(); }},
      {"analog knob", [] { return MakeObject<TBTPoti>(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Class);
    const std::unique_ptr<TIOBauteil> component = c.Make();
    // The sum covers both kinds, a display with one input and a control with one output. The loop
    // below can then go over both lists, as one of them is empty.
    ASSERT_EQ(component->Inputs.size() + component->Outputs.size(), 1u);
    for (const auto* pins : {&component->Inputs, &component->Outputs})
      for (const auto& pin : *pins) EXPECT_EQ(pin->Name, "");
    const std::vector<std::string> texts = SymbolTexts(*component);
    EXPECT_FALSE(Draws(texts, "E0"));
    EXPECT_FALSE(Draws(texts, "A0"));
  }
}

// The same look at a symbol with named pins finds its names.
TEST_F(UnnamedPins, NamedPinsAreDrawn) {
  // Without this counterpart, the test above would also pass if SymbolTexts returned nothing at
  // all. Here the same helper has to find names that are really drawn.
  const auto led = MakeObject<TBTLEDDisplay>();
  const std::vector<std::string> texts = SymbolTexts(*led);
  for (const char* name : {"IN", "R", "G", "B", "EN"}) EXPECT_TRUE(Draws(texts, name)) << name;
  const auto digital = MakeObject<TBTDSlider>();
  EXPECT_TRUE(Draws(SymbolTexts(*digital), "D7"));
}

}  // namespace
