// The classes every stream reader creates by name, registered in the one
// program-wide registry: core registers its own, each component and driver
// family adds a registration function, and RegisterComponentClasses runs them
// in their fixed order.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ClassRegistry.h"

class TBauteil;
class TIOBauteil;
class TIniFile;

// TBauteil, TIOBauteil, TSegment and TGrundBT.
void RegisterBaseClasses(TClassRegistry& registry);
// TText, TMakro and TBTPin.
void RegisterCircuitClasses(TClassRegistry& registry);

// The families in the order their classes are registered.
enum class TClassGroup {
  Circuit,         // text label, macro, macro pin
  Digital,         // gates, flip-flops, counters, ...
  Analog,          // arithmetic, control elements, ...
  System,          // string, file, time and system components
  PanelBound,      // components bound to panel elements
  Instruments,     // recorders, scope, analyser
  GenericDrivers,  // drivers of generic interfaces
  Meters,          // multimeters and serial instruments
  Modules,         // port cards and modules
  Vendor,          // vendor libraries, controls, USB bridges
  Count
};

using TGroupRegistration = void (*)(TClassRegistry&);
// Installed by the layer that builds a family (once, at program start); returns the one it replaces.
TGroupRegistration SetGroupRegistration(TClassGroup group, TGroupRegistration fn);
// Every family's registration in group order; families not built yet are skipped.
void RegisterComponentClasses(TClassRegistry& registry);

// Hardware components are created by a hardware-class name rather than
// looked up: the names of older projects and "TBTHardware" itself. The
// hardware framework installs this; until then such names are unknown classes.
class IHardwareClasses {
 public:
  virtual ~IHardwareClasses() = default;
  virtual bool IsHardwareClass(std::string_view name) const = 0;
  // A hardware component for that name, with the driver the name stands for.
  virtual std::unique_ptr<TIOBauteil> CreateHardware(std::string_view name) = 0;
  // A driver created by its own name, wrapped into a new hardware component.
  virtual std::unique_ptr<TIOBauteil> WrapDriver(std::unique_ptr<TObject> driver) = 0;
  // For a hardware component: its driver's class name, whether the driver sits
  // last in a palette group with a grey name and no information box, and the
  // manufacturer's links of the driver.
  virtual std::string DriverClassName(const TIOBauteil& /*hardware*/) const { return {}; }
  virtual bool GreyInPalette(const TIOBauteil& /*hardware*/) const { return false; }
  virtual void ShowManufacturerInfo(TIOBauteil& /*hardware*/) {}
  // The project's connections in the settings file, edited by the user: true
  // when confirmed and the file holds the new settings.
  virtual bool EditHardwareSettings(const std::filesystem::path& /*file*/) { return false; }
  // The makers' links ("Settings\HardwareLinks.ini") while the main window keeps it open.
  TIniFile* HardwareLinks = nullptr;
  // The main window's start (after its own set-up), its close (once the
  // program ends) and its destruction: the port driver's service steps and the
  // dialogs that live for the whole run.
  virtual void ProgramStart() {}
  virtual void ProgramClose() {}
  virtual void ProgramEnd() {}
  // After every component of the circuit has started, and after every one has
  // stopped: the shared network servers listen only in between.
  virtual void CircuitStarted() {}
  virtual void CircuitStopped() {}
};

// The class that carries a driver on a sheet.
inline bool IsHardwareComponent(const TObject& o) { return std::string_view(o.ClassName()) == "TBTHardware"; }

namespace hardware {
inline IHardwareClasses* Classes = nullptr;
}  // namespace hardware

// A sheet object of the named class (ASCII case ignored). Raises
// EClassNotFound ("Klasse %s nicht gefunden") for an unknown name.
std::unique_ptr<TBauteil> CreateObjectByName(std::string_view name, const TClassRegistry& registry = ClassRegistry());
