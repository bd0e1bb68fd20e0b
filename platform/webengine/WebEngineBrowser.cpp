// The web-browser control on Qt WebEngine, built as the library the program loads at
// its first control (browser::SetBrowserModule): a QWebEngineView whose page answers
// script dialogs itself and refuses certificate errors, downloads, new windows,
// log-ins and permission requests, so that nothing pops up over a running panel.
#include <QAuthenticator>
#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QQuickWindow>
#include <QWebEngineCertificateError>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <cstdlib>
#include <type_traits>

#include <unistd.h>

#include "platform/Browser.h"

namespace {

class TSilentPage final : public QWebEnginePage {
 public:
  explicit TSilentPage(QObject* parent) : QWebEnginePage(parent) {
    connect(this, &QWebEnginePage::certificateError, this,
            [](QWebEngineCertificateError error) { error.rejectCertificate(); });
    connect(this, &QWebEnginePage::authenticationRequired, this,
            [](const QUrl&, QAuthenticator* auth) { *auth = QAuthenticator(); });
    connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
            [](const QUrl&, QAuthenticator* auth, const QString&) { *auth = QAuthenticator(); });
    connect(this, &QWebEnginePage::featurePermissionRequested, this, [this](const QUrl& origin, Feature feature) {
      setFeaturePermission(origin, feature, PermissionDeniedByUser);
    });
    connect(profile(), &QWebEngineProfile::downloadRequested, this,
            [](QWebEngineDownloadRequest* download) { download->cancel(); });
  }

 protected:
  void javaScriptAlert(const QUrl&, const QString&) override {}
  bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
  bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }
  QStringList chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) override { return {}; }
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
};

class TWebEngineControl final : public browser::IBrowserControl {
 public:
  TWebEngineControl(QWidget* parent, const TRect& bounds) : view_(new QWebEngineView(parent)) {
    view_->setPage(new TSilentPage(view_));
    SetBounds(bounds);
    QObject::connect(view_, &QWebEngineView::loadStarted, view_, [this] { busy_ = true; });
    QObject::connect(view_, &QWebEngineView::loadFinished, view_, [this](bool) {
      busy_ = false;
      ++finishedLoads_;
    });
    view_->show();
  }
  ~TWebEngineControl() override { delete view_.data(); }

  void Navigate(const std::string& url, bool noCache) override {
    QWebEngineHttpRequest request(QUrl::fromUserInput(QString::fromStdString(url)));
    if (noCache) request.setHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-cache"));
    // Busy from the request on: the page reports its start only later.
    busy_ = true;
    view_->load(request);
  }
  bool Busy() const override { return busy_; }
  std::uint64_t FinishedLoads() const override { return finishedLoads_; }
  std::string LocationUrl() const override { return view_->url().toString().toStdString(); }
  std::string LocationName() const override {
    // The view names a page without a title by its address; the caller wants nothing then.
    const QString title = view_->title();
    return title == view_->url().toString() ? std::string() : title.toStdString();
  }
  void Refresh() override { view_->reload(); }
  void GoBack() override { view_->back(); }
  void GoForward() override { view_->forward(); }
  void SetBounds(const TRect& bounds) override {
    view_->setGeometry(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
  }
  QImage Picture() override { return view_->grab().toImage(); }

 private:
  QPointer<QWebEngineView> view_;
  bool busy_ = false;
  std::uint64_t finishedLoads_ = 0;
};

// The language pages are told (navigator.languages, and the conventions of their numbers
// and dates): the program's language with the desktop's country ("de-US", "en-FR"), or the
// language alone where the desktop names no country. Qt's default locale is no answer: where
// Qt knows no locale of the language in the desktop's country it is another country's that
// stands in for the desktop's conventions ("de-LI" on an English desktop in the US), which
// a page would take for the user's country.
QByteArray PageLanguage() {
  const QLocale::Language chosen = QLocale().language() == QLocale::C ? QLocale::English : QLocale().language();
  const QLocale::Territory country = QLocale::system().territory();
  QString tag = QLocale::languageToCode(chosen);
  if (country != QLocale::AnyTerritory) tag += QLatin1Char('-') + QLocale::territoryToCode(country);
  return tag.toLatin1();
}

// What the engine's own start-up does when its libraries are there before the
// application object; the program has made the shared OpenGL context already.
void PrepareEngine() {
  static const bool prepared = [] {
    // Chromium's sandbox refuses to start as root.
    if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    const QSGRendererInterface::GraphicsApi api = QQuickWindow::graphicsApi();
    if (api != QSGRendererInterface::OpenGL && api != QSGRendererInterface::Vulkan)
      QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    // The engine reads its switches from this variable as it starts, which the default
    // profile makes it do; the user's own switches come after and win. The variable is
    // restored at once, so that no program started later inherits the language.
    const char* kFlags = "QTWEBENGINE_CHROMIUM_FLAGS";
    const bool hadFlags = qEnvironmentVariableIsSet(kFlags);
    const QByteArray flags = qgetenv(kFlags);
    qputenv(kFlags, "--lang=" + PageLanguage() + (flags.isEmpty() ? QByteArray() : " " + flags));
    QWebEngineProfile::defaultProfile();
    if (hadFlags) qputenv(kFlags, flags);
    else qunsetenv(kFlags);
    return true;
  }();
  (void)prepared;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) browser::IBrowserControl* KorvixMakeBrowserControl(
    QWidget* parent, const TRect& bounds) {
  PrepareEngine();
  return new TWebEngineControl(parent, bounds);
}

static_assert(std::is_same_v<decltype(&KorvixMakeBrowserControl), browser::TBrowserModuleMaker>);
