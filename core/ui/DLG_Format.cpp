/*
 * Lets the user choose a number format and shows the smallest and largest text it can produce.
 * Kind holds the choice as bits: a radio button goes through KindClick, which replaces the kind
 * bit, and DoBereich then collects the fields and has FormatExamples build both texts. ShowKind
 * works the other way, setting the buttons from Kind whenever the dialog is shown.
 */
#include "core/ui/DLG_Format.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QString>
#include <QVBoxLayout>

#include "core/Format.h"
#include "core/Globals.h"
#include "platform/Dialogs.h"
#include "platform/GraphicsQt.h"
#include "platform/QtText.h"

namespace {
// These bits survive a change of kind; KindClick clears the rest before it sets the new one.
constexpr std::uint8_t kKeptBits = fk::NoLeadingZeros | 128;

// A count of zero or less gives an empty string, which keeps a negative number out of the cast to
// std::size_t.
std::string Repeat(char c, int n) { return n > 0 ? std::string(static_cast<std::size_t>(n), c) : std::string(); }

// "0,00" -> "0,01": the smallest step shows as a final 1.
std::string LastToOne(std::string s) {
  if (!s.empty()) s.back() = '1';
  return s;
}
}  // namespace

// Each kind overwrites von and bis, starting again from the prefix and sign in min and max. If
// several kind bits are set, the last matching block decides.
std::pair<std::string, std::string> FormatExamples(const TFormatExampleInput& in) {
  // The prefix is cut as a QString, so an umlaut counts as one character and is not split in the
  // middle of its UTF-8 bytes. The suffix is not shortened.
  const std::string p = QString::fromStdString(in.Prefix).left(10).toStdString();
  std::string min = p, max = p;
  // The option puts a minus on the smallest example as well as a plus on the largest. Hex, binary
  // and unformatted texts get no sign.
  if (in.Plus && (in.Kind & (fk::Fixed | fk::Floating | fk::Exponential))) {
    min += "-";
    max += "+";
  }
  std::string von = min, bis = max;
  if (in.Kind & fk::Unformatted) {
    von = min + "\"String\"";
    bis = max + "\"String\"";
  }
  if (in.Kind & fk::Exponential) {
    // With Stellen 4 this gives "0,001E-99" and, below, "9,999E+99". The final 1 has to be set
    // before the exponent is appended, or it would replace the last 9.
    von = LastToOne(min + "0," + Repeat('0', in.Stellen - 1)) + "E-99";
    bis = max + "9," + Repeat('9', in.Stellen - 1) + "E+99";
  }
  // Stellen 4 gives "0,001" to "9999": the same digits serve either side of the comma.
  if (in.Kind & fk::Floating) {
    von = LastToOne(min + "0," + Repeat('0', in.Stellen - 1));
    bis = max + Repeat('9', in.Stellen);
  }
  // VK 4 and NK 2 give "0000,01" to "9999,99", or "0,01" as the minimum without leading zeros.
  // With NK 0 there is no comma and the minimum stays at zeros.
  if (in.Kind & fk::Fixed) {
    von = min + ((in.Kind & fk::NoLeadingZeros) ? std::string("0") : Repeat('0', in.VK));
    bis = max + Repeat('9', in.VK);
    if (in.NK > 0) {
      von += LastToOne("," + Repeat('0', in.NK));
      bis += "," + Repeat('9', in.NK);
    }
  }
  if (in.Kind & fk::Hex) {
    von = min + Repeat('0', in.Stellen);
    bis = max + Repeat('F', in.Stellen);
  }
  if (in.Kind & fk::Binary) {
    von = min + Repeat('0', in.Stellen);
    bis = max + Repeat('1', in.Stellen);
  }
  return {von + in.Suffix, bis + in.Suffix};
}

