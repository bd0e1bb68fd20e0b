// A character LCD with the common 8-bit controller interface on a printer
// port: data lines on the data register, enable, read/write, register select
// and the backlight on the control register. The driver renders the selected
// screen program each step and queues only the rows that changed; the control
// port works the queue off one line command per step.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hardware/framework/IO_Ports.h"
#include "hardware/modules/LCDScreens.h"

struct TOutputCommand {
  enum TKind : std::uint8_t { E = 0, RS = 1, RW = 2, Data = 3 };
  std::uint8_t Kind = E;
  std::uint8_t Value = 0;
  int Delay = 0;  // milliseconds after the command
};

// Its pins mirror the LCD lines (component outputs).
class TLCDControlPort : public TDInPort {
 public:
  // Room for an init sequence behind the rendering of four 40-column rows.
  static constexpr std::size_t QueueSize = 1024;

  TLCDControlPort();
  // D0..D7, then these (a stored record may hold fewer pins).
  TPin* RSPin() { return PinAt(8); }
  TPin* RWPin() { return PinAt(9); }
  TPin* EPin() { return PinAt(10); }
  const TLCDScreen* LastScreen = nullptr;
  std::uint8_t DisplayType = 11;
  // The text last sent to each display row.
  TLCDScreen Shadow;
  std::uint8_t Backlight = 1;

  void SimStart() override;
  void MachEsJetzt() override;

  // False (and nothing queued) when the queue is full.
  bool Enqueue(std::uint8_t kind, std::uint8_t value, int delay);
  std::optional<TOutputCommand> NextCommand();
  std::size_t QueueLength() const { return count_; }
  void ClearQueue() { head_ = count_ = 0; }
  void PulseEnable();
  void WriteByte(std::uint8_t value, int delay);
  void SetAddress(std::uint8_t address);
  // Bytes of the controller's character set.
  void WriteText(const char* text, std::size_t length);
  void InitDisplay();
  std::uint8_t RowAddress(int row) const { return LcdRowAddress(DisplayType, row); }
  void ShowScreen(TLCDScreen& screen);

 private:
  TPin* PinAt(std::size_t i) { return i < Pins.size() ? Pins[i].get() : nullptr; }
  void ChangeControlBit(std::uint8_t mask, bool set);
  std::array<TOutputCommand, QueueSize> queue_{};
  std::size_t head_ = 0, count_ = 0;
};

class TLCDSelectScreenPort : public TDOutPort {
 public:
  TLCDSelectScreenPort();
};

// "$IN0".."$IN7" carry numbers or texts into the inserts; "BL" the backlight.
class TLCDAnalogPort : public TDOutPort {
 public:
  TLCDAnalogPort();
};

class IPropertySink;
class TLCD;

// The program-wide screen editor, reached through what its form installs; a
// driver without it still runs.
struct TLCDEditorHooks {
  // At dialog creation: the editor made, the driver's programs copied in.
  std::function<void(TLCD&)> Load;
  // In the dialog: the editor's controls set from the driver, its row added.
  std::function<void(TLCD&, IPropertySink&)> Rows;
  // On OK: what the editor holds, back into the driver.
  std::function<void(TLCD&)> Take;
  // The driver goes: the editor no longer holds its programs.
  std::function<void(TLCD&)> Forget;
};

class TLCD : public TTVicInterface {
 public:
  TLCD();
  ~TLCD() override;

  std::array<std::unique_ptr<TLCDScreen>, lcd::ProgramCount> Screens;
  int CurrentScreen = 0;  // the editor's, not stored
  bool ClearOnStop = false;
  int Reserved = 0;
  int EditorResult = 0;  // of the editor row

  TLCDControlPort& Control() const { return static_cast<TLCDControlPort&>(*Ports[0]); }
  TIOPort& Select() const { return *Ports[1]; }
  TIOPort& Analog() const { return *Ports[2]; }

  void MachEsJetzt() override;
  void setKonfigData() override;
  void getKonfigData() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SimStart() override;
  void SimStop() override;
  int RequestPortAccess() override;
  int ExecuteKonfigDialog() override;
  std::unique_ptr<IPropertyDialog> CreateKonfigDialog() override;
  std::string Praefix() const override { return "LCD"; }
  std::string BiboName() const override;
  std::string Beschriftung() const override { return BiboName(); }
  std::vector<std::string> BaseClassNames() const override {
    return {"TLCD", "TTVicInterface", "TIOInterface", "TIOPort"};
  }

  static inline TLCDEditorHooks Editor;

  // Every insert's sources on the value pins, or back on the samples.
  void BindInserts();
  void UnbindInserts();
};
