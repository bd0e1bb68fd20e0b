// BMC boards through their vendor's device controls. The meM-PIO (and the
// USB-PIO) serves three 8255-style ports; the control is refreshed at most
// every 50 ms and ports write only what changed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hardware/framework/IO_Framework.h"

class TPropRow;

class TmeMPIO;

enum class TPioHalf : std::uint8_t { A, B, CL, CH };

class TMEMPIOPort : public TIOPort {
 public:
  TmeMPIO* Control = nullptr;
  std::int32_t Last = 0;
  // The four bits an output CL keeps for CH to send.
  std::int32_t Kept = 0;
  TMEMPIOPort* Low = nullptr;  // CH only: the CL half

  TPioHalf Half() const { return half_; }
  std::uint8_t Mask() const;
  virtual void SetInput();
  virtual void SetOutput();
  // A failed control call escapes to the driver.
  void MachEsJetzt() override;

 protected:
  explicit TMEMPIOPort(TPioHalf half);

 private:
  void Direction(bool input);
  TPioHalf half_;
};

class TMEMPIOPortA : public TMEMPIOPort {
 public:
  TMEMPIOPortA() : TMEMPIOPort(TPioHalf::A) {}
};
class TMEMPIOPortB : public TMEMPIOPort {
 public:
  TMEMPIOPortB() : TMEMPIOPort(TPioHalf::B) {}
};
class TMEMPIOPortCL : public TMEMPIOPort {
 public:
  TMEMPIOPortCL() : TMEMPIOPort(TPioHalf::CL) {}
};
class TMEMPIOPortCH : public TMEMPIOPort {
 public:
  TMEMPIOPortCH() : TMEMPIOPort(TPioHalf::CH) {}
};

// Calls a refresh at most every 50 ms of the tick count; a tick below the
// stored one (wrap-around) restarts the interval.
class TRefreshClock {
 public:
  static constexpr std::uint32_t kMs = 50;
  void Restart();
  bool Due();

 private:
  std::uint32_t last_ = 0;
};

// A board behind one vendor control: the control keeps quiet and starts at card
// 0, is refreshed while the board runs, and a failed call ends a cycle quietly.
// The dialog shows the card number (the base address) in hex. The board's
// prefix and library name follow from its model name.
template <class TControl>
class TBmcControlBoard : public TIOInterface {
 public:
  ~TBmcControlBoard() override;
  bool HasControl() const { return control_ != nullptr; }
  std::string DeviceText;

  void MachEsJetzt() override;
  void getKonfigData() override;
  int ExecuteKonfigDialog() override;
  std::string Praefix() const override { return std::string(model_) + "-"; }
  std::string BiboName() const override { return std::string("BMC\r") + model_; }

 protected:
  TBmcControlBoard(std::unique_ptr<TControl> control, const char* model);
  // The control takes the base address as its card; a failure shows in the cycles.
  void SelectCard();

  std::unique_ptr<TControl> control_;
  TRefreshClock refresh_;
  const char* model_;
};

class TmeMADControl;
extern template class TBmcControlBoard<TmeMPIO>;
extern template class TBmcControlBoard<TmeMADControl>;

class TBMCMEMPIO : public TBmcControlBoard<TmeMPIO> {
 public:
  static constexpr int kDefaultFlags = 0x8A;
  TBMCMEMPIO();
  ~TBMCMEMPIO() override;

  std::vector<std::string> BaseClassNames() const override { return {"TBMCMEMPIO", "TIOInterface", "TIOPort"}; }
  // 0x80 plus the mask of every input port.
  int DirectionFlags() const { return flags_; }
  void SetDirectionFlags(int flags);
  TMEMPIOPort& PioPort(TPioHalf h) const { return static_cast<TMEMPIOPort&>(*Ports[static_cast<std::size_t>(h)]); }

  int DlgDirection[4] = {0, 0, 0, 0};

  void MachEsJetzt() override;
  void getKonfigData() override;
  void setKonfigData() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SimStart() override;
  void UpdatePorts() override;
  std::string Beschriftung() const override { return Name; }

 protected:
  explicit TBMCMEMPIO(const char* model);

 private:
  // A changed direction list shows the ports under their new names at once;
  // Cancel puts the stored directions back with the rest of the record.
  void DirectionRowsChanged();
  TPropRow* directionRows_[4] = {};
  int flags_ = kDefaultFlags;
};

class TBMCUSBPIO : public TBMCMEMPIO {
 public:
  TBMCUSBPIO() : TBMCMEMPIO("USB-PIO") {}
  std::vector<std::string> BaseClassNames() const override {
    return {"TBMCUSBPIO", "TBMCMEMPIO", "TIOInterface", "TIOPort"};
  }
};

// ---- meM-ADfo, meM-ADDA and USB-AD12 ----

enum class TBmcRole : std::uint8_t { Relais, Opto, AIn, AOut, DIn, DOut };

class TBmcBoardPort : public TIOPort {
 public:
  TmeMADControl* Control = nullptr;
  // The last written word (-1 at start) and analog value (-99 at start).
  std::int32_t LastWord = -1;
  float LastAnalog = -99;
  TBmcRole Role() const { return role_; }
  void MachEsJetzt() override;