TFormatDlg::TFormatDlg(QWidget* parent) : TForm(parent) {
  HelpContext = 18030;
  setWindowTitle(Q("Format"));

  GroupBox1 = new QGroupBox(Q("Format"), this);
  FixedBtn = new QRadioButton(Q("Komma &fest:"), GroupBox1);
  Label1 = new QLabel(Q("Vorkomma"), GroupBox1);
  Label2 = new QLabel(Q("Nachkomma"), GroupBox1);
  VK = new QSpinBox(GroupBox1);
  VK->setRange(1, 12);
  NK = new QSpinBox(GroupBox1);
  NK->setRange(0, 12);
  Zero = new QCheckBox(Q("führende &Nullen unterdrücken"), GroupBox1);
  FloatBtn = new QRadioButton(Q("&Fliesskomma:"), GroupBox1);
  Label3 = new QLabel(Q("Stellen"), GroupBox1);
  fStellen = new QSpinBox(GroupBox1);
  fStellen->setRange(2, 12);
  ExpBtn = new QRadioButton(Q("&Exp:"), GroupBox1);
  HexBtn = new QRadioButton(Q("&Hex:"), GroupBox1);
  BinBtn = new QRadioButton(Q("&Bin:"), GroupBox1);
  UnformBtn = new QRadioButton(Q("&Unformatiert/$String"), GroupBox1);
  cbPlus = new QCheckBox(Q("&Pluszeichen anzeigen"), this);

  auto* g1 = new QGridLayout(GroupBox1);
  g1->addWidget(FixedBtn, 0, 0);
  g1->addWidget(Label1, 0, 1);
  g1->addWidget(VK, 0, 2);
  g1->addWidget(Label2, 0, 3);
  g1->addWidget(NK, 0, 4);
  g1->addWidget(Zero, 1, 1, 1, 4);
  g1->addWidget(FloatBtn, 2, 0);
  g1->addWidget(Label3, 2, 1);
  g1->addWidget(fStellen, 2, 2);
  g1->addWidget(ExpBtn, 3, 0);
  g1->addWidget(HexBtn, 4, 0);
  g1->addWidget(BinBtn, 5, 0);
  g1->addWidget(UnformBtn, 6, 0, 1, 5);
  g1->setColumnStretch(5, 1);

  GroupBox3 = new QGroupBox(Q("Datenrahmen"), this);
  Label4 = new QLabel(Q("Prefix:"), GroupBox3);
  Label5 = new QLabel(Q("Suffix:"), GroupBox3);
  PrefixEdit = new QLineEdit(GroupBox3);
  SuffixEdit = new QLineEdit(GroupBox3);
  auto* g3 = new QGridLayout(GroupBox3);
  g3->addWidget(Label4, 0, 0);
  g3->addWidget(PrefixEdit, 0, 1);
  g3->addWidget(Label5, 1, 0);
  g3->addWidget(SuffixEdit, 1, 1);

  GroupBox2 = new QGroupBox(Q("Formatbeispiele"), this);
  von = new QLabel(Q("Min."), GroupBox2);
  bis = new QLabel(Q("Max."), GroupBox2);
  QFont mono(FontFamilyFor("Courier New"));
  mono.setPixelSize(13);
  von->setFont(mono);
  bis->setFont(mono);
  auto* g2 = new QVBoxLayout(GroupBox2);
  g2->addWidget(von);
  g2->addWidget(bis);

  cb_AllChannels = new QCheckBox(Q("Format für alle Kanäle &übernehmen"), this);
  cb_AllChannels->hide();

  Button1 = new QPushButton(Q("&OK"), this);
  Button1->setDefault(true);
  Button2 = new QPushButton(Q("&Abbrechen"), this);
  BindModalResult(Button1, mrOk);
  BindModalResult(Button2, mrCancel);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);

  auto* main = new QVBoxLayout(this);
  main->addWidget(GroupBox1);
  main->addWidget(cbPlus);
  main->addWidget(GroupBox3);
  main->addWidget(GroupBox2);
  main->addWidget(cb_AllChannels);
  main->addLayout(buttons);

  // Set before the signals are connected below, so these defaults do not start a refresh while the
  // dialog is still being built.
  VK->setValue(4);
  NK->setValue(2);
  fStellen->setValue(4);

  for (QRadioButton* b : {FixedBtn, FloatBtn, HexBtn, BinBtn, ExpBtn, UnformBtn})
    connect(b, &QRadioButton::toggled, this, [this, b](bool on) {
      // Choosing another radio button also toggles the old one off; ignoring that leaves one
      // KindClick per choice.
      if (on) KindClick(b);
    });
  auto zeroClick = [this] {
    // Clears the flag and sets it again from the box. The plus box shares this handler: for it the
    // flag comes out as the box shows it, and the refresh is what counts.
    Kind = static_cast<std::uint8_t>((Kind & ~fk::NoLeadingZeros) | (Zero->isChecked() ? fk::NoLeadingZeros : 0));
    DoBereich();
  };
  // The clicked signal comes from the user, not from setChecked, so ShowKind can set the box
  // without running this handler.
  connect(Zero, &QCheckBox::clicked, this, zeroClick);
  connect(cbPlus, &QCheckBox::clicked, this, zeroClick);
  for (QSpinBox* s : {VK, NK, fStellen}) connect(s, &QSpinBox::valueChanged, this, [this] { DoBereich(); });
  for (QLineEdit* e : {PrefixEdit, SuffixEdit}) connect(e, &QLineEdit::textChanged, this, [this] { DoBereich(); });

  ApplyLanguage();
}

