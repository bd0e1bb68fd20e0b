#include "components/system/DLG_DLL.h"

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <exception>
#include <utility>

#include "core/Translate.h"
#include "core/ui/WheelFocus.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/QtText.h"
#include "platform/ui/Modal.h"

namespace {

// Each is listed by name when bound, in this order (after the two count lines).
constexpr TDllEntry kListed[] = {
    TDllEntry::NumInputsEx, TDllEntry::NumOutputsEx, TDllEntry::CNumInputsEx, TDllEntry::CNumOutputsEx,
    TDllEntry::InputName,   TDllEntry::GetInputName, TDllEntry::OutputName,   TDllEntry::GetOutputName,
    TDllEntry::SimStart,    TDllEntry::SimStop,      TDllEntry::CSimStart,    TDllEntry::CSimStop,
    TDllEntry::Calculate,   TDllEntry::CCalculate,   TDllEntry::CalculateEx,  TDllEntry::CCalculateEx,
    TDllEntry::Configure,   TDllEntry::CConfigure};

// A call of the library from the dialog: a failure is shown, never thrown on.
template <class F>
void Call(const char* name, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    MessageDlg(std::string(name) + ": " + e.what(), mtError, {mbOK});
  } catch (...) {
    MessageDlg(name, mtError, {mbOK});
  }
}

}  // namespace

TDLLDlg::TDLLDlg(QWidget* parent) : TForm(parent) {
  setObjectName("DLLDlg");
  setFixedSize(369, 246);
  HelpContext = 18515;

  GroupBox2 = new QGroupBox(this);
  GroupBox2->setGeometry(16, 8, 329, 41);
  Label1 = new QLabel(GroupBox2);
  Label1->setGeometry(13, 19, 310, 16);
  Button1 = new QPushButton(this);
  Button1->setGeometry(16, 64, 121, 25);
  DlgBtn = new QPushButton(this);
  DlgBtn->setGeometry(16, 96, 121, 25);
  DlgBtn->setEnabled(false);
  GroupBox1 = new QGroupBox(this);
  GroupBox1->setGeometry(152, 56, 193, 145);
  Memo1 = new QPlainTextEdit(GroupBox1);
  Memo1->setGeometry(8, 16, 176, 121);
  Memo1->setReadOnly(true);
  Memo1->setEnabled(false);
  OKBtn = new QPushButton(Q("&OK"), this);
  OKBtn->setGeometry(153, 208, 92, 25);
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(this);
  CancelBtn->setGeometry(249, 208, 92, 25);
  BindModalResult(OKBtn, mrOk);
  BindModalResult(CancelBtn, mrCancel);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(DlgBtn, &QPushButton::clicked, this, [this] { DlgBtnClick(); });
  SetLanguageTexts();
}

TDLLDlg::~TDLLDlg() { ReleaseLibrary(); }

void TDLLDlg::SetLanguageTexts() {
  setWindowTitle(Q(ByLanguage("DLL-Import", "DLL import", "Import DLL")));
  GroupBox2->setTitle(Q(ByLanguage("DLL-Datei", "DLL file", "Fichier DLL")));
  GroupBox1->setTitle(Q(ByLanguage("Importierte Funktionen", "Imported functions", "Fonctions import\u00e9es")));
  CancelBtn->setText(Q(ByLanguage("&Abbrechen", "&Cancel", "&Annuler")));
  Button1->setText(Q(ByLanguage("&DLL importieren...", "&Import DLL...", "&Importer DLL...")));
  DlgBtn->setText(Q(ByLanguage("&Einstellungen...", "&Configure...", "&Configurer...")));
}

void TDLLDlg::showEvent(QShowEvent* event) {
  TForm::showEvent(event);
  ListEntryPoints();
}

void TDLLDlg::ReleaseLibrary() {
  if (module_) FreeLibrary(module_);
  module_ = nullptr;
  entries_.Clear();
}

void TDLLDlg::ListEntryPoints() {
  Memo1->clear();
  // Loaded before the earlier reference goes, so that listing the same file again
  // (after its configuration, say) does not unload and reload it.
  const HMODULE previous = std::exchange(module_, dllimport::LoadFor(Path));
  entries_.Clear();
  if (previous) FreeLibrary(previous);
  if (module_) entries_.Bind(module_);
  // The dialog never calls the initial-value functions.
  Label1->setText(Path.empty() ? Q(ByLanguage("Keine DLL-Datei geladen.", "No DLL file loaded.", "")) : Q(Path));
  QStringList lines;
  const auto count = [&](TDllEntry e) {
    if (!entries_.Has(e)) return;
    int n = 0;
    Call(DllEntryName(e), [&] { n = entries_.Get<KorvixNumInputs>(e)() & 0xFF; });
    lines << Q(std::string(DllEntryName(e)) + " = " + std::to_string(n));
  };
  count(TDllEntry::NumInputs);
  count(TDllEntry::NumOutputs);
  for (TDllEntry e : kListed)
    if (entries_.Has(e)) lines << Q(DllEntryName(e));
  if (lines.isEmpty()) {
    const char* none = ByLanguage("Keine Funktionen importiert.", "No functions imported.", "");
    if (*none) lines << Q(none);
  }
  Memo1->setPlainText(lines.join('\n'));
  Memo1->moveCursor(QTextCursor::Start);
  DlgBtn->setEnabled(entries_.Has(TDllEntry::Configure) || entries_.Has(TDllEntry::CConfigure));
}

void TDLLDlg::Button1Click() {
  TOpenDialog open;
  open.Owner = this;
  open.Filter = "Dynamic Link Libraries (*.so)|*.so";
  open.DefaultExt = "so";
  open.FileMustExist = true;
  open.InitialDir = files::ExtractFilePath(Path);
  if (!open.Execute()) return;
  Path = open.FileName;
  ListEntryPoints();
}

void TDLLDlg::DlgBtnClick() {
  // The library's dialog takes the wheel as the program's own dialogs do.
  const TWheelOnlyWhenFocusedInShownWindows wheel;
  if (entries_.Has(TDllEntry::Configure) && UserExt)
    Call("Configure", [&] { entries_.Get<KorvixConfigure>(TDllEntry::Configure)(UserExt); });
  if (entries_.Has(TDllEntry::CConfigure) && UserDbl) {
    CConfigureRan = true;
    Call("CConfigure", [&] { entries_.Get<KorvixCConfigure>(TDllEntry::CConfigure)(UserDbl); });
  }
  ListEntryPoints();
}

int TBTDLL::EditInWindow() {
  TDLLDlg dlg;
  SetUserNumber();
  dlg.Path = LibraryPath;
  UserToDouble();
  dlg.UserExt = Ext.PUser;
  dlg.UserDbl = Dbl.PUser;
  const int result = ExecModal(dlg);
  if (result == mrOk) {
    // The values CConfigure set are taken over before the binding's initial-value calls
    // see the user values, so they survive a library that also has CInitValues.
    if (dlg.CConfigureRan) UserToExtended();
    BindLibrary(dlg.Path);
  }
  // Only now: the library the dialog loaded and configured stays loaded into the binding.
  dlg.ReleaseLibrary();
  return result;
}
