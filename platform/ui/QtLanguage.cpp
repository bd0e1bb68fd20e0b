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

// The order of day, month and year in a date format, e.g. "dMy"; quoted text aside.
QString FieldOrder(const QString& format) {
  QString order;
  bool quoted = false;
  for (const QChar c : format) {
    if (c == QLatin1Char('\'')) quoted = !quoted;
    else if (!quoted && (c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y')) && !order.contains(c))
      order += c;
  }
  return order;
}

// Qt's locales pair a language with the conventions of one country; where Qt knows
// the language in the desktop's country (en_DE, fr_CH) that pair is the desktop's.
// Elsewhere (English in France) the language's locale closest to the desktop stands
// in: the same unit of measure first, then the same order of day and month, then the
// same decimal sign; the language's main locale wins a tie.
QLocale ClosestLocale(QLocale::Language language, const QLocale& desktop) {
  const QLocale::Territory territory = desktop.territory();
  if (const QLocale pair(language, territory); pair.language() == language && pair.territory() == territory)
    return pair;
  const QString order = FieldOrder(desktop.dateFormat(QLocale::ShortFormat));
  const auto score = [&](const QLocale& l) {
    return (l.measurementSystem() == desktop.measurementSystem() ? 4 : 0) +
           (FieldOrder(l.dateFormat(QLocale::ShortFormat)) == order ? 2 : 0) +
           (l.decimalPoint() == desktop.decimalPoint() ? 1 : 0);
  };
  QLocale best(language);
  int bestScore = score(best);
  for (const QLocale& l : QLocale::matchingLocales(language, QLocale::AnyScript, QLocale::AnyTerritory))
    if (const int s = score(l); s > bestScore) {
      best = l;
      bestScore = s;
    }
  return best;
}

// What Qt formats by itself (the file dialog's sizes and dates, the page setup's
// unit of measure) takes the language's words with the desktop's conventions. The
// desktop's own locale has both where it speaks the language; a desktop in C
// counts as English, as for the program's language, and keeps the formats it sets
// (German LC_NUMERIC and LC_TIME on a server). A desktop that names no country
// (C for messages) gets the language's main locale. The program's own numbers and
// dates go through the C library's locale (userlocale), which stays the desktop's.
void SetQtLocale() {
  constexpr QLocale::Language kLanguages[] = {QLocale::German, QLocale::English, QLocale::French};
  const QLocale::Language language = kLanguages[language_];
  const QLocale desktop = QLocale::system();
  const QLocale::Language spoken = desktop.language() == QLocale::C ? QLocale::English : desktop.language();
  if (spoken == language) QLocale::setDefault(desktop);
  else if (desktop.territory() == QLocale::AnyTerritory) QLocale::setDefault(QLocale(language));
  else QLocale::setDefault(ClosestLocale(language, desktop));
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
