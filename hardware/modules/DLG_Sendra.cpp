/*
 * Edits the channels of a SENDRA module in one form, reads and writes them as a file and uploads
 * them over a serial line. LoadControls shows the channel picked in ChannelCombo with loading_
 * set, which keeps the edit handlers quiet; in the other direction, handlers write each edit
 * straight into that channel of Config and refresh the derived limit texts. As a driver's dialog
 * the form works on a copy of the driver's configuration, which InstallSendraForm copies in and,
 * after OK, back. Stand alone, OK uploads first and closes the form only if that worked.
 */
#include "hardware/modules/DLG_Sendra.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>

#include "core/Format.h"
#include "core/Globals.h"
#include "core/Translate.h"
#include "core/ui/DLG_PropSheet.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/LocaleFree.h"
#include "platform/QtText.h"
#include "platform/Streams.h"
#include "platform/ui/Modal.h"

namespace {

// The one form, or null. CreateSendraConfigForm sets it and the form's destructor clears it.
TSendraConfigForm* gForm = nullptr;

// A number as typed: blanks around it, "." or "," as the separator, nothing else.
bool ParseFloat(const QString& text, double& out) {
  Extended v = 0;
  // On failure out keeps its old value, so the caller has to choose the replacement itself, as
  // HighEditChange does with the channel's default.
  if (!numtext::ParseTypedNumber(text.toStdString(), v)) return false;
  out = static_cast<double>(v);
  return true;
}

std::string Fixed2(double v) { return LocalizeDecimalSeparator(numtext::Format("%.2f", v)); }

// The parent owns the widget and deletes it, so the form's pointers need no clean-up.
template <class W>
W* SendraAt(QWidget* parent, int x, int y, int w, int h) {
  auto* widget = new W(parent);
  widget->setGeometry(x, y, w, h);
  return widget;
}

QLabel* Text(QWidget* parent, int x, int y, int w, const char* text = "") {
  QLabel* l = SendraAt<QLabel>(parent, x, y, w, 18);
  l->setText(QString::fromUtf8(text));
  return l;
}

// Replaces the entries and keeps the selected index, which suits a change of language because the
// order stays the same. If the new list is too short, nothing is selected: index 5 in a list of
// five entries becomes -1. A box that was empty also stays without a selection.
void Fill(QComboBox* box, const std::vector<std::string>& items) {
  const int index = box->currentIndex();
  const QSignalBlocker block(box);
  box->clear();
  for (const std::string& s : items) box->addItem(Q(s));
  box->setCurrentIndex(index < box->count() ? index : -1);
}

// The picture of the module: its board, the display on port D and the two connector rows.
QPixmap ModulePicture() {
  QPixmap pm(150, 300);
  pm.fill(QColor(0, 90, 40));
  QPainter p(&pm);
  p.setPen(Qt::black);
  p.setBrush(QColor(120, 160, 60));
  p.drawRect(20, 20, 110, 50);
  p.setPen(Qt::white);
  p.drawText(QRect(20, 20, 110, 50), Qt::AlignCenter, QStringLiteral("LCD"));
  p.setBrush(QColor(210, 180, 40));
  // Twelve pads on each side, 17 px apart: the last starts at 90 + 17 * 11 = 277 and ends at 287,
  // inside the 300 px picture.
  for (int k = 0; k < 12; ++k) {
    p.drawRect(6, 90 + 17 * k, 10, 10);
    p.drawRect(134, 90 + 17 * k, 10, 10);
  }
  p.drawText(QRect(20, 270, 110, 20), Qt::AlignCenter, QStringLiteral("Orvik / SENDRA"));
  return pm;
}

}  // namespace

// ---- construction ----

TSendraConfigForm::TSendraConfigForm(bool standAlone, QWidget* parent) : TForm(parent), StandAlone(standAlone) {
  setObjectName(QStringLiteral("SendraConfigForm"));
  // The controls must exist before FormCreate, which loads the recent file into them.
  Build();
  FormCreate();
}

TSendraConfigForm::~TSendraConfigForm() {
  // Stand alone, the translation table belongs to this form, which builds it in FormCreate if
  // there is none. As a driver's dialog the form leaves the table to the program.
  if (StandAlone) FreeTranslationTable();
  if (gForm == this) gForm = nullptr;
}

