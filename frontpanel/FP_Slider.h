// The slider element: a knob in a groove, vertical or horizontal, over a range of
// values with a linear or logarithmic characteristic and a scale of ticks beside
// the groove, moved by dragging, wheel, keys, hot keys and a web image map. The
// knob's position in pixels is the state; the value is computed from it.
#pragma once

#include <QWidget>

#include <cstdint>

#include "frontpanel/FP_Element.h"

class TSlider;

// The draggable knob: a raised bevel around a white-to-grey gradient; its mouse
// events go to the slider in the slider's client coordinates.
class TSliderKnob : public QWidget {
 public:
  explicit TSliderKnob(TSlider* slider);
  // The gradient runs from top to bottom (vertical slider) or from left to right.
  bool VerticalGradient = true;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TSlider* slider_;
};

class TSlider : public TAdjustorElement {
 public:
  TSlider();

  // 0 linear, 1 logarithmic up, 2 logarithmic down.
  std::uint8_t Charakteristik = 0;
  // 0 none, 1 linear, 2 logarithmic up, 3 logarithmic down.
  std::uint8_t SkalenCharakteristik = 1;
  std::int16_t Vorgabe = 0;
  std::int16_t Teilungen = 20;
  std::int16_t Start = 1;
  std::int16_t Abstand = 2;
  bool Mittelstellung = false;
  // Mouse moves still ignored after the knob snapped into the centre.
  int DetentPause = 0;
  bool GanzWert = true;

  std::int16_t MaxWert() const { return max_; }
  std::int16_t MinWert() const { return min_; }
  TColor SkalenFarbe() const { return scaleColour_; }
  bool Senkrecht() const { return vertical_; }
  bool BisteDigital() const { return digital_; }
  bool Dragging() const { return dragging_; }
  TRect Groove() const { return groove_; }
  int A() const { return a_; }
  int B() const { return b_; }
  // The knob in client coordinates.
  TRect KnobRect() const;

  void SetMaxWert(int v);
  void SetMinWert(int v);
  void SetSkalenFarbe(TColor c);
  void SetBisteDigital(bool on);
  void SetSenkrecht(bool on);

  Extended GetWert() const { return PositionToValue(GetStellung()); }
  void SetWert(Extended x) { SetStellung(ValueToPosition(x)); }
  Extended GetLinearWert() const { return GetWert(); }
  void SetLinearWert(Extended x) { SetWert(x); }
  int GetStellung() const;
  void SetStellung(int p);

  // A value that is no number leaves the knob where it is.
  int ValueToPosition(Extended x) const;
  Extended PositionToValue(int p) const;

  void LayoutTrack();
  void ComputeSteps();
  void Relayout();

  // Operated by the user: knob mouse handlers (1 left button; client coordinates),
  // wheel and keys (virtual key codes), hot keys.
  void KnobMouseDown(int button);
  void KnobMouseMove(int x, int y);
  void KnobMouseUp(int button);
  void Move(int k);
  void SliderKeyDown(std::uint16_t key);
  void HotkeyDown(THotkey* hotkey);

  void Paint(TCanvas& canvas) override;
  void DrawScale(TCanvas& canvas);
  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  int EditProperties() override;
  Extended AdjustorValue() const override { return GetWert(); }
  void SetAdjustorValue(Extended value) override { SetWert(value); }
  Extended DefaultValue() const override { return Vorgabe; }
  void SetDigitalMode(bool on) override { SetBisteDigital(on); }
  void WriteControlsHtml(TStringList& lines) override;
  void WebAction(int code) override;
  void ElementResized(int oldWidth, int oldHeight, int newWidth, int newHeight) override;

  TSliderKnob& Knob() { return *knob_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void PlaceKnob(int left, int top);
  void SetKnobSize(int width, int height);

  TSliderKnob* knob_;
  bool dragging_ = false;
  bool relayingOut_ = false;
  TRect groove_;
  int a_ = 0, b_ = 0;
  bool digital_ = false;
  std::int16_t max_ = 255;
  std::int16_t min_ = 0;
  TColor scaleColour_ = 0x808080;
  bool vertical_ = true;
  // The knob's rectangle, kept here so the slider's state does not depend on
  // whether its window has been laid out.
  int knobLeft_ = 0, knobTop_ = 0, knobWidth_ = 26, knobHeight_ = 10;
};

// The same slider in digital mode: 0..255 in whole values.
class TDSlider : public TSlider {
 public:
  TDSlider() { SetBisteDigital(true); }
};
