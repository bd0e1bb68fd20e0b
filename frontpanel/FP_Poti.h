// The knob element: a round knob picture with a dimple marker, turned in 10 to
// 1000 steps over a value range with a linear or logarithmic characteristic, by
// dragging (one step per pixel), wheel, keys, hot keys and a web image map, with
// an optional scale of ticks around it. The step is the state; the value follows.
#pragma once

#include <cstdint>

#include "frontpanel/FP_Element.h"

class TPoti : public TAdjustorElement {
 public:
  TPoti();

  // 0 linear, 1 logarithmic right, 2 logarithmic left.
  std::uint8_t Charakteristik = 0;
  TColor ZeigerFarbe = 0xC0C0C0;
  double Vorgabe = 0;
  std::int16_t Teilungen = 10;
  std::int16_t Start = 1;
  std::int16_t Abstand = 1;
  // 0 none, 1 linear, 2 logarithmic up, 3 logarithmic down.
  std::uint8_t SkalenCharakteristik = 1;
  TColor SkalenFarbe = 0x808080;
  bool Mittelstellung = false;
  // Mouse moves still ignored after the knob snapped into the centre.
  std::uint8_t DetentPause = 0;

  double GetValue() const { return value_; }
  // Steps to the first step whose value reaches x; nothing for an empty range or a
  // value that is no number.
  void SetValue(double x);
  int Step() const { return step_; }
  int Steps() const { return steps_; }
  void SetStep(int step);
  double Minimum() const { return min_; }
  double Maximum() const { return max_; }
  // Refused when it equals the other end.
  void SetMinimum(double v);
  void SetMaximum(double v);
  // Kept within 10..1000.
  void SetSteps(int n);
  void SetCharakteristik(int c);
  void SetDigital(bool on);
  bool Digital() const { return digital_; }
  // 0..9: the picture "POTI" + index.
  int KnopfIndex() const { return pictureIndex_; }
  void SetKnopfIndex(int index);
  bool Dragging() const { return dragging_; }

  void ComputeValue();
  void ValueChanged();
  // The marker's centre for a step, and its radius.
  TPoint MarkerPos(int step) const;
  int MarkerRadius() const;
  TRect KnobRect() const;

  // Operated by the user (1 left button; client and screen coordinates; virtual key codes).
  void PotiMouseDown(int button, TPoint client, TPoint screen);
  void PotiMouseMove(TPoint client);
  void PotiMouseUp(int button);
  void PotiWheel(bool up);
  void PotiKeyDown(std::uint16_t key);
  void HotkeyDown(THotkey* hotkey);

  void Paint(TCanvas& canvas) override;
  void DrawScale(TCanvas& canvas);
  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  int EditProperties() override;
  Extended AdjustorValue() const override { return value_; }
  void SetAdjustorValue(Extended value) override { SetValue(static_cast<double>(value)); }
  Extended DefaultValue() const override { return Vorgabe; }
  void SetDigitalMode(bool on) override { SetDigital(on); }
  Extended GetAspectRatio() const override { return 1; }
  void WriteControlsHtml(TStringList& lines) override;
  void WebAction(int code) override;

 protected:
  // Hints are off while the knob is dragged: none pops up over the hand that turns it.
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void UpdateMarker(TPoint at);

  int step_ = 0;
  int steps_ = 200;
  double value_ = 0;
  double min_ = 0;
  double max_ = 100;
  bool digital_ = false;
  bool dragging_ = false;
  bool markerShown_ = false;
  TPoint marker_;
  TPoint last_;
  TPoint dragStart_;
  int pictureIndex_ = 0;
};

// The same knob in digital mode: 0..255 in 255 steps.
class TDPoti : public TPoti {
 public:
  TDPoti() { SetDigital(true); }
};
