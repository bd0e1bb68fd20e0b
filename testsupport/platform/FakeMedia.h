// Stand-ins for the media player's backend and the web-browser control, driven and
// observed by the test: every call is logged as a line ("open f", "play", "pause",
// "seek 2000", "navigate u nocache", "back" ...), loading ends when the test says so,
// and the fake browser is busy until the test finishes its page. Constructing a
// TFakeMedia or TFakeBrowsers installs its maker; destroying it puts back the one before.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Browser.h"
#include "platform/Graphics.h"
#include "platform/GraphicsQt.h"
#include "platform/Media.h"

class TFakeMediaBackend;

class TFakeMedia {
 public:
  TFakeMedia() : previous_(media::SetMediaBackendFactory(&Make)) { Current() = this; }
  ~TFakeMedia() {
    media::SetMediaBackendFactory(previous_);
    Current() = nullptr;
  }
  TFakeMedia(const TFakeMedia&) = delete;
  TFakeMedia& operator=(const TFakeMedia&) = delete;

  // What every backend made was asked, in order.
  std::vector<std::string> Log;
  // The backend made last (the one of the medium opened last); nullptr before.
  TFakeMediaBackend* Last = nullptr;

 private:
  static TFakeMedia*& Current() {
    static TFakeMedia* current = nullptr;
    return current;
  }
  static std::unique_ptr<media::IMediaBackend> Make();
  media::TMediaBackendFactory previous_;
};

class TFakeMediaBackend final : public media::IMediaBackend {
 public:
  explicit TFakeMediaBackend(TFakeMedia& owner) : owner_(owner) {}
  ~TFakeMediaBackend() override {
    if (owner_.Last == this) owner_.Last = nullptr;
  }

  std::string Source;
  std::int64_t LengthMs = 0;
  std::int64_t PositionMs = 0;
  bool Playing = false;
  // The frame CurrentFrame gives: empty until a test paints one.
  TBitmap Frame;

  // The medium is loaded with this length.
  void FinishLoading(std::int64_t length) {
    LengthMs = length;
    if (OnLoaded) OnLoaded();
  }
  void FailLoading() {
    if (OnFailed) OnFailed();
  }

  void SetSource(const std::string& path) override {
    Source = path;
    owner_.Log.push_back("open " + path);
  }
  void Play() override {
    Playing = true;
    owner_.Log.push_back("play");
  }
  void Pause() override {
    Playing = false;
    owner_.Log.push_back("pause");
  }
  void Seek(std::int64_t ms) override {
    PositionMs = ms;
    owner_.Log.push_back("seek " + std::to_string(ms));
  }
  bool IsPlaying() const override { return Playing; }
  std::int64_t Length() const override { return LengthMs; }
  std::int64_t Position() const override { return PositionMs; }
  void CurrentFrame(TBitmap& into) const override { into.Assign(Frame); }

 private:
  TFakeMedia& owner_;
};

inline std::unique_ptr<media::IMediaBackend> TFakeMedia::Make() {
  auto backend = std::make_unique<TFakeMediaBackend>(*Current());
  Current()->Last = backend.get();
  return backend;
}

class TFakeBrowserControl;

class TFakeBrowsers {
 public:
  TFakeBrowsers() : previous_(browser::SetBrowserFactory(&Make)) { Current() = this; }
  ~TFakeBrowsers() {
    browser::SetBrowserFactory(previous_);
    Current() = nullptr;
  }
  TFakeBrowsers(const TFakeBrowsers&) = delete;
  TFakeBrowsers& operator=(const TFakeBrowsers&) = delete;

  std::vector<std::string> Log;
  // Controls made so far, and the one that lives (nullptr once it is destroyed).
  int Made = 0;
  TFakeBrowserControl* Live = nullptr;
  QWidget* LastParent = nullptr;
  TRect LastBounds{};

 private:
  static TFakeBrowsers*& Current() {
    static TFakeBrowsers* current = nullptr;
    return current;
  }
  static std::unique_ptr<browser::IBrowserControl> Make(QWidget* parent, const TRect& bounds);
  browser::TBrowserFactory previous_;
};

class TFakeBrowserControl final : public browser::IBrowserControl {
 public:
  explicit TFakeBrowserControl(TFakeBrowsers& owner) : owner_(owner) {}
  ~TFakeBrowserControl() override {
    if (owner_.Live == this) owner_.Live = nullptr;
  }

  bool IsBusy = false;
  std::string Url;
  std::string Title;
  // The colour PaintTo fills the control's picture with.
  TColor PageColor = clr::White;

  // The page asked for last has loaded with this title.
  void FinishPage(const std::string& title) {
    IsBusy = false;
    Title = title;
    ++Finished;
  }
  std::uint64_t Finished = 0;

  void Navigate(const std::string& url, bool noCache) override {
    owner_.Log.push_back("navigate " + url + (noCache ? " nocache" : ""));
    IsBusy = true;
    Url = url;
    Title.clear();
  }
  bool Busy() const override { return IsBusy; }
  std::uint64_t FinishedLoads() const override { return Finished; }
  std::string LocationUrl() const override { return Url; }
  std::string LocationName() const override { return Title; }
  void Refresh() override { Act("refresh"); }
  void GoBack() override { Act("back"); }
  void GoForward() override { Act("forward"); }
  void SetBounds(const TRect& bounds) override { owner_.LastBounds = bounds; }
  QImage Picture() override {
    QImage page(owner_.LastBounds.Width(), owner_.LastBounds.Height(), QImage::Format_RGB32);
    page.fill(ToQColor(PageColor));
    return page;
  }

 private:
  void Act(const char* what) {
    owner_.Log.push_back(what);
    IsBusy = true;
  }
  TFakeBrowsers& owner_;
};

inline std::unique_ptr<browser::IBrowserControl> TFakeBrowsers::Make(QWidget* parent, const TRect& bounds) {
  TFakeBrowsers& owner = *Current();
  auto control = std::make_unique<TFakeBrowserControl>(owner);
  ++owner.Made;
  owner.Live = control.get();
  owner.LastParent = parent;
  owner.LastBounds = bounds;
  owner.Log.push_back("create");
  return control;
}
