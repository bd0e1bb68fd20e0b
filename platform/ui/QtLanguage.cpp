#include "platform/ui/QtLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace {

// Qt 6 asks for the types of folders and drives under the context of its file
// icon provider, which the French catalogue lacks; it keeps the same words under
// the file dialog's older context.
class TQtTranslator final : public QTranslator {
 public:
  QString translate(const char* context, const char* source, const char* disambiguation, int n) const override {
    QString text = QTranslator::translate(context, source, disambiguation, n);
    if (text.isEmpty() && qstrcmp(context, "QAbstractFileIconProvider") == 0)
      text = QTranslator::translate("QFileDialog", source, disambiguation, n);
    return text;
  }
};

int language_ = 1;
std::unique_ptr<QTranslator> translator_;

void RemoveTranslator() {
  if (!translator_) return;
  QCoreApplication::removeTranslator(translator_.get());
  translator_.reset();
}

// What Qt formats by itself for reading (the file dialog's types, sizes and dates)
// follows the language, not the desktop. A desktop that speaks the language keeps
// its regional formats. The program's own numbers and dates go through the C
// library's locale (userlocale), which stays the desktop's.
void SetQtLocale() {
  constexpr QLocale::Language kLanguages[] = {QLocale::German, QLocale::English, QLocale::French};
  const QLocale::Language language = kLanguages[language_];
  const QLocale desktop = QLocale::system();
  QLocale::setDefault(desktop.language() == language ? desktop : QLocale(language));
}

}  // namespace

bool SetQtLanguage(int language) {
  language_ = language == 1 || language == 2 ? language : 0;
  SetQtLocale();
  RemoveTranslator();
  if (language_ == 1) return true;
  auto translator = std::make_unique<TQtTranslator>();
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (!translator->load(QStringLiteral("qtbase_") + (language_ == 2 ? "fr" : "de"), folder)) return false;
  QCoreApplication::installTranslator(translator.get());
  translator_ = std::move(translator);
  return true;
}

void ResetQtLanguage() {
  RemoveTranslator();
  QLocale::setDefault(QLocale::system());
  language_ = 1;
}

int QtLanguage() { return language_; }

const char* QtLanguageText(const char* german, const char* english, const char* french) {
  return language_ == 1 ? english : language_ == 2 ? french : german;
}
