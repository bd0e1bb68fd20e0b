#include "platform/ui/QtLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace {

int language_ = 1;
std::unique_ptr<QTranslator> translator_;

void RemoveTranslator() {
  if (!translator_) return;
  QCoreApplication::removeTranslator(translator_.get());
  translator_.reset();
}

}  // namespace

bool SetQtLanguage(int language) {
  language_ = language == 1 || language == 2 ? language : 0;
  RemoveTranslator();
  if (language_ == 1) return true;
  auto translator = std::make_unique<QTranslator>();
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (!translator->load(QStringLiteral("qtbase_") + (language_ == 2 ? "fr" : "de"), folder)) return false;
  QCoreApplication::installTranslator(translator.get());
  translator_ = std::move(translator);
  return true;
}

void ResetQtLanguage() {
  RemoveTranslator();
  language_ = 1;
}

int QtLanguage() { return language_; }

const char* QtLanguageText(const char* german, const char* english, const char* french) {
  return language_ == 1 ? english : language_ == 2 ? french : german;
}
