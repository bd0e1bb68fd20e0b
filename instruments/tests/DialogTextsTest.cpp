// The texts of the comment dialog and the print preview with its inscription
// dialog in the three languages.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "core/Globals.h"
#include "core/Translate.h"
#include "core/ui/DLG_Preview.h"
#include "instruments/DLG_Kommentar.h"

namespace {

// Compares the texts of three dialogs with a table of expected strings for each language index. T
// reads the one string a widget shows: the text of a button or check box, a label's text, a group
// box's title, and otherwise, as for the dialogs themselves, the window title. For each row the
// test sets the global language index, makes the dialogs afresh and reads them without showing
// them.
std::string T(const QWidget* w) {
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text().toStdString();
  if (auto* l = qobject_cast<const QLabel*>(w)) return l->text().toStdString();
  if (auto* g = qobject_cast<const QGroupBox*>(w)) return g->title().toStdString();
  return w->windowTitle().toStdString();
}

// The vectors are matched by position with the widget lists in the test, so a new entry needs its
// widget at the same place there.
struct LanguageTexts {
  int language;
  std::vector<std::string> comment, text, preview;
};

TEST(DialogTexts, InEveryLanguage) {
  if (!TranslationTableExists()) BuildTranslationTable();
  // Compared raw: a single & marks the shortcut letter, && is a visible ampersand, and leading
  // blanks count.
  const LanguageTexts cases[] = {
      {0,
       {"Beschriftung bearbeiten", "Punkt", "   Beschriftung &löschen", "&Standardtext", "x-Wert:", "y-Wert:", "Text:",
        "Schri&ftart...", "&Abbrechen"},
       {"Ausdruck beschriften...", "Überschrift", "Kommentar", "&Fertig"},
       {"Schreiber-Druckvorschau", "Größe", "&Beschriftung...", "&Schwarz&&Weiß", "Seitenmitte", "Drucken",
        "&Abbrechen", "&Hintergrund"}},
      {1,
       {"Edit inscription", "Point", "      Delete inscription", "Default inscription", "x-value:", "y-value:", "Text:",
        "&Font...", "&Cancel"},
       {"Inscription for printout", "Headline", "Comment", "&Finished"},
       {"Preview", "Size", "&Inscription...", "&Black&&White", "&Center", "&Print", "&Cancel", "&Background"}},
      {2,
       {"Editer inscription", "Point", "      Effacer inscription", "Inscription par défaut", "Valeur x:", "Valeur y:",
        "Texte:", "&Fonte...", "&Annuler"},
       {"Inscription pour sortie imprimante", "En-tête", "Commentaire", "&Terminer"},
       {"Vue préliminaire", "Dimensions", "&Inscription...", "&Noir&&Blanc", "&Centrer", "&Imprimer", "&Annuler",
        "&Fond"}},
  };
  for (const LanguageTexts& c : cases) {
    SCOPED_TRACE(c.language);
    // Has to precede the three constructors, since the texts are read straight after them.
    globals::LanguageIndex = c.language;
    TKommentarDlg k;
    EXPECT_EQ((std::vector<std::string>{T(&k), T(k.GroupBox1), T(k.BitBtn1), T(k.defaultBtn), T(k.Label2), T(k.Label3),
                                        T(k.Label4), T(k.FontBtn), T(k.Button2)}),
              c.comment);
    TprTextDlg t;
    EXPECT_EQ((std::vector<std::string>{T(&t), T(t.Label1), T(t.Label2), T(t.OKBtn)}), c.text);
    TPreviewDlg p;
    EXPECT_EQ((std::vector<std::string>{T(&p), T(p.GroupBox1), T(p.TextBtn), T(p.CB_SW), T(p.CB_Mitte), T(p.OK),
                                        T(p.CancelBtn), T(p.cb_Hintergrund)}),
              c.preview);
  }
  // The index is global to the process, so later tests would otherwise run in the last language; a
  // failed EXPECT does not skip this line.
  globals::LanguageIndex = 0;
}

}  // namespace
