#include "frontpanel/bound/BT_Media.h"

#include <algorithm>
#include <cmath>

#include "frontpanel/FP_Media.h"
#include "platform/Application.h"
#include "platform/Graphics.h"
#include "platform/Numeric.h"

namespace {

constexpr TIndicatorRow kProjektor{"TProjektor", "PJ", {"Diaprojektor", "Slide projector", "Projecteur\rSlide-Show"},
                                   18085, 1, 0};
constexpr TIndicatorRow kMediaPlayer{"TMediPlayer", "MPL", {"Medienwiedergabe", "Media player", "Lecteur Media"},
                                     18087, 4, 1};
constexpr TIndicatorRow kBrowser{"TFP_Browser", "www", {"Browser", "Browser", "Browser"}, 18088, 6, 3};

void NamePins(TIOBauteil::PinList& pins, std::initializer_list<const char*> names) {
  std::size_t i = 0;
  for (const char* name : names)
    if (i < pins.size()) pins[i++]->Name = name;
}

// A falling edge against the level of the previous cycle, which takes the new level.
bool Fell(bool now, bool& previous) {
  const bool fell = previous && !now;
  previous = now;
  return fell;
}

}  // namespace

void PaintSlideStack(TCanvas& canvas, const TRect& body) {
  const int cx = body.Left + body.Width() / 2, cy = body.Top + body.Height() / 2;
  canvas.Pen.Style = psSolid;
  canvas.Pen.Width = 2;
  canvas.Pen.Color = 0x808080;
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = clr::White;
  canvas.Rectangle(cx - 7, cy - 33, cx + 23, cy - 9);
  canvas.Rectangle(cx - 15, cy - 26, cx + 15, cy - 2);
  canvas.Rectangle(cx - 23, cy - 19, cx + 7, cy + 5);
}

// ---- projector ----

TBTProjektor::TBTProjektor() : TBTRowFront(kProjektor) {}

void TBTProjektor::SetPanelElement(TFP_Element* element) {
  TBTRowFront::SetPanelElement(element);
  projector_ = dynamic_cast<TProjektor*>(element);
}

void TBTProjektor::SimStart() {
  last_ = -1.0L;
  if (projector_) projector_->SetPictureIndex(0);
}

void TBTProjektor::Calculate() {
  Extended v = GetInputLogicValue(0);
  if (v > 1000.0L) v = 1000.0L;
  if (!(v >= 0.0L)) v = 0.0L;
  if (v == last_) return;
  last_ = v;
  if (projector_) projector_->SetPictureIndex(static_cast<int>(v));
}

void TBTProjektor::Paint(TCanvas& canvas) {
  TBTRowFront::Paint(canvas);
  PaintSlideStack(canvas, Body);
}

// ---- media player ----

TBTMediaPlayer::TBTMediaPlayer() : TBTRowFront(kMediaPlayer) {}

void TBTMediaPlayer::NameInputs() { NamePins(Inputs, {"|RUN", "|STP", "|RST", "POS"}); }
void TBTMediaPlayer::NameOutputs() { NamePins(Outputs, {"POS"}); }

void TBTMediaPlayer::SetPanelElement(TFP_Element* element) {
  TBTRowFront::SetPanelElement(element);
  player_ = dynamic_cast<TMediPlayer*>(element);
}

std::string TBTMediaPlayer::GetMediaFile() const { return player_ ? player_->Player.FileName : std::string(); }

std::vector<TIOBauteil::TNamedFile> TBTMediaPlayer::NamedFiles() const {
  const std::string file = GetMediaFile();
  if (file.empty()) return {};
  return {{file}};
}

void TBTMediaPlayer::SimStart() {
  if (player_)
    player_->MediaResetHook = [alive = std::weak_ptr<TBTMediaPlayer*>(alive_)](TMediPlayer*, int) {
      if (const auto self = alive.lock()) (*self)->ResetToPosition();
    };
  // The first cycle applies the position and acts on inputs held at the level they left.
  lastPosition_ -= 50.0L;
  lastRun_ = !lastRun_;
  lastStop_ = !lastStop_;
  lastReset_ = !lastReset_;
}

void TBTMediaPlayer::SeekPercent(Extended percent) {
  if (!player_) return;
  const std::int64_t length = player_->Player.Length();
  const Extended target = static_cast<Extended>(length) / 100.0L * percent;
  if (!(target > 0.0L)) {
    player_->Player.Seek(0);
    return;
  }
  player_->Player.Seek(target >= static_cast<Extended>(length) ? length : DelphiRound(target));
}

