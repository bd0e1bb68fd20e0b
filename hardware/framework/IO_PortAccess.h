// Port I/O for the drivers of port cards and printer-port devices. A port is
// reached directly (IN/OUT on a port granted to the program), else through the
// port library (/dev/port), else not at all: reads give 3, writes are dropped.
// TNT40 stands for the kernel port driver: its service steps do nothing here,
// its device is the permission map of platform/PortIo.
#pragma once

#include <cstdint>

class IPortIo;

// Program-wide: set at each driver start (the driver started last decides).
inline bool DirectPortAccess = false;
inline bool PortLibraryLoaded = false;
// The "Port access failed!" warning was shown in this run.
inline bool PortWarningShown = false;

class TNT40 {
 public:
  // Service steps of the port driver: nothing to install or start on Linux.
  int OpenManager() { return 0; }
  void CloseManager() {}
  int InstallDriver() { return 0; }
  int StartDriver() { return 0; }
  int StopDriver() { return 0; }
  int RemoveDriver() { return 0; }

  int OpenDevice();
  void CloseDevice();
  bool DeviceOpen() const { return deviceOpen_; }
  int SetMapByte(std::uint32_t index, std::uint8_t value);
  int GetMapByte(std::uint32_t index, std::uint8_t& value);
  int ActivateMap();
  // Allows (grant) or forbids ports first .. last in the map, each map byte
  // read and written once.
  int SetPortAccess(std::uint16_t first, std::uint16_t last, bool grant);

 private:
  bool deviceOpen_ = false;
};

TNT40& NT40();

std::uint8_t ReadPortByte(std::uint16_t port);
std::uint16_t ReadPortWord(std::uint16_t port);
void WritePortByte(std::uint16_t port, std::uint8_t value);
void WritePortWord(std::uint16_t port, std::uint16_t value);

// Binds the port library (/dev/port) when it opens for reading and writing;
// true when a library is bound. The second library is not there on Linux.
bool LoadTVicPortLibrary();
// A backend bound in place of /dev/port when the library loads (nullptr: the
// file); returns the one it replaces. Tests reach simulated cards through it.
IPortIo* SetPortLibraryIo(IPortIo* io);
bool LoadKlibDrvLibrary();
void UnloadPortLibrary();
// The library's open and close entries, called around a run.
void OpenPortLibrary();
void ClosePortLibrary();

// Back to the state at program start: flags, granted ports, library, device.
void ResetPortAccess();
