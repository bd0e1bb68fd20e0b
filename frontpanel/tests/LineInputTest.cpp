// What the numeric and the text input share as one-line inputs: the record head
// of old versions and the web form of their detail page.
#include <QApplication>

#include <string>
#include <vector>

#include "PanelFixture.h"
#include "frontpanel/FP_Eingabe.h"
#include "frontpanel/FP_TextInput.h"
#include "platform/StringList.h"

namespace {

// Per class: the name and typed text the web form shows, the text escaped as the
// form carries it, the element's default width and its hint.
template <class T>
struct TWebCase;
template <>
struct TWebCase<TNumEingabe> {
  static constexpr const char* kName = "NE1";
  static constexpr const char* kText = " 1<2\"&";
  static constexpr const char* kEscaped = " 1&lt;2&quot;&amp;";
  static constexpr int kWidth = 96;
  static constexpr const char* kHint = "Numerische Eingabe";
};
template <>
struct TWebCase<TFP_Str_Edit> {
  static constexpr const char* kName = "$EDT1";
  static constexpr const char* kText = "a\"<b>&";
  static constexpr const char* kEscaped = "a&quot;&lt;b&gt;&amp;";
  static constexpr int kWidth = 160;
  static constexpr const char* kHint = "Texteingabe";
};

template <class T>
class LineInputs : public PanelWebDialogTest {};
using TLineInputClasses = ::testing::Types<TNumEingabe, TFP_Str_Edit>;
TYPED_TEST_SUITE(LineInputs, TLineInputClasses);

TYPED_TEST(LineInputs, BeforeVersion43TheHeadHasNoWebSettingsAndTheBevelIsOneNarrower) {
  TypeParam e;
  e.BevelWidth = 3;
  TBytes web;
  web.Int(e.SortIndex).Bool(true).Bool(true).Int(0).Int(0);
  const std::string head = ElementHead(e);
  ASSERT_EQ(head.substr(head.size() - web.s.size()), web.s);
  TypeParam old;
  ReadBytes(head.substr(0, head.size() - web.s.size()) + ElementTail(e), [&](TStream& s, TReader& r) {
    old.ReadFromStream(s, r, 42);
    EXPECT_EQ(s.Position(), s.Size());
  });
  EXPECT_EQ(old.BevelWidth, 2);
}

TYPED_TEST(LineInputs, WebFormCarriesTheEscapedTextAndTheMapOneArea) {
  using Case = TWebCase<TypeParam>;
  this->WebFolder();
  TypeParam e;
  e.FullName = Case::kName;
  e.SetEditText(Case::kText);
  TStringList lines;
  e.WriteDetailHtml(lines);
  const int k = lines.Count();
  ASSERT_GE(k, 5);
  const std::vector<std::string> tail(lines.begin() + (k - 5), lines.end());
  const std::string width = std::to_string(Case::kWidth);
  EXPECT_EQ(tail, (std::vector<std::string>{
                      "</BR>",
                      "<form action=\"/Submit\">",
                      "<input style=\"width:" + width + "px;\" name=\"Client0.FPL0." + Case::kName +
                          "\" type=\"text\" size=\"30\" maxlength=\"30\" Value=\"" + Case::kEscaped + "\">",
                      "<input type=\"submit\" value=\"" + Translate("Absenden") + "\">",
                      "</form>",
                  }));
  TStringList map;
  e.WriteImageHtml(map);
  ASSERT_EQ(map.Count(), 4);
  EXPECT_EQ(map[2], "<area shape=\"rect\" coords=\"0,0," + width + ",21\" HREF=\"/Details?ClientNo=0&FPLNo=0&Control=" +
                        Case::kName + "&Action=1\"alt=\"" + Case::kHint + "\" title=\"" + Case::kHint + "\">");
}

}  // namespace