 protected:
  explicit TBmcBoardPort(TBmcRole role);

 private:
  TBmcRole role_;
};

class TBMCMEMADFO_Relais : public TBmcBoardPort {
 public:
  TBMCMEMADFO_Relais();
};
class TBMCMEMADFO_Opto : public TBmcBoardPort {
 public:
  TBMCMEMADFO_Opto();
};
class TBMCMEMADFO_AIN : public TBmcBoardPort {
 public:
  TBMCMEMADFO_AIN();
};
class TBMCMEMADFO_AOUT : public TBmcBoardPort {
 public:
  TBMCMEMADFO_AOUT();
};
class TBMCMEMADDA_AIN : public TBmcBoardPort {
 public:
  TBMCMEMADDA_AIN();
};
class TBMCMEMADDA_AOUT : public TBmcBoardPort {
 public:
  TBMCMEMADDA_AOUT();
};
class TBMCMEMADDA_DIN : public TBmcBoardPort {
 public:
  TBMCMEMADDA_DIN();
};
class TBMCMEMADDA_DOUT : public TBmcBoardPort {
 public:
  TBMCMEMADDA_DOUT();
};

class TBmcAnalogBoard : public TBmcControlBoard<TmeMADControl> {
 public:
  ~TBmcAnalogBoard() override;
  TBmcBoardPort& BoardPort(int i) const { return static_cast<TBmcBoardPort&>(*Ports[static_cast<std::size_t>(i)]); }

  void setKonfigData() override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SimStart() override;
  void UpdatePorts() override;
  std::string Beschriftung() const override { return std::string("BMC ") + model_; }

 protected:
  TBmcAnalogBoard(std::unique_ptr<TmeMADControl> control, const char* model,
                  std::vector<std::unique_ptr<TIOPort>> ports, int outputs);
};

class TBMCMEMADFO : public TBmcAnalogBoard {
 public:
  TBMCMEMADFO();
  std::vector<std::string> BaseClassNames() const override { return {"TBMCMEMADFO", "TIOInterface", "TIOPort"}; }
};

class TBMCMEMADDA : public TBmcAnalogBoard {
 public:
  TBMCMEMADDA();
  std::vector<std::string> BaseClassNames() const override { return {"TBMCMEMADDA", "TIOInterface", "TIOPort"}; }

 protected:
  explicit TBMCMEMADDA(const char* model);
};

class TBMC_USB_AD12 : public TBMCMEMADDA {
 public:
  TBMC_USB_AD12();
  std::vector<std::string> BaseClassNames() const override {
    return {"TBMC_USB_AD12", "TBMCMEMADDA", "TIOInterface", "TIOPort"};
  }
};

// ---- PC16/PC20 ----

class TPC20;

enum class TPc20Role : std::uint8_t { AIn, AOut, Digital };

class TBMC_PC20Port : public TIOPort {
 public:
  TPC20* Control = nullptr;
  TPc20Role Role() const { return role_; }
  void MachEsJetzt() override;

 protected:
  TBMC_PC20Port(TPc20Role role, int group);

 private:
  TPc20Role role_;
  int group_;
};

// The board's six ports differ by role and digital group only.
template <TPc20Role R, int Group>
class TBMC_PC20PortOf : public TBMC_PC20Port {
 public:
  TBMC_PC20PortOf() : TBMC_PC20Port(R, Group) {}
};
using TBMC_PC20_AInPort = TBMC_PC20PortOf<TPc20Role::AIn, 0>;
using TBMC_PC20_AOutPort = TBMC_PC20PortOf<TPc20Role::AOut, 0>;
using TBMC_PC20_Digital1bis8 = TBMC_PC20PortOf<TPc20Role::Digital, 0>;
using TBMC_PC20_Digital9bis16 = TBMC_PC20PortOf<TPc20Role::Digital, 1>;
using TBMC_PC20_Digital17bis24 = TBMC_PC20PortOf<TPc20Role::Digital, 2>;
using TBMC_PC20_Digital25bis32 = TBMC_PC20PortOf<TPc20Role::Digital, 3>;

class TBMC_PC20 : public TIOInterface {
 public:
  static constexpr int kFirstDigital = 2;
  TBMC_PC20();
  ~TBMC_PC20() override;

  std::vector<std::string> BaseClassNames() const override { return {"TBMC_PC20", "TIOInterface", "TIOPort"}; }
  bool HasControl() const { return control_ != nullptr; }
  static const std::vector<std::string>& RangeNames();
  // Index into RangeNames, the range the board's jumper sets.
  int Range = 0;
  std::string DeviceText;
  int DlgDirection[4] = {0, 0, 0, 0};

  void MachEsJetzt() override;
  void getKonfigData() override;
  void setKonfigData() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SimStart() override;
  int ExecuteKonfigDialog() override;
  void UpdatePorts() override;
  std::string Praefix() const override { return "PC20-"; }
  std::string BiboName() const override { return "BMC\rPC16/PC20"; }
  std::string Beschriftung() const override { return "BMC-PC16/PC20"; }

 private:
  std::unique_ptr<TPC20> control_;
};
