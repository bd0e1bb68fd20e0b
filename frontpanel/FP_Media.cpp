/*
 * Draws, stores and edits the front panel's three media elements. They share PaintMediaFrame for
 * the dotted background and a stream layout in which the base class's record comes first and their
 * own fields follow in the order they are written. The projector loads a picture when its index
 * changes, so painting only stretches what is already in memory. The player leaves decoding to
 * Player, which asks for a repaint at each frame, and Paint then fetches the current one. The
 * browser's page lives in a control that SetParent rebuilds, and loading from a stream goes
 * through SetParent too, so that the stored address is opened.
 */
#include "frontpanel/FP_Media.h"

#include <QCheckBox>
#include <QWidget>

#include <algorithm>
#include <filesystem>

#include "core/DataFiles.h"
#include "core/Globals.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "frontpanel/DLG_Projektor.h"
#include "platform/Files.h"
#include "platform/HtmlEscape.h"
#include "platform/Numeric.h"
#include "platform/ObjectStream.h"
#include "platform/StringList.h"

namespace {

// The error_code overload makes a path that cannot be queried count as no file instead of
// throwing.
bool IsFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(files::NativePath(path), ec);
}

}  // namespace

// The player passes clearBrush true and gets an outline only; the projector and the browser pass
// false and get a rectangle filled with their background colour unless they are transparent.
void PaintMediaFrame(TFP_Element& e, TCanvas& canvas, bool clearBrush) {
  const int f = e.FrameWidth();
  canvas.Pen.Width = 0;
  canvas.Pen.Style = psDot;
  canvas.Brush.Color = clearBrush ? globals::FrontPanelColor : e.HintergrundFarbe;
  canvas.Brush.Style = clearBrush || e.GetBisteTransparent() ? bsClear : bsSolid;
  // A transparent projector or browser draws nothing here at run time; in edit mode the outline
  // still shows where the element lies.
  const bool draw = e.userEdit || clearBrush || !e.GetBisteTransparent();
  canvas.Pen.Color = e.userEdit ? clr::Black : globals::FrontPanelColor;
  if (draw) canvas.Rectangle(f, f, e.Width - f, e.Height - f);
  // Later drawing on the same canvas expects solid styles, so the dotted pen and the clear brush
  // must not outlast this function.
  canvas.Pen.Style = psSolid;
  canvas.Brush.Style = bsSolid;
}

// ---- slide projector ----

TProjektor::TProjektor() {
  AdaptBackground = true;
  SetHintergrundFarbe(globals::FrontPanelColor);
  SetSize(128, 96);
  setMinimumSize(16, 16);
  Hint = ByLanguage("Projektor", "Projector", "Projecteur");
}

// The index is compared twice: once as given, and again after clamping. With 5 slides, a request
// for 9 becomes 5, and if slide 5 is already shown the file is not loaded again. With an empty
// list any positive request becomes 0, which hides the picture.
void TProjektor::SetPictureIndex(int n) {
  if (n == pictureIndex_) return;
  n = std::min(n, static_cast<int>(Slides.size()));
  if (n == pictureIndex_) return;
  pictureIndex_ = n;
  shown_ = false;
  if (n > 0) {
    const std::string path = ResolveDataFile(Slides[static_cast<std::size_t>(n - 1)]);
    if (IsFile(path)) {
      try {
        picture_.LoadFromFile(files::NativePath(path));
        // Reached only when loading did not throw, so a failed load leaves shown_ false and Paint
        // skips the picture.
        shown_ = true;
        // A picture without height says nothing about proportions: the width stays.
        if (picture_.Height() > 0) {
          // Only the width follows: a 400 x 300 picture in an element 96 high gives 1.333 * 96 =
          // 128 pixels.
          const Extended ratio = static_cast<Extended>(picture_.Width()) / picture_.Height();
          SetSize(static_cast<int>(DelphiRound(ratio * Height)), Height);
        }
      } catch (const EInvalidGraphic&) {
        // An unreadable slide shows as a missing one.
      }
    }
  }
  update();
}

void TProjektor::Paint(TCanvas& canvas) {
  TPanelElement::Paint(canvas);
  PaintMediaFrame(*this, canvas, false);
  // The picture covers the whole element, including the area of the frame drawn just before.
  if (shown_) canvas.StretchDraw({0, 0, Width, Height}, picture_);
}

void TProjektor::WriteToStream(TStream& stream, TWriter& w) {
  TPanelElement::WriteToStream(stream, w);
  panel::WriteSize(w, *this);
  // The stream holds the last index, not the count: three slides are stored as 2 and an empty list
  // as -1, for which the reading loop does not run.
  w.WriteInteger(static_cast<std::int32_t>(Slides.size()) - 1);
  for (const std::string& path : Slides) w.WriteString(path);
}

