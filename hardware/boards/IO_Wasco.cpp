/*
 * Lets a circuit read or write one chosen register of a PCI board through the vendor's library.
 * The driver has a single port, whose function sets direction and width and whose last pin is a
 * clock; a falling edge there makes one transfer. SimStart opens the chosen board and stores its
 * handle in a table indexed by board number, and the port looks it up there by its BaseAddress.
 * Board 0 stands for none. The dialog works on copies of board, function and register, and the
 * last two are appended to the driver's stream record.
 */
#include "hardware/boards/IO_Wasco.h"

#include <algorithm>

#include "core/PropertySink.h"
#include "core/Translate.h"
#include "hardware/boards/VendorLibraries.h"
#include "platform/Dialogs.h"
#include "platform/ObjectStream.h"

namespace wasco {

const KORVIX_VENDOR_ENTRY(GetBoardInfo, WascoBinding(), wasco_getBoardInfo);
const KORVIX_VENDOR_ENTRY(OpenBoard, WascoBinding(), wasco_openBoard);
const KORVIX_VENDOR_ENTRY(InportB, WascoBinding(), wasco_inportB);
const KORVIX_VENDOR_ENTRY(InportW, WascoBinding(), wasco_inportW);
const KORVIX_VENDOR_ENTRY(InportD, WascoBinding(), wasco_inportD);
const KORVIX_VENDOR_ENTRY(OutportB, WascoBinding(), wasco_outportB);
const KORVIX_VENDOR_ENTRY(OutportW, WascoBinding(), wasco_outportW);
const KORVIX_VENDOR_ENTRY(OutportD, WascoBinding(), wasco_outportD);

namespace {
// Boards count from 1, so slot 0 belongs to no board; a handle of 0 means not opened.
std::array<Handle, MaxBoards + 1> gHandles{};
}  // namespace

// A number out of range, such as -1, falls back to slot 0 instead of indexing outside the array.
Handle& HandleOf(int board) { return gHandles[board >= 0 && board <= MaxBoards ? board : 0]; }

// Only forgets the handles and makes no library call; the ports then stay idle until SimStart
// opens their board again.
void ResetHandles() { gHandles.fill(0); }

// The position in this table is what a project stores as RegisterIndex, so inserting or reordering
// entries would redirect saved projects. Offsets repeat under several names: index 0, AD_CON_1,
// and index 15, OPTO_IN_A, both give 0x00. An offset therefore does not lead back to a name.
const std::array<TRegister, RegisterCount>& Registers() {
  static const std::array<TRegister, RegisterCount> table{{
      {"AD_CON_1", 0x00},
      {"AD_CON_2", 0x01},
      {"AD_CON_3", 0x02},
      {"AD_CON_4", 0x03},
      {"AD_CON_5", 0x0E},
      {"PIO_PORT_A", 0x04},
      {"PIO_PORT_B", 0x05},
      {"PIO_PORT_C", 0x06},
      {"PIO_CTRL", 0x07},
      {"TIMER_0", 0x08},
      {"TIMER_1", 0x09},
      {"TIMER_2", 0x0A},
      {"TIMER_CTRL", 0x0B},
      {"DA_LOW", 0x0C},
      {"DA_HIGH", 0x0D},
      {"OPTO_IN_A", 0x00},
      {"OPTO_IN_B", 0x01},
      {"OPTO_OUT_A", 0x02},
      {"OPTO_OUT_B", 0x03},
      {"OPTO_INPUT", 0x0E},
      {"OPTO_INT_CTRL", 0x21},
      {"OPT0_INT_RESET", 0x20},
      {"OPT1_INT_RESET", 0x21},
      {"OPT2_INT_RESET", 0x22},
      {"OPT3_INT_RESET", 0x23},
      {"OPT4_INT_RESET", 0x24},
      {"OPT5_INT_RESET", 0x25},
      {"OPT6_INT_RESET", 0x26},
      {"OPT7_INT_RESET", 0x27},
      {"TIMER_INT_CTRL", 0x22},
      {"TIMER_INT_RESET", 0x28},
      {"PIO1_PORT_A", 0x00},
      {"PIO1_PORT_B", 0x01},
      {"PIO1_PORT_C", 0x02},
      {"PIO1_CTRL", 0x03},
      {"PIO2_PORT_A", 0x04},
      {"PIO2_PORT_B", 0x05},
      {"PIO2_PORT_C", 0x06},
      {"PIO2_CTRL", 0x07},
      {"PIO3_PORT_A", 0x0C},
      {"PIO3_PORT_B", 0x0D},
      {"PIO3_PORT_C", 0x0E},
      {"PIO3_CTRL", 0x0F},
      {"PIO4_PORT_A", 0x10},
      {"PIO4_PORT_B", 0x11},
      {"PIO4_PORT_C", 0x12},
      {"PIO4_CTRL", 0x13},
      {"PIO5_PORT_A", 0x14},
      {"PIO5_PORT_B", 0x15},
      {"PIO5_PORT_C", 0x16},
      {"PIO5_CTRL", 0x17},
      {"PIO6_PORT_A", 0x18},
      {"PIO6_PORT_B", 0x19},
      {"PIO6_PORT_C", 0x1A},
      {"PIO6_CTRL", 0x1B},
      {"PIO7_PORT_A", 0x1C},
      {"PIO7_PORT_B", 0x1D},
      {"PIO7_PORT_C", 0x1E},
      {"PIO7_CTRL", 0x1F},
      {"PIO_RESET", 0x2F},
      {"AD_SWTRIG", 0x00},
      {"AD_ADDAT", 0x00},
      {"AD_ADRANGE", 0x02},
      {"AD_ADCONT", 0x04},
      {"AD_ADSTAT", 0x06},
      {"AD_STARTCH", 0x06},
      {"AD_STOPCH", 0x08},
      {"INTCONT", 0x0A},
      {"RESETINT", 0x0C},
      {"RESETFIFO", 0x0E},
      {"RESETERRORFLAG", 0x10},
      {"DAOUT1", 0x20},
      {"DAOUT2", 0x22},
      {"DAOUT3", 0x24},
      {"DAOUT4", 0x26},
      {"DAOUT1_16", 0x00},
      {"DAOUT2_16", 0x02},
      {"DAOUT3_16", 0x04},
      {"DAOUT4_16", 0x06},
      {"DAOUT5_16", 0x08},
      {"DAOUT6_16", 0x0A},
      {"DAOUT7_16", 0x0C},
      {"DAOUT8_16", 0x0E},
      {"DAOUT9_16", 0x10},
      {"DAOUT10_16", 0x12},
      {"DAOUT11_16", 0x14},
      {"DAOUT12_16", 0x16},
      {"DAOUT13_16", 0x18},
      {"DAOUT14_16", 0x1A},
      {"DAOUT15_16", 0x1C},
      {"DAOUT16_16", 0x1E},
      {"OPTO_IN_A_16", 0x00},
      {"OPTO_IN_B_16", 0x02},
      {"OPTO_IN_C_16", 0x04},
      {"OPTO_IN_D_16", 0x06},
      {"OPTO_OUT_A_16", 0x20},
      {"OPTO_OUT_B_16", 0x22},
      {"OPTO_OUT_C_16", 0x24},
      {"OPTO_OUT_D_16", 0x26},
      {"TTL_IN_16", 0x40},
      {"TTL_OUT_16", 0x60},
      {"TIMER_0_16", 0x80},
      {"TIMER_1_16", 0x82},
      {"TIMER_2_16", 0x84},
      {"TIMER_CTRL_16", 0x86},
      {"INT_CTRL_16", 0xA0},
      {"TIMER_INT_RESET_16", 0xBE},
      {"OPTOIN_MASK_16", 0xA2},
      {"OPTOIN_INPUT_16", 0xB0},
      {"OPTOIN_RESET_16", 0xC0},
      {"TTL_IN_A_32", 0x40},
      {"TTL_IN_B_32", 0x44},
      {"TTL_IN_C_32", 0x48},
      {"TTL_IN_D_32", 0x4C},
      {"TTL_IN_E_32", 0x50},
      {"TTL_OUT_A_32", 0x60},
      {"TTL_OUT_B_32", 0x64},
      {"TTL_OUT_C_32", 0x68},
      {"TTL_OUT_D_32", 0x6C},
      {"TTL_OUT_E_32", 0x70},
      {"TIMER_0_32", 0x80},
      {"TIMER_1_32", 0x84},
      {"TIMER_2_32", 0x88},
      {"TIMER_CTRL_32", 0x8C},
      {"INT_CTRL_32", 0xA0},
      {"TIMER_INT_RESET_32", 0xBC},
      {"DIGIN_MASK_32", 0xA4},
      {"DIGIN_INPUT_32", 0xB0},
      {"DIGIN_RESET_32", 0xC0},
  }};
  return table;
}

}  // namespace wasco

