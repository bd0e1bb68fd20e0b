#include "platform/webengine/WebEngineBrowser.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QPointer>
#include <QWebEngineCertificateError>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <cstdlib>

#include <unistd.h>

#include "platform/Graphics.h"
#include "platform/GraphicsQt.h"

namespace browser {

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

class TWebEngineControl final : public IBrowserControl {
 public:
  TWebEngineControl(QWidget* parent, const TRect& bounds) : view_(new QWebEngineView(parent)) {
    view_->setPage(new TSilentPage(view_));
    view_->setGeometry(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    QObject::connect(view_, &QWebEngineView::loadStarted, view_, [this] { busy_ = true; });
    QObject::connect(view_, &QWebEngineView::loadFinished, view_, [this](bool) { busy_ = false; });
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
  void PaintTo(TBitmap& into) override {
    const QImage page = view_->grab().toImage().convertToFormat(QImage::Format_RGB32);
    into.SetSize(page.width(), page.height());
    BitmapImage(into) = page;
  }

 private:
  QPointer<QWebEngineView> view_;
  bool busy_ = false;
};

}  // namespace

std::unique_ptr<IBrowserControl> CreateWebEngineControl(QWidget* parent, const TRect& bounds) {
  return std::make_unique<TWebEngineControl>(parent, bounds);
}

void PrepareWebEngine() {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
}

void InstallWebEngine() { SetBrowserFactory(&CreateWebEngineControl); }

}  // namespace browser