void TProjektor::ReadFromStream(TStream& stream, TReader& r, std::uint8_t version) {
  TPanelElement::ReadFromStream(stream, r, version);
  panel::ReadSize(r, *this);
  Slides.clear();
  // Counted down as read: a damaged count ends at the stream's end, not in a huge allocation.
  const std::int32_t last = r.ReadInteger();
  // The 64-bit counter keeps the loop condition sound even when the stored index is the largest
  // 32-bit value, where a 32-bit counter would overflow.
  for (std::int64_t i = 0; i <= last; ++i) Slides.push_back(ResolveDataFile(r.ReadString()));
}

int TProjektor::EditProperties() {
  TProjektor_Dlg dlg;
  dlg.Slides = Slides;
  dlg.cb_Editierbar->setChecked(RuntimeEditable);
  dlg.cb_Editierbar->setVisible(userEdit);
  dlg.SetHint(Hint);
  const int result = dlg.Execute();
  if (result == 1) {
    Hint = dlg.HintText();
    RuntimeEditable = dlg.cb_Editierbar->isChecked();
    Slides = dlg.Slides;
  }
  // An edited list takes effect: the current slide is shown afresh.
  const int index = pictureIndex_;
  // With -1 as the current index, SetPictureIndex does not take a shown slide for unchanged and
  // loads it again. It also clamps to the new list: slide 5 of a list cut down to 3 becomes slide
  // 3.
  pictureIndex_ = -1;
  SetPictureIndex(index);
  return result;
}

// ---- media player ----

TMediPlayer::TMediPlayer() {
  SetSize(128, 96);
  Hint = "Media";
  setFocusPolicy(Qt::NoFocus);
  AdaptBackground = true;
  for (int i = 0; i < 10; ++i) {
    auto key = std::make_unique<THotkey>();
    key->OnKeyDown = [this](THotkey* k) { HotkeyAction(k); };
    Hotkeys.push_back(std::move(key));
  }
  // The position in this list is the ActionIndex that HotkeyAction switches on, so both must be
  // changed together.
  HotkeyActionNames = {" ---", "= RUN", "= STP", "= RST"};
  // A new frame only requests a repaint; the picture itself is fetched in Paint.
  Player.OnFrame = [this] { update(); };
}

TRect TMediPlayer::DisplayRect() const {
  const int f = FrameWidth();
  return {f, f, Width - f, Height - f};
}

void TMediPlayer::OpenMedia() {
  Player.Open();
  update();
}

// Run and stop act on the player directly, while reset is handed to the hook and does nothing as
// long as none is set. Index 0 and unknown indexes are ignored.
void TMediPlayer::HotkeyAction(THotkey* hotkey) {
  if (!hotkey) return;
  switch (hotkey->ActionIndex) {
    case 1:
      Player.Play();
      break;
    case 2:
      Player.Stop();
      break;
    case 3:
      if (MediaResetHook) MediaResetHook(this, 3);
      break;
    default:
      break;
  }
}

void TMediPlayer::Paint(TCanvas& canvas) {
  TPanelElement::Paint(canvas);
  PaintMediaFrame(*this, canvas, true);
  TBitmap frame;
  Player.CurrentFrame(frame);
  // An empty frame leaves just the outline drawn above.
  if (!frame.Empty()) canvas.StretchDraw(DisplayRect(), frame);
}

void TMediPlayer::WriteToStream(TStream& stream, TWriter& w) {
  TPanelElement::WriteToStream(stream, w);
  w.WriteString(Player.FileName);
}

void TMediPlayer::ReadFromStream(TStream& stream, TReader& r, std::uint8_t version) {
  TPanelElement::ReadFromStream(stream, r, version);
  Player.FileName = ResolveDataFile(r.ReadString());
  OpenMedia();
}

int TMediPlayer::EditProperties() {
  TPropScrollbox& sheet = panel::PropertySheet(*this, 18087);
  sheet.AddCaption("Media");
  sheet.AddFile(Translate("Datei") + " [*.*]", Player.FileName, 0, 300, "Media (*.*)|*.*", "");
  sheet.AddCaption(Translate("Hotkeys"));
  for (std::size_t i = 0; i < Hotkeys.size(); ++i)
    sheet.AddHotkey(Translate("Hotkey") + " " + std::to_string(i + 1), *Hotkeys[i], &HotkeyActionNames);
  sheet.AddCaption(Translate("Optionen"));
  panel::AddBackgroundRow(*this);
  panel::AddHintRows(*this, false);
  const int result = Default_Dlg().ShowModal();
  OpenMedia();
  return result;
}

