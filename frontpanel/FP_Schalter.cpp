/*
 * Turns every kind of input into one on/off state and shows it in the active look. Mouse, key,
 * wheel, hotkey and web handlers all end in SetEingeschaltet, which stores on_, requests a repaint
 * and passes the state to the child widget of the current look. Looks 0 and 2 are painted here
 * from OnPicture and OffPicture; looks 1 and 3 leave the surface to the gradient button and the
 * lamp, which exist in every look and are merely hidden. SetFarbe reloads both pictures from the
 * resources, so code that fills them otherwise has to run after it.
 */
#include "frontpanel/FP_Schalter.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>

#include "core/Translate.h"
#include "frontpanel/BmpRot.h"
#include "frontpanel/DLG_Schalter_Taster.h"
#include "frontpanel/PictureResources.h"
#include "platform/Clock.h"
#include "platform/IniFiles.h"
#include "platform/Keys.h"
#include "platform/ObjectStream.h"

namespace {

// No timer ends the press: GetEingeschaltet compares the elapsed time when called, so without
// other input the press lasts until the first reading after this span.
constexpr std::uint32_t kWebPressMs = 250;

int SchalterButtonOf(Qt::MouseButton b) { return b == Qt::LeftButton ? 1 : b == Qt::RightButton ? 2 : 3; }

}  // namespace

// Gives 12100 for schwarz, 12200 for gruen, up to 12500 for blau; 5 or a negative colour gives 0,
// which LoadPicture treats as no picture.
int TSchalter::PictureBase(int colour) { return colour >= 0 && colour <= blau ? 12100 + 100 * colour : 0; }

void TSchalter::LoadPicture(TBmpPicture& picture, int colour, int kind, int rotation, bool on) {
  // A kind takes two numbers in its colour's block, off then on: rot (3) with Drehschalter (3)
  // switched on is 12400 + 6 + 1 = 12407.
  const int base = PictureBase(colour);
  // The range checks come before the load, since a kind beyond Drucktaster would address other
  // numbers. A failed load clears too, so no picture of an earlier kind or colour stays behind.
  if (base == 0 || kind < 0 || kind > Drucktaster || !LoadPictureResource(picture, base + 2 * kind + (on ? 1 : 0))) {
    picture.Clear();
    return;
  }
  switch (rotation) {
    case 1: RotateBitmapRight(picture); break;
    case 2: RotateBitmap180(picture); break;
    case 3: RotateBitmapLeft(picture); break;
    default: break;
  }
  picture.SetTransparent(TransparentKind(kind));
}

TSchalter::TSchalter() : button_(new TGradBtn(this)), lamp_(new TIAgaloLED(this)) {
  AdaptBackground = true;
  BorderWidth = 3;
  SetFarbe(schwarz);
  SetTyp(Kippschalter2);
  // Qt gives no mouse input to a disabled child, so a press on the lamp goes to this element's own
  // mouse handlers.
  lamp_->setEnabled(false);
  lamp_->hide();
  button_->SetBeginColor(0xC0C0C0);
  button_->SetEndColor(0x808080);
  button_->SetGradientStyle(gsHorizontal);
  button_->SwapColors = false;
  button_->ShowFocus = false;
  button_->BisteKnopf = true;
  button_->SetCaption("Click");
  button_->OnDblClick = [this] { ElementDblClick(); };
  // The enabled button takes its own mouse input, so in look 1 presses come through these
  // callbacks instead of mousePressEvent.
  button_->OnMouseDown = [this](int b, std::uint8_t, int, int) {
    if (b == 1) SchalterMouseDown(1);
  };
  button_->OnMouseUp = [this](int b, std::uint8_t, int, int) {
    if (b == 1) SchalterMouseUp(1);
  };
  button_->hide();
  setCursor(Qt::PointingHandCursor);
  Hint = ByLanguage("Schalter", "Switch", "Interrupteur");
  setFocusPolicy(Qt::StrongFocus);
  for (int i = 0; i < 10; ++i) {
    auto hotkey = std::make_unique<THotkey>();
    hotkey->OnKeyDown = [this](THotkey* h) { HotkeyDown(h); };
    hotkey->OnKeyUp = [this](THotkey* h) { HotkeyUp(h); };
    Hotkeys.push_back(std::move(hotkey));
  }
  SetTaster(false);
  AlignChildren();
}

