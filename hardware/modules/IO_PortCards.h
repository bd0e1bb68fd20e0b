// Plug-in cards driven through I/O registers at a base address: what every such
// driver shares (the address text, the guard that keeps a port idle below the
// card addresses, the granted range, digital pins, the base-address row), and
// the card with an 8255 parallel interface (ports A, B and the two halves of C).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/ByteSequence.h"
#include "hardware/framework/IO_Ports.h"

class TPropRow;

namespace portcards {

// Below this a base address names no card: ports stay idle.
constexpr std::uint16_t FirstCardAddress = 255;
inline bool IsCardAddress(std::uint16_t address) { return address >= FirstCardAddress; }
inline std::uint16_t At(std::uint16_t base, unsigned offset) { return static_cast<std::uint16_t>(base + offset); }

// Grants base .. base + n (clipped at the last port); 0 or the port driver's error.
int GrantRange(std::uint16_t base, unsigned n);
// German, English or French by the language in use.
std::string ByLang(const std::string& german, const std::string& english, const std::string& french);
// Neither the run-time program nor a running circuit: the rows that rebuild ports may show.
inline bool Editing(const TIOPort& driver) { return !driver.InRuntimeMode && !driver.InSimulation; }
// The "Basisadresse [hex]" row on the driver's address text.
void AddBaseAddressRow(TIOInterface& driver);
// The dialog's start every card shares: the snapshot, the ports in the pins
// panel, the base-address row.
void BeginKonfig(TIOInterface& driver);
inline void TakeBaseAddress(TIOInterface& driver) { driver.BaseAddress = HexToWord(driver.AddressText); }

// A digital pin (0 at raw minimum, 5.0 at raw maximum).
void AddDigitalPin(TIOPort& port, const std::string& name, const std::string& shortName);
// Pins first .. first+7 from the bits of b (those that exist).
void BitsToPins(TIOPort& port, std::size_t first, std::uint8_t b);
// Sets every pin to the same raw and value range.
void SetPinRange(TIOPort& port, Extended low, Extended high, std::uint16_t rawMax);
// A pin of the port when it exists.
inline TPin* PinAt(TIOPort& port, std::size_t i) { return i < port.Pins.size() ? port.Pins[i].get() : nullptr; }

}  // namespace portcards

// One port of the 8255: its caption and short names follow its direction.
class T8255Port : public TIOPort {
 public:
  void MachEsJetzt() override;
  virtual void SetAsInput();
  virtual void SetAsOutput();
  // The caption of the current direction, short names kept (after a stream read).
  void ApplyCaption();

 protected:
  // "Port A", "A", first bit, pin count, caption suffix.
  T8255Port(std::string label, std::string stem, int firstBit, int count, std::string suffix);
  void ShortNames();
  std::string Label, Stem, Suffix;
  int FirstBit = 0;
};

class T8255PortA : public T8255Port {
 public:
  T8255PortA();
};
class T8255PortB : public T8255Port {
 public:
  T8255PortB();
};
// The halves of port C are driven bit by bit through the control register, so
// neither disturbs the other; they read port C one address below it.
class T8255PortCL : public T8255Port {
 public:
  T8255PortCL();
  void MachEsJetzt() override;
};
class T8255PortCH : public T8255Port {
 public:
  T8255PortCH();
  void MachEsJetzt() override;
};

class T8255Interface : public TTVicInterface {
 public:
  T8255Interface();
  std::uint8_t ControlWord = 0x8A;
  std::vector<std::string> Directions;
  std::array<int, 4> DirectionValues{};
  std::array<TPropRow*, 4> DirectionRows{};

  void Reset() override;
  void setKonfigData() override;
  void getKonfigData() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SimStart() override;
  int RequestPortAccess() override;
  void UpdatePorts() override;
  std::string Praefix() const override { return "8255-"; }
  std::string BiboName() const override;
  std::string Beschriftung() const override { return "8255"; }
  std::vector<std::string> BaseClassNames() const override {
    return {"T8255Interface", "TTVicInterface", "TIOInterface", "TIOPort"};
  }
  void DirectionChanged();

  static constexpr std::array<std::uint8_t, 4> InputBits{0x10, 0x02, 0x01, 0x08};

 private:
  T8255Port& Port8255(std::size_t i) const { return static_cast<T8255Port&>(*Ports[i]); }
};
