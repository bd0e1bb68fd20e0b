/*
 * Lets the user choose one of three number formats and shows the smallest and largest value it can
 * display. Flags holds the choice: the caller sets it before the dialog is shown, FormShow carries
 * it over to the controls, and each click writes it back. The digit counts live only in the spin
 * boxes. Every change ends in DoBereich, which builds both range labels anew from Flags and the
 * spin boxes.
 */
#include "app/DLG_ValueFormat.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/Globals.h"
#include "core/Translate.h"
#include "platform/Dialogs.h"
#include "platform/QtText.h"

namespace {

// A negative count gives an empty string instead of a huge size after the cast.
std::string Repeat(char c, int n) { return std::string(static_cast<std::size_t>(std::max(0, n)), c); }

// The smallest step the format shows: its last place becomes a "1".
std::string LastToOne(std::string s) {
  if (!s.empty()) s.back() = '1';
  return s;
}

QSpinBox* Spin(QWidget* parent, const char* name, int min, int max, int value) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(name);
  // The range comes before the value, because a spin box forces its value into the range it has at
  // that moment.
  s->setRange(min, max);
  s->setValue(value);
  return s;
}

}  // namespace

// Exponential wins over Floating and Floating over Fixed, should several bits be set. Fixed with 4
// and 2 digits in language 0 runs from "0000,01" to "9999,99"; Floating with 4 digits runs from
// "0,001" to "9999".
std::pair<std::string, std::string> FormatRangeLabels(std::uint8_t flags, int vk, int nk, int stellen, int language) {
  const char* from = language == 1 ? "from" : language == 2 ? "depuis" : "von";
  const char* to = language == 1 ? "to" : language == 2 ? "jusqu´à" : "bis";
  using namespace valueformat;
  if (flags & Exponential) return {"-1.234567890E+/-99", " 1.234567890E+/-99"};
  if (flags & Floating)
    return {LastToOne(from + std::string("  +/- 0,") + Repeat('0', stellen - 1)),
            to + std::string("    +/- ") + Repeat('9', stellen)};
  // Suppressed zeros shorten only the lower label, from "0000,01" to "0,01"; the upper one
  // consists of nines anyway.
  if (flags & Fixed)
    return {LastToOne(from + std::string("  +/- ") + ((flags & NoLeadingZeros) ? std::string("0") : Repeat('0', vk)) +
                      "," + Repeat('0', nk)),
            to + std::string("    +/- ") + Repeat('9', vk) + "," + Repeat('9', nk)};
  // The empty pair tells DoBereich that no kind is chosen.
  return {};
}

TFormat_Dlg::TFormat_Dlg(QWidget* parent) : TForm(parent) {
  setObjectName(QStringLiteral("Format_Dlg"));
  auto* layout = new QVBoxLayout(this);
  GroupBox1 = new QGroupBox(this);
  auto* g = new QGridLayout(GroupBox1);
  FixedBtn = new QRadioButton(GroupBox1);
  FixedBtn->setObjectName("FixedBtn");
  FloatBtn = new QRadioButton(GroupBox1);
  FloatBtn->setObjectName("FloatBtn");
  Label4 = new QLabel(GroupBox1);
  ExpBtn = new QRadioButton(GroupBox1);
  ExpBtn->setObjectName("ExpBtn");
  VK = Spin(GroupBox1, "VK", 1, 12, 4);
  NK = Spin(GroupBox1, "NK", 0, 12, 2);
  fStellen = Spin(GroupBox1, "fStellen", 2, 12, 4);
  Label1 = new QLabel(GroupBox1);
  Label2 = new QLabel(GroupBox1);
  Label3 = new QLabel(GroupBox1);
  Zero = new QCheckBox(GroupBox1);
  Zero->setObjectName("Zero");
  g->addWidget(FixedBtn, 0, 0);
  g->addWidget(VK, 0, 1);
  g->addWidget(Label1, 0, 2);
  g->addWidget(NK, 0, 3);
  g->addWidget(Label2, 0, 4);
  g->addWidget(Zero, 1, 0, 1, 5);
  g->addWidget(FloatBtn, 2, 0);
  g->addWidget(Label4, 3, 0);
  g->addWidget(fStellen, 2, 1);
  g->addWidget(Label3, 2, 2);
  g->addWidget(ExpBtn, 4, 0, 1, 5);
  layout->addWidget(GroupBox1);
  GroupBox2 = new QGroupBox(this);
  auto* r = new QVBoxLayout(GroupBox2);
  von = new QLabel(GroupBox2);
  von->setObjectName("von");
  bis = new QLabel(GroupBox2);
  bis->setObjectName("bis");
  r->addWidget(von);
  r->addWidget(bis);
  layout->addWidget(GroupBox2);
  auto* buttons = new QHBoxLayout;
  Button1 = new QPushButton(this);
  Button2 = new QPushButton(this);
  buttons->addStretch(1);
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  layout->addLayout(buttons);
  BindModalResult(Button1, mrOk);
  BindModalResult(Button2, mrCancel);
  Button1->setDefault(true);

  connect(FixedBtn, &QRadioButton::clicked, this, [this] { FixedBtnClick(); });
  connect(FloatBtn, &QRadioButton::clicked, this, [this] { FloatBtnClick(); });
  connect(ExpBtn, &QRadioButton::clicked, this, [this] { ExpBtnClick(); });
  connect(Zero, &QCheckBox::clicked, this, [this] { ZeroClick(); });
  // Unlike clicked, valueChanged also fires when code sets a value, so the range follows digit
  // counts set from outside. Connecting after the controls are built keeps their start values from
  // triggering it.
  for (QSpinBox* s : {VK, NK, fStellen}) connect(s, &QSpinBox::valueChanged, this, [this] { DoBereich(); });
  ApplyLanguage();
}

