/*
 * Lets a hardware driver work as a circuit component: in each cycle the input pins are copied into
 * the driver, the driver runs once, and its readings are copied to the output pins in reverse
 * order. A driver comes in through AssignDriver or is created by class name while a record is
 * read, and the host then takes its pin counts and pin names from it. Older component names are
 * looked up in a table that gives the driver class. The driver may be absent: a cycle, start and
 * stop then do nothing, while writing a record throws.
 */
#include "hardware/framework/BT_Hardware.h"

#include <array>
#include <cstdio>
#include <memory>
#include <unordered_map>
#include <utility>

#include "core/Globals.h"
#include "core/PropertySink.h"
#include "core/Translate.h"
#include "hardware/framework/IO_Framework.h"
#include "platform/Cp1252.h"
#include "platform/Dialogs.h"
#include "platform/ObjectStream.h"
#include "platform/ReadReasons.h"
#include "platform/StringList.h"

namespace {

// Legacy views a string literal of the table, so the index and the name list below can keep views
// without copying.
struct TLegacyRow {
  std::string_view Legacy;
  const char* Driver;
};

// The size must grow with the rows: a surplus row does not compile, while a size too large leaves
// empty rows at the end that LegacyHardwareNames would list.
constexpr std::array<TLegacyRow, 75> kLegacy{{
    {"TBTRelaiskarte", "TRelaiskarte"},
    {"TBTRelaisSeriell", "TSerRelais"},
    {"TBTHardware", ""},
    {"TBTUSBDMM", "THID_DMM"},
    {"TBTCompuLab", "TCompuLab"},
    {"TBTSIOS", "TSios"},
    {"TBTPIO32", "TPIO32"},
    {"TBTELV_Analyzer", "TELVAnalyser"},
    {"TBTLPT", "TLPTInterface"},
    {"TBTChip8255", "T8255Interface"},
    {"TBTCSI7001", "TCSI7001"},
    {"TBTCSI7002", "TCSI7002"},
    {"TBTELVInterface", "TELVInterface"},
    {"TBTCOMD", "TCOM_D"},
    {"TBTMemPIO", "TBMCMEMPIO"},
    {"TBTAD12", "TAD12LC"},
    {"TBTHygroTec", "THygrotecInterface"},
    {"TBTOpto_3", "TOpto3"},
    {"TBTDAC4", "TDAC4"},
    {"TBTADGVT", "TADGVT"},
    {"TBTPCI_Analog", "TPCIAnalogkarte"},
    {"TBTPCI_Digital", "TPCIDigitalkarte"},
    {"TBTPort_W", "TwPort"},
    {"TBTPort_R", "TrPort"},
    {"TBTPort16_R", "TrPort16"},
    {"TBTPort16_W", "TwPort16"},
    {"TBTSartorius", "TSartoriusInterface"},
    {"TBTConrad8", "T8KanalInterface"},
    {"TBTConrad8_API", "T8KanalInterface_API"},
    {"TBTCOM_SendByte", "TComByteSenden"},
    {"TBTCOM_SendText", "TComBytefolgeSenden"},
    {"TBTCOM_SendValue", "TComZahlSenden"},
    {"TBTCOM_ReceiveByte", "TComByteEmpfangen"},
    {"TBTCOM_ReceiveValue", "TComZahlEmpfangen"},
    {"TBTSERAI18", "TSerai18"},
    {"TBTSERAI18API", "TSerai18_API"},
    {"TBTSERAI610", "TSerai610"},
    {"TBTSERAI610API", "TSerai610_API"},
    {"TBTSERAI812", "TSerai812"},
    {"TBTSERAI812API", "TSerai812_API"},
    {"TBTVModul", "TVModul"},
    {"TBTM232", "TM232"},
    {"TBTADS12", "TADS12"},
    {"TBTADS12_API", "TADS12_API"},
    {"TBTADA8", "TADA8"},
    {"TBTADA16_2", "TADA162"},
    {"TBTCounter1", "TCounter1"},
    {"TBTVModulAD", "TVModulAD"},
    {"TBTDAC416", "TDAC416"},
    {"TBTWetter", "TWettersensor"},
    {"TBTVModulUSB", "TVModulUSB"},
    {"TBTxcomUSB", "TxcomUSB"},
    {"TBTVModulADUSB", "TVModulADUSB"},
    {"TBTP500", "TP500"},
    {"TBTHT_Feuchte", "THT_Feuchte"},
    {"TBTHT_Temp16", "THT_Temp16"},
    {"TBTUSB_Counter", "TMini_Counter"},
    {"TBT_USB_DAC", "TMini_DAC"},
    {"TBT_USB_IO", "TMini_IO"},
    {"TBT_USB_Proto", "TMini_Proto"},
    {"TBT_USB_AD", "TMini_AD"},
    {"TBTJoystick", "TJoystick"},
    {"TBTDMM", "TDMMInterface"},
    {"TBTWatchdogRelaiskarte", "TWatchdogRel"},
    {"TBT_USB_Opto4_In", "TOpto4In"},
    {"TBT_USB_Opto4_Out", "TOpto4Out"},
    {"TBTBMC_PC20", "TBMC_PC20"},
    {"TBTSerai812USB", "TSerai812_USB"},
    {"TBTCompuLabUSB", "TCompulab_USB"},
    {"TBTMotech300", "TMotech_LPS305"},
    {"TBTVoltcraft_MXG9810A", "TVoltcraft_MXG9810A"},
    {"TBTVoltcraft_DIGI_35_CPU", "TVoltcraft_Digi35CPU"},
    {"TBTLabJack_U12", "TLabJack_U12"},
    {"TBTIntelligent", "TFT_Intelligent"},
    {"TBTIntelligentExtension", "TFT_IntelligentExtension"},
}};

std::unique_ptr<TIOInterface> CreateDriver(std::string_view className) {
  std::unique_ptr<TObject> o = ClassRegistry().CreateObject(className);
  auto* d = dynamic_cast<TIOInterface*>(o.get());
  if (!d) throw EReadError(readreason::Text(readreason::kNoDriver, {className}));
  // Ownership is given up only after the cast has succeeded; when it fails, o still deletes the
  // object as the exception leaves.
  o.release();
  return std::unique_ptr<TIOInterface>(d);
}

}  // namespace

