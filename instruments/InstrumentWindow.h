// What the oscilloscope's and the logic analyser's components share of their
// windows, without any widget: the operations both windows offer their sweep,
// the print settings of a new window, and the component that owns its window,
// makes it through the factory the windows install and frees it before its
// element goes (or learns through OnGone that it went with the element).
#pragma once

#include <functional>
#include <string>

#include "core/BT_Front.h"
#include "core/Globals.h"
#include "core/Platine.h"
#include "core/WindowedComponent.h"

class TFP_Element;

class IInstrumentWindow {
 public:
  virtual ~IInstrumentWindow() = default;

  // Told when the window goes, whoever frees it.
  std::function<void()> OnGone;
  bool ManualTrigger = false;

  virtual bool Aufnahme() const = 0;
  virtual void SetAufnahme(bool recording) = 0;
  // The trigger list's item index, -1 without selection.
  virtual int TriggerIndex() const = 0;
  virtual bool TriggerPositiv() const = 0;
  virtual void SetWindowCaption(const std::string& caption) = 0;
  // Child of the element, filling it; stored in it unless `store` is false.
  virtual void Dock(TFP_Element* element, bool store) = 0;
};

// What a new window prints with, and records older than version 40 keep.
inline TSheetPrintSettings InstrumentPrintDefaults() {
  TSheetPrintSettings p;
  p.BlackAndWhite = false;
  return p;
}

template <class W>
class TWindowedBT : public TBTFront, public IWindowedComponent {
 public:
  ~TWindowedBT() override { FreeWindow(); }

  // Owned; cleared when the window goes with its element.
  W* Window = nullptr;

  virtual void SetWindowCaption() = 0;
  virtual void ApplyWindowSettings() = 0;

  void BindWindow(TFP_Element* element) override {
    FreeWindow();
    W* (*factory)() = Factory();
    Window = factory ? factory() : nullptr;
    if (!Window) return;
    Window->OnGone = [this] { Window = nullptr; };
    SetWindowCaption();
    ApplyWindowSettings();
    Window->Dock(element, element && !globals::LoadingLibrary);
  }
  void FreeWindow() override {
    W* w = Window;
    if (!w) return;
    Window = nullptr;
    w->OnGone = nullptr;
    delete w;
  }
  void SetNumber(int n) override {
    TBTFront::SetNumber(n);
    if (Window) SetWindowCaption();
  }

 protected:
  // The factory the windows installed, none while headless.
  virtual W* (*Factory() const)() = 0;
};
