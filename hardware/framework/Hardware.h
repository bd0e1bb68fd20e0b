// The hardware framework's part of the program's start: the generic drivers'
// registration, the hardware component's classes for core and the main
// window, and the port library's unloader.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TClassRegistry;
class IPinPanel;
class TIniFile;
class TIOInterface;
class TIOPort;
class TPropRow;

// The framework's windows, installed by its dialog library: made at program start
// and freed at its end, the pins panel (an open dialog's ports, its configure and
// change handlers), a combo row's list refilled, a driver maker's page and the
// hardware settings editor. Without them nothing is shown and the settings stay
// unchanged.
struct THardwareWindows {
  std::function<void()> Create;
  std::function<void()> Free;
  std::function<void(std::vector<std::unique_ptr<TIOPort>>& ports)> ShowPorts;
  std::function<void(std::function<void(IPinPanel&)> configure)> PinConfigure;
  std::function<void(std::function<void(IPinPanel&)> change)> PinChange;
  std::function<void(TPropRow& row, const std::vector<std::string>& items, int index)> ComboItems;
  std::function<void(TIOInterface& driver, TIniFile* links)> ShowManufacturerInfo;
  std::function<bool(const std::filesystem::path& file)> EditHardwareSettings;
};
void SetHardwareWindows(THardwareWindows windows);

// The placeable generic drivers, in their fixed order.
void RegisterGenericDrivers(TClassRegistry& registry);
// Installs all of the above; called once at start.
void InstallHardwareClasses();