// Utf8Advance turns the character count into a byte offset, so a cut never splits a character:
// "Über" cut to one character keeps the two bytes of "Ü".
std::string CutChars(const std::string& text, std::size_t n) {
  return text.substr(0, Utf8Advance(text, 0, n));
}

const char* HardwareClassOf(std::string_view name) {
  // Every object a project holds is asked for on reading, wire segments most of all:
  // one hashed look-up, not a pass over the table. Case is folded as SameText folds it.
  struct TFoldedHash {
    // FNV-1a over the folded characters. Names that TFoldedEqual takes as equal must hash alike,
    // so "tbtlpt" and "TBTLPT" have to fold to the same bytes here; hashing the raw characters
    // would make the look-up miss.
    std::size_t operator()(std::string_view s) const {
      std::size_t h = 14695981039346656037ull;
      for (char c : s) h = (h ^ static_cast<unsigned char>(LowerChar(c))) * 1099511628211ull;
      return h;
    }
  };
  struct TFoldedEqual {
    bool operator()(std::string_view a, std::string_view b) const { return SameText(a, b); }
  };
  // Built on the first call and never deleted, so it stays usable while other static objects are
  // destroyed at exit.
  static const auto* index = [] {
    auto* m = new std::unordered_map<std::string_view, const char*, TFoldedHash, TFoldedEqual>();
    // The first row of a name wins, as the table is read from the top.
    for (const TLegacyRow& row : kLegacy) m->emplace(row.Legacy, row.Driver);
    return m;
  }();
  const auto it = index->find(name);
  return it == index->end() ? nullptr : it->second;
}

// The names come in table order and include "TBTHardware", which stands for no particular driver.
const std::vector<std::string_view>& LegacyHardwareNames() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> v;
    for (const TLegacyRow& row : kLegacy) v.push_back(row.Legacy);
    return v;
  }();
  return names;
}

