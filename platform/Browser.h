// The web-browser control of the panel's browser element: a child window that shows
// a page and is navigated, refreshed and moved back and forward, reporting whether it
// loads, the page's address and title. It is used on the main thread only. A build
// without a browser engine makes no control: its element shows a notice instead.
#pragma once

#include <QImage>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/Types.h"

class QWidget;
class TBitmap;

namespace browser {

class IBrowserControl {
 public:
  virtual ~IBrowserControl() = default;
  // `noCache`: the request asks every cache on the way for a fresh page.
  virtual void Navigate(const std::string& url, bool noCache) = 0;
  // A page is loading.
  virtual bool Busy() const = 0;
  // Loads finished since the control was made. A load may begin, learn its address
  // and title and end between two looks at Busy: the count still tells of it.
  virtual std::uint64_t FinishedLoads() const = 0;
  virtual std::string LocationUrl() const = 0;
  // The page's title; empty when it has none.
  virtual std::string LocationName() const = 0;
  virtual void Refresh() = 0;
  virtual void GoBack() = 0;
  virtual void GoForward() = 0;
  // Moves and sizes the control within its parent.
  virtual void SetBounds(const TRect& bounds) = 0;
  // The control's own rendering of the page, sized to the control.
  virtual QImage Picture() = 0;
};

// The control's picture as a bitmap.
void PaintPicture(IBrowserControl& control, TBitmap& into);

// Makes a "silent" control (no dialogs of its own: script alerts, certificate errors,
// downloads, new windows, log-ins and permissions are answered or refused quietly) as
// a child window of `parent` covering `bounds`; nullptr when the build has no engine.
using TBrowserFactory = std::unique_ptr<IBrowserControl> (*)(QWidget* parent, const TRect& bounds);
// Installs the maker and returns the one it replaces. nullptr is the fallback of a
// build without an engine: no control is made. The program installs the engine's.
TBrowserFactory SetBrowserFactory(TBrowserFactory factory);
std::unique_ptr<IBrowserControl> CreateBrowserControl(QWidget* parent, const TRect& bounds);
// A maker is installed.
bool HasBrowser();

// Installs as the maker the web engine's library `file`, loaded only when the first
// control is made: starting the engine (its libraries, a shared OpenGL context, the
// system's GL driver) costs a tenth of a second, which a start without pages should
// not pay. Should it not load, no control is made then or later and HasBrowser turns
// false. The program names the library beside itself; the compiler copies it beside a
// compiled program. An empty name forgets the library (and uninstalls its maker when
// that is the one installed).
void SetBrowserModule(const std::filesystem::path& file);
// The library last named; empty when none was.
std::filesystem::path BrowserModule();
// The library's entry point, under this name: a control made with `new`, owned by the
// caller. The library links Qt and the standard library only, never a copy of ours.
using TBrowserModuleMaker = IBrowserControl* (*)(QWidget* parent, const TRect& bounds);
inline constexpr char kBrowserModuleMaker[] = "KorvixMakeBrowserControl";

}  // namespace browser
