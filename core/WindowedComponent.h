// A component that owns a window of its own beside its panel element (the
// oscilloscope, the logic analyser). The binding has the window made, set up and
// docked once the element has read its block, and freed before the element
// goes. While a library is read there is no element: the window is made but kept
// by the component alone.
#pragma once

class TFP_Element;

class IWindowedComponent {
 public:
  virtual ~IWindowedComponent() = default;
  virtual void BindWindow(TFP_Element* element) = 0;
  virtual void FreeWindow() = 0;
};