namespace {

constexpr const char* kWascoCaption = "Wasco";
// Data pins per function: 0 to 2 read, 3 to 5 write. WascoFunctionNames and the switch in Transfer
// follow the same order.
constexpr int kWidths[TWascoFunctionPort::FunctionCount] = {8, 16, 32, 8, 16, 32};

// Keeps the table's order, so the row picked in the dialog is the RegisterIndex itself.
const std::vector<std::string>& RegisterNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const auto& r : wasco::Registers()) out.emplace_back(r.Name);
    return out;
  }();
  return names;
}

}  // namespace

const std::vector<std::string>& WascoFunctionNames() {
  static const std::vector<std::string> names{"Read Port (BYTE)",  "Read Port (WORD)",  "Read Port (DWORD)",
                                              "Write Port (BYTE)", "Write Port (WORD)", "Write Port (DWORD)"};
  return names;
}

TWascoFunctionPort::TWascoFunctionPort() {
  Name = "WASCO Port";
  SetFunction(0);
}

// Rebuilds all pins for the function, clamped to 0 to 5. Function 4, for example, gives 16 write
// pins and the clock, 17 in all. The caller has to rebuild the driver's pin list afterwards, since
// the old pins are gone.
void TWascoFunctionPort::SetFunction(int function) {
  // Has to be made while the old pins still exist, before ClearPins.
  const TPinNamesKept kept(*this);
  function_ = std::clamp(function, 0, FunctionCount - 1);
  ClearPins();
  Pins.clear();
  const bool reads = function_ < 3;
  for (int n = 0; n < kWidths[function_]; ++n)
    AddPin((reads ? "Read Bit" : "Write Bit") + std::to_string(n), (reads ? "RB" : "WB") + std::to_string(n), 0, 5.0L,
           false)
        .Direction = reads ? 0 : 1;
  // Must stay the last pin: SimStart and MachEsJetzt find the clock as Pins.back(), and the data
  // pins keep the indexes 0 to width - 1.
  AddPin("Clock", "|CLK", 0, 5.0L, false).Direction = 1;
  IsInput = false;
}

