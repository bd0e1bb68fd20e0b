#include "hardware/framework/IO_srial.h"

#include <algorithm>
#include <compare>
#include <tuple>

#include "core/Globals.h"
#include "core/PropertySink.h"
#include "core/ReadWays.h"
#include "core/Translate.h"
#include "platform/Clock.h"
#include "platform/IniFiles.h"
#include "platform/ObjectStream.h"
#include "platform/Serial.h"

namespace {

// How long a stop waits for the ports' last bytes to leave.
constexpr std::uint32_t kStopDrainMs = 500;
// A terminal hands what a write gave it on a moment after the write returns (a
// pseudo-terminal to its peer's side, which counts as nothing queued): the moment
// the stop leaves the last write before it drops what is still held.
constexpr std::uint32_t kStopHandOnMs = 50;

TComPortEntry& Entry(int n) { return ComPortTable[static_cast<std::size_t>(std::clamp(n, 0, kMaxComNumber))]; }

void Leave(int n) {
  TComPortEntry& e = Entry(n);
  e.Users = std::max(0, e.Users - 1);
}

}  // namespace

void ClearComPortTable() {
  for (TComPortEntry& e : ComPortTable) {
    e.Comm.reset();
    e.Users = 0;
  }
}

bool ReadWrittenInteger(TReader& reader, std::int32_t& value, std::int32_t lo, std::int32_t hi) {
  const TValueType type = reader.NextValue();
  value = reader.ReadInteger();
  const TValueType smallest = value >= -128 && value <= 127       ? vaInt8
                              : value >= -32768 && value <= 32767 ? vaInt16
                                                                  : vaInt32;
  return type == smallest && value >= lo && value <= hi;
}

namespace {

// What may follow a driver's record: it ends its host's record, which the
// stream follows with the panel-element flag, the next object's class name, or
// nothing.
bool RecordEndsHere(TReader& reader) {
  if (reader.BytesLeft() == 0) return true;
  switch (reader.NextValue()) {
    case vaFalse:
    case vaTrue:
    case vaString:
    case vaLString:
    case vaUTF8String: return true;
    default: return false;
  }
}

// One way of reading the record, judged: the later a member, the less it weighs.
struct TComReading {
  bool Read = false;
  bool Written = false;
  bool Ends = false;
  bool Stored = false;
  int Com = 0;
  auto operator<=>(const TComReading& o) const {
    return std::tie(Read, Written, Ends, Stored) <=> std::tie(o.Read, o.Written, o.Ends, o.Stored);
  }
};

}  // namespace

TComByteRead ReadComByte(TReader& reader, int storedCom, const std::function<bool()>& fields) {
  const std::int64_t start = reader.Position();
  const auto attempt = [&](bool integer) {
    TComReading r;
    reader.SetPosition(start);
    try {
      bool written = true;
      if (integer) {
        std::int32_t com = 0;
        written = ReadWrittenInteger(reader, com, 0, kMaxComNumber);
        r.Com = com;
      } else {
        r.Com = reader.ReadRawUInt8();
        written = r.Com <= kMaxComNumber;
      }
      r.Written = fields() && written;
      r.Ends = RecordEndsHere(reader);
      r.Read = true;
    } catch (const EReadError&) {
    }
    r.Stored = r.Com == storedCom;
    return r;
  };
  const TComReading byte = attempt(false);
  // The Integer of earlier builds starts with its type byte 02.
  const TComReading integer = byte.Com == vaInt8 ? attempt(true) : TComReading{};
  const auto whole = [](const TComReading& r) { return r.Read && r.Written && r.Ends; };
  bool takeInteger = integer > byte;
  TComByteRead result;
  // Both read as a writer leaves them up to where the record ends: which one the
  // file holds shows where the rest of it reads only one way.
  if (whole(byte) && whole(integer)) {
    const bool tied = !(integer < byte) && !(byte < integer);
    bool doubtful = tied;
    if (TReadWays* ways = globals::ReadWays) {
      if (ways->Take(start, 2, tied, doubtful) == 1) takeInteger = !takeInteger;
    }
    if (doubtful) result.OtherCom = takeInteger ? byte.Com : integer.Com;
  }
  // The reading taken is the one the driver keeps; a record that no way reads
  // fails as this layout, with its error.
  reader.SetPosition(start);
  if (takeInteger) {
    std::int32_t com = 0;
    ReadWrittenInteger(reader, com, 0, kMaxComNumber);
    result.Com = com;
  } else {
    result.Com = reader.ReadRawUInt8();
  }
  fields();
  return result;
}

namespace serialdlg {
const std::vector<std::string>& BaudRates() {
  static const std::vector<std::string> list = {"110",   "300",   "600",    "1200",   "2400",   "4800",
                                                "9600",  "14400", "19200",  "38400",  "56000",  "57600",
                                                "115200", "128000", "256000", "230400", "460800", "921600"};
  return list;
}
const std::vector<std::string>& Parities() {
  static const std::vector<std::string> list = {"None", "Odd", "Even", "Mark", "Space"};
  return list;
}
const std::vector<std::string>& DataBits() {
  static const std::vector<std::string> list = {"4", "5", "6", "7", "8"};
  return list;
}
const std::vector<std::string>& StopBits() {
  static const std::vector<std::string> list = {"1", "1,5", "2"};
  return list;
}
}  // namespace serialdlg

