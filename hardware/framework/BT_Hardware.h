// The hardware component: the one circuit component that hosts a driver. The
// driver's output pins are its inputs, the driver's input pins its outputs
// (reversed, so the driver's input 0 is drawn at the top); its record carries
// the driver's class name and record. Older projects name individual hardware
// components by classes that HardwareClassOf maps to today's drivers.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Bauteil.h"
#include "core/Registration.h"
#include "core/Services.h"

class TIOInterface;

class TBTHardware : public TGrundBT, public IHardwareComponent {
 public:
  // A host for a name HardwareClassOf knows: "TBTHardware" (no driver yet) or
  // a legacy name (with its driver). Raises EClassNotFound naming the driver
  // class when that is not registered.
  static std::unique_ptr<TBTHardware> CreateNamed(std::string_view name);

  std::unique_ptr<TIOInterface> Driver;
  std::string DriverCaption;
  // Created from an older project's class name: the driver's record follows the
  // component record without a class name.
  bool LegacyRecord = false;

  const char* ClassName() const override { return "TBTHardware"; }
  // Takes the driver and its prefix, caption, pin counts and help context.
  void AssignDriver(std::unique_ptr<TIOInterface> driver);

  void Paint(TCanvas& canvas) override;
  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  int EditProperties() override;
  std::string GetHint() const override;
  void Calculate() override;
  void SimStart() override;
  void SimStop() override;
  void NameInputs() override;
  void NameOutputs() override;
  std::string GetTypeName() const override;
  std::string GetCaption() const override;
  void SetCaption(const std::string& text) override;
  void DrawPinStateLine(TCanvas& canvas, TBauteilPin& pin, bool isInput, bool high) override;

  void SetDriverWait(const std::function<void()>& onWait) override;
  void DriverSimPrepare() override;
  void WriteSettings(TIniFile& ini, const std::string& section) override;
  void ReadSettings(TIniFile& ini, const std::string& section) override;
  std::vector<std::string> DriverClasses() const override;

 private:
  void TakeCounts();
};

// The driver class a legacy component class stands for (case ignored); "" for
// "TBTHardware"; nullptr for any other name.
const char* HardwareClassOf(std::string_view name);
// The 75 names as stored.
const std::vector<std::string_view>& LegacyHardwareNames();

// What core and the main window reach the hardware layer through.
class THardwareClasses : public IHardwareClasses {
 public:
  bool IsHardwareClass(std::string_view name) const override;
  std::unique_ptr<TIOBauteil> CreateHardware(std::string_view name) override;
  std::unique_ptr<TIOBauteil> WrapDriver(std::unique_ptr<TObject> driver) override;
  std::string DriverClassName(const TIOBauteil& hardware) const override;
  bool GreyInPalette(const TIOBauteil& hardware) const override;
  void ShowManufacturerInfo(TIOBauteil& hardware) override;
  bool EditHardwareSettings(const std::filesystem::path& file) override;
  // The port driver's service is taken down and set up again at start and
  // taken down at close (steps with nothing to do on Linux); the pins-and-ports
  // and byte-sequence dialogs live from start to the end, and the serial port
  // table starts empty and loses its port objects at the end.
  void ProgramStart() override;
  void ProgramClose() override;
  void ProgramEnd() override;
  // The registries of shared network connections live from start to close;
  // their servers listen while a circuit runs.
  void CircuitStarted() override;
  void CircuitStopped() override;
};

// Cut to at most n characters (not bytes).
std::string CutChars(const std::string& text, std::size_t n);