TSchalter::~TSchalter() = default;

// ---- state ----

bool TSchalter::GetEingeschaltet() {
  // Copied before the expiry check, so a web press first read after 400 ms is still seen once;
  // returning on_ at the end would lose it.
  const bool result = on_;
  if (webPressed_ && GetTickCount() - webPressTick_ > kWebPressMs) {
    SetEingeschaltet(false);
    webPressed_ = false;
  }
  return result;
}

void TSchalter::SetEingeschaltet(bool on) {
  // An unchanged state does nothing at all, not even to the child widgets. That is why
  // ReadFromStream toggles twice to bring them up to date.
  if (on == on_) return;
  on_ = on;
  // Only the child of the current look is told; the other keeps its old state until a change is
  // made under its own look.
  if (Look == 1) {
    button_->SetSwitchState(on);
    button_->update();
  }
  update();
  if (Look == 3) {
    lamp_->SetOuterBorderStyle(on ? iablsDown : iablsUp);
    lamp_->SetLedOn(on);
    lamp_->update();
  }
}

void TSchalter::SetTaster(bool on) {
  Taster = on;
  if (on) {
    Hint = ByLanguage("Taster", "Push button", "Bouton-poussoir");
    // Replaces the kind chosen before and reloads the pictures. Switching back to false restores
    // neither the kind nor the hint.
    SetTyp(Druckschalter);
  }
  // The position in this list is the ActionIndex that HotkeyDown switches on, so order and cases
  // must change together: "= RST" is 4.
  HotkeyActionNames.clear();
  if (on) HotkeyActionNames = {" --- ", "= PSH"};
  else HotkeyActionNames = {" ---", "= TOG", "= ON", "= OFF", "= RST"};
}

void TSchalter::SetBoundMode(TElementMode mode) {
  if (mode == TElementMode::PushButton) SetTaster(true);
}

void TSchalter::SetClicksound(bool on) {
  Clicksound = on;
  update();
}

// The range test relies on Wippe1 to Wippe4 standing next to each other in TSchalterTyp.
bool TSchalter::Resizable() const { return Look != 0 || (Typ >= Wippe1 && Typ <= Wippe4); }

void TSchalter::SetTyp(int kind) {
  Typ = static_cast<std::uint8_t>(kind);
  SetFarbe(Farbe);
}

// Also the reload step for a new kind, rotation or frame. It overwrites both pictures in every
// look, the user's own ones of look 2 included.
void TSchalter::SetFarbe(int colour) {
  Farbe = static_cast<std::uint8_t>(colour);
  LoadPicture(OffPicture, Farbe, Typ, Rotation, false);
  LoadPicture(OnPicture, Farbe, Typ, Rotation, true);
  // A fixed-size kind dictates the element's size: the on picture plus the frame on both sides, so
  // a 40 pixel picture in a frame of 3 makes 46.
  if (!Resizable()) {
    const int f = FrameWidth();
    SetSize(OnPicture.Width() + 2 * f, OnPicture.Height() + 2 * f);
  }
  update();
}

void TSchalter::SetBisteTransparent(bool flag) {
  TPanelElement::SetBisteTransparent(flag);
  if (Look != 0 && Look != 2) return;
  for (TBmpPicture* picture : {&OnPicture, &OffPicture})
    if (!picture->Empty()) picture->SetTransparent(flag || Look == 0);
}

void TSchalter::ShowLook() {
  // Looks 0 and 2 hide both children, which clears the surface for Paint.
  button_->setVisible(Look == 1);
  lamp_->setVisible(Look == 3);
  AlignChildren();
}