// The file name is kept: the file is opened again and the widget disabled, after which Qt delivers
// it no mouse or key input.
void TMediPlayer::ClearContents() {
  OpenMedia();
  setEnabled(false);
}

void TMediPlayer::ElementResized(int, int, int, int) { OpenMedia(); }

// ---- web browser ----

TFP_Browser::TFP_Browser() {
  AdaptBackground = true;
  SetHintergrundFarbe(globals::FrontPanelColor);
  SetSize(200, 200);
  setMinimumSize(16, 16);
  Hint = "Browser";
  // A name reserved for examples: no real site is asked unless the user names one.
  HomeUrl = ByLanguage({"http://www.example.com", "http://www.example.com/UK", "http://www.example.com/UK"},
                       "http://www.example.com/UK");
}

TFP_Browser::~TFP_Browser() { control_.reset(); }

std::string TFP_Browser::NoBrowserNotice() {
  return ByLanguage("Kein Webbrowser in diesem Programm", "No web browser in this build",
                    "Pas de navigateur web dans ce programme");
}

TRect TFP_Browser::ControlRect() const {
  const int f = FrameWidth();
  return {f, f, Width - f, Height - f};
}

// The old control goes before the parent changes, and the new one is created only afterwards,
// inside this widget in its new place. Passing the present parent again is a valid way to rebuild
// the control, and ReadFromStream uses it.
void TFP_Browser::SetParent(QWidget* parent) {
  control_.reset();
  TPanelElement::SetParent(parent);
  if (!parent) return;
  if (CurrentUrl.empty()) CurrentUrl = HomeUrl;
  control_ = browser::CreateBrowserControl(this, ControlRect());
  if (control_) control_->Navigate(CurrentUrl, false);
}

void TFP_Browser::Paint(TCanvas& canvas) {
  TPanelElement::Paint(canvas);
  PaintMediaFrame(*this, canvas, false);
  // The notice needs both conditions: an element that merely has no control yet, in a build with a
  // browser, shows only its background.
  if (control_ || browser::HasBrowser()) return;
  const int f = FrameWidth();
  canvas.Brush.Style = bsClear;
  canvas.Font.Color = clr::Black;
  canvas.TextOut(f + 4, f + 4, NoBrowserNotice());
  canvas.TextOut(f + 4, f + 4 + canvas.TextHeight("Ag") + 2, CurrentUrl);
  canvas.Brush.Style = bsSolid;
}

// The page is rendered by the control, not by this element's Paint, so it is fetched separately
// and laid over the base picture at the control's position.
void TFP_Browser::PaintToBitmap(TBitmap& bitmap) {
  TPanelElement::PaintToBitmap(bitmap);
  if (!control_) return;
  TBitmap page;
  browser::PaintPicture(*control_, page);
  if (page.Empty()) return;
  const TRect r = ControlRect();
  bitmap.Canvas().Draw(r.Left, r.Top, page);
  bitmap.Canvas().Release();
}

void TFP_Browser::WriteToStream(TStream& stream, TWriter& w) {
  TPanelElement::WriteToStream(stream, w);
  panel::WriteSize(w, *this);
  w.WriteString(HomeUrl);
  w.WriteString(CurrentUrl);
}

void TFP_Browser::ReadFromStream(TStream& stream, TReader& r, std::uint8_t version) {
  TPanelElement::ReadFromStream(stream, r, version);
  panel::ReadSize(r, *this);
  HomeUrl = r.ReadString();
  CurrentUrl = r.ReadString();
  // Both addresses must be read before this call, because it navigates to CurrentUrl at once and
  // falls back to HomeUrl when that is empty.
  SetParent(parentWidget());
}

int TFP_Browser::EditProperties() {
  TPropScrollbox& sheet = panel::PropertySheet(*this, 18088);
  sheet.AddCaption("HOME");
  sheet.AddEdit("URL", HomeUrl, 0, 200);
  const int result = Default_Dlg().ShowModal();
  // The control goes there when it is next made, not now.
  if (result == 1) CurrentUrl = HomeUrl;
  return result;
}

// Address and title are both escaped, since a quote or an ampersand in them would otherwise break
// the markup.
void TFP_Browser::WriteImageHtml(TStringList& lines) {
  const std::string name = control_ ? control_->LocationName() : std::string();
  lines.Add("<A HREF=\"" + HtmlEscape(CurrentUrl) + "\">" + HtmlEscape(name.empty() ? CurrentUrl : name) + "</A>");
}
