/*
 * Edits one plot comment in a modal dialog. Prepare has to fill it first; Run then shows it and
 * converts the coordinates, after which the caller reads Text, AnchorX, AnchorY and Converted. The
 * font takes another path: it is written straight into the caller's TFont when the font dialog is
 * accepted, and Cancel in this dialog does not take it back.
 */
#include "instruments/DLG_Kommentar.h"

#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <charconv>

#include "core/Translate.h"
#include "instruments/GrafScales.h"
#include "platform/Dialogs.h"
#include "platform/GraphicsQt.h"
#include "platform/Locale.h"
#include "platform/QtText.h"
#include "platform/ui/Modal.h"

// Trims the text, turns the user's decimal separator into a point and requires the whole rest to
// be one number. With a comma as separator "+1,5" gives 1.5, while "1,2,3" becomes "1.2.3" and is
// refused.
std::optional<double> ParseFloatStrict(const std::string& text) {
  std::string t = QString::fromStdString(text).trimmed().toStdString();
  const std::string sep = userlocale::DecimalSeparator();
  if (!sep.empty() && sep != ".")
    for (std::size_t at = t.find(sep); at != std::string::npos; at = t.find(sep, at + 1)) t.replace(at, sep.size(), ".");
  // std::from_chars accepts a minus sign but no leading plus.
  if (!t.empty() && t.front() == '+') t.erase(0, 1);
  double v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // The end test refuses trailing text such as "12 mm", and the error code refuses numbers too
  // large for a double.
  if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return v;
}

std::string NotAFloatText(const std::string& text) {
  return "'" + text + "' " +
         ByLanguage("ist kein gültiger Gleitkommawert", "is not a valid floating point value",
                    "n´est pas une valeur à virgule flottante correcte");
}