void TSchalter::AlignChildren() {
  const int f = FrameWidth();
  // An element smaller than its frame gets empty children instead of negative sizes: width 4 with
  // frame 3 would give -2.
  const int w = std::max(0, Width - 2 * f), h = std::max(0, Height - 2 * f);
  button_->setGeometry(f, f, w, h);
  lamp_->SetBounds(f, f, w, h);
}

void TSchalter::ElementResized(int, int, int, int) { AlignChildren(); }

// ---- painting ----

void TSchalter::Paint(TCanvas& canvas) {
  TPanelElement::Paint(canvas);
  const int f = FrameWidth();
  const TRect r{f, f, Width - f, Height - f};
  if (Look == 0) {
    // Reading through GetEingeschaltet lets a repaint end an expired web press; this pass still
    // draws the on picture, and the change requests another one.
    const TBitmap& picture = (GetEingeschaltet() ? OnPicture : OffPicture).Bitmap;
    if (Resizable()) canvas.StretchDraw(r, picture);
    else canvas.Draw(f, f, picture);
  } else if (Look == 2) {
    canvas.StretchDraw(r, (on_ ? OnPicture : OffPicture).Bitmap);
  }
  if (hasFocus()) DrawFocusMark(canvas);
}

// ---- operation ----

void TSchalter::Capture() {
  // In look 1 the press landed on the button, so the button must hold the grab for its OnMouseUp
  // to report the release.
  QWidget* target = button_->isVisible() ? static_cast<QWidget*>(button_) : this;
  if (target->isVisible()) target->grabMouse();
}

void TSchalter::ReleaseCapture() {
  // Releases only a grab held by this element or its button; one held by another widget stays.
  if (QWidget* grabber = QWidget::mouseGrabber(); grabber == this || grabber == button_) grabber->releaseMouse();
}

void TSchalter::SchalterMouseDown(int button) {
  // Any mouse button takes the focus, which the keys need; only the left one goes on to operate
  // the switch.
  if (isEnabled() && isVisible()) setFocus();
  if (button != 1) return;
  if (Taster) {
    // With the grab the release arrives even when the pointer has left the element, and that
    // release is what switches a push button off.
    Capture();
    SetEingeschaltet(true);
  } else {
    SetEingeschaltet(!on_);
  }
}

void TSchalter::SchalterMouseUp(int button) {
  if (Taster && button == 1) {
    SetEingeschaltet(false);
    ReleaseCapture();
  }
}

bool TSchalter::PushKey(std::uint16_t key) const {
  return key == kSpace || key == kPageUp || key == kPageDown || key == kEnd || key == kHome;
}

void TSchalter::SchalterKeyDown(std::uint16_t key) {
  if (!PushKey(key)) return;
  if (Taster) {
    Capture();
    SetEingeschaltet(true);
  } else if (key == kSpace) {
    SetEingeschaltet(!on_);
  } else {
    // Page Up and End switch on, Page Down and Home off, whatever the state was; only Space
    // toggles.
    SetEingeschaltet(key == kPageUp || key == kEnd);
  }
}

void TSchalter::SchalterKeyUp(std::uint16_t key) {
  if (!Taster || !PushKey(key)) return;
  SetEingeschaltet(false);
  ReleaseCapture();
}

void TSchalter::SchalterWheel(bool up) {
  // A push button ignores the wheel, as no release would follow to switch it off.
  if (!Taster) SetEingeschaltet(up);
}

void TSchalter::HotkeyDown(THotkey* hotkey) {
  switch (hotkey->ActionIndex) {
    // For a push button this is the press, ended by HotkeyUp; a switch toggles here and ignores
    // the release.
    case 1: SetEingeschaltet(Taster ? true : !on_); break;
    case 2: SetEingeschaltet(true); break;
    case 3: SetEingeschaltet(false); break;
    case 4: ResetToDefault(); break;
    default: break;
  }
}

void TSchalter::HotkeyUp(THotkey* hotkey) {
  if (Taster && hotkey->ActionIndex == 1) SetEingeschaltet(false);
}

