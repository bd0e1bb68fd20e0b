// What a component, driver or instrument sees of the property dialog: a sink it
// describes its settings to as rows bound to its own variables, each answering
// with a small handle for callers that enable, hint or react to a row. The sheet
// of the dialog library implements it; without that library (a headless program)
// the dialog shows nothing, binds nothing and answers Cancel.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "core/Format.h"
#include "platform/Types.h"

class THotkey;
class TStringList;
struct TFont;

// One row of the sheet as its filler steers it. Each row kind answers the value
// accessors of its editor (combo: item index and text, edit and file: text, check,
// spin: value, format, sync, frame and dialog rows: the label); the others do nothing.
class TPropRow {
 public:
  virtual ~TPropRow() = default;

  // Fired whenever the user (or a caller through a setter) changes the editor's value.
  std::function<void()> OnChange;

  virtual void SetEnabled(bool enabled) = 0;
  virtual bool Enabled() const = 0;
  virtual void SetFontColor(TColor color) = 0;
  virtual void SetCaptionColor(TColor color) = 0;
  virtual TColor CaptionColor() const = 0;
  // Hidden rows take no room once the rows are arranged again.
  virtual void SetVisible(bool visible) = 0;
  virtual bool Visible() const = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  virtual std::string Caption() const = 0;

  virtual int ItemIndex() const { return -1; }
  virtual void SetItemIndex(int) {}
  virtual int ItemCount() const { return 0; }
  virtual std::string Text() const { return {}; }
  virtual void SetText(std::string_view) {}
  virtual bool Checked() const { return false; }
  virtual void SetChecked(bool) {}
  virtual int Value() const { return 0; }
  virtual void SetValue(int) {}
  virtual std::string LabelText() const { return {}; }
  virtual void SetLabelText(std::string_view) {}
  // Edit rows: each character shown as the mask (a password), or only digits accepted.
  virtual void SetPasswordChar(char32_t) {}
  virtual void SetDigitsOnly() {}
};

// The picture sets a picture combo offers: the knob pictures and the meter layouts.
enum class TPictureSet { Knobs, Meters };

// The row kinds of the sheet, in the order the dialog shows them. Rows write back on
// OK only; format, sync, frame and dialog rows as soon as their own dialog is confirmed.
class IPropertySink {
 public:
  virtual ~IPropertySink() = default;

  virtual TPropRow* AddColor(std::string caption, TColor& color) = 0;
  virtual TPropRow* AddFontName(std::string caption, TFont& font) = 0;
  virtual TPropRow* AddFontStyle(std::string caption, TFont& font) = 0;
  // actions nullptr: no action list; the action index is then written as -1.
  virtual TPropRow* AddHotkey(std::string caption, THotkey& hotkey, const std::vector<std::string>* actions) = 0;
  virtual TPropRow* AddCombo(std::string caption, int& itemIndex, const std::vector<std::string>& items, int width) = 0;
  virtual TPropRow* AddImageCombo(std::string caption, int& itemIndex, const std::vector<std::string>& items, int width,
                                  TPictureSet pictures) = 0;
  virtual TPropRow* AddEditCombo(std::string caption, std::string& text, const std::vector<std::string>& items,
                                 int width) = 0;
  virtual TPropRow* AddCaption(std::string caption) = 0;
  // maxLength 0: no limit.
  virtual TPropRow* AddEdit(std::string caption, std::string& text, int maxLength, int width) = 0;
  virtual TPropRow* AddMemo(std::string caption, TStringList& lines, int width, int height) = 0;
  virtual TPropRow* AddCheck(std::string caption, bool& flag) = 0;
  // filter as "Text (*.txt)|*.TXT|Alle|*.*"; defaultExt without dot.
  virtual TPropRow* AddFile(std::string caption, std::string& fileName, int maxLength, int width, std::string filter,
                            std::string defaultExt) = 0;
  virtual TPropRow* AddSaveFile(std::string caption, std::string& fileName, int maxLength, int width,
                                std::string filter, std::string defaultExt) = 0;
  virtual TPropRow* AddSpin(std::string caption, int& value, int minimum, int maximum, int width) = 0;
  virtual TPropRow* AddRange(std::string caption, std::string& low, std::string& high, int unused = 0) = 0;
  virtual TPropRow* AddDayTime(std::string caption, TDateTime& time) = 0;
  // onAllChannels set: the format dialog offers to take the format for every channel
  // and calls it with the confirmed format.
  virtual TPropRow* AddFormatRow(std::string caption, TFormat& format,
                                 std::function<void(const TFormat&)> onAllChannels = {}) = 0;
  virtual TPropRow* AddSyncRow(std::string caption, std::string& bytes) = 0;
  virtual TPropRow* AddFrameRow(std::string caption, std::string& prefix, std::string& suffix) = 0;
  // A row that opens a dialog of the caller's: show gets the row's caption and returns
  // the modal result, which goes to modalResult; afterClose runs after every click.
  virtual TPropRow* AddDialogRow(std::string caption, int& modalResult, std::function<int(const std::string&)> show,
                                 std::function<void()> afterClose = {}) = 0;
};