TKommentarDlg::TKommentarDlg(QWidget* parent) : TForm(parent) {
  setWindowTitle(Q(ByLanguage("Beschriftung bearbeiten", "Edit inscription", "Editer inscription")));
  GroupBox1 = new QGroupBox(Q(ByLanguage("Punkt", "Point", "Point")), this);
  Label2 = new QLabel(Q(ByLanguage("x-Wert:", "x-value:", "Valeur x:")), GroupBox1);
  Label3 = new QLabel(Q(ByLanguage("y-Wert:", "y-value:", "Valeur y:")), GroupBox1);
  xEdit = new QLineEdit(GroupBox1);
  yEdit = new QLineEdit(GroupBox1);
  auto* point = new QGridLayout(GroupBox1);
  point->addWidget(Label2, 0, 0);
  point->addWidget(xEdit, 0, 1);
  point->addWidget(Label3, 1, 0);
  point->addWidget(yEdit, 1, 1);
  Label4 = new QLabel(Q(ByLanguage("Text:", "Text:", "Texte:")), this);
  KommentarEdit = new QLineEdit(this);
  defaultBtn = new QPushButton(Q(ByLanguage("&Standardtext", "Default inscription", "Inscription par défaut")), this);
  FontBtn = new QPushButton(Q(ByLanguage("Schri&ftart...", "&Font...", "&Fonte...")), this);
  BitBtn1 = new QPushButton(
      Q(ByLanguage("   Beschriftung &löschen", "      Delete inscription", "      Effacer inscription")), this);
  Button1 = new QPushButton(Q("&OK"), this);
  Button1->setDefault(true);
  Button2 = new QPushButton(Q(ByLanguage("&Abbrechen", "&Cancel", "&Annuler")), this);
  BindModalResult(Button1, mrOk);
  BindModalResult(Button2, mrCancel);
  // A result of its own lets the caller tell deleting from OK and Cancel.
  BindModalResult(BitBtn1, kDeleteComment);
  connect(defaultBtn, &QPushButton::clicked, this, [this] { DefaultBtnClick(); });
  connect(FontBtn, &QPushButton::clicked, this, [this] { FontBtnClick(); });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(GroupBox1);
  layout->addWidget(Label4);
  layout->addWidget(KommentarEdit);
  auto* tools = new QHBoxLayout;
  tools->addWidget(defaultBtn);
  tools->addWidget(FontBtn);
  layout->addLayout(tools);
  layout->addWidget(BitBtn1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  layout->addLayout(buttons);
}

void TKommentarDlg::Prepare(const std::string& text, double x, double y, TFont* font) {
  KommentarEdit->setText(Q(text));
  // The anchors keep full precision, while the edits get the shortened texts, which are remembered
  // for comparison in ConvertEdits.
  AnchorX = x;
  AnchorY = y;
  shownX_ = graftext::Number(x);
  shownY_ = graftext::Number(y);
  xEdit->setText(Q(shownX_));
  yEdit->setText(Q(shownY_));
  // Only the pointer is kept, so the font has to exist for as long as the dialog may use it. Null
  // turns the font button into a no-op.
  EditedFont = font;
}

std::string TKommentarDlg::Text() const { return KommentarEdit->text().toStdString(); }

int TKommentarDlg::Run() {
  const int result = ExecModal(*this);
  // Conversion follows every way of closing, Cancel and delete included, so the caller has to look
  // at the result as well as at Converted.
  Converted = ConvertEdits();
  return result;
}

bool TKommentarDlg::ConvertEdits() {
  // Both edits are checked before either anchor changes, so a bad y does not leave a new x behind.
  // The first bad text ends the check with a single message.
  for (QLineEdit* edit : {xEdit, yEdit}) {
    if (!ParseFloatStrict(edit->text().toStdString())) {
      ShowMessage(NotAFloatText(edit->text().toStdString()));
      return false;
    }
  }
  // An untouched edit is not parsed back, as that would cut the value to the digits shown. The
  // dereference relies on the loop above having accepted the text.
  if (xEdit->text().toStdString() != shownX_) AnchorX = *ParseFloatStrict(xEdit->text().toStdString());
  if (yEdit->text().toStdString() != shownY_) AnchorY = *ParseFloatStrict(yEdit->text().toStdString());
  return true;
}

void TKommentarDlg::DefaultBtnClick() {
  const std::optional<double> x = ParseFloatStrict(xEdit->text().toStdString());
  const std::optional<double> y = ParseFloatStrict(yEdit->text().toStdString());
  // When both texts are bad, x is the one reported.
  if (!x || !y) {
    ShowMessage(NotAFloatText((!x ? xEdit : yEdit)->text().toStdString()));
    return;
  }
  // Built from what the edits hold now, not from the anchors, so coordinates just typed are used.
  KommentarEdit->setText(Q("x=" + graftext::Number(*x) + " ; y=" + graftext::Number(*y)));
}

void TKommentarDlg::FontBtnClick() {
  if (!EditedFont) return;
  QFontDialog dialog(ToQFont(*EditedFont), this);
  if (ExecModal(dialog) != mrOk) return;
  const QFont chosen = dialog.selectedFont();
  TFont& f = *EditedFont;
  f.Name = chosen.family().toStdString();
  // Qt reports -1 as the pixel size of a font set in points. A pixel size becomes a negative
  // Height, the VCL's form for character height; a point size is rounded, 10.5 to 11.
  if (chosen.pixelSize() > 0)
    f.Height = -chosen.pixelSize();
  else
    f.SetSize(static_cast<int>(chosen.pointSizeF() + 0.5));
  const auto style = [](bool on, TFontStyle s) { return on ? TFontStyles{s} : TFontStyles{0}; };
  f.Style = style(chosen.bold(), fsBold) | style(chosen.italic(), fsItalic) | style(chosen.underline(), fsUnderline) |
            style(chosen.strikeOut(), fsStrikeOut);
  // Called once name, size and style are all in place, so the listener sees the complete font.
  if (OnFontChanged) OnFontChanged();
}