void TSchalter::mousePressEvent(QMouseEvent* event) { SchalterMouseDown(SchalterButtonOf(event->button())); }
void TSchalter::mouseReleaseEvent(QMouseEvent* event) { SchalterMouseUp(SchalterButtonOf(event->button())); }
void TSchalter::keyPressEvent(QKeyEvent* event) { SchalterKeyDown(QtKeyToVirtualKey(event->key())); }
void TSchalter::keyReleaseEvent(QKeyEvent* event) {
  // While a key is held, Qt reports repeated releases as well; acting on them would make a held
  // push button flicker.
  if (!event->isAutoRepeat()) SchalterKeyUp(QtKeyToVirtualKey(event->key()));
}

void TSchalter::wheelEvent(QWheelEvent* event) {
  // A purely horizontal scroll has y = 0 and must not count as wheel down.
  if (event->angleDelta().y() != 0) SchalterWheel(event->angleDelta().y() > 0);
  event->accept();
}

// ---- web ----

void TSchalter::WriteImageHtml(TStringList& lines) {
  SaveSnapshot();
  std::string name = GetWebName();
  // A web name such as "A:1" becomes the picture name "A 1.jpg".
  std::replace(name.begin(), name.end(), ':', ' ');
  lines.Add(WebImageLink("/TempFiles/" + name + ".jpg", Hint, 2));
}

// Web actions arrive on the main thread, between cycles.
void TSchalter::WebAction(int code) {
  if (code != 2) {
    TPanelElement::WebAction(code);
    return;
  }
  if (Taster) {
    SetEingeschaltet(true);
    webPressed_ = true;
    // A second press restarts the time: pressed at 0 and again at 200 ms, the button stays on past
    // 450 ms.
    webPressTick_ = GetTickCount();
  } else {
    SetEingeschaltet(!on_);
  }
}

// ---- run-time state ----

void TSchalter::SaveState(TIniFile& ini, const std::string& prefix) {
  if (Taster) return;
  ini.WriteBool(prefix + "." + Designation, "Status", GetEingeschaltet());
}

bool TSchalter::LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) {
  // A push button saves nothing, so it reports success even for a mere check and keeps its state.
  if (Taster) return true;
  const std::string section = prefix + "." + Designation;
  if (checkOnly) return ini.ValueExists(section, "Status");
  SetEingeschaltet(ini.ReadBool(section, "Status", Default));
  return true;
}

// ---- record ----

void TSchalter::WriteToStream(TStream& stream, TWriter& w) {
  TPanelElement::WriteToStream(stream, w);
  w.WriteRawUInt8(Farbe);
  w.WriteRawUInt8(Typ);
  w.WriteBoolean(Default);
  // The reader takes this flag from version 2 on and the full Look only from version 3 on, so both
  // are written.
  w.WriteBoolean(Look == 1);
  w.WriteString(button_->Caption());
  // Stored as the colours are set: while on, the button shows them exchanged.
  w.WriteRawUInt32(static_cast<std::uint32_t>(on_ ? button_->EndColor() : button_->BeginColor()));
  w.WriteRawUInt32(static_cast<std::uint32_t>(on_ ? button_->BeginColor() : button_->EndColor()));
  w.WriteRawUInt8(button_->GradientStyle());
  w.WriteRawUInt8(button_->TextStyle());
  panel::WriteSize(w, *this);
  // Refilled only when the font name differs; otherwise the field goes out as ReadFrom left it.
  if (fontName_.Text() != button_->Font.Name) fontName_.SetText(button_->Font.Name);
  fontName_.WriteTo(w);
  w.WriteRawInt16(static_cast<std::int16_t>(button_->Font.Height));
  w.WriteRawUInt8(static_cast<std::uint8_t>(button_->Font.Style & 0x0F));
  w.WriteRawUInt32(static_cast<std::uint32_t>(button_->Font.Color));
  w.WriteRawInt16(Look);
  w.WriteRawUInt8(Rotation);
  // The tail depends on Look, so the reader must know Look before it reads on.
  if (Look == 2) {
    OnPicture.WriteBmp(w);
    OffPicture.WriteBmp(w);
  }
  if (Look == 3) {
    w.WriteRawUInt32(static_cast<std::uint32_t>(lamp_->LedPlasticColor()));
    w.WriteRawUInt8(lamp_->LedClass());
    w.WriteInteger(lamp_->Angle());
    w.WriteInteger(lamp_->OuterBorderDepth());
  }
}

