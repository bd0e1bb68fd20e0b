// Bench instruments that take ASCII commands: the dual power supply whose
// control pins become setting commands and whose status port polls voltages
// and the status word in turn, the single supply with voltage, current limit
// and keyboard lock, and the frequency counter asked for its display.
#pragma once

#include <cstdint>
#include <string_view>

#include "hardware/framework/IO_srial.h"
#include "hardware/meters/IO_InstrumentText.h"

// Fixed-point text of up to 15 significant digits with "." (C locale); "0"
// for a value that would need an exponent. Returns the length written into out.
int SupplyNumberText(Extended value, char (&out)[48]);
// "V"/"C" digits of the single supply: a setting in tenths, at least three
// digits, into out (room for 16).
int Digi35NumberText(std::int64_t tenths, char* out);

class TMotech_LPS305ControlPort : public TSerialPort {
 public:
  TMotech_LPS305ControlPort();
  Extended LastV1 = 0, LastV2 = 0, LastI1 = 0, LastI2 = 0;
  int LastOutput = 0, LastTracking = 0, LastDigital = 0, LastBeeper = 0, LastCompensation = 0;
  void SimStart() override;
  void MachEsJetzt() override;

 private:
  // Sends the command (with the number when given) and a carriage return, then waits.
  bool Command(std::string_view text, double waitMs, const Extended* number = nullptr);
};

class TMotech_LPS305StatusPort : public TSerialPort {
 public:
  TMotech_LPS305StatusPort();
  // 0 "VOUT1", 1 "VOUT2", 2 "STATUS".
  int Step = 0;
  bool AnswerAwaited = false;
  void MachEsJetzt() override;
  // One received line: true when it was taken as the answer of the step.
  bool TakeAnswer(std::string_view line);

 private:
  TReceiveText text_{1000};
};

class TMotech_LPS305 : public TInstrumentInterface {
 public:
  TMotech_LPS305();
  void SetupComm() override;
  // Control and status port in turn; the turn waits while a port waits.
  void MachEsJetzt() override;
  void SimStart() override;
  std::string Praefix() const override { return "LPS"; }
  std::string BiboName() const override;
  std::string Beschriftung() const override { return Name; }
  std::vector<std::string> BaseClassNames() const override {
    return {"TMotech_LPS305", "TSerialInterface", "TIOInterface", "TIOPort"};
  }
  int Turn() const { return turn_; }

 private:
  int turn_ = 0;
};

class TVoltcraft_Digi35CPUStatusPort : public TSerialPort {
 public:
  TVoltcraft_Digi35CPUStatusPort();
  Extended LastU = 0, LastI = 0;
  int LastKeyboard = 0;
  void SimStart() override;
  void SimStop() override;
  void MachEsJetzt() override;
};

class TVoltcraft_Digi35CPU : public TInstrumentInterface {
 public:
  TVoltcraft_Digi35CPU();
  void SetupComm() override;
  std::string Praefix() const override { return "PS"; }
  std::string BiboName() const override { return "Voltcraft\rDIGI 35 CPU"; }
  std::string Beschriftung() const override { return "DIGI 35"; }
  std::vector<std::string> BaseClassNames() const override {
    return {"TVoltcraft_Digi35CPU", "TSerialInterface", "TIOInterface", "TIOPort"};
  }
};

class TVoltcraft_MXG9810AStatusPort : public TSerialPort {
 public:
  TVoltcraft_MXG9810AStatusPort();
  bool RequestOut = false;
  std::uint32_t LastRead = 0;
  std::uint32_t RequestTime = 0;
  void SimStart() override;
  void MachEsJetzt() override;
  // A 23-character display line; false for lines of other lengths.
  bool TakeLine(std::string_view line);

 private:
  TReceiveText text_{1000};
};

class TVoltcraft_MXG9810A : public TInstrumentInterface {
 public:
  TVoltcraft_MXG9810A();
  void SetupComm() override;
  std::string Praefix() const override { return "MXG"; }
  std::string BiboName() const override { return "Voltcraft\rMXG-9810A"; }
  std::string Beschriftung() const override { return "MXG-9810A"; }
  std::vector<std::string> BaseClassNames() const override {
    return {"TVoltcraft_MXG9810A", "TSerialInterface", "TIOInterface", "TIOPort"};
  }
};
