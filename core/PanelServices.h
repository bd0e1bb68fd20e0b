// What the sheet and the object stream use of the front panel, its displays
// and the instruments. The front-panel windows live above core; they derive
// their elements and designs from these classes and install the panel host.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Types.h"

class IPanelDesign;
class TIOBauteil;
class TReader;
class TWriter;
class TStream;

// A panel element as the sheet sees it.
class TFP_Element {
 public:
  virtual ~TFP_Element() = default;
  // Prefix and number of its component; "Makro n: name" for a macro's panel area.
  std::string Designation;
  // Its z-order position in its design, 1-based.
  int Id = 0;
  bool BisteTransparent = false;
  int FrontplattenNR = 0;
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  IPanelDesign* ParentDesign = nullptr;
  TIOBauteil* Component = nullptr;
  std::string Hint;
  bool RuntimeEditable = false;
};

// A design surface; a macro's panel area is a nested design and an element of its parent.
class IPanelDesign : public TFP_Element {
 public:
  virtual void SelectElement(int index) = 0;
  // -1 when absent.
  virtual int IndexOfElement(const TFP_Element* element) const = 0;
  virtual bool IsSelected(const TFP_Element* element) const = 0;
  // -1 deselects all.
  virtual void Deselect(int index) = 0;
  virtual void DeselectElement(TFP_Element* element) = 0;
  // Every element's id := its list position + 1.
  virtual void RenumberElements() = 0;
  // Sorts by id and brings the elements to the front in that order.
  virtual void RestoreZOrder() = 0;
  virtual void RefreshTransparentElements() = 0;
  // PanelDesignBlock.
  virtual void WriteToStream(TStream& stream, TWriter& writer) = 0;
  virtual void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) = 0;
};

// The front-panel window.
class IFrontPanel {
 public:
  virtual ~IFrontPanel() = default;
  // Failures are swallowed.
  virtual void ConnectWebServer() = 0;
  virtual void DisconnectWebServer() = 0;
};

namespace panel {

// Installed by the front-panel window when it is created; none while headless.
inline IFrontPanel* FrontPanel = nullptr;
// The panel background is globals::FrontPanelColor, which the frame dialog reads.

}  // namespace panel

// Components bound to a panel element: selecting one on the sheet selects its element.
class TBTFront {
 public:
  virtual ~TBTFront() = default;
};

// The file name without folder and extension, in upper case (ASCII letters).
std::string UpperFileTitle(std::string_view fileName);

// "Logic analyser [n]" and its German and French forms, by LanguageIndex. The
// analyser component sets it from its SetNumber, which every renumbering calls.
std::string AnalyserWindowCaption(int number);
