// The language of the texts Qt draws itself (the buttons of message boxes, the
// labels of the file dialog, the types, sizes and dates it lists) and of the
// captions the dialogs compose: German, English or French, by the program's
// language index.
#pragma once

// 0 German, 1 English, 2 French; any other index counts as German, as the
// program's own texts do. Loads Qt's translation for German and French from
// Qt's translations folder (English needs none) in place of one loaded before,
// and makes a locale of the language with the desktop's conventions Qt's default
// (the desktop's own where it speaks that language, C counting as English). False
// when that translation is missing: Qt's texts then stay English.
bool SetQtLanguage(int language);
// Back to Qt's English texts and the desktop's locale.
void ResetQtLanguage();
// The language last set (1, English, before any).
int QtLanguage();
// The text of the language last set, from a German, English and French text.
const char* QtLanguageText(const char* german, const char* english, const char* french);