std::unique_ptr<TBTHardware> TBTHardware::CreateNamed(std::string_view name) {
  auto host = MakeObject<TBTHardware>();
  // A default for a host without driver; AssignDriver below replaces it with the driver's own help
  // context, so it has to be set first.
  host->HelpContext = 35500;
  host->HasProperties = true;
  host->BodyColor1 = 0x909090;
  host->BodyColor2 = 0xD0D0D0;
  const char* driverClass = HardwareClassOf(name);
  // Both null (name not in the table) and "" ("TBTHardware") leave the host without driver, and
  // ReadFromStream then takes the class from the record. "TBTLPT" instead gets a TLPTInterface at
  // once and is marked as legacy.
  if (driverClass && *driverClass) {
    host->AssignDriver(CreateDriver(driverClass));
    host->LegacyRecord = true;
  }
  return host;
}

void TBTHardware::AssignDriver(std::unique_ptr<TIOInterface> driver) {
  Driver = std::move(driver);
  // A null driver empties the host but leaves its prefix, caption and pins as they were.
  if (!Driver) return;
  Prefix = CutChars(Driver->Praefix(), 10);
  DriverCaption = CutChars(Driver->Beschriftung(), 40);
  TakeCounts();
  HelpContext = Driver->HelpContext;
}

// The input count comes first: counting the outputs rebuilds the pin list and
// sets NumOutputs back to the real output pins (a clock input is not one).
void TBTHardware::TakeCounts() {
  SetInputCount(std::max(0, Driver->NumOutputs));
  SetOutputCount(std::max(0, Driver->InputPinCount()));
  // The names come after the counts, because both loops name only pins the host already has.
  NameInputs();
  NameOutputs();
}

void TBTHardware::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  DrawVerticalCaption(canvas, DriverCaption, globals::UseGradients ? clr::White : clr::Black);
}

void TBTHardware::WriteToStream(TStream& stream, TWriter& writer) {
  TIOBauteil::WriteToStream(stream, writer);
  if (!Driver) throw EWriteError("Hardware component without driver");
  // The order is the one a read without LegacyRecord expects: component part, driver class name,
  // driver record. A host made from an older name writes the class name too, since its own
  // ClassName() is "TBTHardware".
  writer.WriteString(Driver->ClassName());
  Driver->writeToStream(stream, writer);
}

void TBTHardware::ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) {
  TIOBauteil::ReadFromStream(stream, reader, version);
  // A legacy record holds no class name; reading one there would swallow the start of the driver's
  // data.
  if (!Driver || !LegacyRecord) {
    const std::string cls = reader.ReadString();
    // A host that holds a driver of that class already reads into it.
    if (!Driver || !ClassRegistry().GetClass(cls) || ClassRegistry().FindClass(cls) != Driver->ClassName()) {
      // If CreateDriver throws, the assignment does not happen and the host keeps the driver it
      // had.
      Driver = CreateDriver(cls);
      Prefix = CutChars(Driver->Praefix(), 10);
      DriverCaption = CutChars(Driver->Beschriftung(), 40);
    }
  }
  Driver->readFromStream(stream, reader);
  ReadDoubt = Driver->ReadDoubt;
  // The pins are counted only now, so that counts and names describe the driver as its record has
  // set it up.
  TakeCounts();
  HelpContext = Driver->HelpContext;
}