// With the clock low at the start, LastClock becomes true and the first step already transfers;
// with it high, the first step only records the level.
void TWascoFunctionPort::SimStart() {
  // The first step counts as an edge.
  LastClock = !Pins.back()->GetLogic();
  TIOPort::SimStart();
}

// Transfers on the falling edge only: clock levels 1, 1, 0, 0, 1, 0 give two transfers. While the
// board has no handle, LastClock is left alone too.
void TWascoFunctionPort::MachEsJetzt() {
  if (!WascoBinding().Loaded() || BaseAddress > wasco::MaxBoards || wasco::HandleOf(BaseAddress) == 0) return;
  const bool level = Pins.back()->GetLogic();
  if (level == LastClock) return;
  if (!level) Transfer();
  LastClock = level;
}

// Expects an open board, which MachEsJetzt has checked. The write functions return from the
// switch; the read functions go on to spread the value over the pins, so 0x05 sets pins 0 and 2
// and clears the others.
void TWascoFunctionPort::Transfer() {
  const wasco::Handle h = wasco::HandleOf(BaseAddress);
  // The table has 129 entries, so 128 is the last index.
  const std::uint32_t offset = wasco::Registers()[static_cast<std::size_t>(std::clamp(RegisterIndex, 0, 128))].Offset;
  std::uint32_t value = 0;
  switch (function_) {
    case 0: value = wasco::InportB.Call(0, h, offset); break;
    case 1: value = wasco::InportW.Call(0, h, offset); break;
    case 2: value = wasco::InportD.Call(0, h, offset); break;
    // The cast keeps the eight data bits; the clock pin, at index 8, lies above them.
    case 3: wasco::OutportB.Call(0, h, offset, static_cast<std::uint8_t>(GetPortBits())); return;
    case 4: wasco::OutportW.Call(0, h, offset, static_cast<std::uint16_t>(GetPortBits())); return;
    default: wasco::OutportD.Call(0, h, offset, GetPortBits()); return;
  }
  // The data pins only: the clock behind them keeps the circuit's level.
  for (int n = 0; n < DataPins(); ++n) Pins[static_cast<std::size_t>(n)]->SetLogic(((value >> n) & 1u) != 0);
}

TWasco::TWasco() {
  Name = "WASCO PCI PORT";
  GreyInPalette = false;
  Ports.push_back(std::make_unique<TWascoFunctionPort>());
  RebuildPinList();
  LoadWascoLibrary();
}

