// The switch and push-button element: one element behind every switch and push
// button of a circuit, in four looks (pictures of eleven kinds in five colours and
// four quarter turns, a gradient button, the user's own pictures, a plastic lamp),
// operated by mouse, keys, wheel, hotkeys and web actions. As a push button it is
// on only while held, or for 250 ms after a press from a web page.
#pragma once

#include <cstdint>
#include <string>

#include "core/Text.h"
#include "frontpanel/FP_Element.h"
#include "frontpanel/GradBtn.h"
#include "frontpanel/IAgaloLED.h"
#include "platform/Bmp.h"

// Picture kinds of look 0.
enum TSchalterTyp : std::uint8_t {
  Kippschalter, Druckschalter, Wippschalter, Drehschalter, Kippschalter2, Wippe1, Wippe2, Wippe3, Wippe4,
  Drehschalter2, Drucktaster
};
// Picture colours of look 0.
enum TFarbe : std::uint8_t { schwarz, gruen, gelb, rot, blau };

class TSchalter : public TPanelElement {
 public:
  TSchalter();
  ~TSchalter() override;

  // Resource number of the first picture of a colour; 0 for a colour without pictures.
  static int PictureBase(int colour);
  // Loads the off and on picture of a kind and colour turned by `rotation` quarter
  // turns clockwise, transparent for the kinds 0, 4 and 10; empty for values
  // without pictures. The look dialog's preview shares it.
  static void LoadPicture(TBmpPicture& picture, int colour, int kind, int rotation, bool on);
  static bool TransparentKind(int kind) { return kind == Kippschalter || kind == Kippschalter2 || kind == Drucktaster; }

  // Bytes as read; values without pictures are kept and written back.
  std::uint8_t Farbe = schwarz;
  std::uint8_t Typ = Kippschalter2;
  bool Clicksound = true;
  bool Taster = false;
  bool Default = false;
  TBmpPicture OnPicture;
  TBmpPicture OffPicture;
  std::uint8_t Rotation = 0;
  std::int16_t Look = 0;

  TGradBtn& Button() { return *button_; }
  TIAgaloLED& Lamp() { return *lamp_; }

  // The state; reading it ends a web press that began more than 250 ms ago (the
  // reading that ends it still answers on).
  bool GetEingeschaltet();
  void SetEingeschaltet(bool on);
  void SetTaster(bool on);
  void SetFarbe(int colour);
  void SetTyp(int kind);
  void SetClicksound(bool on);

  // Operated by the user (virtual key codes; 1 left, 2 right mouse button).
  void SchalterKeyDown(std::uint16_t key);
  void SchalterKeyUp(std::uint16_t key);
  void SchalterMouseDown(int button);
  void SchalterMouseUp(int button);
  // Wheel up (true) or down.
  void SchalterWheel(bool up);
  void HotkeyDown(THotkey* hotkey);
  void HotkeyUp(THotkey* hotkey);

  void Paint(TCanvas& canvas) override;
  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  int EditProperties() override;
  void EditFrame() override;
  void SetBisteTransparent(bool flag) override;
  void ResetToDefault() override { SetEingeschaltet(Default); }
  bool GetBisteHSkalierbar() const override { return Resizable(); }
  bool GetBisteVSkalierbar() const override { return Resizable(); }
  void SetBoundMode(TElementMode mode) override;
  void SaveState(TIniFile& ini, const std::string& prefix) override;
  bool LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
  void WriteImageHtml(TStringList& lines) override;
  void WebAction(int code) override;
  void ElementResized(int oldWidth, int oldHeight, int newWidth, int newHeight) override;

  // The look dialog shows the gradient button as it would look.
  void ShowLook();
  void AlignChildren();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  bool Resizable() const;
  bool PushKey(std::uint16_t key) const;
  void Capture();
  void ReleaseCapture();

  bool on_ = false;
  bool webPressed_ = false;
  std::uint32_t webPressTick_ = 0;
  TRawShortString<31> fontName_;
  TGradBtn* button_;
  TIAgaloLED* lamp_;
};
