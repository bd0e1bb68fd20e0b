// Macro instances and macro pins. A macro instance shows a sub-circuit as one
// component; its inner sheet holds macro pins, each giving the instance one pin.
// Neither computes anything: at start the net numbering carries every net
// through the boundary, so readers on either side read the driver directly.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/Bauteil.h"
#include "core/Platine.h"

class IPanelDesign;

class TMakro : public TIOBauteil, public IMacroInstance {
 public:
  using BlockWriter = std::function<void(TMakro*, TStream&, TWriter&)>;
  using BlockReader = std::function<void(TMakro*, TStream&, TReader&)>;

  TMakro();
  ~TMakro() override;
  void Init() override;

  std::function<void(TMakro*)> OnNameChanged;
  BlockReader OnReadBlock;
  BlockWriter OnWriteBlock;
  int PinCount = 0;
  // The macro's own nested panel design and the design it lies in; none while headless.
  IPanelDesign* PanelArea = nullptr;
  IPanelDesign* ParentPanel = nullptr;
  // ShortString[10].
  std::string Name;
  // The inner sheet; Sheet points at it once it exists.
  std::unique_ptr<TPlatine> InnerSheet;

  std::string MacroName() const override { return Name; }
  std::string GetTypeName() const override;
  std::string GetHint() const override;
  int EditProperties() override;
  void Paint(TCanvas& canvas) override;
  // MacroRecord: ComponentRecord, name, then the block through the events.
  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;

  // n macro pins on the inner sheet; an odd count gets one more instance pin.
  void SetPinCount(int n);
  // n is 1-based over inputs then outputs.
  void SetPinName(int n, const std::string& name);
  void PaintLineStates(TCanvas& canvas);
  void PaintComponentStates(TCanvas& canvas);
};

class TBTPin : public TGrundBT, public IMacroPin {
 public:
  TBTPin();
  void Init() override;

  std::function<void(TBTPin*)> OnNameChanged;
  // ShortString[5].
  std::string Name;

  std::string GetTypeName() const override;
  std::string GetHint() const override;
  int EditProperties() override;
  void Paint(TCanvas& canvas) override;
  void NameInputs() override;
  // A macro pin computes nothing, so it has no state to show.
  void PaintComponentStates(TCanvas&) override {}
  // MacroPinRecord: ComponentRecord and the name.
  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
};

// Creates the inner sheet of a macro lying on (or being read onto) `parent`,
// without any window: binds the macro's block events to `parent`, names the
// sheet, links it to its macro and parent, and makes it the macro's Sheet.
// The main window calls this when it builds its tab.
TPlatine* CreateMacroSheet(TMakro& macro, TPlatine& parent);

// After the inner sheet was read or edited: the pin count from its macro pins
// and every pin's name from the macro pin of that number.
void UpdateMacroPins(TMakro& macro);

// What the main window does while a macro block is read, without any window:
// the inner sheet is created and its nested object stream read, then the
// panel design block when the macro has a panel area (a headless sheet writes
// none), and the pins follow the macro pins read.
void ReadMacroSheetContents(TMakro& macro, TPlatine& parent, TStream& stream, TReader& reader,
                            std::uint8_t version);