// The property dialog around a sheet: caption, help context, the pins button of
// hardware components, shown modally (the modal result; every row frees at close).
class IPropertyDialog {
 public:
  virtual ~IPropertyDialog() = default;
  virtual IPropertySink& Rows() = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  virtual std::string Caption() const = 0;
  // 0: no help.
  virtual void SetHelpContext(int helpContext) = 0;
  virtual void ShowPinBtn(bool visible = true) = 0;
  // On OK every row writes back in order. Frees the rows.
  virtual int ShowModal() = 0;
  // Rows stacked and the dialog fitted to them, for callers that show or hide rows
  // while the dialog is open.
  virtual void FitToRows() = 0;
};

// Where property dialogs come from: the program's shared one and fresh ones for the
// dialogs a driver opens from its own (a pin's settings).
class IPropertyDialogs {
 public:
  virtual ~IPropertyDialogs() = default;
  virtual IPropertyDialog& Shared() = 0;
  virtual std::unique_ptr<IPropertyDialog> Fresh() = 0;
};

// What a dialog's entry adds to a stored device, board, port or clock this machine
// does not report or the row does not offer: " (hier nicht vorhanden)" in the
// chosen language.
std::string NotPresentHere();

// A drop-down row whose entries stand for numbers (a device, port or board) and
// which keeps a stored number none of them stands for: a project from another
// machine, a settings file or an older build brought it. That number gets an
// entry of its own after the others and stays stored while that entry is left
// picked; only another entry picked replaces it.
class TKeptNumber {
 public:
  // The row's entries: items, entry i standing for numbers[i] (for i itself
  // when numbers is empty), then `ownEntry` when no entry stands for stored.
  std::vector<std::string> Entries(std::vector<std::string> items, int stored, const std::string& ownEntry,
                                   std::vector<int> numbers = {});
  // The entry that shows the stored number: the one to bind to the row.
  int Shown() const { return shown_; }
  // The number the row leaves for the entry picked: the stored one for the entry
  // that showed it (and for none), else the number that entry stands for.
  int Picked(int entry) const;

 private:
  std::vector<int> numbers_;
  int stored_ = 0;
  int shown_ = 0;
};

// Installs the dialogs (not owned); nullptr restores the headless default. Returns the previous one.
IPropertyDialogs* SetPropertyDialogs(IPropertyDialogs* dialogs);
IPropertyDialog& PropertyDialog();
std::unique_ptr<IPropertyDialog> NewPropertyDialog();

// Components and drivers whose settings need a window of their own: the dialog
// library of their family installs the window for the class; without it the
// object's dialog shows nothing and answers Cancel.
namespace dialogs {

void SetOwnWindow(std::type_index type, std::function<int(void*)> window);
int ShowOwnWindow(std::type_index type, void* object);

template <class T>
void SetOwnWindow(std::function<int(T&)> window) {
  SetOwnWindow(typeid(T), [window = std::move(window)](void* object) { return window(*static_cast<T*>(object)); });
}
template <class T>
int ShowOwnWindow(T& object) {
  return ShowOwnWindow(typeid(T), &object);
}

}  // namespace dialogs
