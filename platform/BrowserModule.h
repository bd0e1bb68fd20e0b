// The web engine's side of the browser control. It lives in a library of its own
// that the program loads when it makes its first control: starting the engine
// (its libraries, a shared OpenGL context, the system's GL driver) costs a tenth of
// a second, which a program that shows no page should not pay at every start. The
// library uses Qt and the standard library only, so it carries no copy of ours.
#pragma once

#include <QImage>

#include <string>

class QWidget;

namespace browser {

class IWebView {
 public:
  virtual ~IWebView() = default;
  virtual void Navigate(const std::string& url, bool noCache) = 0;
  virtual bool Busy() const = 0;
  virtual std::string LocationUrl() const = 0;
  // Empty when the page has no title.
  virtual std::string LocationName() const = 0;
  virtual void Refresh() = 0;
  virtual void GoBack() = 0;
  virtual void GoForward() = 0;
  virtual void SetGeometry(int left, int top, int width, int height) = 0;
  // The view's own rendering of the page.
  virtual QImage Grab() = 0;
};

// The library's one entry point, under this name: a silent view (see Browser.h) as
// a child window of `parent`.
using TWebViewMaker = IWebView* (*)(QWidget* parent, int left, int top, int width, int height);
inline constexpr char kWebViewMakerName[] = "KorvixMakeWebView";

}  // namespace browser
