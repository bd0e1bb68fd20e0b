/*
 * Drives a USB measuring device by polling its ports in turn through a vendor control. SimStart
 * opens the device and hands the control to the ports; each later cycle runs one port, which moves
 * values between its pins and the control and waits after each call. The driver owns the control
 * while the ports only borrow a pointer to it, so UpdatePorts must run before a port can do
 * anything. A failed control call ends that port's turn but not the run. The two concrete drivers
 * at the end differ only in the control they create, their port classes and their names.
 */
#include "hardware/boards/IO_VoltcraftADUSB.h"

#include <algorithm>

#include "core/ByteSequence.h"
#include "core/PropertySink.h"
#include "core/Translate.h"
#include "hardware/boards/AX_Controls.h"
#include "hardware/boards/DeviceSettings.h"
#include "platform/Dialogs.h"
#include "platform/IniFiles.h"

namespace {

// Waited after each control call. A full round of the four ports makes 8 + 2 + 1 + 1 = 12 calls,
// so the waits alone come to 36 ms.
constexpr double kVoltcraftADUSBWaitMs = 3;

}  // namespace

// The role fixes pins, ranges and direction once; MachEsJetzt relies on the pin counts given here,
// as its loops index Pins up to 8 and 2.
TVoltcraftPort::TVoltcraftPort(TVoltcraftRole role) : role_(role) {
  switch (role) {
    case TVoltcraftRole::AIn:
      Name = ByLanguage("Analog IN", "Analogue IN", "Analogique IN");
      AddNumberedPins(Name, "AI", 0, 8, -10, 10, false);
      SetIsInput(true);
      break;
    case TVoltcraftRole::AOut:
      Name = ByLanguage("Analog OUT", "Analogue OUT", "Analogique OUT");
      AddNumberedPins(Name, "AO", 0, 2, -10, 10, false);
      SetIsInput(false);
      break;
    case TVoltcraftRole::Din:
      Name = "Digital IN";
      AddNumberedPins(Name, "DI", 0, 8, 0, 5.0L, false);
      SetIsInput(true);
      break;
    case TVoltcraftRole::Dout:
      Name = "Digital OUT";
      AddNumberedPins(Name, "DO", 0, 8, 0, 5.0L, false);
      SetIsInput(false);
      break;
  }
}

void TVoltcraftPort::MachEsJetzt() {
  if (!Control) return;
  const auto device = static_cast<std::int16_t>(BaseAddress);
  switch (role_) {
    case TVoltcraftRole::AIn:
      // Running is tested before each channel, so a stop during the wait ends the scan early and
      // the remaining pins keep their last values.
      for (std::int16_t ch = 0; ch < 8 && Running; ++ch) {
        Pins[static_cast<std::size_t>(ch)]->SetValue(static_cast<Extended>(Control->GetAnalog(device, ch)));
        Delay(kVoltcraftADUSBWaitMs);
      }
      break;
    case TVoltcraftRole::AOut:
      for (std::int16_t ch = 0; ch < 2 && Running; ++ch) {
        Control->SetAnalog(device, ch, static_cast<double>(Pins[static_cast<std::size_t>(ch)]->GetValue()));
        Delay(kVoltcraftADUSBWaitMs);
      }
      break;
    case TVoltcraftRole::Din:
      // Only the low eight bits belong to the DI pins: a reading of 0x1A5 reaches them as 0xA5.
      SetPortWord(static_cast<std::uint16_t>(Control->GetDigital(device) & 0xFF));
      Delay(kVoltcraftADUSBWaitMs);
      break;
    case TVoltcraftRole::Dout:
      Control->SetDigital(device, static_cast<std::int16_t>(GetPortWord()));
      Delay(kVoltcraftADUSBWaitMs);
      break;
  }
}

TVoltcraftADUSB::TVoltcraftADUSB(std::unique_ptr<TVoltcraftControl> control,
                                 std::vector<std::unique_ptr<TIOPort>> ports)
    : TDeviceNumberDriver(MaxDevice), control_(std::move(control)) {
  GreyInPalette = true;
  BaseAddress = 0;
  Ports = std::move(ports);
  // Two analog and eight digital output pins.
  NumOutputs = 10;
  RebuildPinList();
  // During construction this call reaches this class's own UpdatePorts, which gives the ports
  // their control.
  UpdatePorts();
}

// control_ is destroyed before the inherited Ports, so the borrowed pointers are cleared while the
// control still exists.
TVoltcraftADUSB::~TVoltcraftADUSB() {
  // The ports hold the control: they go first.
  for (auto& p : Ports) static_cast<TVoltcraftPort&>(*p).Control = nullptr;
}