void TFormatDlg::ApplyLanguage() {
  const int lang = globals::LanguageIndex;
  // For any other index the German texts from the constructor stay.
  if (lang != 1 && lang != 2) return;
  const bool en = lang == 1;
  Button2->setText(en ? Q("&Cancel") : Q("&Annuler"));
  FixedBtn->setText(en ? Q("&Fixed:") : Q("&Fixe:"));
  FloatBtn->setText(en ? Q("F&loat:") : Q("F&lottante:"));
  UnformBtn->setText(Q("&Unformated/$String"));
  Zero->setText(en ? Q("Suppress leading zero") : Q("Suppression zéro d´entête"));
  for (QLabel* l : {Label1, Label2, Label3}) l->setText(Q("Digits"));
  cbPlus->setText(en ? Q("Add ´+´ to positive values") : Q("Ajouter ´+´ aux valeurs positives"));
  GroupBox3->setTitle(en ? Q("Data frame") : Q("Trame"));
  // English keeps the constructor's "Prefix:" and "Suffix:".
  if (!en) {
    Label4->setText(Q("Préfixe"));
    Label5->setText(Q("Suffixe"));
  }
  GroupBox2->setTitle(en ? Q("Format examples") : Q("Exemples de format"));
  cb_AllChannels->setText(en ? Q("Assign format to &all channels") : Q("Assignez le format à &tous les canaux"));
}

void TFormatDlg::KindClick(QRadioButton* button) {
  std::uint8_t bit = 0;
  if (button == FixedBtn) bit = fk::Fixed;
  else if (button == FloatBtn) bit = fk::Floating;
  else if (button == HexBtn) bit = fk::Hex;
  else if (button == BinBtn) bit = fk::Binary;
  else if (button == ExpBtn) bit = fk::Exponential;
  else if (button == UnformBtn) bit = fk::Unformatted;
  const bool fixed = bit == fk::Fixed;
  // The four kinds that share the one digit count in fStellen; fixed uses VK and NK, and
  // unformatted uses none of them.
  const bool digits = bit == fk::Floating || bit == fk::Hex || bit == fk::Binary || bit == fk::Exponential;
  Zero->setEnabled(fixed);
  VK->setEnabled(fixed);
  NK->setEnabled(fixed);
  fStellen->setEnabled(digits);
  // Changing from fixed to hex keeps NoLeadingZeros, so the setting is still there on the way back
  // to fixed.
  Kind = static_cast<std::uint8_t>((Kind & kKeptBits) | bit);
  DoBereich();
}

void TFormatDlg::ShowKind() {
  // A copy, because KindClick rewrites Kind inside the loop. If several kind bits are set, the
  // last match in the list wins.
  const std::uint8_t kind = Kind;
  const std::pair<std::uint8_t, QRadioButton*> radios[] = {{fk::Fixed, FixedBtn}, {fk::Floating, FloatBtn},
                                                           {fk::Exponential, ExpBtn}, {fk::Binary, BinBtn},
                                                           {fk::Hex, HexBtn}, {fk::Unformatted, UnformBtn}};
  for (const auto& [bit, radio] : radios) {
    if (!(kind & bit)) continue;
    // With the radio's signals blocked, KindClick runs once through the direct call below. That
    // call is also needed when the radio is already checked, as toggled would not fire then.
    const QSignalBlocker block(radio);
    radio->setChecked(true);
    KindClick(radio);
  }
  Zero->setChecked(kind & fk::NoLeadingZeros);
  DoBereich();
}

void TFormatDlg::DoBereich() {
  TFormatExampleInput in;
  in.Kind = Kind;
  in.VK = VK->value();
  in.NK = NK->value();
  in.Stellen = fStellen->value();
  in.Prefix = PrefixEdit->text().toStdString();
  in.Suffix = SuffixEdit->text().toStdString();
  in.Plus = cbPlus->isChecked();
  const auto [min, max] = FormatExamples(in);
  von->setText(QString::fromStdString(min));
  bis->setText(QString::fromStdString(max));
  // The same three kinds for which FormatExamples adds a sign; for the others the box would have
  // no effect.
  cbPlus->setEnabled(Kind & (fk::Fixed | fk::Floating | fk::Exponential));
}

void TFormatDlg::showEvent(QShowEvent* event) {
  // Runs before the base handler, so a Kind assigned before the dialog opens is what the fields
  // show.
  ShowKind();
  TForm::showEvent(event);
}
