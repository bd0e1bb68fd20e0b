// The body text of every text class, checked as drawing calls: the text, its
// place over the body centre, its font and its colour selected and not.
#include "platform/Graphics.h"
#include "testsupport/components/SystemFixtures.h"

namespace {

// One row per class. Cls is both the name passed to Create and the suffix of the generated test's
// name, so it must be unique and hold only letters, digits and underscores. Body is compared
// exactly, case included.
struct TBodyCase {
  const char* Cls;
  const char* Body;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TBodyCase. Failures then show the class name instead of the raw bytes of two pointers.
void PrintTo(const TBodyCase& c, std::ostream* os) { *os << c.Cls; }

class BodyTexts : public ::testing::TestWithParam<TBodyCase> {};

TEST_P(BodyTexts, CentredAboveTheMiddleInArial38) {
  const TBodyCase& c = GetParam();
  auto component = Create(c.Cls);
  // Any colour other than red would do: the expectation below has to tell the caption colour from
  // the selection colour.
  component->CaptionColor = 0x336699;
  for (bool selected : {false, true}) {
    component->Selected = selected;
    // A fresh canvas for each pass keeps the unselected pass's calls out of the selected one,
    // where exactly one body text is expected.
    TRecordingCanvas canvas(2000, 2000);
    component->Paint(canvas);
    std::vector<TCanvasCall> body;
    // The font height alone picks out the body, so other texts painted at height 38 would break
    // the count. The count is an ASSERT because front() on an empty vector is undefined.
    for (const TCanvasCall& call : canvas.CallsNamed("TextOut"))
      if (call.Font.Height == 38) body.push_back(call);
    ASSERT_EQ(body.size(), 1u) << "selected " << selected;
    const TCanvasCall& text = body.front();
    // Painting is over, so changing the font here affects only TextWidth, which must measure in
    // the font the body is expected to use.
    canvas.Font.Name = "ARIAL";
    canvas.Font.Height = 38;
    canvas.Font.Style = 0;
    const int cx = (component->Body.Left + component->Body.Right) / 2;
    const int cy = (component->Body.Top + component->Body.Bottom) / 2;
    EXPECT_EQ(text.Text, c.Body);
    // The halves are taken separately, each dropping its remainder. With Left 0, Right 101 and a
    // width of 41, cx is 50 and x is 50 - 20 = 30; halving 100 - 41 at once would give 29.
    EXPECT_EQ(text.Args, (std::vector<int>{cx - canvas.TextWidth(c.Body) / 2, cy - 24}));
    EXPECT_EQ(text.Font.Name, "ARIAL");
    EXPECT_EQ(text.Font.Style, 0u);
    EXPECT_EQ(text.Font.Color, selected ? clr::Red : TColor{0x336699});
    EXPECT_EQ(text.Brush.Style, bsClear);
    EXPECT_EQ(canvas.Brush.Style, bsSolid) << "the brush is solid again after";
  }
}

// The same 22 classes stand in the table of the next test, so a new text class needs a row in
// both.
INSTANTIATE_TEST_SUITE_P(
    EveryTextClass, BodyTexts,
    ::testing::Values(TBodyCase{"TBT_Str_Fest", "CNST"}, TBodyCase{"TBT_Str_Value", "VAL"},
                      TBodyCase{"TBTStrPlus", "ADD"}, TBodyCase{"TBTStrCopy", "COPY"},
                      TBodyCase{"TBTStrReplace", "RPLCE"}, TBodyCase{"TBTStrCompare", "CMP"},
                      TBodyCase{"TBTStrChr", "CHR"}, TBodyCase{"TBTStrASCII", "ASC"},
                      TBodyCase{"TBTStrInsert", "INS"}, TBodyCase{"TBTStrLength", "LEN"},
                      TBodyCase{"TBTStrPos", "POS"}, TBodyCase{"TBTStrTrim", "TRIM"},
                      TBodyCase{"TBTStrUpper", "UPP"}, TBodyCase{"TBTStrIndex", "INDX"},
                      TBodyCase{"TBTStrDelete", "DEL"}, TBodyCase{"TBTStrBuffer", "BUFFER"},
                      TBodyCase{"TBTStrMux", "MUX"}, TBodyCase{"TBTStrHold", "HOLD"},
                      TBodyCase{"TBTStrInfo", "INFO"}, TBodyCase{"TBTStrFormat", "FMT"},
                      TBodyCase{"TBTStrParts", "PART"}, TBodyCase{"TBTStrCRC", "CRC"}),
    [](const auto& info) { return std::string(info.param.Cls); });

// Prefix, type name, pins, help and dialog of every class, as the family's table gives them.
TEST(TextClasses, PrefixesTypeNamesAndPins) {
  struct TRow {
    const char* Cls;
    const char* Prefix;
    const char* TypeName;
    std::vector<std::string> Inputs;
    std::vector<std::string> Outputs;
    bool Dialog;
  };
  // Pin names are listed in index order, which need not be ascending: TBTStrParts has "$4" at
  // output 0 and "$1" at output 3.
  const TRow rows[] = {
      {"TBT_Str_Fest", "$CNST", "$Const", {}, {"$"}, true},
      {"TBT_Str_Value", "$VAL", "$Value", {"$"}, {"V"}, false},
      {"TBTStrPlus", "$ADD", "$Add", {"$1", "$2"}, {"$"}, true},
      {"TBTStrCopy", "$C", "$Copy", {"$", "P", "N"}, {"$"}, false},
      {"TBTStrReplace", "$RPL", "$Replace", {"$", "$Old", "$New", "All", "CS"}, {"$"}, false},
      {"TBTStrCompare", "$CMP", "$Compare", {"$A", "$B"}, {"A>B", "A=B", "A<B"}, false},
      {"TBTStrChr", "$CHR", "$Character", {"ASC"}, {"$CHR"}, false},
      {"TBTStrASCII", "$ASC", "$ASCII", {"$CHR"}, {"ASC"}, false},
      {"TBTStrInsert", "$INS", "$Insert", {"$", "$Ins", "Pos"}, {"$"}, false},
      {"TBTStrLength", "$LEN", "$Length", {"$"}, {"L"}, false},
      {"TBTStrPos", "$POS", "$Position", {"$M", "$S"}, {"Pos"}, false},
      {"TBTStrTrim", "$TRM", "$Trim", {"$", "L", "R"}, {"$"}, false},
      {"TBTStrUpper", "$UPP", "$Upper", {"$", "U/L"}, {"$"}, false},
      {"TBTStrIndex", "$Idx", "$Index", {"$", "[i]"}, {"$Chr"}, false},
      {"TBTStrDelete", "$DEL", "$Delete", {"$", "P", "N"}, {"$"}, false},
      {"TBTStrBuffer", "$BUF", "$Buffer", {"$", "|W", "|R", "/CLR", "N"}, {"$Buf", "$Data"}, false},
      {"TBTStrMux",
       "$MUX",
       "$Multiplexer",
       {"EN", "S0", "S1", "S2", "$0", "$1", "$2", "$3", "$4", "$5", "$6", "$7"},
       {"$"},
       true},
      {"TBTStrHold", "$HLD", "$Hold", {"$", "/Hld"}, {"$"}, false},
      {"TBTStrInfo", "$Inf", "$Info", {}, {"$N", "$I"}, true},
      {"TBTStrFormat", "$FMT", "$Format", {"V"}, {"$"}, true},
      {"TBTStrParts", "$Part", "$Part", {"$"}, {"$4", "$3", "$2", "$1"}, true},
      {"TBTStrCRC", "$CRC", "$CRC", {"$D", "C", "P", "I", "/R1", "/R2", "/R3", "FX"}, {"CRC"}, false},
  };
  for (const TRow& r : rows) {
    // The expectations below do not stop the loop, so the trace tells which class each failure
    // belongs to.
    SCOPED_TRACE(r.Cls);
    auto c = Create(r.Cls);
    EXPECT_EQ(c->Prefix, r.Prefix);
    EXPECT_EQ(c->GetTypeName(), r.TypeName);
    std::vector<std::string> inputs, outputs;
    for (const auto& p : c->Inputs) inputs.push_back(p->Name);
    for (const auto& p : c->Outputs) outputs.push_back(p->Name);
    // Comparing whole vectors checks the number and order of the pins as well as their names.
    EXPECT_EQ(inputs, r.Inputs);
    EXPECT_EQ(outputs, r.Outputs);
    EXPECT_EQ(c->HasProperties, r.Dialog);
    if (!r.Dialog) {
      EXPECT_EQ(c->EditProperties(), 0) << "no dialog";
    }
    // Cls is a plain pointer, so it is wrapped in a string to compare characters rather than
    // addresses.
    EXPECT_EQ(c->HelpContext, std::string(r.Cls) == "TBTStrCRC" ? 35012 : 35010);
    EXPECT_TRUE(c->PanelElementClass.empty());
  }
  // The language index is global to the process. It is set before Create and put back to 0
  // afterwards, so that later tests do not get French names; the check between is an EXPECT, so a
  // mismatch still reaches the reset.
  globals::LanguageIndex = 2;
  EXPECT_EQ(Create("TBTStrMux")->GetTypeName(), "$Multipl\u00e9xeur");
  globals::LanguageIndex = 0;
}

}  // namespace