// The cast requires that Ports holds nothing but TVoltcraftPort objects, as VoltcraftPorts makes
// them.
void TVoltcraftADUSB::UpdatePorts() {
  TIOInterface::UpdatePorts();
  for (auto& p : Ports) static_cast<TVoltcraftPort&>(*p).Control = control_.get();
}

void TVoltcraftADUSB::MachEsJetzt() {
  if (!open_ || !control_) return;
  // One port still in its wait blocks the whole cycle, so that two ports do not talk to the device
  // at once.
  for (const auto& p : Ports)
    if (p->InDelay) return;
  // The index moves on before the port runs: if port 0 throws, the next cycle still goes on with
  // port 1, and after port 3 comes port 0 again.
  const std::uint8_t index = index_;
  index_ = static_cast<std::uint8_t>((index_ + 1) % Ports.size());
  try {
    Ports[index]->MachEsJetzt();
  } catch (const activex::TActiveXError&) {
    // The device did not answer: this cycle's work ends, the next one goes on.
  }
}

void TVoltcraftADUSB::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinPanelPorts(Ports);
  deviceCopy_ = BaseAddress;
  if (!KonfigDlg) return;
  KonfigDlg->Rows().AddSpin(Translate("Gerät") + " #", deviceCopy_, 0, MaxDevice, 50);
}

void TVoltcraftADUSB::setKonfigData() {
  TIOInterface::setKonfigData();
  // The edited number is forced into range: 130 becomes 126, -1 becomes 0.
  BaseAddress = static_cast<std::uint16_t>(std::clamp(deviceCopy_, 0, MaxDevice));
  UpdatePorts();
  RebuildPinList();
}

void TVoltcraftADUSB::readFromStream(TStream& stream, TReader& reader) {
  TDeviceNumberDriver::readFromStream(stream, reader);
  RebuildPinList();
}

// When the device does not open, the base start is skipped and open_ stays false, which keeps
// MachEsJetzt and SimStop idle.
void TVoltcraftADUSB::SimStart() {
  open_ = false;
  if (!control_) return;
  index_ = 0;
  try {
    open_ = control_->Open(static_cast<std::int16_t>(BaseAddress));
  } catch (const activex::TActiveXError&) {
    open_ = false;
  }
  if (!open_) return;
  UpdatePorts();
  TIOInterface::SimStart();
}

void TVoltcraftADUSB::SimStop() {
  if (!control_ || !open_) return;
  TIOInterface::SimStop();
  try {
    if (control_->HasClose()) control_->Close();
  } catch (const activex::TActiveXError&) {
    // Closing a device that is gone leaves nothing to do.
  }
  open_ = false;
}

// Without the control there is nothing to configure: the user is told that the driver is needed,
// and the caller sees a cancelled dialog.
int TVoltcraftADUSB::ExecuteKonfigDialog() {
  if (!control_) {
    ShowDriverRequired(Beschriftung());
    return mrCancel;
  }
  return TIOInterface::ExecuteKonfigDialog();
}

namespace {

// The order of the ports is the order in which MachEsJetzt serves them.
template <class AIn, class AOut, class Din, class Dout>
std::vector<std::unique_ptr<TIOPort>> VoltcraftPorts() {
  std::vector<std::unique_ptr<TIOPort>> ports;
  ports.push_back(std::make_unique<AIn>());
  ports.push_back(std::make_unique<AOut>());
  ports.push_back(std::make_unique<Din>());
  ports.push_back(std::make_unique<Dout>());
  return ports;
}

}  // namespace

TVoltcraft_AD_USB3::TVoltcraft_AD_USB3()
    : TVoltcraftADUSB(TAD_USB2XX::Create(), VoltcraftPorts<TVoltcraft_AD_USB3_AInPort, TVoltcraft_AD_USB3_AOutPort,
                                                           TVoltcraft_AD_USB3_DinPort, TVoltcraft_AD_USB3_DoutPort>()) {
  Name = "Voltcraft AD-USB 3";
}

TVoltcraft_AD_USB4::TVoltcraft_AD_USB4()
    : TVoltcraftADUSB(TAD_USB::Create(), VoltcraftPorts<TVoltcraft_AD_USB4_AInPort, TVoltcraft_AD_USB4_AOutPort,
                                                        TVoltcraft_AD_USB4_DinPort, TVoltcraft_AD_USB4_DoutPort>()) {
  Name = "Voltcraft AD-USB 4";
}
