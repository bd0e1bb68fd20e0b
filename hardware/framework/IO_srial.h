// The base of every driver that talks through a COM port: one serial port
// object per COM number for the whole program (ComPortTable), shared by the
// drivers of that number and counted, so that no driver ever leaves another
// one with a destroyed port object; the COM row of the drivers' dialogs and
// the lists the line-setting rows share; the ports of serial drivers, which
// reach the port object through their driver.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/PropertySink.h"
#include "hardware/framework/DRV_Com.h"
#include "hardware/framework/IO_Framework.h"

constexpr int kMaxComNumber = 100;

// Runs f; an error of the port object (a refused setting, a failed read or
// write) is dropped: a driver's configuration and cycle go on without it.
template <class F>
void CommQuietly(F f) {
  try {
    f();
  } catch (const ECommError&) {
  }
}

struct TComPortEntry {
  std::unique_ptr<TCate> Comm;
  // Drivers whose COM number this is.
  int Users = 0;
};
inline std::array<TComPortEntry, kMaxComNumber + 1> ComPortTable;
// Destroys every port object of the table and forgets its users (program start and end).
void ClearComPortTable();

// The dialog variables and lists every serial driver's line-setting rows share.
namespace serialdlg {
inline int BaudIndex = 6;
inline int ParityIndex = 0;
inline int DataIndex = 4;
inline int StopIndex = 0;
const std::vector<std::string>& BaudRates();
const std::vector<std::string>& Parities();
const std::vector<std::string>& DataBits();
const std::vector<std::string>& StopBits();
}  // namespace serialdlg

// The width of a COM list's box: a number with a usual device name shows whole.
constexpr int kComListWidth = 220;
// The entries of a COM list: `none`, then `label` + n for COM 1 .. COM count, each with
// the device it names on this system ("COM 5 – /dev/ttyUSB0") and a mark when that
// device is on this machine. What a list stores is the entry's index, the COM number.
std::vector<std::string> ComListEntries(const std::string& none, const std::string& label, int count);
// "Kein" (translated), then COM 1 .. COM 99 as ComListEntries gives them ("COM 1 – ...").
std::vector<std::string> ComNameList();
// The entry of COM n alone, as a COM list made with `label` shows it.
std::string ComListEntry(const std::string& label, int n);
// The entries of a COM row over "Kein" and COM 1 .. COM count (ComListEntries)
// that keeps a stored COM number beyond them (the hardware settings offer up to
// COM 99, a project may hold more): it gets its own entry, as the list would show
// it, after the others. `kept` then gives the entry to show and the number picked.
std::vector<std::string> ComRowEntries(TKeptNumber& kept, const std::string& label, int count, int stored);

// An Integer of a record read as TWriter writes one: the smallest form its value
// has, within lo..hi. The value is read whatever it is; false when it is not so.
bool ReadWrittenInteger(TReader& reader, std::int32_t& value, std::int32_t lo, std::int32_t hi);

// The COM number of a record that holds it as one byte, and then the driver's
// fields after it: `fields` reads them and says whether each value is as a
// writer leaves it (ReadWrittenInteger). Earlier builds of this program wrote the
// number as an Integer, its type byte 02 first, so a record starting with 02 is
// read both ways. The way taken reads as a writer leaves it up to where the
// driver's record ends (its host's record ends there, so a flag, a class name
// or the stream's end follows), and then gives the number `storedCom` (the
// address in the driver's record, which every change of COM number sets too).
// Where both ways hold, the reader of the whole file (globals::ReadWays) picks
// the one under which the file reads to its end; where both read it, or no such
// reader is there, and nothing else tells them apart, OtherCom holds the number
// of the way not taken, for the user to check. A record that neither way reads
// fails as this layout, with its error.
struct TComByteRead {
  int Com = 0;
  std::optional<int> OtherCom;
};
TComByteRead ReadComByte(TReader& reader, int storedCom, const std::function<bool()>& fields);

class TSerialInterface;

class TSerialPort : public TIOPort {
 public:
  // The port object of the driver's COM number, fetched from the driver at
  // every use (never kept across a change of number); nullptr without driver.
  TCate* Comm() const;
  TSerialInterface* Driver = nullptr;
};

class TSerialDOutPort : public TSerialPort {
 public:
  TSerialDOutPort();
};

class TSerialDInPort : public TSerialPort {
 public:
  TSerialDInPort();
};

class TSerialInterface : public TIOInterface {
 public:
  TSerialInterface();
  ~TSerialInterface() override;

  // 0 (none) to 100; BaseAddress follows it.
  std::int16_t ComNumber() const { return comNumber_; }
  // The dialog's COM choice and its row, while the dialog is open.
  int DlgComChoice = 0;
  TPropRow* ComRow = nullptr;

  // The port object of the COM number, made (with this driver's settings) when missing.
  TCate& GetComm();
  void SetComPort(int n);
  // Reads the COM number of a one-byte record and the fields after it
  // (ReadComByte) and switches to it; a number left in doubt goes to ReadDoubt.
  void ReadComRecord(TReader& reader, const std::function<bool()>& fields);
  // Puts the driver's line settings into its port object; the base closes the port.
  virtual void SetupComm();

  void UpdatePorts() override;
  void SimStart() override;
  void SimStop() override;
  void Reset() override;
  void getKonfigData() override;
  void setKonfigData() override;
  void BuildInfo() override;
  void WriteSettings(TIniFile& ini, const std::string& section) override;
  void ReadSettings(TIniFile& ini, const std::string& section) override;
  std::vector<std::string> BaseClassNames() const override {
    return {"TSerialInterface", "TIOInterface", "TIOPort"};
  }

 private:
  std::int16_t comNumber_ = 0;
  std::vector<std::string> comNames_;
  TKeptNumber comKept_;
};
