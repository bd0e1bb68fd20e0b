// The joystick and the thumbwheel elements. The joystick's knob is dragged in a
// square field and its centre, in pixels, is the value (-100..100 on both axes);
// web pages set it through a 5 x 5 grid that springs back after 250 ms when asked.
// The thumbwheel has no value: every notch given by drag, keys, wheel, hot keys or
// the web is queued for its component, which turns it into a clock pulse.
#pragma once

#include <QWidget>

#include <cstdint>
#include <deque>

#include "frontpanel/FP_Element.h"

class TFPJoystick;
class TFPRaendel;

// The joystick's knob: a filled circle with a white highlight; its mouse events go
// to the joystick.
class TJoystickKnob : public QWidget {
 public:
  explicit TJoystickKnob(TFPJoystick* joystick);
  TColor Colour = 255;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TFPJoystick* joystick_;
};

class TFPJoystick : public TImageMapElement {
 public:
  TFPJoystick();

  TPoint Default{0, 0};
  bool AutoReturn = false;
  bool CentreSnap = true;
  // Tick of the last position set from a web page; 0 none.
  std::uint32_t WebActionTime = 0;
  // A mouse button is down on the knob.
  bool Held = false;

  // The value; a web-set value falls back to the default on the first read more
  // than 250 ms after it (with auto return), after that read has taken it.
  TPoint GetValue();
  // The value without that fall-back.
  TPoint CurrentValue() const;
  void SetValue(TPoint value);
  void MoveKnobTo(int x, int y);
  TPoint ValueToPixel(TPoint value) const;
  TPoint PixelToValue(TPoint pixel) const;
  // The knob's centre, y measured upward from the bottom edge.
  TPoint KnobCentre() const;
  void UpdateGeometry();
  int Xmin() const { return xmin_; }
  int Xmax() const { return xmax_; }
  int Ymin() const { return ymin_; }
  int Ymax() const { return ymax_; }
  TColor KnobColour() const { return knob_->Colour; }
  void SetKnobColour(TColor colour);
  TJoystickKnob* Knob() const { return knob_; }
  bool Dragging() const { return dragging_; }

  // Operated by the user (1 left button; points in knob coordinates; virtual key codes).
  void KnobMouseDown(int button);
  void KnobMouseMove(TPoint inKnob);
  void KnobMouseUp(int button);
  void JoystickKeyDown(std::uint16_t key, std::uint8_t shift);
  void JoystickWheel(bool up, bool shift);
  void HotkeyDown(THotkey* hotkey);
  void HotkeyUp(THotkey* hotkey);

  void Paint(TCanvas& canvas) override;
  void ElementResized(int oldWidth, int oldHeight, int newWidth, int newHeight) override;
  void ResetToDefault() override;
  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  int EditProperties() override;
  void SaveState(TIniFile& ini, const std::string& prefix) override;
  bool LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
  void WriteControlsHtml(TStringList& lines) override;
  void WebAction(int code) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  TJoystickKnob* knob_;
  int xmin_ = 0, ymin_ = 0, xmax_ = 0, ymax_ = 0;
  bool dragging_ = false;
  // The crosshair through the knob's centre.
  TRect hLine_, vLine_;
};

// The thumbwheel's ribs: lines across the wheel that move by one pixel a step.
class TWheelRibs : public QWidget {
 public:
  explicit TWheelRibs(TFPRaendel* wheel);
  TColor Colour = 8421504;
  int Phase = 0;
  void PhaseDown();
  void PhaseUp();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TFPRaendel* wheel_;
};

// One notch of the thumbwheel, up or down.
struct TWheelEvent {
  // 1 up, 0 down.
  std::uint8_t Direction = 0;
};

class TFPRaendel : public TImageMapElement {
 public:
  TFPRaendel();

  // The notches not yet taken by the component, oldest first.
  std::deque<TWheelEvent> Steps;

  bool Horizontal() const { return horizontal_; }
  void SetHorizontal(bool horizontal) { horizontal_ = horizontal; }
  TWheelRibs* Ribs() const { return ribs_; }
  bool Dragging() const { return dragging_; }
  void StepUp();
  void StepDown();

  // Operated by the user (1 left button; points in wheel coordinates, screen for the start).
  void WheelMouseDown(int button, TPoint inWheel);
  void WheelMouseMove(TPoint inWheel);
  void WheelMouseUp(int button);
  void WheelKeyDown(std::uint16_t key);
  void HotkeyDown(THotkey* hotkey);

  void Paint(TCanvas& canvas) override;
  void ElementResized(int oldWidth, int oldHeight, int newWidth, int newHeight) override;
  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  int EditProperties() override;
  void EditFrame() override;
  void WriteControlsHtml(TStringList& lines) override;
  void WebAction(int code) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void Step(bool up);
  void LayOutRibs();
  TWheelRibs* ribs_;
  bool horizontal_ = false;
  bool dragging_ = false;
  TPoint dragStart_, last_;
};