namespace {
std::string ComEntry(const std::string& label, int n, const std::string& path) {
  std::string entry = label + std::to_string(n);
  if (!path.empty())
    entry += " \u2013 " + path + (ComDeviceExists(path) ? ByLanguage(" (vorhanden)", " (present)", " (présent)") : "");
  return entry;
}
}  // namespace

std::vector<std::string> ComListEntries(const std::string& none, const std::string& label, int count) {
  const std::vector<std::string> paths = ComDevicePaths(count);
  std::vector<std::string> names{none};
  for (int n = 1; n <= count; ++n) names.push_back(ComEntry(label, n, paths[static_cast<std::size_t>(n - 1)]));
  return names;
}

std::string ComListEntry(const std::string& label, int n) { return ComEntry(label, n, ComDevicePath(n)); }

std::vector<std::string> ComRowEntries(TKeptNumber& kept, const std::string& label, int count, int stored) {
  return kept.Entries(ComListEntries(Translate("Kein"), label, count), stored, ComListEntry(label, stored));
}

std::vector<std::string> ComNameList() { return ComListEntries(Translate("Kein"), "COM ", 99); }

// ---- ports ----

TCate* TSerialPort::Comm() const { return Driver ? &Driver->GetComm() : nullptr; }

TSerialDOutPort::TSerialDOutPort() {
  Name = ByLanguage("8-Bit Digital Ausgang", "8 bit digital output", "Sortie digitale 8 bits");
  AddNumberedPins("Bit ", "DO", 0, 8, 0, 5.0L, false);
  SetIsInput(false);
}

TSerialDInPort::TSerialDInPort() {
  Name = ByLanguage("8-Bit Digitaleingang", "8 bit digital input", "Entrée digitale 8 bits");
  AddNumberedPins("Bit ", "DI", 0, 8, 0, 5.0L, false);
  SetIsInput(true);
}

// ---- driver ----

TSerialInterface::TSerialInterface() {
  Name = ByLanguage("Serielle Schnittstelle", "Serial interface", "Interface série");
  ++Entry(0).Users;
}

TSerialInterface::~TSerialInterface() { Leave(comNumber_); }

TCate& TSerialInterface::GetComm() {
  TComPortEntry& e = Entry(comNumber_);
  if (!e.Comm) {
    e.Comm = std::make_unique<TCate>();
    SetupComm();
  }
  return *e.Comm;
}

void TSerialInterface::SetupComm() {
  TCate& c = GetComm();
  if (c.Port() != 0) CommQuietly([&] { c.SetPort(0); });
}

void TSerialInterface::SetComPort(int n) {
  if (n < 0 || n > kMaxComNumber || n == comNumber_) return;
  const int old = comNumber_;
  TComPortEntry& target = Entry(n);
  if (!target.Comm) {
    target.Comm = std::make_unique<TCate>();
    CommQuietly([&] { target.Comm->SetReadBufferSize(16000); });
    // The driver's own settings go into the new object, reached by its number.
    comNumber_ = static_cast<std::int16_t>(n);
    SetupComm();
    comNumber_ = static_cast<std::int16_t>(old);
  }
  TComPortEntry& from = Entry(old);
  if (from.Comm) {
    TCate& to = *target.Comm;
    const TCate& src = *from.Comm;
    CommQuietly([&] { to.SetBaudRate(src.BaudRate()); });
    CommQuietly([&] { to.SetParity(src.Parity()); });
    CommQuietly([&] { to.SetDatabits(src.Databits()); });
    CommQuietly([&] { to.SetStopbits(src.Stopbits()); });
  }
  Leave(old);
  ++target.Users;
  // The old number's object goes only with its last driver.
  if (from.Users == 0) from.Comm.reset();
  comNumber_ = static_cast<std::int16_t>(n);
  BaseAddress = static_cast<std::uint16_t>(n);
}

void TSerialInterface::ReadComRecord(TReader& reader, const std::function<bool()>& fields) {
  const TComByteRead read = ReadComByte(reader, BaseAddress, fields);
  ReadDoubt.clear();
  if (read.OtherCom) {
    const std::string taken = "COM " + std::to_string(read.Com);
    const std::string other = "COM " + std::to_string(*read.OtherCom);
    switch (globals::LanguageIndex) {
      case 1:
        ReadDoubt = "The file reads two ways: read as " + taken +
                    " with its settings; saved by the previous version it would be " + other +
                    " with other settings. Please check the COM number and the settings.";
        break;
      case 2:
        ReadDoubt = "Le fichier se lit de deux façons : lu comme " + taken +
                    " avec ses réglages ; enregistré par la version précédente, ce serait " + other +
                    " avec d´autres réglages. Veuillez vérifier le numéro COM et les réglages.";
        break;
      default:
        ReadDoubt = "Die Datei lässt sich zweifach lesen: gelesen als " + taken +
                    " mit seinen Einstellungen; von der Vorversion gespeichert wäre es " + other +
                    " mit anderen Einstellungen. Bitte COM-Nummer und Einstellungen prüfen.";
    }
  }
  SetComPort(read.Com);
}