void TSchalter::ReadFromStream(TStream& stream, TReader& r, std::uint8_t version) {
  TPanelElement::ReadFromStream(stream, r, version);
  Farbe = r.ReadRawUInt8();
  Typ = r.ReadRawUInt8();
  Default = r.ReadBoolean();
  SetFarbe(Farbe);
  SetTyp(Typ);
  // The record holds no current state; the element starts in its default.
  SetEingeschaltet(Default);
  if (version >= 2) {
    if (r.ReadBoolean()) Look = 1;
    button_->SetCaption(r.ReadString());
    const auto first = static_cast<TColor>(r.ReadRawUInt32());
    const auto second = static_cast<TColor>(r.ReadRawUInt32());
    const bool on = GetEingeschaltet();
    // Mirrors WriteToStream: stored 0xC0C0C0 then 0x808080, a button that is on gets begin
    // 0x808080 and end 0xC0C0C0.
    button_->SetEndColor(on ? first : second);
    button_->SetBeginColor(on ? second : first);
    // The colours read show the state already; the button must not exchange them again.
    button_->SetLatched(on);
    const std::uint8_t gradient = r.ReadRawUInt8();
    button_->SetGradientStyle(gradient <= gsHorizCenter ? static_cast<TGradientStyle>(gradient) : gsHorizontal);
    const std::uint8_t text = r.ReadRawUInt8();
    button_->SetTextStyle(text <= tsInset ? static_cast<TTextStyle>(text) : tsRaised);
    panel::ReadSize(r, *this);
    button_->setVisible(Look == 1);
    button_->SetTxtHiliteClr(button_->BeginColor());
    button_->SetTxtShadowClr(button_->EndColor());
    fontName_.ReadFrom(r);
    button_->Font.Name = fontName_.Text();
    button_->Font.Height = r.ReadRawInt16();
    button_->Font.Style = r.ReadRawUInt8() & 0x0F;
    button_->Font.Color = static_cast<TColor>(r.ReadRawUInt32());
  }
  if (version >= 3) {
    const std::int16_t look = r.ReadRawInt16();
    // An unknown look such as 7 becomes 0, for which no tail is read.
    Look = look >= 0 && look <= 3 ? look : 0;
    const std::uint8_t rotation = r.ReadRawUInt8();
    Rotation = rotation <= 3 ? rotation : 0;
    // Loads the pictures again now that Rotation is known. It must stay ahead of ReadBmp, whose
    // pictures it would overwrite.
    SetFarbe(Farbe);
    if (Look == 2) {
      OnPicture.ReadBmp(r);
      OffPicture.ReadBmp(r);
      SetBisteTransparent(GetBisteTransparent());
    }
    if (Look == 3) {
      lamp_->SetLedPlasticColor(static_cast<TColor>(r.ReadRawUInt32()));
      const std::uint8_t shape = r.ReadRawUInt8();
      lamp_->SetLedClass(shape <= ialcTrapezium ? static_cast<TIALedClass>(shape) : ialcRect);
      lamp_->SetAngle(r.ReadInteger());
      lamp_->SetOuterBorderDepth(std::clamp(r.ReadInteger(), 0, 8));
    }
    button_->setVisible(Look == 1);
    lamp_->setVisible(Look == 3);
  }
  // Through both states and back, so the button and the lamp show the state.
  SetEingeschaltet(!on_);
  SetEingeschaltet(!on_);
  AlignChildren();
  update();
}

// ---- dialogs ----

int TSchalter::EditProperties() { return EditSchalter(*this); }

void TSchalter::EditFrame() {
  TPanelElement::EditFrame();
  // A changed frame alters the size of fixed-size kinds, which SetFarbe recomputes; look 2 is left
  // out because the reload would replace the user's pictures.
  if (Look != 2) SetFarbe(Farbe);
  AlignChildren();
}
