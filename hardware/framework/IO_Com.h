// The generic COM components: one driver, TComInterface, whose kind (0..7)
// chooses its one port, and eight classes on the palette that each set a
// kind. The send kinds send prefix, data and suffix on a falling edge of
// their send pin; the receive kinds arm on a falling clock and read, from the
// next cycle on, one byte or a text that ends in a separator; the control kind
// drives RTS and DTR every cycle.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Format.h"
#include "hardware/framework/IO_srial.h"

// Byte specifications keep at most this many bytes.
constexpr std::size_t kMaxSpecBytes = 255;
// ParseByteSequence cut to kMaxSpecBytes.
std::vector<std::uint8_t> ParseSpec(const std::string& text);

class TComByteOutPort : public TSerialDOutPort {
 public:
  TComByteOutPort();
  void MachEsJetzt() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
};

class TComBytefolgeOutPort : public TSerialDOutPort {
 public:
  TComBytefolgeOutPort();
  // Entry 0 is the dialog's column header, entries 1..256 the sequences 0..255.
  std::array<std::string, 257> Sequences;
  void MachEsJetzt() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
};

// The byte-sequence window every send-sequence dialog shares, installed by the
// framework's dialog library: it takes the sequences as the settings dialog is
// filled, keeps the user's edits across its openings and hands them back on apply.
// Without it nothing is shown (Cancel) and the sequences stay as they are.
struct TSequenceWindow {
  std::function<void(const std::array<std::string, 257>& sequences)> Load;
  std::function<int(const std::string& caption)> Show;
  std::function<void(std::array<std::string, 257>& sequences)> Store;
};
void SetSequenceWindow(TSequenceWindow window);

class TComZahlOutPort : public TSerialDOutPort {
 public:
  TComZahlOutPort();
  TFormat Format;
  // What records before the format record kept instead.
  std::uint8_t LegacyKind = 1;
  int LegacyDigits1 = 5;
  int LegacyDigits2 = 5;
  void MachEsJetzt() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
};

class TComStringOutPort : public TSerialDOutPort {
 public:
  TComStringOutPort();
  void MachEsJetzt() override;
};

class TComControlPort : public TSerialDOutPort {
 public:
  TComControlPort();
  void MachEsJetzt() override;
};

class TComInPort : public TSerialDInPort {
 public:
  bool Armed = false;
};

class TComByteInPort : public TComInPort {
 public:
  TComByteInPort();
  void MachEsJetzt() override;
  void Trigger() override;
  void SimStart() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
};

// What the number and text receivers share: the separator and the buffer.
class TComSyncInPort : public TComInPort {
 public:
  TComSyncInPort();
  std::string SyncString = "13";
  void ParseSync();
  const std::string& SyncText() const { return syncText_; }
  void MachEsJetzt() override;
  void Trigger() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;

 protected:
  // The text received before the separator (Windows-1252 bytes).
  virtual void Deliver(const std::string& text) = 0;

 private:
  // The separator bytes up to the first zero byte.
  std::string syncText_;
  std::string buffer_;
};

class TComZahlInPort : public TComSyncInPort {
 public:
  TComZahlInPort();
  void SimStart() override;

 protected:
  void Deliver(const std::string& text) override;
};

class TComStringInPort : public TComSyncInPort {
 public:
  TComStringInPort();
  void SimStart() override;

 protected:
  void Deliver(const std::string& text) override;
};

class TComInterface : public TSerialInterface {
 public:
  TComInterface();

  int Kind() const { return kind_; }
  // Frees the port and builds the one of kind k with its pins.
  void SetKind(int k);

  std::string PrefixText;
  std::string SuffixText;
  std::vector<std::uint8_t> Prefix;
  std::vector<std::uint8_t> Suffix;
  bool LastLevel = false;
  bool FreshArming = false;
  // What the "Abfolgen" row's dialog answered.
  int ByteDlgResult = 0;

  void SetPinValue(int i, Extended x) override;
  void setKonfigData() override;
  void getKonfigData() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SimStart() override;
  std::string GetOutputPinShortName(int i) const override;
  void MachEsJetzt() override;
  int HostClockInput() const override { return Receives() ? 0 : -1; }
  std::vector<std::string> BaseClassNames() const override {
    return {"TComInterface", "TSerialInterface", "TIOInterface", "TIOPort"};
  }

 protected:
  bool Receives() const { return kind_ == 3 || kind_ == 4 || kind_ == 7; }
  void ParseFrame();

 private:
  void Step();
  int kind_ = 3;
};

class TComByteSenden : public TComInterface {
 public:
  TComByteSenden() { SetKind(0); }
  std::string Praefix() const override { return "CBS"; }
  std::string BiboName() const override;
  std::string Beschriftung() const override;
};
class TComBytefolgeSenden : public TComInterface {
 public:
  TComBytefolgeSenden() { SetKind(1); }
  std::string Praefix() const override { return "CTS"; }
  std::string BiboName() const override;
  std::string Beschriftung() const override;
};
class TComZahlSenden : public TComInterface {
 public:
  TComZahlSenden() { SetKind(2); }
  std::string Praefix() const override { return "CVS"; }
  std::string BiboName() const override;
  std::string Beschriftung() const override { return "COM"; }
};
class TComByteEmpfangen : public TComInterface {
 public:
  TComByteEmpfangen() { SetKind(3); }
  std::string Praefix() const override { return "CRB"; }
  std::string BiboName() const override;
  std::string Beschriftung() const override;
};
class TComZahlEmpfangen : public TComInterface {
 public:
  TComZahlEmpfangen() { SetKind(4); }
  std::string Praefix() const override { return "CRV"; }
  std::string BiboName() const override;
  std::string Beschriftung() const override { return "COM"; }
};
class TComControl : public TComInterface {
 public:
  TComControl() { SetKind(5); }
  std::string Praefix() const override { return "OCTR"; }
  std::string BiboName() const override { return "COM\rRTS / DTR"; }
  std::string Beschriftung() const override { return "OCTR"; }
  // The lines are the circuit's: the port keeps its settings.
  void SetupComm() override {}
};
class TComStringSenden : public TComInterface {
 public:
  TComStringSenden() { SetKind(6); }
  std::string Praefix() const override { return "$CS"; }
  std::string BiboName() const override;
  std::string Beschriftung() const override { return "COM"; }
};
class TComStringEmpfangen : public TComInterface {
 public:
  TComStringEmpfangen() { SetKind(7); }
  std::string Praefix() const override { return "$CR"; }
  std::string BiboName() const override;
  std::string Beschriftung() const override { return "COM"; }
};
