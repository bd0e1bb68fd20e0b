#include "platform/Browser.h"

#include <QCoreApplication>
#include <QOpenGLContext>

#include <cstdio>

#include "platform/DynLib.h"
#include "platform/Graphics.h"
#include "platform/GraphicsQt.h"

QT_BEGIN_NAMESPACE
// Exported by Qt GUI, declared only in its private headers.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

namespace browser {

namespace {

TBrowserFactory& Installed() {
  static TBrowserFactory factory = nullptr;
  return factory;
}

std::filesystem::path& ModuleFile() {
  static std::filesystem::path file;
  return file;
}

// The engine draws its pages with OpenGL in contexts that share their textures with
// the windows' own: Qt makes the context they all share when the application object
// is created with Qt::AA_ShareOpenGLContexts, and the engine makes it itself when its
// libraries come later. Made here, before the libraries load, the engine takes it as
// one made at start. No window of the program draws with OpenGL before the first
// page, so none misses the sharing.
QOpenGLContext* sharedGlContext = nullptr;

void MakeSharedGlContext() {
  if (QOpenGLContext::globalShareContext() || !QCoreApplication::instance()) return;
  sharedGlContext = new QOpenGLContext;
  sharedGlContext->setFormat(QSurfaceFormat::defaultFormat());
  sharedGlContext->create();
  qt_gl_set_global_share_context(sharedGlContext);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  qAddPostRoutine([] {
    if (QOpenGLContext::globalShareContext() == sharedGlContext) qt_gl_set_global_share_context(nullptr);
    delete sharedGlContext;
    sharedGlContext = nullptr;
  });
}

TBrowserModuleMaker LoadedMaker(const std::filesystem::path& file) {
  static std::filesystem::path loadedFile;
  static TBrowserModuleMaker maker = nullptr;
  if (maker && loadedFile == file) return maker;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    std::fprintf(stderr, "korvix: no web browser: %s is missing\n", file.c_str());
    return nullptr;
  }
  MakeSharedGlContext();
  // Kept loaded to the end, held here: the engine's threads and its exit handlers live in it.
  static HMODULE module = nullptr;
  module = LoadLibrary(file.string());
  auto* found = module ? reinterpret_cast<TBrowserModuleMaker>(GetProcAddress(module, kBrowserModuleMaker)) : nullptr;
  if (!found) {
    std::fprintf(stderr, "korvix: no web browser: %s\n", DynLibError().c_str());
    if (module) FreeLibrary(module);
    module = nullptr;
    return nullptr;
  }
  loadedFile = file;
  maker = found;
  return maker;
}

std::unique_ptr<IBrowserControl> MakeModuleControl(QWidget* parent, const TRect& bounds) {
  const TBrowserModuleMaker maker = LoadedMaker(ModuleFile());
  if (!maker) {
    // Only once: later elements show the notice of a build without a browser.
    if (Installed() == &MakeModuleControl) Installed() = nullptr;
    return nullptr;
  }
  return std::unique_ptr<IBrowserControl>(maker(parent, bounds));
}

}  // namespace

TBrowserFactory SetBrowserFactory(TBrowserFactory factory) {
  TBrowserFactory previous = Installed();
  Installed() = factory;
  return previous;
}

std::unique_ptr<IBrowserControl> CreateBrowserControl(QWidget* parent, const TRect& bounds) {
  return Installed() ? Installed()(parent, bounds) : nullptr;
}

bool HasBrowser() { return Installed() != nullptr; }

void PaintPicture(IBrowserControl& control, TBitmap& into) {
  const QImage page = control.Picture().convertToFormat(QImage::Format_RGB32);
  into.SetSize(page.width(), page.height());
  BitmapImage(into) = page;
}

void SetBrowserModule(const std::filesystem::path& file) {
  ModuleFile() = file;
  if (!file.empty()) {
    Installed() = &MakeModuleControl;
  } else if (Installed() == &MakeModuleControl) {
    Installed() = nullptr;
  }
}

std::filesystem::path BrowserModule() { return ModuleFile(); }

}  // namespace browser