void TSerialInterface::UpdatePorts() {
  TIOInterface::UpdatePorts();
  for (auto& p : Ports)
    if (auto* s = dynamic_cast<TSerialPort*>(p.get())) s->Driver = this;
}

void TSerialInterface::SimStart() {
  if (!GetComm().Connected()) SetupComm();
  UpdatePorts();
  TCate& c = GetComm();
  if (static_cast<std::uint8_t>(c.Port()) != static_cast<std::uint8_t>(comNumber_)) {
    try {
      c.SetPort(comNumber_);
    } catch (const std::exception&) {
      CommQuietly([&] {
        if (c.Port() != 0) c.SetPort(0);
      });
    }
  }
  TIOInterface::SimStart();
}

void TSerialInterface::SimStop() {
  TIOInterface::SimStop();
  TCate& c = GetComm();
  c.PurgeIn();
  // What the ports wrote at their stop (a supply's keyboard release) must still reach
  // the device before the port closes. What a held line (flow control, a peer that
  // does not read) leaves unsent a moment later is dropped, so that whoever reads
  // the line next does not get it, and closing a port with output queued would wait
  // for it, half a minute on a serial port. What the peer has taken in stays there,
  // as on any line.
  if (c.Port() != 0) CommQuietly([&] {
    IClock& clock = Clock();
    const std::uint32_t since = clock.TickCount();
    while (c.OutQueCount() > 0 && clock.TickCount() - since < kStopDrainMs) clock.Sleep(5);
    if (const std::optional<std::uint32_t> wrote = c.LastWriteTick()) {
      const std::uint32_t ago = clock.TickCount() - *wrote;
      if (ago < kStopHandOnMs) clock.Sleep(kStopHandOnMs - ago);
    }
    c.PurgeOut();
    c.SetPort(0);
  });
}

void TSerialInterface::Reset() {
  UpdatePorts();
  TCate& c = GetComm();
  const int remembered = c.Port();
  if (remembered != 0) CommQuietly([&] { c.SetPort(0); });
  UpdatePorts();
  if (remembered != c.Port()) CommQuietly([&] { c.SetPort(remembered); });
  UpdatePorts();
  // Only what was queued when the reset began: a device that keeps sending cannot hold it.
  for (int left = c.InQueCount(); left > 0; --left) {
    std::uint8_t b = 0;
    int n = 0;
    CommQuietly([&] { n = c.Read(&b, 1); });
    if (n <= 0) break;
  }
  TIOInterface::Reset();
}

void TSerialInterface::getKonfigData() {
  TIOInterface::getKonfigData();
  const TCate& c = GetComm();
  serialdlg::BaudIndex = static_cast<int>(c.BaudRate());
  serialdlg::ParityIndex = static_cast<int>(c.Parity());
  serialdlg::DataIndex = static_cast<int>(c.Databits());
  serialdlg::StopIndex = static_cast<int>(c.Stopbits());
  // Read again at every opening: a converter plugged in since shows up.
  comNames_ = ComRowEntries(comKept_, "COM ", 99, comNumber_);
  DlgComChoice = comKept_.Shown();
  if (KonfigDlg) KonfigDlg->SetCaption(BiboName());
  SetPinPanelPorts(Ports);
  if (KonfigDlg) ComRow = KonfigDlg->Rows().AddCombo("COM", DlgComChoice, comNames_, kComListWidth);
}

void TSerialInterface::setKonfigData() {
  TIOInterface::setKonfigData();
  SetComPort(comKept_.Picked(DlgComChoice));
  TCate& c = GetComm();
  const auto pick = [](int i, int count) { return std::clamp(i, 0, count - 1); };
  CommQuietly([&] { c.SetBaudRate(static_cast<TBaudRate>(pick(serialdlg::BaudIndex, kBaudRateCount))); });
  CommQuietly([&] { c.SetDatabits(static_cast<TDataBits>(pick(serialdlg::DataIndex, 5))); });
  CommQuietly([&] { c.SetParity(static_cast<TParity>(pick(serialdlg::ParityIndex, 5))); });
  CommQuietly([&] { c.SetStopbits(static_cast<TStopBits>(pick(serialdlg::StopIndex, 3))); });
  RebuildPinList();
  ComRow = nullptr;
}

void TSerialInterface::BuildInfo() {
  InfoLines.Clear();
  InfoLines.Add(Name + ": " + (comNumber_ <= 0 ? std::string("keine") : "Com " + std::to_string(comNumber_)));
}

void TSerialInterface::WriteSettings(TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", Name);
  ini.WriteInteger(section, "COM", comNumber_);
}

void TSerialInterface::ReadSettings(TIniFile& ini, const std::string& section) {
  SetComPort(ini.ReadInteger(section, "COM", 0));
  // The ports' records carry the number as the driver's dialog and the reading
  // of a project leave it; not through the drivers' own port updates, which may
  // reach a device while the circuit is stopped.
  TSerialInterface::UpdatePorts();
}