void TFormat_Dlg::ApplyLanguage() {
  setWindowTitle(Q(ByLanguage("Zahlenwert formatieren", "Format value", "Valeur format")));
  GroupBox1->setTitle(Q(ByLanguage("Ausgabeformat", "Output format", "Format sortie")));
  FixedBtn->setText(Q(ByLanguage("Komma &fest:", "&Fixed", "&Fixe")));
  FloatBtn->setText(Q(ByLanguage("&Komma", "&Float", "&Flottante")));
  Label4->setText(Q(ByLanguage("fließend:", "", "")));
  ExpBtn->setText(Q(ByLanguage("&wissenschaftliche Exponentialdarstellung", "&Scientific format", "&Format scientifique")));
  Label1->setText(Q(ByLanguage("Vorkomma", "Digits", "Digits")));
  Label2->setText(Q(ByLanguage("Nachkomma", "Digits", "Digits")));
  Label3->setText(Q(ByLanguage("Stellen", "Digits", "Digits")));
  Zero->setText(Q(ByLanguage("führende &Nullen unterdrücken", "Suppress leading zero", "Supprimer zéro d´entête")));
  GroupBox2->setTitle(Q(ByLanguage("Bereich", "Range", "Gamme")));
  Button1->setText(QStringLiteral("&OK"));
  Button2->setText(Q(ByLanguage("&Abbrechen", "&Cancel", "&Annuler")));
}

void TFormat_Dlg::showEvent(QShowEvent* event) {
  // Runs before the base class handles the event, so the controls already match Flags when the
  // dialog appears.
  FormShow();
  TForm::showEvent(event);
}

void TFormat_Dlg::FormShow() {
  using namespace valueformat;
  // Checking a kind's button handles it as a click on it would.
  for (auto [bit, button] : {std::pair{Fixed, FixedBtn}, {Floating, FloatBtn}, {Exponential, ExpBtn}}) {
    // ChooseKind clears the other kind bits, so only the first one found takes effect: Flags of 5
    // becomes 1 at Fixed, and Floating is then skipped. Without a kind bit no button is checked
    // here.
    if (!(Flags & bit)) continue;
    button->setChecked(true);
    ChooseKind(bit);
  }
  // The bit has survived ChooseKind, and setChecked sends no clicked signal, so ZeroClick does not
  // run.
  Zero->setChecked(Flags & NoLeadingZeros);
  DoBereich();
}

void TFormat_Dlg::ChooseKind(std::uint8_t bit) {
  using namespace valueformat;
  const bool fixed = bit == Fixed, floating = bit == Floating;
  Zero->setEnabled(fixed);
  VK->setEnabled(fixed);
  NK->setEnabled(fixed);
  fStellen->setEnabled(floating);
  // Swaps the kind and keeps NoLeadingZeros, so the choice is still there on returning to Fixed:
  // from 3, Floating gives 2 | 4 = 6.
  Flags = static_cast<std::uint8_t>((Flags & ~(Fixed | Floating | Exponential)) | bit);
  DoBereich();
}

void TFormat_Dlg::FixedBtnClick() { ChooseKind(valueformat::Fixed); }
void TFormat_Dlg::FloatBtnClick() { ChooseKind(valueformat::Floating); }
void TFormat_Dlg::ExpBtnClick() { ChooseKind(valueformat::Exponential); }

void TFormat_Dlg::ZeroClick() {
  if (Zero->isChecked())
    Flags |= valueformat::NoLeadingZeros;
  else
    Flags &= static_cast<std::uint8_t>(~valueformat::NoLeadingZeros);
  DoBereich();
}

void TFormat_Dlg::DoBereich() {
  const auto [from, to] = FormatRangeLabels(Flags, VK->value(), NK->value(), fStellen->value(), globals::LanguageIndex);
  // With no kind chosen the labels keep their previous text.
  if (from.empty()) return;
  von->setText(Q(from));
  bis->setText(Q(to));
}
