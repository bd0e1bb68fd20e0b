// The main window's texts in every language, the phrase-built ones, the speed
// box and the cycle-rate display.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTabBar>

#include <array>
#include <map>
#include <string>

#include "app/MainTexts.h"
#include "platform/Locale.h"
#include "testsupport/app/AppFixture.h"
#include "testsupport/platform/DesktopLanguage.h"

namespace {

// A row ties a control, looked up by its name, to one of its text properties and the wordings
// expected there. Two tests walk the same table, one choosing the language through the language
// file and one through the desktop, so a row added here is checked under both and for each of
// their parameters.
struct TExpectedText {
  const char* Control;
  // Says which text of the control is read: its caption, its hint or, for TabSet, the label of the
  // first tab. The same wording can differ between them, as "&Neu" in the menu and "Neu" as a tool
  // button's hint.
  TTextProp Prop;
  // The position is the number that SPRACHE.INI stores and globals::LanguageIndex holds, so the
  // tests index with it directly: 2 in the row of Datei1 gives "&Fichier". Changing the order
  // would break each row at once.
  std::array<const char*, 3> Text;  // German, English, French
};

// Every caption and hint the window changes per language.
const TExpectedText kExpected[] = {
    {"Datei1", TTextProp::Caption, {"&Datei", "&File", "&Fichier"}},
    {"DateiNeuBtn", TTextProp::Caption, {"&Neu", "&New", "&Nouveau"}},
    {"ffnen2", TTextProp::Caption, {"Ö&ffnen...", "&Open...", "&Ouvrir..."}},
    {"Speichern1", TTextProp::Caption, {"&Speichern", "&Save", "&Sauvegarder"}},
    {"Speichernals1", TTextProp::Caption, {"Speichern &unter..", "Save &as...", "Sauvegarder &comme..."}},
    {"Beispiele1", TTextProp::Caption, {"&Beispiele...", "&Examples...", "&Exemples..."}},
    {"Makroimportieren1", TTextProp::Caption, {"&Makro importieren...", "&Import macro...", "&Importer macro..."}},
    {"MakroSpeichern1", TTextProp::Caption, {"Als Makro s&peichern...", "Save as &macro...", "Sauvegarder comme &macro..."}},
    {"Drucken1", TTextProp::Caption, {"&Drucken...", "&Print...", "&Imprimer..."}},
    {"Compilieren", TTextProp::Caption, {"&Compilieren...", "&Compile...", "&Compiler..."}},
    {"Beenden1", TTextProp::Caption, {"&Beenden", "&Quit", "&Quitter"}},
    {"Bearbeiten1", TTextProp::Caption, {"&Bearbeiten", "&Edit", "&Editer"}},
    {"Ausschneiden1", TTextProp::Caption, {"A&usschneiden", "&Cut", "&Couper"}},
    {"Kopieren1", TTextProp::Caption, {"Kopieren", "&Copy", "&Copier"}},
    {"Einfgen1", TTextProp::Caption, {"&Einfügen", "&Paste", "&Coller"}},
    {"Duplizieren1", TTextProp::Caption, {"&Duplizieren", "&Duplicate", "&Dupliquer"}},
    {"Allesauswhlen1", TTextProp::Caption, {"&Alles auswählen", "&Select all", "&Tout sélectionner"}},
    {"Aufrumen1", TTextProp::Caption, {"Aufräumen", "&Clean up", "&Éclaircir"}},
    {"Lschen1", TTextProp::Caption, {"&Löschen", "&Delete", "&Effacer"}},
    {"Nachvornesetzen1", TTextProp::Caption, {"Nach &vorne setzen", "&To front", "&Vers l´avant"}},
    {"Nachhintensetzen1", TTextProp::Caption, {"Nach &hinten setzen", "To &back", "Vers &l´arrière"}},
    {"Frontplatte1", TTextProp::Caption, {"&Frontplatte", "&Front panel", "&Panneau de contrôle"}},
    {"Eigenschaften1", TTextProp::Caption, {"&Eigenschaften...", "P&roperties...", "&Propriétés..."}},
    {"NeueFrontplatteerzeugen1", TTextProp::Caption, {"&Hinzufügen", "&Add new front panel", "&Ajouter nouveau panneau de contrôle"}},
    {"Lschen3", TTextProp::Caption, {"&Löschen", "&Delete", "&Effacer"}},
    {"FPAnzeigen", TTextProp::Caption, {"&Anzeigen", "&Show", "&Montrer"}},
    {"Drucken2", TTextProp::Caption, {"&Drucken...", "&Print...", "&Imprimer..."}},
    {"Zwischenablage1", TTextProp::Caption, {"&Kopieren", "&Copy", "&Copier"}},
    {"Konfiguration1", TTextProp::Caption, {"Konfiguration", "&Configuration", "&Configuration"}},
    {"Option", TTextProp::Caption, {"&Optionen", "&Options", "&Options"}},
    {"Raster", TTextProp::Caption, {"&Raster", "&Grid", "&Grille"}},
    {"Hinweistexte", TTextProp::Caption, {"&Hinweistexte", "&Show hints", "&Montrer commentaires"}},
    {"Stueckliste", TTextProp::Caption, {"&Stückliste erstellen...", "&Components list...", "&Liste de composants..."}},
    {"Fenster1", TTextProp::Caption, {"&Fenster", "&Window", "&Fenêtre"}},
    {"naechstes1", TTextProp::Caption, {"&Nächstes", "&Next", "&Suivant"}},
    {"Makrofensterschliessen1", TTextProp::Caption, {"Makro&fenster schliessen", "&Close macro", "&Fermer macro"}},
    {"Index", TTextProp::Caption, {"&Hilfethemen...", "&Contents", "&Contenu"}},
    {"UntersttzeHardware1", TTextProp::Caption, {"Unterstütze Har&dware...", "&Supported hardware...", "&Soutien matériel..."}},
    {"InternetUpdate1", TTextProp::Caption, {"Internet &Update...", "Internet &Update...", "&Mise à jour Internet..."}},
    {"Frontplattenelemente2", TTextProp::Caption, {"Frontplattenelemente", "Control elements", "Eléments de commande"}},
    {"Frontplattenelemente1", TTextProp::Caption, {"Logikbauteile", "Logic components", "Composants logiques"}},
    {"Analoges1", TTextProp::Caption, {"Analoges", "Analogue components", "Composants analogiques"}},
    {"Diverses1", TTextProp::Caption, {"Diverses", "Miscellaneous", "Divers"}},
    {"Hardware1", TTextProp::Caption, {"Hardware", "Hardware components", "Composants Hardware"}},
    {"Makros1", TTextProp::Caption, {"Makros", "Macros", "Macros"}},
    {"Del1", TTextProp::Hint, {"Makro löschen: ", "Delete macro: ", "Effacer macro: "}},
    {"SearchAdd", TTextProp::Caption, {"Zum Projekt hinzufügen", "Add to project", "Ajoutez au projet"}},
    {"Eigenschaften", TTextProp::Caption, {"Eigenschaften", "Properties...", "Propriétés..."}},
    {"Hilfe2", TTextProp::Caption, {"", "Help...", "Aide..."}},
    {"HerstellerDatenblattVertrieb1", TTextProp::Caption, {"Weitere Informationen...", "More information...", "Plus d´information..."}},
    {"Ausschneiden2", TTextProp::Caption, {"Ausschneiden", "Cut", "Couper"}},
    {"Kopieren", TTextProp::Caption, {"Kopieren", "Copy", "Copier"}},
    {"Einfgen", TTextProp::Caption, {"Einfügen", "Paste", "Coller"}},
    {"Duplizieren", TTextProp::Caption, {"Duplizieren", "Duplicate", "Dupliquer"}},
    {"Lschen2", TTextProp::Caption, {"Löschen", "Delete", "Effacer"}},
    {"NachVorn", TTextProp::Caption, {"Nach vorne setzen", "To front", "Vers l´avant"}},
    {"NachHinten", TTextProp::Caption, {"Nach hinten setzen", "To back", "Vers l´arrière"}},
    {"Tauschen", TTextProp::Caption, {"Drehen", "Flip", "Rotation"}},
    {"Bearbeiten2", TTextProp::Caption, {"Makro bearbeiten", "Edit macro", "Editer macro"}},
    {"ToolButton1", TTextProp::Hint, {"Neu", "New", "Nouveau"}},
    {"ToolButton2", TTextProp::Hint, {"Öffnen", "Open", "Ouvrir"}},
    {"ToolButton3", TTextProp::Hint, {"Speichern", "Save", "Sauvegarder"}},
    {"ToolButton4", TTextProp::Hint, {"Drucken", "Print", "Imprimer"}},
    {"ToolButton6", TTextProp::Hint, {"Ausschneiden", "Cut", "Couper"}},
    {"ToolButton7", TTextProp::Hint, {"Kopieren", "Copy", "Copier"}},
    {"ToolButton8", TTextProp::Hint, {"Einfügen", "Paste", "Coller"}},
    {"ToolButton12", TTextProp::Hint, {"Duplizieren", "Duplicate", "Dupliquer"}},
    {"ToolButton9", TTextProp::Hint, {"Löschen", "Delete", "Effacer"}},
    {"ToolButton15", TTextProp::Hint, {"Neuer Text", "Label", "Texte"}},
    {"SB_Raster", TTextProp::Hint, {"Raster", "Grid", "Grille"}},
    {"ToolButton17", TTextProp::Hint, {"Stückliste", "Components list", "Liste de composants"}},
    {"tb_ZoomAll", TTextProp::Hint, {"Zoom (ganzer Arbeitsbereich)", "Zoom (page)", "Zoom (page)"}},
    {"tb_ZoomObjects", TTextProp::Hint, {"Zoom (alle Objekte)", "Zoom (objects)", "Zoom (objets)"}},
    {"tb_ZoomMarked", TTextProp::Hint, {"Zoom (alle markierten Objekte)", "Zoom (marked objects)", "Zoom (Objets sélectionnés)"}},
    {"tb_Compile", TTextProp::Hint, {"Compilieren...", "Compile...", "Compiler..."}},
    {"StandardBtn", TTextProp::Hint, {"Standard", "Edit", "Editer"}},
    {"LineBtn", TTextProp::Hint, {"Verbindungen", "Connect", "Connecter"}},
    {"ZoomBtn", TTextProp::Hint, {"Zoom", "Zoom", "Zoom"}},
    {"SB_Start", TTextProp::Hint, {"Start (F9)", "Start (F9)", "Début (F9)"}},
    {"SB_Stop", TTextProp::Hint, {"Stop (ESC)", "Stop (ESC)", "Fin (ESC)"}},
    {"SB_HILO", TTextProp::Hint, {"Leitungszustand anzeigen", "Show wire status", "Montrer état du fil"}},
    {"SB_Status", TTextProp::Hint, {"Bauteilzustand anzeigen", "Show pin status", "Montrer état de la broche"}},
    {"SB_Front", TTextProp::Hint, {"Frontplatte anzeigen (F12)", "Show front panel", "Montrer panneau de contrôle"}},
    {"HintBtn", TTextProp::Hint, {"Bauteilhinweise anzeigen", "Show component hints", "Montrer commentaire composant"}},
    {"cb_NurText", TTextProp::Hint, {"Nur Text", "Text only", "Texte seul"}},
    {"sb_BiboPlus", TTextProp::Hint, {"Nächste Seite", "Next page", "Page suivante"}},
    {"sb_BiboMinus", TTextProp::Hint, {"Vorherige Seite", "Previous page", "Page précédente"}},
    {"SearchBtn", TTextProp::Hint, {"Schnell finden...", "Quick find...", "Trouvaille rapide..."}},
    {"CloseBibo", TTextProp::Hint, {"Bibliothek ein-/ausblenden", "Hide/show library", "Fermer/ouvrir la librairie"}},
    {"TabSet", TTextProp::FirstTab, {" Hauptschaltung ", " Main circuit ", " Circuit principal "}},
};

// The parameter is the number written into the language file; it may lie outside the table's three
// languages.
class Texts : public AppTest, public ::testing::WithParamInterface<int> {};

TEST_P(Texts, EveryControlShowsItsLanguage) {
  const int language = GetParam();
  // The file has to be there before Make(), because the texts are read straight after it and no
  // later step switches the language.
  WriteBytes(Dir / "SPRACHE.INI", "[Sprache]\nSprache=" + std::to_string(language) + "\n");
  TForm1& form = Make();
  // An ASSERT, since with the wrong language nearly each row below would fail and bury the real
  // cause. It also fixes that an unknown number such as 3 is kept as it is and not replaced by 0.
  ASSERT_EQ(globals::LanguageIndex, language);
  for (const TExpectedText& e : kExpected) {
    // Numbers above 2 have no column, and the window is expected to show German for them: with 3
    // the row of Datei1 wants "&Datei". The condition also keeps the index inside the array of
    // three.
    const std::string want = language <= 2 ? e.Text[static_cast<std::size_t>(language)] : e.Text[0];
    // An EXPECT, so one run lists all controls with a wrong text; the message names the control
    // because the loop hides which row failed.
    EXPECT_EQ(form.ControlText(e.Control, e.Prop), want) << e.Control << " in language " << language;
  }
}

// 0 to 2 cover the three columns, and 3 is the first number without one, which exercises the
// German fallback.
INSTANTIATE_TEST_SUITE_P(Languages, Texts, ::testing::Values(0, 1, 2, 3));

// Pairs a value of LANG with the language number the window should choose from it.
struct TDesktopCase {
  const char* Lang;
  int Language;
};

class DesktopLanguage : public AppTest, public ::testing::WithParamInterface<TDesktopCase> {};

// A program folder without a language file, as the build stages it: the window speaks
// the desktop's language and leaves the choice open for the next start.
TEST_P(DesktopLanguage, WithoutALanguageFileTheWindowSpeaksTheDesktops) {
  const TDesktopCase& c = GetParam();
  // Set before Make(), since the window settles its language while it is being built, and kept as
  // a local so that it lasts until the test ends.
  TDesktopLanguage desktop(std::map<std::string, std::string>{{"LANG", c.Lang}});
  TForm1& form = Make();
  ASSERT_EQ(globals::LanguageIndex, c.Language);
  // Here the column is taken without a fallback, so a case added below must expect a language from
  // 0 to 2; a 3 would index past the array.
  for (const TExpectedText& e : kExpected)
    EXPECT_EQ(form.ControlText(e.Control, e.Prop), e.Text[static_cast<std::size_t>(c.Language)]) << e.Control;
  // The window is closed before the check, so a language file written only on closing would be
  // noticed too. The reference `form` must not be used after this.
  Form.reset();
  EXPECT_FALSE(files::FileExists(files::ProgramFile("SPRACHE.INI")));
}

// English is expected both for an English desktop and for "C", which names no language; so the
// default without a language file is 1, unlike the German shown for an unknown stored number.
INSTANTIATE_TEST_SUITE_P(Desktops, DesktopLanguage,
                         ::testing::Values(TDesktopCase{"de_DE.UTF-8", 0}, TDesktopCase{"fr_FR.UTF-8", 2},
                                           TDesktopCase{"en_US.UTF-8", 1}, TDesktopCase{"C", 1}),
                         [](const ::testing::TestParamInfo<TDesktopCase>& info) {
                           // Test names may hold only letters, digits and underscores, which rules
                           // out the "." and "-" of "de_DE.UTF-8". The first two characters are
                           // used instead, giving "0_de" or "1_fr"; "C" is shorter, and substr
                           // then returns just what there is: "3_C". The index keeps names apart
                           // if two cases share a language.
                           return std::to_string(info.index) + "_" + std::string(info.param.Lang).substr(0, 2);
                         });

// The first three texts are hints of tool buttons, the last two captions of menu entries; the
// initialisers below rely on this order.
struct TPhraseCase {
  int Language;
  const char* Config;
  const char* ConfigHW;
  const char* Frontplatte;
  const char* Hardware2;
  const char* Anwendung1;
};

class Phrases : public AppTest, public ::testing::WithParamInterface<TPhraseCase> {};

// These texts are put together from shared words and fixed punctuation, so they are kept out of
// the table above. In French the one word "Matériel" shows up both in the hint "Configuration:
// Matériel..." and in the caption "&Matériel...".
TEST_P(Phrases, FiveTextsAreBuiltFromPhrases) {
  const TPhraseCase& c = GetParam();
  WriteBytes(Dir / "SPRACHE.INI", "[Sprache]\nSprache=" + std::to_string(c.Language) + "\n");
  TForm1& form = Make();
  EXPECT_EQ(form.ControlText("tb_Config", TTextProp::Hint), c.Config);
  EXPECT_EQ(form.ControlText("tb_ConfigHW", TTextProp::Hint), c.ConfigHW);
  EXPECT_EQ(form.ControlText("tb_Frontplatte", TTextProp::Hint), c.Frontplatte);
  EXPECT_EQ(form.ControlText("Hardware2", TTextProp::Caption), c.Hardware2);
  EXPECT_EQ(form.ControlText("Anwendung1", TTextProp::Caption), c.Anwendung1);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, Phrases,
    ::testing::Values(TPhraseCase{0, "Konfiguration: Anwendung...", "Konfiguration: Hardware...",
                                  "Konfiguration: Frontplatte...", "&Hardware...", "&Anwendung..."},
                      TPhraseCase{1, "Configuration: Application...", "Configuration: Hardware...",
                                  "Configuration: Front panel...", "&Hardware...", "&Application..."},
                      TPhraseCase{2, "Configuration: Application...", "Configuration: Matériel...",
                                  "Configuration: Panneau de contrôle...", "&Matériel...", "&Application..."},
                      TPhraseCase{3, "???: ???...", "???: ???...", "???: ???...", "&???...", "&???..."}));

// Checks a few texts against literals, without going through the table, and adds the speed box,
// which the table does not cover.
TEST_F(AppTest, EnglishFileMenuTabAndSpeedBox) {
  WriteBytes(Dir / "SPRACHE.INI", "[Sprache]\nSprache=1\n");
  TForm1& form = Make();
  EXPECT_EQ(form.ControlText("Datei1", TTextProp::Caption), "&File");
  // Read from the tab bar itself and not through ControlText, so the widget is seen to carry the
  // text. The blanks at both ends belong to it.
  EXPECT_EQ(form.TabSet->tabText(0).toStdString(), " Main circuit ");
  // The order of the entries is fixed, fast at 0 and slow at 1, and the French test below expects
  // the same order.
  EXPECT_EQ(form.cbSpeed->itemText(0).toStdString(), "Fast");
  EXPECT_EQ(form.cbSpeed->itemText(1).toStdString(), "Slow");
}

// Stored is the full number as it stands in the file, before it is cut down to a language.
struct TStoredLanguageCase {
  int Stored;
  const char* FileMenu;
};

class StoredLanguage : public AppTest, public ::testing::WithParamInterface<TStoredLanguageCase> {};

// Only the low byte of the stored number counts.
TEST_P(StoredLanguage, TakesTheLowByte) {
  const TStoredLanguageCase& c = GetParam();
  WriteBytes(Dir / "SPRACHE.INI", "[Sprache]\nSprache=" + std::to_string(c.Stored) + "\n");
  TForm1& form = Make();
  // The cut gives 257 -> 1, 514 -> 2, 256 -> 0 and 259 -> 3. The last two both show German, one by
  // choice and one by fallback, so only this line tells them apart.
  EXPECT_EQ(globals::LanguageIndex, c.Stored & 0xFF);
  EXPECT_EQ(form.ControlText("Datei1", TTextProp::Caption), c.FileMenu);
}

// Each number is above 255, so reading it uncut would leave an index without a column and show
// German; the rows for 257 and 514 would then fail on the menu text.
INSTANTIATE_TEST_SUITE_P(Languages, StoredLanguage,
                         ::testing::Values(TStoredLanguageCase{257, "&File"}, TStoredLanguageCase{514, "&Fichier"},
                                           TStoredLanguageCase{256, "&Datei"}, TStoredLanguageCase{259, "&Datei"}));

TEST_F(AppTest, FrenchSpeedBox) {
  WriteBytes(Dir / "SPRACHE.INI", "[Sprache]\nSprache=2\n");
  TForm1& form = Make();
  EXPECT_EQ(form.cbSpeed->itemText(0).toStdString(), "Rapide");
  EXPECT_EQ(form.cbSpeed->itemText(1).toStdString(), "Lente");
  EXPECT_EQ(form.ControlText("Datei1", TTextProp::Caption), "&Fichier");
}

// Needs no window, since the language is passed as an argument. A filter is a chain of label and
// pattern pairs split by "|": the German open filter holds two pairs, project and macro, the
// French save filter only one.
TEST(MainTexts, FileDialogFiltersAndTitles) {
  EXPECT_EQ(FileDialogTexts(0).OpenFilter, "Projektdatei|*.prj|Makro|*.mak");
  EXPECT_EQ(FileDialogTexts(1).SaveTitle, "Save project");
  EXPECT_EQ(FileDialogTexts(2).MacroTitle, "Sauvegarder macro");
  EXPECT_EQ(FileDialogTexts(2).SaveFilter, "Projet|*.prj");
}

// Cps is the rate handed to CycleRateText, Separator the decimal sign in force while the text is
// made.
struct TRateCase {
  int Cps;
  const char* Separator;
  const char* Text;
};

class CycleRate : public ::testing::TestWithParam<TRateCase> {};

TEST_P(CycleRate, HzBelowTenThousandElseKHzWithOneDecimal) {
  // Fixes the decimal sign, so the result does not hang on the locale of the machine running the
  // test.
  userlocale::SetOverride(userlocale::Override{GetParam().Separator, "", ""});
  EXPECT_EQ(CycleRateText(GetParam().Cps), GetParam().Text);
  // The override outlives the test unless it is taken back, and later tests in the same process
  // would format with it. The check above is an EXPECT, so this line is reached even when it
  // fails.
  userlocale::SetOverride(std::nullopt);
}

// 9999 and 10000 stand on either side of the change of unit. The decimal is rounded, not cut:
// 123456 is 123.456 kHz and shows 123.5, and 99999 is 99.999 kHz and carries over to 100.0. The
// row with "," shows that only the decimal sign follows the locale.
INSTANTIATE_TEST_SUITE_P(Table, CycleRate,
                         ::testing::Values(TRateCase{0, ".", "0 Hz"}, TRateCase{9999, ".", "9999 Hz"},
                                           TRateCase{10000, ".", "10.0 kHz"}, TRateCase{123456, ".", "123.5 kHz"},
                                           TRateCase{10000, ",", "10,0 kHz"}, TRateCase{99999, ".", "100.0 kHz"}));

}  // namespace
