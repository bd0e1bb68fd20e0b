// The base of panel-bound components: its look on the sheet and its hint.
#include <gtest/gtest.h>

#include "testsupport/core/StreamFixtures.h"

namespace {

TEST(PanelBoundComponent, SymbolColoursAndHelpSetItApart) {
  auto led = MakeObject<TStreamLed>();
  EXPECT_EQ(led->BodyColor1, 0xEAEAEA);
  EXPECT_EQ(led->BodyColor2, 0xCAA0A0);
  EXPECT_EQ(led->HelpContext, 17900);
}

TEST(PanelBoundComponent, HintQuotesTheElementHint) {
  auto led = MakeObject<TStreamLed>();
  led->SetNumber(3);
  const std::string own = led->GetHint();
  EXPECT_EQ(own, "LED 3\rLED");
  TFakeElement element;
  led->SetPanelElement(&element);
  EXPECT_EQ(led->GetHint(), own);
  element.Hint = "Start";
  EXPECT_EQ(led->GetHint(), own + "\r\"Start\"");
}

}  // namespace
