// The generic CH341A device: one function of the bridge's library, chosen in
// the dialog, performed on every falling edge of the clock input with its
// parameters on the inputs, results and an error flag on the outputs.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hardware/framework/IO_Framework.h"

class TCH341APort : public TIOPort {
 public:
  TCH341APort();
  // The pins by their place in the port.
  enum : int { WA, WB, WC, WD, W_TEXT, CLOCK, RA, RB, RC, RD, R_TEXT, ERROR, PinTotal };
};

class TCH341A : public TIOInterface {
 public:
  static constexpr int BufferSize = 1001;
  static constexpr int FunctionCount = 22;

  TCH341A();

  // Index into CH341FunctionNames().
  int Function = 0;

  void MachEsJetzt() override;
  void getKonfigData() override;
  void setKonfigData() override;
  int ExecuteKonfigDialog() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SimStart() override;
  void SimStop() override;
  std::string Praefix() const override { return "CH341A-"; }
  std::string BiboName() const override { return "CH341A"; }
  std::string Beschriftung() const override { return "CH341A"; }

  // The chosen function, once, as a falling clock edge performs it.
  void Execute();

 private:
  TPin& Pin(int i) const { return *Ports[0]->Pins[static_cast<std::size_t>(i)]; }
  // Parameter i as the integer the library is given; none for a value without one.
  std::optional<std::int64_t> Integer(int i) const;
  std::uint32_t Param(int i) const;
  // The length parameter i kept within `limit`; notes when it had to be cut.
  std::uint32_t Length(int i, std::size_t limit);
  void SetRead(std::uint32_t length);
  void SetStatus(std::uint32_t status);

  bool clock_ = false;
  bool limited_ = false;
  int deviceCopy_ = 0;
  std::array<std::uint8_t, BufferSize> buffer_{};
  std::string text_;
};

// The names of the dialog's function list, built once for the program.
const std::vector<std::string>& CH341FunctionNames();
