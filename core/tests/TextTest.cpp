// Text labels: their raw record, the dialog's effects, hint, bounds and hit test.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QFontComboBox>
#include <QLineEdit>
#include <QToolButton>

#include <filesystem>

#include "StreamFixtures.h"
#include "core/DLG_Default.h"
#include "core/DLG_PropSheet.h"
#include "core/Globals.h"
#include "core/Translate.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "testsupport/platform/TempDir.h"
#include "testsupport/platform/TestDialogs.h"
#include "testsupport/platform/TestModal.h"

namespace {

TBytes Record(TText& t) {
  TMemoryStream m;
  {
    TWriter w(m);
    t.WriteToStream(m, w);
  }
  return BytesOf(m);
}

std::unique_ptr<TText> Read(const TBytes& bytes) {
  TMemoryStream m;
  m.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  m.SetPosition(0);
  auto t = std::make_unique<TText>();
  TReader r(m);
  t->ReadFromStream(m, r, 44);
  return t;
}

// Tag 0, then the 94 raw bytes.
TBytes LabelRecord(const std::string& font, std::int16_t height, std::uint8_t style, std::uint32_t color,
                   std::int16_t x, std::int16_t y, std::uint8_t textLength, const std::string& textBytes) {
  TBytes b = {0x02, 0x00, static_cast<std::uint8_t>(font.size())};
  b.insert(b.end(), font.begin(), font.end());
  b.resize(2 + 32, 0);
  auto le = [&](std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  le(static_cast<std::uint16_t>(height), 2);
  b.push_back(style);
  le(color, 4);
  le(static_cast<std::uint16_t>(x), 2);
  le(static_cast<std::uint16_t>(y), 2);
  b.push_back(textLength);
  const std::size_t start = b.size();
  b.insert(b.end(), textBytes.begin(), textBytes.end());
  b.resize(start + 50, 0);
  return b;
}

TEST(TextLabel, DefaultLabelRecord) {
  TText t;
  t.X = -5;
  t.Y = 30000;
  TBytes expected = {0x02, 0x00, 0x05, 0x41, 0x72, 0x69, 0x61, 0x6C};
  expected.resize(expected.size() + 26, 0);
  for (std::uint8_t b : {0xE5, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFB, 0xFF, 0x30, 0x75, 0x04, 0x54, 0x65, 0x78, 0x74})
    expected.push_back(b);
  expected.resize(expected.size() + 46, 0);
  const TBytes bytes = Record(t);
  ASSERT_EQ(bytes.size(), 2u + 94u);
  EXPECT_EQ(bytes, expected);

  auto read = Read(bytes);
  EXPECT_EQ(read->X, -5);
  EXPECT_EQ(read->Y, 30000);
  EXPECT_EQ(read->Font.Height, -27);
  EXPECT_EQ(read->Font.Name, "Arial");
  EXPECT_EQ(read->Text(), "Text");
  EXPECT_EQ(Record(*read), bytes);
}

TEST(TextLabel, FieldsReadAsStored) {
  auto t = Read(LabelRecord("Courier New", 40, fsBold | fsUnderline, 0x00FF8000, 1200, -40, 3, "Pu\xE9"));
  EXPECT_EQ(t->Font.Name, "Courier New");
  EXPECT_EQ(t->Font.Height, 40);
  EXPECT_EQ(t->Font.Style, static_cast<TFontStyles>(fsBold | fsUnderline));
  EXPECT_EQ(t->Font.Color, static_cast<TColor>(0x00FF8000));
  EXPECT_EQ(t->X, 1200);
  EXPECT_EQ(t->Y, -40);
  EXPECT_EQ(t->Text(), "Pu\u00E9");
}

TEST(TextLabel, OverlongLengthBytesAreClampedToTheFields) {
  const std::string fifty(50, 'x');
  std::string font(31, 'F');
  TBytes bytes = LabelRecord(font, -27, 0, 0, 0, 0, 200, fifty);
  bytes[2] = 200;  // font name length beyond its 31 bytes
  auto t = Read(bytes);
  EXPECT_EQ(t->Text(), fifty);
  EXPECT_EQ(t->Font.Name, font);
  // Written back with lengths that fit.
  const TBytes again = Record(*t);
  EXPECT_EQ(again[2], 31);
  EXPECT_EQ(again[2 + 32 + 11], 50);
}

TEST(TextLabel, StaleBytesBehindTheTextSurviveUntilItIsEdited) {
  std::string stale = "Hi";
  stale += std::string("\0garbage\x7F", 9);
  const TBytes bytes = LabelRecord("Arial", -27, 0, 0, 0, 0, 2, stale);
  auto t = Read(bytes);
  EXPECT_EQ(t->Text(), "Hi");
  EXPECT_EQ(Record(*t), bytes);
  t->SetText("Hi");
  EXPECT_EQ(Record(*t), bytes) << "the same text keeps its bytes";
  t->SetText("Ho");
  EXPECT_EQ(Record(*t), LabelRecord("Arial", -27, 0, 0, 0, 0, 2, "Ho"));
}

TEST(TextLabel, CharactersWithoutAWindowsByteBecomeQuestionMarks) {
  TText t;
  t.SetText("\u03A9 = 5 \u00B0C");
  EXPECT_EQ(t.Text(), "? = 5 \u00B0C");
  const TBytes bytes = Record(t);
  const std::size_t text = 2 + 32 + 11;
  EXPECT_EQ(bytes[text], 8);
  EXPECT_EQ(bytes[text + 1], '?');
  EXPECT_EQ(bytes[text + 7], 0xB0);
  t.SetText(std::string(60, 'a'));
  EXPECT_EQ(t.Text(), std::string(50, 'a'));
}

class TextDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TranslationTableExists()) BuildTranslationTable();
    // The colour row's dialog keeps its custom colours here.
    globals::ColorFileDir = colors_.Path();
  }
  template <class Editor>
  static Editor* Row(int index) {
    return static_cast<Editor*>(Default_Dlg().PropScrollbox->Row(index)->Editor.get());
  }
  // Every row edited as a user would: text, font name and size, bold and italic, colour.
  void EditAll() {
    Row<TEditPropEditor>(0)->Edit->setText(QString::fromStdString(std::string(70, 'z')));
    auto* name = Row<TFontNamePropEditor>(2);
    name->FontCombo->setEditText("Courier New");
    name->SizeCombo->setEditText("12");
    auto* style = Row<TFontStylePropEditor>(3);
    style->BoldBtn->click();
    style->ItalicBtn->click();
    dialogs.AnswerColor(clr::Blue);
    Row<TColorPropEditor>(4)->Swatch->click();
  }
  TTempDir colors_;
  TRecordingDialogs dialogs;
  TModalScript modal;
};