void TBTMediaPlayer::Calculate() {
  const bool run = GetInputBit(0), stop = GetInputBit(1), reset = GetInputBit(2);
  Extended p = GetInputValue(3);
  if (!(p >= 0.0L)) p = 0.0L;
  if (p > 100.0L) p = 100.0L;
  if (!player_) return;
  media::TMediaPlayer& m = player_->Player;
  if (Fell(run, lastRun_)) m.Play();
  if (Fell(stop, lastStop_)) m.Stop();
  if (Fell(reset, lastReset_)) {
    m.Stop();
    SeekPercent(p);
    lastPosition_ = p;
  }
  const std::int64_t length = m.Length();
  // Without a medium there is no position to report.
  SetOutputValue(0, length > 0 ? static_cast<Extended>(m.Position()) / static_cast<Extended>(length) * 100.0L : 0.0L);
  if (p != lastPosition_) {
    SeekPercent(p);
    lastPosition_ = p;
  }
}

void TBTMediaPlayer::ResetToPosition() {
  Extended p = GetInputValue(3);
  if (std::isnan(p)) p = 0.0L;
  if (!player_) return;
  player_->Player.Stop();
  SeekPercent(p);
  lastPosition_ = p;
}

void TBTMediaPlayer::Paint(TCanvas& canvas) {
  TBTRowFront::Paint(canvas);
  canvas.Pen.Color = Selected ? clr::Red : CaptionColor;
  canvas.Brush.Color = Selected ? clr::Red : 8421504;
  DrawVerticalCaption(canvas, "Media", CaptionColor);
  canvas.Font.Style = 0;
}

// ---- web browser ----

TBTBrowser::TBTBrowser() : TBTRowFront(kBrowser) {}

void TBTBrowser::NameInputs() { NamePins(Inputs, {"$URL", "|RFR", "|NAV", "|FWD", "|BCK", "|HME"}); }
void TBTBrowser::NameOutputs() { NamePins(Outputs, {"/BSY", "$NME", "$URL"}); }

void TBTBrowser::SetPanelElement(TFP_Element* element) {
  TBTRowFront::SetPanelElement(element);
  browser_ = dynamic_cast<TFP_Browser*>(element);
}

void TBTBrowser::SimStart() {
  lastAddress_.clear();
  // Pages loaded while the circuit stood are not reported.
  if (browser_ && browser_->Control()) reportedLoads_ = browser_->Control()->FinishedLoads();
  // A navigation still queued from the previous run is cancelled.
  pending_.reset();
}

void TBTBrowser::StartNavigation(const std::string& address, int /*kind*/) {
  pending_ = std::make_shared<bool>(true);
  PostToMainThread([this, token = std::weak_ptr<bool>(pending_), address] {
    if (token.expired()) return;
    pending_.reset();
    try {
      // Every kind asks for a fresh page, past any cache.
      if (browser_ && browser_->Control()) browser_->Control()->Navigate(address, true);
    } catch (...) {
      // The control's errors are swallowed.
    }
  });
}

void TBTBrowser::Calculate() {
  if (!browser_ || !browser_->Control()) return;
  try {
    Step();
  } catch (...) {
    // The control's errors are swallowed.
  }
}

void TBTBrowser::Step() {
  browser::IBrowserControl& c = *browser_->Control();
  if (c.Busy()) {
    ReportLocation(c);
    SetOutputBit(0, true);
    return;
  }
  // The engine may hand over a page's address, its title and the end of its load in
  // one pump of the events, between two cycles: no cycle saw it busy with that page,
  // and the outputs would keep naming the page before. The first cycle after a load
  // reports the page it loaded.
  if (c.FinishedLoads() != reportedLoads_) {
    reportedLoads_ = c.FinishedLoads();
    ReportLocation(c);
  }
  const std::string u = GetInputString(0);
  SetOutputBit(0, false);
  if (pending_) return;
  if (u != lastAddress_) {
    if (!u.empty()) {
      StartNavigation(u, NavigateNewAddress);
      lastAddress_ = u;
    }
    return;
  }
  // One navigation at a time: the home edge ends the step like the others.
  if (Fell(GetInputBit(5), lastHome_)) {
    SetOutputBit(0, true);
    StartNavigation(browser_->HomeUrl, NavigateOnRequest);
    return;
  }
  if (Fell(GetInputBit(1), lastRefresh_)) {
    SetOutputBit(0, true);
    c.Refresh();
    return;
  }
  if (Fell(GetInputBit(2), lastNavigate_)) {
    if (u.empty()) return;
    SetOutputBit(0, true);
    StartNavigation(u, NavigateOnRequest);
    return;
  }
  if (Fell(GetInputBit(3), lastForward_)) {
    SetOutputBit(0, true);
    c.GoForward();
    return;
  }
  if (Fell(GetInputBit(4), lastBack_)) {
    SetOutputBit(0, true);
    c.GoBack();
  }
}

void TBTBrowser::ReportLocation(const browser::IBrowserControl& control) {
  const std::string address = control.LocationUrl();
  if (address.empty()) return;
  const std::string name = control.LocationName();
  SetOutputString(2, address);
  SetOutputString(1, name.empty() ? address : name);
  browser_->CurrentUrl = address;
}

void TBTBrowser::Paint(TCanvas& canvas) {
  TBTRowFront::Paint(canvas);
  PaintSlideStack(canvas, Body);
}