// Creates the controls and connects them at the end, so the start values given here don't reach
// the handlers. Texts that depend on the language are left to Localise.
void TSendraConfigForm::Build() {
  // Wider than the form's first design: the texts of both languages fit whole in
  // this platform's fonts.
  setFixedSize(901, 447);
  QWidget* left = SendraAt<QWidget>(this, 0, 0, 510, 447);
  Picture = SendraAt<QLabel>(left, 10, 10, 150, 300);
  Picture->setPixmap(ModulePicture());
  PinList = SendraAt<QListWidget>(left, 165, 10, 95, 300);
  for (const char* s : {"LCD EN<-D2", "LCD RS<-D3", "LCD D4<-D4", "LCD D5<-D5", "LCD D6<-D6", "LCD D7<-D7",
                        "Ground GND", "Ext.  VREF", "Ground GND", "Reset  RST", "Ground GND", "5V USB VCC"})
    PinList->addItem(QString::fromUtf8(s));
  // Just a legend beside the picture: disabled, it takes no selection.
  PinList->setEnabled(false);
  ChannelList = SendraAt<QListWidget>(left, 265, 10, 235, 300);
  ProgressBar = SendraAt<QProgressBar>(left, 10, 312, 440, 6);
  ProgressBar->setTextVisible(false);
  ProgressBar->setRange(0, 100);
  ProgressBar->hide();

  UploadGroup = SendraAt<QGroupBox>(left, 10, 322, 440, 80);
  UploadGroup->setTitle(QStringLiteral("Upload"));
  UploadButton = SendraAt<QPushButton>(UploadGroup, 8, 18, 250, 24);
  MemoryCombo = SendraAt<QComboBox>(UploadGroup, 8, 48, 250, 24);
  ComLabel = Text(UploadGroup, 266, 20, 40, "COM:");
  ComSpin = SendraAt<QSpinBox>(UploadGroup, 306, 18, 50, 22);
  ComSpin->setRange(0, 99);
  ComSpin->setValue(3);
  ConnectLabel = Text(UploadGroup, 362, 20, 70, "Connect?");
  ConnectLabel->setStyleSheet(QStringLiteral("color: red"));
  ConnectLabel->hide();
  LanguageLabel = Text(UploadGroup, 266, 50, 72);
  LanguageCombo = SendraAt<QComboBox>(UploadGroup, 340, 48, 92, 24);
  LanguageCombo->addItems({QStringLiteral("Deutsch"), QStringLiteral("English")});
  LanguageCombo->setCurrentIndex(0);
  LoadButton = SendraAt<QPushButton>(left, 10, 410, 217, 28);
  SaveButton = SendraAt<QPushButton>(left, 233, 410, 217, 28);

  ChannelGroup = SendraAt<QGroupBox>(this, 520, 6, 372, 100);
  SelectLabel = Text(ChannelGroup, 8, 22, 80);
  ChannelCombo = SendraAt<QComboBox>(ChannelGroup, 90, 20, 270, 22);
  ModeLabel = Text(ChannelGroup, 8, 48, 80);
  ModeCombo = SendraAt<QComboBox>(ChannelGroup, 90, 46, 270, 22);
  NameLabel = Text(ChannelGroup, 8, 74, 80);
  NameEdit = SendraAt<QLineEdit>(ChannelGroup, 90, 72, 100, 22);
  NameEdit->setMaxLength(6);

  AlarmGroup = SendraAt<QGroupBox>(this, 520, 110, 372, 76);
  ConditionLabel = Text(AlarmGroup, 8, 22, 80);
  ConditionCombo = SendraAt<QComboBox>(AlarmGroup, 90, 20, 270, 22);
  AlarmModeCombo = SendraAt<QComboBox>(AlarmGroup, 90, 46, 120, 22);
  AlarmModeCombo->addItems({QStringLiteral("Normal"), QStringLiteral("Blink")});

  // Lies on the same rectangle as AlarmGroup. ShowGroups shows one of the two at most, so they
  // never cover each other.
  LimitsGroup = SendraAt<QGroupBox>(this, 520, 110, 372, 76);
  HighLabel = Text(LimitsGroup, 8, 22, 80);
  HighEdit = SendraAt<QLineEdit>(LimitsGroup, 90, 20, 90, 22);
  HighUnit = Text(LimitsGroup, 184, 22, 30);
  HighText = Text(LimitsGroup, 216, 22, 150);
  LowLabel = Text(LimitsGroup, 8, 48, 80);
  LowEdit = SendraAt<QLineEdit>(LimitsGroup, 90, 46, 90, 22);
  LowUnit = Text(LimitsGroup, 184, 48, 30);
  LowText = Text(LimitsGroup, 216, 48, 150);
  for (QLabel* l : {HighText, LowText}) l->setStyleSheet(QStringLiteral("color: grey"));

  SensorGroup = SendraAt<QGroupBox>(this, 520, 190, 372, 104);
  UnitLabel = Text(SensorGroup, 8, 22, 80);
  UnitEdit = SendraAt<QLineEdit>(SensorGroup, 90, 20, 50, 22);
  UnitEdit->setMaxLength(2);
  FactorLabel = Text(SensorGroup, 8, 48, 80);
  FactorEdit = SendraAt<QLineEdit>(SensorGroup, 90, 46, 90, 22);
  OffsetLabel = Text(SensorGroup, 8, 74, 80);
  OffsetEdit = SendraAt<QLineEdit>(SensorGroup, 90, 72, 90, 22);
  RangeLabel = Text(SensorGroup, 200, 22, 160);
  RangeHigh = Text(SensorGroup, 200, 48, 160);
  RangeLow = Text(SensorGroup, 200, 74, 160);
  for (QLabel* l : {RangeHigh, RangeLow}) l->setStyleSheet(QStringLiteral("color: grey"));

  VrefGroup = SendraAt<QGroupBox>(this, 520, 298, 372, 76);
  VrefGroup->setTitle(QStringLiteral("VREF"));
  VrefSourceCombo = SendraAt<QComboBox>(VrefGroup, 8, 20, 200, 22);
  VrefSourceCombo->addItems(
      {QStringLiteral("VREF = External "), QStringLiteral("VREF = Internal 1.1V"), QStringLiteral("VREF = VCC")});
  Text(VrefGroup, 8, 48, 50, "V REF ");
  VrefSpin = SendraAt<QSpinBox>(VrefGroup, 60, 46, 80, 22);
  // Millivolts, as Vref is stored; UpdateLimitTexts divides by 1000 for volts.
  VrefSpin->setRange(1, 5500);
  Text(VrefGroup, 144, 48, 30, "mV");

  OkButton = SendraAt<QPushButton>(this, 680, 410, 100, 28);
  OkButton->setText(QStringLiteral("&OK"));
  CancelButton = SendraAt<QPushButton>(this, 790, 410, 100, 28);

  // Connects a signal to a handler that runs only while loading_ is false. The flag is tested when
  // the signal arrives, so one assignment silences all controls connected this way, and the
  // signal's arguments are dropped.
  const auto on = [this](auto* sender, auto signal, void (TSendraConfigForm::*handler)()) {
    connect(sender, signal, this, [this, handler] {
      if (!loading_) (this->*handler)();
    });
  };
  on(ChannelCombo, &QComboBox::currentIndexChanged, &TSendraConfigForm::ChannelComboChange);
  on(MemoryCombo, &QComboBox::currentIndexChanged, &TSendraConfigForm::ChannelComboChange);
  // activated fires on the user's choice alone, not when code sets the index. This matters because
  // ModeComboChange resets the channel to the mode's defaults; picking the same mode again resets
  // it too.
  on(ModeCombo, &QComboBox::activated, &TSendraConfigForm::ModeComboChange);
  on(NameEdit, &QLineEdit::textEdited, &TSendraConfigForm::NameEditChange);
  on(HighEdit, &QLineEdit::textEdited, &TSendraConfigForm::HighEditChange);
  on(LowEdit, &QLineEdit::textEdited, &TSendraConfigForm::LowEditChange);
  on(ConditionCombo, &QComboBox::currentIndexChanged, &TSendraConfigForm::ConditionComboChange);
  on(AlarmModeCombo, &QComboBox::currentIndexChanged, &TSendraConfigForm::AlarmModeComboChange);
  on(FactorEdit, &QLineEdit::textEdited, &TSendraConfigForm::FactorEditChange);
  on(OffsetEdit, &QLineEdit::textEdited, &TSendraConfigForm::OffsetEditChange);
  on(UnitEdit, &QLineEdit::textEdited, &TSendraConfigForm::UnitEditChange);
  on(VrefSourceCombo, &QComboBox::currentIndexChanged, &TSendraConfigForm::VrefSourceChange);
  on(VrefSpin, &QSpinBox::valueChanged, &TSendraConfigForm::VrefSpinChange);
  on(ComSpin, &QSpinBox::valueChanged, &TSendraConfigForm::ComSpinChange);
  on(LanguageCombo, &QComboBox::currentIndexChanged, &TSendraConfigForm::LanguageComboChange);
  on(ChannelList, &QListWidget::itemSelectionChanged, &TSendraConfigForm::ChannelListClick);
  // Buttons are not tied to loading_, as filling the controls doesn't click them.
  connect(UploadButton, &QPushButton::clicked, this, [this] { UploadClick(); });
  connect(LoadButton, &QPushButton::clicked, this, [this] { LoadClick(); });
  connect(SaveButton, &QPushButton::clicked, this, [this] { SaveClick(); });
  connect(OkButton, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(CancelButton, &QPushButton::clicked, this, [this] { CancelClick(); });
}

void TSendraConfigForm::FormCreate() {
  if (StandAlone && !TranslationTableExists()) BuildTranslationTable();
  // A recent file that is missing or can't be read must not keep the form from opening, so the
  // error is dropped.
  try {
    LoadFile(RecentFile());
  } catch (const std::exception&) {
  }
  Localise();
  // The channel box was filled by Localise for the first time and has no selection yet. Until this
  // line Channel() answers 0 for the index -1.
  ChannelCombo->setCurrentIndex(0);
  LoadControls();
}

// Lies in the program's directory. The global ProgramDir takes precedence if it is set.
std::filesystem::path TSendraConfigForm::RecentFile() {
  const std::filesystem::path dir = globals::ProgramDir.empty() ? files::ProgramDir() : globals::ProgramDir;
  return dir / "Recent_Config.Sendra";
}

void TSendraConfigForm::showEvent(QShowEvent* event) {
  FormShow();
  // Centres the form on the part of the primary screen not taken by task bars, each time it is
  // shown.
  if (const QScreen* screen = QApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  TForm::showEvent(event);
}

// Also serves as the refresh after a change of language and after a file was loaded, since both
// can alter the language and the contents shown.
void TSendraConfigForm::FormShow() {
  // As a driver's dialog the form keeps its language to itself; as the
  // whole program its language is the program's.
  if (StandAlone) globals::LanguageIndex = LanguageCombo->currentIndex() == 0 ? 0 : 1;
  Localise();
}

bool TSendraConfigForm::German() const { return LanguageCombo->currentIndex() == 0; }

// The clamp turns "nothing selected" (-1) into channel 0, so Current() has a valid entry at any
// time, also while the lists are being rebuilt.
int TSendraConfigForm::Channel() const { return std::clamp(ChannelCombo->currentIndex(), 0, kSendraChannels - 1); }

// A reference into Config, not a copy: the handlers change the configuration directly through it.
TChannelData& TSendraConfigForm::Current() { return Config.Channels[static_cast<std::size_t>(Channel())]; }

// The position in the list is the channel's Mode, 0 to 5, so the order must not change and both
// languages must match. The analogue input has to stay last because LoadControls removes it with
// pop_back.
std::vector<std::string> TSendraConfigForm::ModeNames() const {
  if (German())
    return {"Deaktiviert", "DS18B20 Temp.-Sensor", "Digitaleingang", "Digitalausgang", "Alarmausgang",
            "ADC Sensoreingang"};
  return {"Disabled", "DS18B20 temp. sensor", "Digital input", "Digital output", "Alarm output", "ADC sensor input"};
}

// ---- texts ----

void TSendraConfigForm::Localise() {
  const bool de = German();
  const auto t = [de](const char* german, const char* english) { return QString::fromUtf8(de ? german : english); };
  setWindowTitle(t("Orvik /SENDRA - Konfiguration", "Orvik /SENDRA - Configuration"));
  ChannelGroup->setTitle(t("Kanal", "Channel"));
  AlarmGroup->setTitle(t("Alarmausgang", "Alarm output"));
  LimitsGroup->setTitle(t("Grenzwerte", "Limits"));
  SensorGroup->setTitle(t("Sensoranpassung", "Sensor"));
  ModeLabel->setText(t("Modus:", "Mode:"));
  NameLabel->setText(QStringLiteral("Name:"));
  ConditionLabel->setText(t("Bedingung:", "Condition:"));
  HighLabel->setText(t("\"HOCH\"", "\"HIGH\""));
  LowLabel->setText(t("\"TIEF\"", "\"LOW\""));
  UnitLabel->setText(t("Einheit:", "Unit:"));
  FactorLabel->setText(t("Faktor:", "Factor:"));
  OffsetLabel->setText(QStringLiteral("Offset:"));
  SelectLabel->setText(t("Auswwahl:", "Select:"));
  LanguageLabel->setText(t("Sprache:", "Language:"));
  RangeLabel->setText(t("Bereich:", "Range:"));
  UploadButton->setText(t("Konfiguration zum Gerät übertragen", "Upload configuration to device"));
  CancelButton->setText(t("Abbrechen", "Cancel"));
  LoadButton->setText(t("Konfiguration aus Datei laden...", "Load configuration from file..."));
  SaveButton->setText(t("Konfiguration in Datei speichern...", "Save configuration to file..."));
  // The lists come first: LoadControls selects entries by index, which fails on a list that is
  // still empty.
  FillLists();
  LoadControls();
}

void TSendraConfigForm::FillLists() {
  const bool de = German();
  const std::string channel = de ? "Kanal" : "Channel";
  std::vector<std::string> channels;
  // Fixes the channel numbers used throughout the form: B0 to B5 are 0 to 5, C0 to C5 are 6 to 11,
  // and the four differences follow as 12 to 15.
  for (const char port : {'B', 'C'})
    for (int n = 0; n < 6; ++n) channels.push_back(channel + " " + port + std::to_string(n));
  for (const char* d : {"DIFF C0-C1", "DIFF C0-C2", "DIFF C0-C3", "DIFF C4-C5"}) channels.emplace_back(d);
  Fill(ChannelCombo, channels);
  Fill(MemoryCombo, de ? std::vector<std::string>{"Temporär in RAM übertragen", "Dauerhaft in EEPROM übertragen"}
                       : std::vector<std::string>{"Upload temporary to RAM", "Upload permanent to EEPROM"});
  // The first fill leaves the box without a selection, so RAM is chosen as the start value,
  // without running the handler.
  if (MemoryCombo->currentIndex() < 0) {
    const QSignalBlocker block(MemoryCombo);
    MemoryCombo->setCurrentIndex(0);
  }
  std::vector<std::string> conditions;
  static const char* const kSuffixes[2][3] = {{" ist hoch", " ist tief", " ist hoch oder tief"},
                                              {" is high", " is low", " is high or low"}};
  // Three blocks of 16 entries, one per suffix, each in channel order. The index is stored as
  // AlarmCondition, so "C2 is low" is 16 * 1 + 8 = 24 in either language.
  for (const char* suffix : kSuffixes[de ? 0 : 1]) {
    for (const char port : {'B', 'C'})
      for (int n = 0; n < 6; ++n) conditions.push_back(std::string(1, port) + std::to_string(n) + suffix);
    for (const char* d : {"DIFF C0-C1", "DIFF C0-C2", "DIFF C0-C3", "DIFF C4-C5"})
      conditions.push_back(std::string(d) + suffix);
  }
  Fill(ConditionCombo, conditions);
  // The list beside the picture: C5 at the top down to B0.
  const std::vector<std::string> modes = ModeNames();
  const int row = ChannelList->currentRow();
  // Clearing the list and restoring its row would otherwise run ChannelListClick and could switch
  // the channel.
  const QSignalBlocker block(ChannelList);
  ChannelList->clear();
  for (int k = 0; k < 12; ++k) {
    // Row k shows channel 11 - k, so row 0 is C5 and row 11 is B0. LoadControls and
    // ChannelListClick use the same reversal. The limit on Mode in the next line keeps an
    // unexpected number inside the list of names.
    const TChannelData& c = Config.Channels[static_cast<std::size_t>(11 - k)];
    ChannelList->addItem(Q(channels[static_cast<std::size_t>(11 - k)] + " - " + modes[std::min<int>(c.Mode, 5)]));
  }
  ChannelList->setCurrentRow(row);
}

// ---- the controls of the channel ----

void TSendraConfigForm::ShowGroups() {
  const int ch = Channel();
  const int mode = Current().Mode;
  for (QGroupBox* g : {AlarmGroup, LimitsGroup, SensorGroup, VrefGroup}) g->hide();
  // Enabled again on each call, because a difference channel shown before may have left these
  // controls disabled.
  SensorGroup->setEnabled(true);
  ModeCombo->setEnabled(true);
  NameEdit->setEnabled(true);
  // Difference channels let the user edit just their limits: mode and name are locked, and the
  // sensor values are shown but disabled.
  if (ch >= 12) {
    ModeCombo->setEnabled(false);
    NameEdit->setEnabled(false);
    LimitsGroup->show();
    SensorGroup->show();
    SensorGroup->setEnabled(false);
    return;
  }
  // Modes 1 (DS18B20) and 5 (ADC) measure a value and so have limits and a sensor adjustment.
  // Disabled channels and plain digital inputs and outputs show none of the four groups.
  if (mode == 1 || mode == 5) {
    LimitsGroup->show();
    SensorGroup->show();
  }
  if (mode == 4) AlarmGroup->show();
  if (mode == 5) VrefGroup->show();
}

// Refreshes the grey texts from the channel, without touching the edit fields, so it can run after
// each key typed.
void TSendraConfigForm::UpdateLimitTexts() {
  const TChannelData& c = Current();
  const std::string unit = c.DefaultUnit();
  // The limits are stored in the user's unit; ToSensor converts them back to what the sensor
  // itself measures, shown in the mode's default unit.
  const auto limit = [&](double v) {
    std::string s = Fixed2(c.ToSensor(v)) + " " + unit;
    if (c.Mode == 5) {
      char hex[8];
      // For the ADC the raw value follows as well. Cutting it to 16 bits holds the text to four
      // hex digits, which fits the buffer: 512 prints as "0200h".
      std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(static_cast<std::uint16_t>(c.ToRaw(v))));
      s += std::string(" = ") + hex + "h";
    }
    return Q(s);
  };
  HighText->setText(limit(c.High));
  LowText->setText(limit(c.Low));
  HighUnit->setText(Q(c.Unit));
  LowUnit->setText(Q(c.Unit));
  // The opposite direction: the sensor's own range expressed in the user's unit.
  const auto range = [&](double s) { return Q(Fixed2(c.FromSensor(s)) + " " + c.Unit); };
  // The DS18B20 measures from -55 to 125 degrees Celsius. The ADC reaches from 0 to its reference,
  // so a Vref of 1100 mV enters as 1.1 V. Other modes get empty texts.
  RangeHigh->setText(c.Mode == 1 ? range(125) : c.Mode == 5 ? range(c.Vref / 1000.0) : QString());
  RangeLow->setText(c.Mode == 1 ? range(-55) : c.Mode == 5 ? range(0) : QString());
}

// Shows the current channel in the controls. Without loading_ the setters would act as edits: a
// new VrefSource, for instance, would run VrefSourceChange and replace the stored Vref. The flag
// is cleared at the end and not restored, so this must not be called from code that still needs it
// set.
void TSendraConfigForm::LoadControls() {
  loading_ = true;
  const int ch = Channel();
  const TChannelData& c = Current();
  std::vector<std::string> modes = ModeNames();
  // Channels 0 to 5, port B, are not offered the ADC mode, the last name in the list.
  if (ch < 6) modes.pop_back();
  Fill(ModeCombo, modes);
  // A mode not offered for this channel shows as no selection; the stored value is left as it is.
  ModeCombo->setCurrentIndex(c.Mode < ModeCombo->count() ? c.Mode : -1);
  NameEdit->setText(Q(c.Name));
  HighEdit->setText(Q(GeneralValueText(c.High, 15)));
  LowEdit->setText(Q(GeneralValueText(c.Low, 15)));
  ConditionCombo->setCurrentIndex(c.AlarmCondition);
  AlarmModeCombo->setCurrentIndex(c.AlarmMode);
  UnitEdit->setText(Q(c.Unit));
  FactorEdit->setText(Q(GeneralValueText(c.Factor, 7)));
  OffsetEdit->setText(Q(GeneralValueText(c.Offset, 7)));
  VrefSourceCombo->setCurrentIndex(c.VrefSource);
  // Source 1 is the internal 1.1 V reference, whose value the user can't change.
  VrefSpin->setEnabled(c.VrefSource != 1);
  VrefSpin->setValue(c.Vref);
  // Difference channels have no row in the list, so its selection is cleared for them.
  if (ch < 12) ChannelList->setCurrentRow(11 - ch);
  else ChannelList->setCurrentRow(-1);
  ShowGroups();
  UpdateLimitTexts();
  loading_ = false;
}

// ---- handlers ----

void TSendraConfigForm::ChannelComboChange() {
  // Comes before the controls are loaded, so that a difference channel just picked appears in its
  // updated state.
  Config.UpdateDiffChannels();
  LoadControls();
}

void TSendraConfigForm::ChannelListClick() {
  const int row = ChannelList->currentRow();
  if (row < 0 || row > 11) return;
  // The change of index runs ChannelComboChange, which loads the controls. That sets the list's
  // row again, but with loading_ on, so the two don't call each other in a circle.
  ChannelCombo->setCurrentIndex(11 - row);
}

// Gives the channel a fresh start: name, limits, factor, offset and unit typed for the old mode
// are lost.
void TSendraConfigForm::ModeComboChange() {
  TChannelData& c = Current();
  // Stored first, so that the Default calls below see the new mode.
  c.Mode = static_cast<std::uint8_t>(std::clamp(ModeCombo->currentIndex(), 0, kSendraModes - 1));
  c.Name = c.DefaultName();
  c.High = c.DefaultHigh();
  c.Low = c.DefaultLow();
  c.Factor = 1;
  c.Offset = 0;
  c.Unit = c.DefaultUnit();
  // The list beside the picture names each channel's mode and has to be rebuilt for the new one.
  FillLists();
  LoadControls();
}

void TSendraConfigForm::NameEditChange() { Current().Name = NameEdit->text().left(6).toStdString(); }
void TSendraConfigForm::UnitEditChange() {
  // The limit counts characters while the stored string is UTF-8, so "°C" takes three bytes.
  Current().Unit = UnitEdit->text().left(2).toStdString();
  UpdateLimitTexts();
}

void TSendraConfigForm::HighEditChange() {
  TChannelData& c = Current();
  // Text that is not yet a number sets the default limit for the moment. The field itself isn't
  // rewritten, so the user can go on typing and the next valid number takes over.
  if (!ParseFloat(HighEdit->text(), c.High)) c.High = c.DefaultHigh();
  UpdateLimitTexts();
}

void TSendraConfigForm::LowEditChange() {
  TChannelData& c = Current();
  if (!ParseFloat(LowEdit->text(), c.Low)) c.Low = c.DefaultLow();
  UpdateLimitTexts();
}

void TSendraConfigForm::FactorEditChange() {
  double v = 1;
  // Falls back to 1, the factor a new mode starts with, while the text is no number.
  Current().Factor = ParseFloat(FactorEdit->text(), v) ? static_cast<float>(v) : 1.0f;
  UpdateLimitTexts();
}

void TSendraConfigForm::OffsetEditChange() {
  double v = 0;
  // As with the factor, but the neutral value is 0.
  Current().Offset = ParseFloat(OffsetEdit->text(), v) ? static_cast<float>(v) : 0.0f;
  UpdateLimitTexts();
}

void TSendraConfigForm::ConditionComboChange() {
  // No selection is stored as the first condition, since -1 cast to an unsigned byte would become
  // 255.
  Current().AlarmCondition = static_cast<std::uint8_t>(std::max(ConditionCombo->currentIndex(), 0));
}

void TSendraConfigForm::AlarmModeComboChange() {
  Current().AlarmMode = static_cast<std::uint8_t>(std::max(AlarmModeCombo->currentIndex(), 0));
}

void TSendraConfigForm::VrefSourceChange() {
  TChannelData& c = Current();
  c.VrefSource = static_cast<std::uint8_t>(std::clamp(VrefSourceCombo->currentIndex(), 0, 2));
  VrefSpin->setEnabled(c.VrefSource != 1);
  // The presets are set quietly and VrefSpinChange is called once by hand. That also covers the
  // cases where the spin box sends no signal: the value was already there, or source 0 keeps the
  // present one.
  loading_ = true;
  if (c.VrefSource == 1) VrefSpin->setValue(1100);
  if (c.VrefSource == 2) VrefSpin->setValue(5000);
  loading_ = false;
  VrefSpinChange();
}

void TSendraConfigForm::VrefSpinChange() {
  Current().Vref = VrefSpin->value();
  UpdateLimitTexts();
}

// The "Connect?" notice stays up if an upload got no line through; choosing another port takes it
// away.
void TSendraConfigForm::ComSpinChange() { ConnectLabel->hide(); }

void TSendraConfigForm::LanguageComboChange() { FormShow(); }

// Returns whether the upload succeeded. The Upload button ignores the result, while OkClick uses
// it to decide whether the form may close.
bool TSendraConfigForm::UploadClick() {
  ConnectLabel->show();
  ProgressBar->setValue(0);
  ProgressBar->show();
  // The upload holds the main thread: only these two repaint while it runs.
  ConnectLabel->repaint();
  ProgressBar->repaint();
  // Each call proves that the device is answering, so the notice goes and the bar advances by 5.
  // After 20 calls it is full and stays there.
  Config.OnLine = [this](TSendraConfig&) {
    ConnectLabel->hide();
    ProgressBar->setValue(std::min(ProgressBar->value() + 5, ProgressBar->maximum()));
    ProgressBar->repaint();
  };
  bool ok = false;
  {
    // The inner block ends the port's life before the display is reset, also after an error.
    TCate port;
    try {
      SetupOrvikLine(port);
      port.SetPort(ComSpin->value());
      ok = Config.Upload(port, MemoryCombo->currentIndex() == 1, German() ? 0 : 1);
      port.Close();
    } catch (const ECommError&) {
      ok = false;
    }
  }
  ProgressBar->hide();
  // The callback holds this form's pointer and is needed only during the upload.
  Config.OnLine = nullptr;
  return ok;
}

// Passes read errors on to the caller. It sets just the port, language and memory controls, so the
// caller must refresh the rest, as FormCreate and LoadClick do.
void TSendraConfigForm::LoadFile(const std::filesystem::path& path) {
  TSendraFileSettings s;
  // Reads before loading_ is set: if it throws, the flag isn't left on, which would silence the
  // handlers for good.
  ReadSendraFile(path, Config, s);
  loading_ = true;
  ComSpin->setValue(s.Com);
  LanguageCombo->setCurrentIndex(s.Language);
  MemoryCombo->setCurrentIndex(s.Memory);
  loading_ = false;
}

// The two max calls write a missing selection as 0, since -1 is no entry of either list. Write
// errors go to the caller.
void TSendraConfigForm::SaveFile(const std::filesystem::path& path) const {
  WriteSendraFile(path, Config,
                  {ComSpin->value(), std::max(LanguageCombo->currentIndex(), 0), std::max(MemoryCombo->currentIndex(), 0)});
}

namespace {
constexpr const char* kFilter = "SENDRACONFIG [*.SENDRA]|*.SENDRA";
}

void TSendraConfigForm::LoadClick() {
  TOpenDialog dlg;
  dlg.Filter = kFilter;
  dlg.DefaultExt = "SENDRA";
  dlg.InitialDir = RecentFile().parent_path().string();
  dlg.Owner = this;
  if (!dlg.Execute()) return;
  try {
    LoadFile(dlg.FileName);
  } catch (const std::exception& e) {
    MessageDlg(e.what(), mtError, {mbOK});
  }
  // Runs after a failed load too, so the controls show whatever Config holds now.
  FormShow();
}

void TSendraConfigForm::SaveClick() {
  TSaveDialog dlg;
  dlg.Filter = kFilter;
  dlg.DefaultExt = "SENDRA";
  dlg.InitialDir = RecentFile().parent_path().string();
  dlg.OverwritePrompt = true;
  dlg.Owner = this;
  if (!dlg.Execute()) return;
  try {
    SaveFile(dlg.FileName);
  } catch (const std::exception& e) {
    MessageDlg(e.what(), mtError, {mbOK});
  }
}

// Stand alone, a failed upload is reported and keeps the form open for another try. As a driver's
// dialog nothing is uploaded here; the caller takes the values over after OK.
void TSendraConfigForm::OkClick() {
  if (StandAlone && !UploadClick()) {
    if (German())
      MessageBox(this, "Übertragung zum Gerät fehlgeschlagen!", "Upload", MB_OK | MB_ICONWARNING);
    else
      MessageBox(this, "Upload!", "Upload to device failed", MB_OK | MB_ICONWARNING);
    return;
  }
  // Remembering the configuration for the next start is optional: if the directory can't be
  // written, OK still closes the form.
  try {
    SaveFile(RecentFile());
  } catch (const std::exception&) {
  }
  done(mrOk);
}

// Edits already made remain in the form's own Config; the driver's copy isn't touched, because
// afterClose acts on mrOk alone.
void TSendraConfigForm::CancelClick() { done(mrCancel); }

// ---- the program's form ----

TSendraConfigForm* SendraConfigForm() { return gForm; }

// The argument counts only when the form is made; later calls return the existing form with the
// role it got then.
TSendraConfigForm& CreateSendraConfigForm(bool standAlone) {
  if (!gForm) {
    gForm = new TSendraConfigForm(standAlone);
    // Makes Qt delete the form while the application object is being destroyed, as a widget must
    // not outlive it.
    qAddPostRoutine(FreeSendraConfigForm);
  }
  return *gForm;
}

// The destructor resets gForm, so a second call deletes null and does nothing.
void FreeSendraConfigForm() { delete gForm; }

// Compares the file name without its directory and with exact case: "Sendra_Config.exe" matches,
// "sendra_config.exe" doesn't.
bool IsSendraStandAlone(std::string_view programFileName) {
  const std::string name = files::ExtractFileName(programFileName);
  return name == "Sendra_Config" || name == "Sendra_Config.exe";
}

// Shows the form as the whole program and returns its modal result. The form itself stays until
// the routine registered at its creation frees it.
int RunSendraStandAlone() {
  TSendraConfigForm& form = CreateSendraConfigForm(true);
  return ExecModal(form);
}

void InstallSendraForm() {
  TNelmor_SENDRA::FormRow = [](TNelmor_SENDRA& d, IPropertySink& box) {
    TSendraConfigForm& form = CreateSendraConfigForm();
    // The form edits this copy, so the driver's configuration stays as it was until afterClose.
    form.Config.Assign(*d.Config);
    form.Localise();
    // The COM row's entry as the form showed it: a port beyond the spin's range
    // (the row's own entry for it) stays picked unless the spin was turned.
    auto shownCom = std::make_shared<int>(0);
    // Both callbacks keep references to the driver and the form, so the two must outlive the row.
    // shownCom is shared between them because one sets it and the other reads it later.
    const auto show = [&d, &form, shownCom](const std::string& caption) {
      form.setWindowTitle(Q(caption));
      // The spin box clamps to 0 to 99: entry 120 shows as 99, and 99 is what shownCom remembers.
      // If the user leaves it there, afterClose finds no difference and the row keeps 120.
      if (d.ComRow) form.ComSpin->setValue(std::max(d.ComRow->ItemIndex(), 0));
      *shownCom = form.ComSpin->value();
      return ExecModal(form);
    };
    const auto afterClose = [&d, &form, shownCom] {
      // Anything but OK leaves both the driver's configuration and its COM row unchanged.
      if (d.FormResult != mrOk) return;
      d.Config->Assign(form.Config);
      if (d.ComRow && form.ComSpin->value() != *shownCom) d.ComRow->SetItemIndex(form.ComSpin->value());
    };
    box.AddDialogRow(Translate("Konfiguration"), d.FormResult, show, afterClose);
  };
}