struct LabelRows {
  int language;
  const char* title;
  std::vector<std::string> captions;
};

class TextDialogLanguages : public TextDialog, public ::testing::WithParamInterface<LabelRows> {};

TEST_P(TextDialogLanguages, RowsInOrderWithTheirCaptions) {
  const LabelRows& c = GetParam();
  globals::LanguageIndex = c.language;
  TText t;
  t.SetText("Motor");
  modal.Then([&](QDialog& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), c.title);
    TPropScrollbox& sheet = *Default_Dlg().PropScrollbox;
    EXPECT_EQ(Default_Dlg().HelpContext, 0);
    std::vector<std::string> captions;
    for (int i = 0; i < sheet.RowCount(); ++i) captions.push_back(sheet.Row(i)->Caption);
    EXPECT_EQ(captions, c.captions);
    EXPECT_TRUE(sheet.Row(1)->IsHeader());
    auto* edit = Row<TEditPropEditor>(0)->Edit;
    EXPECT_EQ(edit->text().toStdString(), "Motor");
    EXPECT_EQ(edit->maxLength(), 50);
    EXPECT_EQ(edit->width(), 190);
    EXPECT_EQ(Row<TFontNamePropEditor>(2)->FontName(), "Arial");
    // The size row shows the height in sheet units: size 20 is 27 units high.
    EXPECT_EQ(Row<TFontNamePropEditor>(2)->FontSize(), 27);
    EXPECT_EQ(Row<TFontStylePropEditor>(3)->Styles(), 0u);
    EXPECT_EQ(Row<TColorPropEditor>(4)->Color(), clr::Black);
    return mrCancel;
  });
  t.EditProperties();
  EXPECT_EQ(modal.PendingSteps(), 0u);
}

INSTANTIATE_TEST_SUITE_P(All, TextDialogLanguages,
                         ::testing::Values(LabelRows{0, "Text", {"Text", "Schriftart", "Name", "Stil", "Farbe"}},
                                           LabelRows{1, "Text", {"Text", "Font", "Name", "Style", "Colour"}},
                                           LabelRows{2, "Texte", {"Texte", "Police", "Nom", "Style", "Couleur"}}),
                         [](const auto& info) { return std::string("Language") + std::to_string(info.param.language); });

