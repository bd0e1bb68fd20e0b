// Message boxes, input and choice dialogs. Every one of them goes through one
// replaceable handler: the program shows Qt dialogs (platform/ui/QtDialogs.h),
// a test answers from a script (testsupport/platform/TestDialogs.h) and nothing
// ever waits for a user. Once modal dialogs are ended (platform/ModalState.h) none opens: each
// answers at once as if cancelled (Cancel, else No, else Abort, else OK).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/Types.h"

class QWidget;

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp, mbClose };

class TMsgDlgButtons {
 public:
  constexpr TMsgDlgButtons() = default;
  constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons) {
    for (auto b : buttons) bits_ |= Bit(b);
  }
  constexpr bool Contains(TMsgDlgBtn b) const { return (bits_ & Bit(b)) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr TMsgDlgButtons& operator<<(TMsgDlgBtn b) {
    bits_ |= Bit(b);
    return *this;
  }
  // In the order the buttons are shown.
  std::vector<TMsgDlgBtn> List() const;
  friend constexpr bool operator==(TMsgDlgButtons, TMsgDlgButtons) = default;

 private:
  static constexpr std::uint32_t Bit(TMsgDlgBtn b) { return std::uint32_t{1} << static_cast<unsigned>(b); }
  std::uint32_t bits_ = 0;
};

inline constexpr TMsgDlgButtons mbYesNo{mbYes, mbNo};
inline constexpr TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline constexpr TMsgDlgButtons mbYesAllNoAllCancel{mbYes, mbYesToAll, mbNo, mbNoToAll, mbCancel};
inline constexpr TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline constexpr TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};
inline constexpr TMsgDlgButtons mbAbortIgnore{mbAbort, mbIgnore};

// Modal results.
constexpr int mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7,
              mrAll = 8, mrNoToAll = 9, mrYesToAll = 10, mrClose = 11;

// MessageBox flags and results (the results share the modal results' numbers).
constexpr unsigned MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4,
                   MB_RETRYCANCEL = 0x5, MB_TYPEMASK = 0xF;
constexpr unsigned MB_ICONHAND = 0x10, MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30, MB_ICONASTERISK = 0x40,
                   MB_ICONERROR = MB_ICONHAND, MB_ICONSTOP = MB_ICONHAND, MB_ICONWARNING = MB_ICONEXCLAMATION,
                   MB_ICONINFORMATION = MB_ICONASTERISK, MB_ICONMASK = 0xF0;
constexpr unsigned MB_DEFBUTTON1 = 0x000, MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200, MB_DEFBUTTON4 = 0x300,
                   MB_DEFMASK = 0xF00;
constexpr unsigned MB_APPLMODAL = 0x0000, MB_SYSTEMMODAL = 0x1000, MB_TASKMODAL = 0x2000, MB_SETFOREGROUND = 0x10000,
                   MB_TOPMOST = 0x40000;
constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;

int ModalResultOf(TMsgDlgBtn button);

enum class TDialogKind { MessageDlg, ShowMessage, MessageBox, InputQuery, OpenFile, SaveFile, SelectFolder, ChooseColor };

// One request of any kind; each kind fills the fields it uses.
struct TDialogRequest {
  TDialogKind Kind = TDialogKind::MessageDlg;
  std::string Text;     // message; the prompt of InputQuery
  std::string Caption;  // window caption or dialog title; empty: the default for the kind
  TMsgDlgType Type = mtCustom;
  TMsgDlgButtons Buttons;
  TMsgDlgBtn DefaultButton = mbOK;
  unsigned Flags = 0;  // MessageBox flags as passed
  int HelpCtx = 0;
  QWidget* Owner = nullptr;
  std::string Value;  // InputQuery: the value shown; file dialogs: the file name; folder: the start folder
  std::string Filter;  // "Text (*.txt)|*.TXT|Alle|*.*"
  int FilterIndex = 1;  // the filter shown first, counted from 1
  std::string InitialDir;
  std::string DefaultExt;  // without dot
  bool OverwritePrompt = false;
  bool PathMustExist = false;
  bool FileMustExist = false;
  TColor Color = clr::Black;
  std::vector<TColor> CustomColors;
};

struct TDialogAnswer {
  // Message kinds: the modal result of the button pressed. Other kinds: mrOk or mrCancel.
  int Result = mrCancel;
  std::string Value;  // text entered, path chosen
  TColor Color = clr::Black;
  std::vector<TColor> CustomColors;
};

// The answer of a dialog ended from outside before the user confirmed anything.
TDialogAnswer CancelledAnswer(const TDialogRequest& r);

class IDialogService {
 public:
  virtual ~IDialogService() = default;
  virtual TDialogAnswer Show(const TDialogRequest& request) = 0;
};

// Installs a handler and returns the one it replaces. With none (nullptr) a
// message goes to standard error and every dialog is cancelled.
IDialogService* SetDialogService(IDialogService* service);
IDialogService& DialogService();

class TDialogServiceScope {
 public:
  explicit TDialogServiceScope(IDialogService* service) : previous_(SetDialogService(service)) {}
  ~TDialogServiceScope() { SetDialogService(previous_); }
  TDialogServiceScope(const TDialogServiceScope&) = delete;
  TDialogServiceScope& operator=(const TDialogServiceScope&) = delete;

 private:
  IDialogService* previous_;
};

// Messages pass through this before they are shown: the program installs the
// translation of the texts its lower layers compose; none shows them as they are.
using TMessageLocalizer = std::string (*)(const std::string& text);
TMessageLocalizer SetMessageLocalizer(TMessageLocalizer localizer);

// Default button when none is named: OK, else Yes, else Retry, else the first one shown.
TMsgDlgBtn DefaultButtonFor(TMsgDlgButtons buttons);
int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx = 0);
int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx,
               TMsgDlgBtn defaultButton);
void ShowMessage(const std::string& text);
int MessageBox(const std::string& text, const std::string& caption, unsigned flags);
int MessageBox(QWidget* owner, const std::string& text, const std::string& caption, unsigned flags);
// The request a MessageBox call makes: buttons, icon and default button decoded from the flags.
TDialogRequest MessageBoxRequest(const std::string& text, const std::string& caption, unsigned flags);
// True when confirmed; value changes only then.
bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value);
// True when a folder was chosen; dir is the start folder and receives the choice.
bool SelectDirectory(const std::string& caption, std::string& dir, QWidget* owner = nullptr);

// The file dialog components of a form: set the properties, call Execute.
struct TFileDialog {
  std::string Title;
  std::string Filter;
  int FilterIndex = 1;  // counted from 1
  std::string InitialDir;
  std::string DefaultExt;
  std::string FileName;  // in: proposed; out: chosen
  bool OverwritePrompt = false;
  bool PathMustExist = false;
  bool FileMustExist = false;
  QWidget* Owner = nullptr;

 protected:
  bool Run(TDialogKind kind);
};

struct TOpenDialog : TFileDialog {
  bool Execute() { return Run(TDialogKind::OpenFile); }
};

struct TSaveDialog : TFileDialog {
  bool Execute() { return Run(TDialogKind::SaveFile); }
};

struct TColorDialog {
  TColor Color = clr::Black;
  std::vector<TColor> CustomColors;
  QWidget* Owner = nullptr;
  bool Execute();
};

// "Text (*.txt)|*.TXT|Alle|*.*" as Qt name filters: "Text (*.txt) (*.TXT)", "Alle (*.*)".
std::vector<std::string> QtNameFilters(const std::string& filter);
