// What the numeric and the text input share as one-line inputs: the record head
// of old versions and the web form of their detail page.
#include <QApplication>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DetailPage.h"
#include "PanelFixture.h"
#include "frontpanel/FP_Eingabe.h"
#include "frontpanel/FP_TextInput.h"
#include "platform/StringList.h"

namespace {

class LineInputs : public PanelWebDialogTest {};

// Per class: a new element, the name and typed text its web form shows, the text
// escaped as the form carries it, the element's default width and its hint.
struct TLineInputCase {
  std::function<std::unique_ptr<TLineInput>()> make;
  const char* name;
  const char* text;
  const char* escaped;
  int width;
  const char* hint;
};

const TLineInputCase kCases[] = {
    {[] { return std::make_unique<TNumEingabe>(); }, "NE1", " 1<2\"&", " 1&lt;2&quot;&amp;", 96, "Numerische Eingabe"},
    {[] { return std::make_unique<TFP_Str_Edit>(); }, "$EDT1", "a\"<b>&", "a&quot;&lt;b&gt;&amp;", 160, "Texteingabe"},
};

TEST_F(LineInputs, BeforeVersion43TheHeadHasNoWebSettingsAndTheBevelIsOneNarrower) {
  for (const TLineInputCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto e = c.make();
    e->BevelWidth = 3;
    TBytes web;
    web.Int(e->SortIndex).Bool(true).Bool(true).Int(0).Int(0);
    const std::string head = ElementHead(*e);
    ASSERT_EQ(head.substr(head.size() - web.s.size()), web.s);
    const auto old = c.make();
    ReadBytes(head.substr(0, head.size() - web.s.size()) + ElementTail(*e), [&](TStream& s, TReader& r) {
      old->ReadFromStream(s, r, 42);
      EXPECT_EQ(s.Position(), s.Size());
    });
    EXPECT_EQ(old->BevelWidth, 2);
  }
}

TEST_F(LineInputs, WebFormCarriesTheEscapedTextAndTheMapOneArea) {
  WebFolder();
  for (const TLineInputCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto e = c.make();
    e->FullName = c.name;
    e->SetEditText(c.text);
    const std::string width = std::to_string(c.width), name = c.name, hint = c.hint;
    EXPECT_EQ(DetailHtmlTail(*e, 5),
              (std::vector<std::string>{
                  "</BR>",
                  "<form action=\"/Submit\">",
                  "<input style=\"width:" + width + "px;\" name=\"Client0.FPL0." + name +
                      "\" type=\"text\" size=\"30\" maxlength=\"30\" Value=\"" + c.escaped + "\">",
                  "<input type=\"submit\" value=\"" + Translate("Absenden") + "\">",
                  "</form>",
              }));
    TStringList map;
    e->WriteImageHtml(map);
    ASSERT_EQ(map.Count(), 4);
    EXPECT_EQ(map[2], "<area shape=\"rect\" coords=\"0,0," + width +
                          ",21\" HREF=\"/Details?ClientNo=0&FPLNo=0&Control=" + name + "&Action=1\"alt=\"" + hint +
                          "\" title=\"" + hint + "\">");
  }
}

}  // namespace
