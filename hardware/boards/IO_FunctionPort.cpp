/*
 * Implements the shared port and driver for modules reached through a vendor library. A derived
 * driver hands its port to Init; from then on ShowFunction swaps the pins when the function
 * changes, and SimStart and SimStop open and close the module and pass its handle to the port.
 * Handle 0 stands for no module throughout.
 */
#include "hardware/boards/IO_FunctionPort.h"

#include <algorithm>

#include "core/ByteSequence.h"
#include "platform/IniFiles.h"

template <class THandle>
void TFunctionPort<THandle>::RenumberPins(int count, const char* name, const char* shortName, bool input) {
  ClearPins();
  Pins.clear();
  AddNumberedPins(name, shortName, 1, count, 0, 5.0L, false);
  SetIsInput(input);
}

template <class THandle>
std::uint64_t TFunctionPort<THandle>::PinBits(int most) const {
  // Pins 0 and 2 high give 5. The 64-bit one keeps shifts above 31 valid; at most 64 pins fit.
  std::uint64_t bits = 0;
  const std::size_t n = std::min(Pins.size(), static_cast<std::size_t>(most));
  for (std::size_t i = 0; i < n; ++i)
    if (Pins[i]->GetLogic()) bits |= std::uint64_t{1} << i;
  return bits;
}

template <class THandle>
void TFunctionPort<THandle>::SetPinBits(std::uint64_t bits, int most) {
  const std::size_t n = std::min(Pins.size(), static_cast<std::size_t>(most));
  for (std::size_t i = 0; i < n; ++i) Pins[i]->SetLogic(((bits >> i) & 1u) != 0);
}

template <class THandle>
TFunctionDriver<THandle>::TFunctionDriver(TVendorBinding& binding, std::string caption, int maxDevice)
    : binding_(binding), caption_(std::move(caption)), maxDevice_(maxDevice) {}

template <class THandle>
void TFunctionDriver<THandle>::Init(std::unique_ptr<TFunctionPort<THandle>> port, std::vector<std::string> functions,
                                    int function) {
  // The port must be in Ports before SetFunction, since FPort() refers to Ports[0]. SetFunction is
  // pure virtual here, so the derived constructor calls Init.
  Ports.push_back(std::move(port));
  functions_ = std::move(functions);
  SetFunction(function);
}

template <class THandle>
void TFunctionDriver<THandle>::ShowFunction(int function) {
  {
    // The inner block ends the life of kept before the pin list is rebuilt.
    const TPinNamesKept kept(FPort());
    FPort().ApplyFunction(function);
  }
  RebuildPinList();
  UpdatePorts();
}

template <class THandle>
int TFunctionDriver<THandle>::ExecuteKonfigDialog() {
  Bind(binding_, caption_);
  return TIOInterface::ExecuteKonfigDialog();
}

template <class THandle>
void TFunctionDriver<THandle>::SimStart() {
  // Without library or module the handle stays 0, and the base still starts.
  Handle = 0;
  if (Bind(binding_, caption_)) Handle = Open();
  FPort().Handle = Handle;
  TIOInterface::SimStart();
}

template <class THandle>
void TFunctionDriver<THandle>::SimStop() {
  TIOInterface::SimStop();
  // The base has stopped before the module is closed.
  if (binding_.Loaded() && Handle != 0) Close(Handle);
  Handle = 0;
  FPort().Handle = 0;
}

template <class THandle>
void TFunctionDriver<THandle>::WriteSettings(TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", Name);
  ini.WriteString(section, "Device", Hex4(static_cast<unsigned>(DeviceNumberRef())));
}

template <class THandle>
void TFunctionDriver<THandle>::ReadSettings(TIniFile& ini, const std::string& section) {
  // With maxDevice 15, a stored "0020" is 32 and becomes 15.
  DeviceNumberRef() = std::min<int>(HexToWord(ini.ReadString(section, "Device", "0000")), maxDevice_);
}

// The template bodies are in this file, so another handle type needs its own instantiation here.
template class TFunctionPort<std::int32_t>;
template class TFunctionPort<std::uint32_t>;
template class TFunctionDriver<std::int32_t>;
template class TFunctionDriver<std::uint32_t>;