// Shows the driver's dialog and returns its result at once. The values are applied in the callback
// below, which can run later when a driver is waiting, so a caller must not take mrOk to mean that
// the pins have already changed.
int TBTHardware::EditProperties() {
  if (!Driver) return mrCancel;
  TIOInterface& d = *Driver;
  d.InRuntimeMode = globals::RuntimeMode;
  d.InSimulation = globals::SimulationRunning;
  d.KonfigDlg = d.CreateKonfigDialog();
  d.getKonfigData();
  // A driver may have no dialog, hence the checks of KonfigDlg. The extra row for RuntimeEditable
  // is offered only while the simulation is stopped and the program is not in runtime mode.
  if (!globals::SimulationRunning && !globals::RuntimeMode && d.KonfigDlg)
    d.KonfigDlg->Rows().AddCheck(Translate("Zur Laufzeit einstellbar"), RuntimeEditable);
  if (!globals::RuntimeMode && d.KonfigDlg) d.KonfigDlg->SetHelpContext(d.HelpContext);
  const int result = d.ExecuteKonfigDialog();
  // A driver waiting inside a cycle keeps its ports and pins until the wait is
  // over; the dialog lives until its values are applied, and nothing is applied
  // to a driver deleted in the meantime.
  auto dialog = std::make_shared<std::unique_ptr<IPropertyDialog>>(std::move(d.KonfigDlg));
  // The order of the two tests matters: once the driver is gone the host may be gone too, so
  // Driver may be looked at only if alive has not expired. The second test catches a host that has
  // been given another driver since. Holding the dialog through a shared_ptr keeps the lambda
  // copyable, which a captured unique_ptr would not.
  services::WhenNoDriverWaits([this, result, dialog, alive = d.Liveness(), edited = &d] {
    if (alive.expired() || Driver.get() != edited) return;
    TIOInterface& driver = *Driver;
    driver.KonfigDlg = std::move(*dialog);
    // Only OK applies values and counts the pins again, inputs first as in TakeCounts. After a
    // cancel the dialog is still released and the pins are named again.
    if (result == mrOk) {
      driver.setKonfigData();
      SetInputCount(std::max(0, driver.NumOutputs));
      SetOutputCount(std::max(0, driver.InputPinCount()));
    }
    driver.KonfigDlg.reset();
    NameInputs();
    NameOutputs();
  });
  return result;
}

// Shows the address in hexadecimal and decimal, for example 0378h ( 888 ); without a driver it
// shows 0.
std::string TBTHardware::GetHint() const {
  const unsigned a = Driver ? Driver->BaseAddress : 0;
  return TIOBauteil::GetHint() + "\rPort " + Hex4(a) + "h ( " + std::to_string(a) + " )";
}

// One cycle: all inputs go to the driver before MachEsJetzt, and its inputs are read only
// afterwards, so the outputs show the result of this same cycle.
void TBTHardware::Calculate() {
  if (!Driver) return;
  TIOInterface& d = *Driver;
  for (int i = 0; i < InputCount; ++i) {
    d.SetPinValue(i, GetInputLogicValue(i));
    // A text pin passes its string in addition to its logic value.
    if (Inputs[static_cast<std::size_t>(i)]->IsTextPin()) d.SetPinText(i, GetInputString(i));
  }
  d.MachEsJetzt();
  for (int j = 0; j < OutputCount; ++j) {
    // With 8 outputs, output 0 shows driver input 7 and output 7 shows driver input 0. SimStart
    // and NameOutputs use the same reversal; changing only one of them would put names or used
    // flags on the wrong pins.
    const int k = OutputCount - 1 - j;
    SetOutputLogicValue(j, d.GetInputValue(k));
    if (Outputs[static_cast<std::size_t>(j)]->IsTextPin()) SetOutputString(j, d.getStringInput(k));
  }
}

// The driver is told which pins are wired before its own SimStart runs, so that it can already go
// by them there.
void TBTHardware::SimStart() {
  if (!Driver) return;
  for (int i = 0; i < InputCount; ++i) Driver->SetPinUsed(i, Inputs[static_cast<std::size_t>(i)]->Wired);
  for (int j = 0; j < OutputCount; ++j)
    Driver->SetInputUsed(OutputCount - 1 - j, Outputs[static_cast<std::size_t>(j)]->Wired);
  Driver->SimStart();
}

void TBTHardware::SimStop() {
  if (Driver) Driver->SimStop();
}

void TBTHardware::NameInputs() {
  if (!Driver) return;
  Driver->PrepareHostInputs();
  for (int i = 0; i < Driver->NumOutputs && i < InputCount; ++i)
    Inputs[static_cast<std::size_t>(i)]->Name = CutChars(Driver->GetOutputPinShortName(i), 10);
  // The clock input is not counted in NumOutputs, so the loop above can miss it and it is named
  // separately. A negative index means there is none.
  const int clock = Driver->HostClockInput();
  if (clock >= 0 && clock < InputCount)
    Inputs[static_cast<std::size_t>(clock)]->Name = CutChars(Driver->GetOutputPinShortName(clock), 10);
}