TEST_F(TextDialog, CancelKeepsEverythingButTheHeightTurnsPositive) {
  TText t;
  t.SetText("Motor");
  int repaints = 0;
  t.OnNeuZeichnen = [&](TText*) { ++repaints; };
  modal.Then([&](QDialog&) {
    EditAll();
    return mrCancel;
  });
  EXPECT_EQ(t.EditProperties(), mrCancel);
  EXPECT_EQ(t.Text(), "Motor");
  EXPECT_EQ(t.Font.Height, 27);
  EXPECT_EQ(t.Font.Name, "Arial");
  EXPECT_EQ(t.Font.Style, 0u);
  EXPECT_EQ(t.Font.Color, clr::Black);
  EXPECT_EQ(repaints, 1);
  EXPECT_EQ(Default_Dlg().PropScrollbox->RowCount(), 0);
}

TEST_F(TextDialog, OkWritesEveryRowBack) {
  TText t;
  int repaints = 0;
  t.OnNeuZeichnen = [&](TText*) { ++repaints; };
  modal.Then([&](QDialog&) {
    EditAll();
    return mrOk;
  });
  EXPECT_EQ(t.EditProperties(), mrOk);
  EXPECT_EQ(t.Text(), std::string(50, 'z'));
  EXPECT_EQ(t.Font.Name, "Courier New");
  EXPECT_EQ(t.Font.Height, 12);
  EXPECT_EQ(t.Font.Style, unsigned{fsBold | fsItalic});
  EXPECT_EQ(t.Font.Color, clr::Blue);
  EXPECT_EQ(repaints, 1);
  const TBytes bytes = Record(t);
  EXPECT_EQ(bytes[2], 11);
  EXPECT_EQ(bytes[2 + 32], 12);
  EXPECT_EQ(bytes[2 + 34], fsBold | fsItalic);
  EXPECT_EQ(bytes[2 + 35], 0x00);
  EXPECT_EQ(bytes[2 + 37], 0xFF);  // blue, 0x00BBGGRR
}

TEST_F(TextDialog, TextWithoutWindows1252CharactersIsStoredWithQuestionMarks) {
  TText t;
  modal.Then([&](QDialog&) {
    Row<TEditPropEditor>(0)->Edit->setText(QString::fromUtf8("\u03A9 = 5 \u00B0C"));
    return mrOk;
  });
  t.EditProperties();
  EXPECT_EQ(t.Text(), "? = 5 \u00B0C");
}

TEST(TextLabel, Hint) {
  TText t;
  EXPECT_EQ(t.GetHint(), "Text\r\"Text\"");
  t.SetText("");
  EXPECT_EQ(t.GetHint(), "Text");
}

TEST(TextLabel, BoundsFollowTheLastPaint) {
  TText t;
  t.X = 100;
  t.Y = 200;
  EXPECT_EQ(t.GetBounds(), TRect(100, 200, 300, 400));
  TRecordingCanvas canvas(2000, 2000);
  t.Selected = true;
  t.Paint(canvas);
  const int width = canvas.TextWidth("Text") + 30;
  EXPECT_EQ(t.Width, width);
  EXPECT_EQ(t.GetBounds(), TRect(100, 200, 100 + width, 200 + t.Height));
  const auto texts = canvas.CallsNamed("TextOut");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].Args, (std::vector<int>{110, 200}));
  EXPECT_EQ(texts[0].Font.Color, clr::Red);
  EXPECT_TRUE(t.HitTest({100, 200}, canvas));
  EXPECT_FALSE(t.HitTest({100 + width, 200}, canvas));
  canvas.SetMapMode(mmAnisotropic);
  canvas.SetWindowExt(2, 2);
  canvas.SetViewportExt(1, 1);
  EXPECT_TRUE(t.HitTest({50, 100}, canvas));
  EXPECT_FALSE(t.HitTest({100, 200}, canvas) && t.Height < 200);
}

TEST(TextLabel, ReadThroughTheSheetGetsTheRepaintHandler) {
  RegisterStreamTestClasses();
  TPlatine sheet;
  auto label = std::make_unique<TText>();
  label->X = 40;
  sheet.Add(std::move(label));
  const TBytes bytes = WriteSheet(sheet);
  EXPECT_EQ(bytes.size(), 2 + NameBytes("TText").size() + 2 + 94);
  TPlatine read;
  ReadSheet(read, bytes);
  auto* t = dynamic_cast<TText*>(read.Objects.front());
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->Selected);
  EXPECT_TRUE(static_cast<bool>(t->OnNeuZeichnen));
  EXPECT_EQ(t->X, 40);
}

}  // namespace