// Entry 0 is the choice of no board, so an entry's index equals its board number: two reported
// boards give three entries. The loop ends at the first number that is not reported, because
// skipping one would shift the later boards off their index.
std::vector<std::string> TWasco::BoardList() const {
  std::vector<std::string> list{Translate("Kein")};
  if (!WascoBinding().Loaded()) return list;
  // One byte longer than the library's record, to leave room for the closing zero.
  char info[wasco::InfoSize + 1];
  for (int board = 1; board <= wasco::MaxBoards; ++board) {
    std::fill(std::begin(info), std::end(info), '\0');
    if (wasco::GetBoardInfo.Call(-1, static_cast<wasco::U32>(board), info) != 0) break;
    info[wasco::InfoSize] = '\0';  // a name that fills the record ends here
    list.emplace_back(info);
  }
  return list;
}

void TWasco::getKonfigData() {
  TIOInterface::getKonfigData();
  // Both start equal, so setKonfigData can tell a choice by the user from an untouched field.
  boardCopy_ = boardShown_ = BaseAddress;
}

void TWasco::setKonfigData() {
  // Only a board the user chose: the entry of a stored board this machine does
  // not report keeps that board.
  if (boardCopy_ != boardShown_ && boardCopy_ < static_cast<int>(boards_.size()) - (storedMissing_ ? 1 : 0))
    BaseAddress = static_cast<std::uint16_t>(std::clamp(boardCopy_, 0, wasco::MaxBoards));
  TIOInterface::setKonfigData();
  RebuildPinList();
  UpdatePorts();
}

// Fills the list and the copies before the base class runs the dialog. Function and register are
// taken over only on OK, so a cancel leaves the port as it was.
int TWasco::ExecuteKonfigDialog() {
  Bind(WascoBinding(), kWascoCaption);
  boards_ = BoardList();
  SetPinPanelPorts(Ports);
  // A project may name a board this machine does not report (edited on another
  // one): shown as such, and kept.
  storedMissing_ = BaseAddress >= boards_.size();
  if (storedMissing_) boards_.push_back("Board " + std::to_string(BaseAddress) + NotPresentHere());
  boardCopy_ = boardShown_ = storedMissing_ ? static_cast<int>(boards_.size()) - 1 : BaseAddress;
  functionCopy_ = Port().Function();
  registerCopy_ = Port().RegisterIndex;
  if (KonfigDlg) {
    IPropertySink& sheet = KonfigDlg->Rows();
    sheet.AddCombo("Board", boardCopy_, boards_, 200);
    sheet.AddCombo(Translate("Funktion"), functionCopy_, WascoFunctionNames(), 200);
    sheet.AddCombo("Port", registerCopy_, RegisterNames(), 200);
  }
  const int result = TIOInterface::ExecuteKonfigDialog();
  if (result == mrOk) {
    // Choosing the function again would rebuild its pins, and drop their settings.
    if (functionCopy_ != Port().Function()) Port().SetFunction(functionCopy_);
    if (registerCopy_ != Port().RegisterIndex)
      Port().RegisterIndex = std::clamp(registerCopy_, 0, wasco::RegisterCount - 1);
    // SetFunction may have replaced the pins, so the driver's list is built anew.
    RebuildPinList();
  }
  return result;
}

// Function first, then register: readFromStream takes them back in this order.
void TWasco::writeToStream(TStream& stream, TWriter& w) {
  TIOInterface::writeToStream(stream, w);
  w.WriteInteger(Port().Function());
  w.WriteInteger(Port().RegisterIndex);
}

void TWasco::readFromStream(TStream& stream, TReader& r) {
  TIOInterface::readFromStream(stream, r);
  // Clamped inside SetFunction, while the register index is clamped here, so a stored value out of
  // range cannot index past the table.
  Port().SetFunction(r.ReadInteger());
  Port().RegisterIndex = std::clamp(r.ReadInteger(), 0, wasco::RegisterCount - 1);
  RebuildPinList();
}

// Opens the board only when the library is bound and a board is chosen. GetBoardInfo has to
// succeed first, because the record it fills is what OpenBoard takes; otherwise the handle is not
// touched.
void TWasco::SimStart() {
  TIOInterface::SimStart();
  UpdatePorts();
  if (!Bind(WascoBinding(), kWascoCaption) || BaseAddress == 0 || BaseAddress > wasco::MaxBoards) return;
  char info[wasco::InfoSize + 1] = {};
  if (wasco::GetBoardInfo.Call(-1, BaseAddress, info) == 0)
    wasco::OpenBoard.Call(-1, &wasco::HandleOf(BaseAddress), info);
}