void TBTHardware::NameOutputs() {
  if (!Driver) return;
  // The count is fetched before any name, because counting rebuilds the driver's pin list.
  const int m = Driver->InputPinCount();
  for (int j = 0; j < m && j < OutputCount; ++j)
    Outputs[static_cast<std::size_t>(j)]->Name = CutChars(Driver->GetInputPinShortName(OutputCount - 1 - j), 10);
}

std::string TBTHardware::GetTypeName() const { return Driver ? Driver->BiboName() : "Hardware"; }
std::string TBTHardware::GetCaption() const { return Driver ? Driver->Name : "Hardware"; }

void TBTHardware::SetCaption(const std::string& text) {
  TIOBauteil::SetCaption(text);
  // The driver gets the text as the base class has stored it, not the argument. GetCaption returns
  // the driver's name, so the two have to stay equal.
  if (Driver) Driver->Name = Caption;
}

void TBTHardware::DrawPinStateLine(TCanvas& canvas, TBauteilPin& pin, bool isInput, bool high) {
  // ShowLineStates switches only the coloured line; the arrow is drawn either way.
  if (ShowLineStates) TGrundBT::DrawPinStateLine(canvas, pin, isInput, high);
  DrawPinStateArrow(canvas, pin, isInput, high);
}

void TBTHardware::SetDriverWait(const std::function<void()>& onWait) {
  if (!Driver) return;
  Driver->OnWait = onWait;
  // The driver and its ports each hold a callback of their own. Only the ports that exist at this
  // moment receive it.
  for (auto& p : Driver->Ports) p->OnWait = onWait;
}

void TBTHardware::DriverSimPrepare() {
  if (Driver) Driver->SimPrepare();
}

void TBTHardware::WriteSettings(TIniFile& ini, const std::string& section) {
  if (Driver) Driver->WriteSettings(ini, section);
}

void TBTHardware::ReadSettings(TIniFile& ini, const std::string& section) {
  if (Driver) Driver->ReadSettings(ini, section);
}

std::vector<std::string> TBTHardware::DriverClasses() const {
  if (!Driver) return {};
  // The driver's own class comes first, followed by its base classes.
  std::vector<std::string> names{Driver->ClassName()};
  for (const std::string& base : Driver->BaseClassNames()) names.push_back(base);
  return names;
}

bool THardwareClasses::IsHardwareClass(std::string_view name) const { return HardwareClassOf(name) != nullptr; }

std::unique_ptr<TIOBauteil> THardwareClasses::CreateHardware(std::string_view name) {
  return TBTHardware::CreateNamed(name);
}

// Takes over a driver that was read as an object of its own and puts a host around it. The object
// is released only after the cast has succeeded, so a wrong one is still deleted on the throw; a
// null one is reported as "?". LegacyRecord stays false.
std::unique_ptr<TIOBauteil> THardwareClasses::WrapDriver(std::unique_ptr<TObject> driver) {
  auto* d = dynamic_cast<TIOInterface*>(driver.get());
  if (!d) throw EReadError(readreason::Text(readreason::kNotOnSheet, {driver ? driver->ClassName() : "?"}));
  driver.release();
  auto host = TBTHardware::CreateNamed("TBTHardware");
  host->AssignDriver(std::unique_ptr<TIOInterface>(d));
  return host;
}

// Gives an empty string both for a component that is no hardware host and for a host without
// driver; GreyInPalette answers false in the same cases.
std::string THardwareClasses::DriverClassName(const TIOBauteil& hardware) const {
  const auto* h = dynamic_cast<const TBTHardware*>(&hardware);
  return h && h->Driver ? h->Driver->ClassName() : std::string();
}

bool THardwareClasses::GreyInPalette(const TIOBauteil& hardware) const {
  const auto* h = dynamic_cast<const TBTHardware*>(&hardware);
  return h && h->Driver && h->Driver->GreyInPalette;
}
