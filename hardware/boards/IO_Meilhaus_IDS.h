// Any board of the Meilhaus IDS driver system: the driver asks the library for
// its devices and their subdevices and builds the pins of one subdevice from
// the answers (analog, digital, counter), configures it at start and serves
// all its channels every cycle.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hardware/boards/DLL_meIDS.h"
#include "hardware/framework/IO_Framework.h"

class TPropRow;

class TIDSPort : public TIOPort {
 public:
  static constexpr int MaxChannels = 256;
  // Pins of a counter subdevice.
  enum : int { CW, CR, LOAD, RESET };
  TIDSPort();
  std::int32_t SubdeviceType = 0;
  // One pin per channel for the type (four for a counter), all 0..5 until ranges apply.
  void BuildPins(std::int32_t type, int channels);
  bool LastLoad = false;
  bool LastReset = false;
};

class TIDSInterface : public TIOInterface {
 public:
  // Pin settings in the free fields of the pin record.
  static std::int32_t& RangeIndex(TPin& p) { return p.Extra[9]; }
  static std::int32_t& FullScale(TPin& p) { return p.Extra[5]; }
  static bool Digital(const TPin& p) { return p.Mode3 == 1; }

  TIDSInterface();
  TIDSPort& Port() const { return static_cast<TIDSPort&>(*Ports[0]); }

  // The 16 stored settings, in stream order.
  std::int32_t Device = 0;  // 1-based; 0 none
  std::int32_t Subdevice = 0;
  std::array<std::int32_t, 4> Directions{};
  std::int32_t DriverMode = 0;  // 0 sink, 1 source, 2 high impedance
  std::int32_t CounterMode = 0;
  std::int32_t CounterClock = meids::k::ClockExternal;
  std::int32_t ClockRow = 0;
  std::int32_t Spare = 0;
  std::int32_t TrigChannel = 0, TrigType = 0, TrigEdge = 0;
  std::int32_t ConfigFlags = 0, IOFlags = 0;

  void MachEsJetzt() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SimStart() override;
  void setKonfigData() override;
  void getKonfigData() override;
  int ExecuteKonfigDialog() override;
  std::string Praefix() const override { return "IDS"; }
  std::string BiboName() const override;
  std::string Beschriftung() const override { return "IDS"; }

  // The library's device and subdevice numbers; the device is -1 while none is chosen.
  int LibraryDevice() const { return Device - 1; }
  // Configures the chosen subdevice as a start does.
  void StartConfiguration();
  // The pin dialog of the pins panel's configure button; true on OK.
  bool ConfigurePin(TPin& pin);
  // The texts of the dialog's lists, as the library describes its devices.
  std::vector<std::string> DeviceItems() const;
  std::vector<std::string> SubdeviceItems() const;
  std::vector<std::string> RangeItems() const;
  // The finest direction capability: 1 bit, 8 byte, 16 word, 32 32-bit word; 0 none.
  static int DirectionGroup(std::int32_t caps);

 private:
  bool Chosen() const;
  // The stored device and subdevice are among those the library reports.
  bool SubdeviceReported() const;
  void CounterStep();
  void Serve(int first, int count, bool usb);
  void Write16(std::int32_t value);
  void RangeInto(TPin& pin, int range);
  void SubdeviceChosen();
  void RefreshRows();
  void Caption();

  std::int32_t busType_ = 0;
  std::int32_t caps_ = 0;
  std::int32_t subType_ = 0;
  bool active_ = false;
  std::array<meids::TSingle, 32> requests_{};
  // The rows of the open dialog.
  TPropRow* deviceRow_ = nullptr;
  TPropRow* subdeviceRow_ = nullptr;
  TPropRow* modeRow_ = nullptr;
  std::array<TPropRow*, 4> dirRows_{};
  TPropRow* counterModeRow_ = nullptr;
  TPropRow* clockRow_ = nullptr;
  std::vector<std::int32_t> clockCodes_;
  // What the clock row shows; the row writes it, not the stored fields.
  int clockShown_ = 0;
  // The clock stored when the dialog opened, and whether a device or subdevice
  // chosen since starts the clock list afresh.
  std::int32_t openedClock_ = 0;
  std::int32_t openedClockRow_ = 0;
  bool freshClock_ = false;
};
