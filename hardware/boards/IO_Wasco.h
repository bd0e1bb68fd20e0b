// Wasco PCI cards through their vendor library: one component reads or writes
// one card register on each falling edge of its clock input. Board handles are
// kept program-wide and never closed; every component on a board shares its
// entry.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hardware/boards/VendorLibrary.h"
#include "hardware/boards/WascoExports.h"
#include "hardware/framework/IO_Framework.h"

namespace wasco {

// The board-information record: its name first, zero-terminated.
constexpr int InfoSize = 336;
// Board numbers 1..255 have an entry; 0 is none.
constexpr int MaxBoards = 255;

extern const TVendorEntry<decltype(::wasco_getBoardInfo)> GetBoardInfo;
extern const TVendorEntry<decltype(::wasco_openBoard)> OpenBoard;
extern const TVendorEntry<decltype(::wasco_inportB)> InportB;
extern const TVendorEntry<decltype(::wasco_inportW)> InportW;
extern const TVendorEntry<decltype(::wasco_inportD)> InportD;
extern const TVendorEntry<decltype(::wasco_outportB)> OutportB;
extern const TVendorEntry<decltype(::wasco_outportW)> OutportW;
extern const TVendorEntry<decltype(::wasco_outportD)> OutportD;

struct TRegister {
  const char* Name;
  std::uint8_t Offset;
};
constexpr int RegisterCount = 129;
const std::array<TRegister, RegisterCount>& Registers();

// The handle entry of a board number (entry 0 for none or one beyond the table).
Handle& HandleOf(int board);
// Every entry back to 0, as at program start.
void ResetHandles();

}  // namespace wasco

class TWascoFunctionPort : public TIOPort {
 public:
  static constexpr int FunctionCount = 6;
  TWascoFunctionPort();

  int Function() const { return function_; }
  // Pins of the function (old ones freed), the clock always last.
  void SetFunction(int function);
  int RegisterIndex = 15;
  bool LastClock = false;

  void MachEsJetzt() override;
  void SimStart() override;

 private:
  void Transfer();
  int DataPins() const { return static_cast<int>(Pins.size()) - 1; }
  int function_ = -1;
};

class TWasco : public TIOInterface {
 public:
  TWasco();

  TWascoFunctionPort& Port() const { return static_cast<TWascoFunctionPort&>(*Ports[0]); }

  void getKonfigData() override;
  void setKonfigData() override;
  int ExecuteKonfigDialog() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SimStart() override;
  std::string Praefix() const override { return "WSCO-"; }
  std::string BiboName() const override { return "WASCO\rPCI PORT"; }
  std::string Beschriftung() const override { return "WASCO PCI PORT"; }

  // "Kein" and the names of the boards the library reports.
  std::vector<std::string> BoardList() const;

 private:
  int boardCopy_ = 0;
  // The board entry the dialog showed, and whether it stands for a stored board
  // this machine does not report (the last entry then).
  int boardShown_ = 0;
  bool storedMissing_ = false;
  int functionCopy_ = 0;
  int registerCopy_ = 15;
  std::vector<std::string> boards_;
};

// The dialog's function texts.
const std::vector<std::string>& WascoFunctionNames();
