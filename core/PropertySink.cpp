/*
 * Supplies the property dialogs used while no dialog library is installed, and the lookups that
 * hand callers whichever dialogs are current. PropertyDialog and NewPropertyDialog consult the
 * installed pointer on each call, so a change through SetPropertyDialogs counts from the next
 * request on, while references obtained earlier still lead to the former provider. A separate
 * table maps a class's type to a window function of its own. TKeptNumber stands apart from both:
 * Entries builds a drop-down's list and remembers which number each entry means, and Picked later
 * turns the chosen entry back into a number, so Entries has to run first.
 */
#include "core/PropertySink.h"

#include <algorithm>
#include <unordered_map>

#include "core/Translate.h"
#include "platform/Dialogs.h"

namespace {

// Stores what a caller can read back (caption, caption colour, enabled, visible), so code that
// sets a row and then queries it gets its own values. The editor accessors keep the base class's
// defaults, and no setter here fires OnChange.
class TNullRow final : public TPropRow {
 public:
  explicit TNullRow(std::string caption) : caption_(std::move(caption)) {}
  void SetEnabled(bool enabled) override { enabled_ = enabled; }
  bool Enabled() const override { return enabled_; }
  void SetFontColor(TColor) override {}
  void SetCaptionColor(TColor color) override { captionColor_ = color; }
  TColor CaptionColor() const override { return captionColor_; }
  void SetVisible(bool visible) override { visible_ = visible; }
  bool Visible() const override { return visible_; }
  void SetCaption(const std::string& caption) override { caption_ = caption; }
  std::string Caption() const override { return caption_; }

 private:
  std::string caption_;
  bool enabled_ = true;
  bool visible_ = true;
  TColor captionColor_ = clr::Black;
};

// Without the dialog library nothing is shown: the rows bind nothing, so the
// caller's variables stay as they are, and every dialog answers Cancel.
class THeadlessDialog final : public IPropertyDialog, public IPropertySink {
 public:
  IPropertySink& Rows() override { return *this; }
  void SetCaption(const std::string& caption) override { caption_ = caption; }
  std::string Caption() const override { return caption_; }
  void SetHelpContext(int) override {}
  void ShowPinBtn(bool) override {}
  int ShowModal() override {
    // Destroys the rows handed out since the last call; a TPropRow pointer the caller kept is
    // dangling from here on.
    rows_.clear();
    return mrCancel;
  }
  void FitToRows() override {}

  TPropRow* AddColor(std::string c, TColor&) override { return Row(std::move(c)); }
  TPropRow* AddFontName(std::string c, TFont&) override { return Row(std::move(c)); }
  TPropRow* AddFontStyle(std::string c, TFont&) override { return Row(std::move(c)); }
  TPropRow* AddHotkey(std::string c, THotkey&, const std::vector<std::string>*) override { return Row(std::move(c)); }
  TPropRow* AddCombo(std::string c, int&, const std::vector<std::string>&, int) override { return Row(std::move(c)); }
  TPropRow* AddImageCombo(std::string c, int&, const std::vector<std::string>&, int, TPictureSet) override {
    return Row(std::move(c));
  }
  TPropRow* AddEditCombo(std::string c, std::string&, const std::vector<std::string>&, int) override {
    return Row(std::move(c));
  }
  TPropRow* AddCaption(std::string c) override { return Row(std::move(c)); }
  TPropRow* AddEdit(std::string c, std::string&, int, int) override { return Row(std::move(c)); }
  TPropRow* AddMemo(std::string c, TStringList&, int, int) override { return Row(std::move(c)); }
  TPropRow* AddCheck(std::string c, bool&) override { return Row(std::move(c)); }
  TPropRow* AddFile(std::string c, std::string&, int, int, std::string, std::string) override {
    return Row(std::move(c));
  }
  TPropRow* AddSaveFile(std::string c, std::string&, int, int, std::string, std::string) override {
    return Row(std::move(c));
  }
  TPropRow* AddSpin(std::string c, int&, int, int, int) override { return Row(std::move(c)); }
  TPropRow* AddRange(std::string c, std::string&, std::string&, int) override { return Row(std::move(c)); }
  TPropRow* AddDayTime(std::string c, TDateTime&) override { return Row(std::move(c)); }
  TPropRow* AddFormatRow(std::string c, TFormat&, std::function<void(const TFormat&)>) override {
    return Row(std::move(c));
  }
  TPropRow* AddSyncRow(std::string c, std::string&) override { return Row(std::move(c)); }
  TPropRow* AddFrameRow(std::string c, std::string&, std::string&) override { return Row(std::move(c)); }
  TPropRow* AddDialogRow(std::string c, int&, std::function<int(const std::string&)>, std::function<void()>) override {
    return Row(std::move(c));
  }

 private:
  // The dialog owns the row. Holding it by unique_ptr keeps the returned address valid while later
  // rows make the vector grow.
  TPropRow* Row(std::string caption) {
    rows_.push_back(std::make_unique<TNullRow>(std::move(caption)));
    return rows_.back().get();
  }
  std::string caption_;
  std::vector<std::unique_ptr<TNullRow>> rows_;
};

class THeadlessDialogs final : public IPropertyDialogs {
 public:
  IPropertyDialog& Shared() override { return shared_; }
  std::unique_ptr<IPropertyDialog> Fresh() override { return std::make_unique<THeadlessDialog>(); }

 private:
  THeadlessDialog shared_;
};

IPropertyDialogs& HeadlessDialogs() {
  static THeadlessDialogs dialogs;
  return dialogs;
}

// Returns the pointer by reference so that SetPropertyDialogs can assign through it. As a
// function-local static it is null before the first caller reaches it, whatever order the
// program's static objects are built in.
IPropertyDialogs*& Installed() {
  static IPropertyDialogs* installed = nullptr;
  return installed;
}

IPropertyDialogs& Dialogs() { return Installed() ? *Installed() : HeadlessDialogs(); }

}  // namespace

IPropertyDialogs* SetPropertyDialogs(IPropertyDialogs* dialogs) {
  IPropertyDialogs* previous = Installed();
  Installed() = dialogs;
  return previous;
}

IPropertyDialog& PropertyDialog() { return Dialogs().Shared(); }
std::unique_ptr<IPropertyDialog> NewPropertyDialog() { return Dialogs().Fresh(); }

namespace dialogs {

namespace {
std::unordered_map<std::type_index, std::function<int(void*)>>& OwnWindows() {
  static std::unordered_map<std::type_index, std::function<int(void*)>> windows;
  return windows;
}
}  // namespace

// A second call for the same type replaces the earlier window; an empty function makes
// ShowOwnWindow answer mrCancel.
void SetOwnWindow(std::type_index type, std::function<int(void*)> window) { OwnWindows()[type] = std::move(window); }

int ShowOwnWindow(std::type_index type, void* object) {
  const auto it = OwnWindows().find(type);
  // The object must really be of the class named by the type, because the window installed by the
  // template casts the void pointer back unchecked.
  return it == OwnWindows().end() || !it->second ? mrCancel : it->second(object);
}

}  // namespace dialogs

std::string NotPresentHere() { return ByLanguage(" (hier nicht vorhanden)", " (not present here)", " (absent ici)"); }

std::vector<std::string> TKeptNumber::Entries(std::vector<std::string> items, int stored, const std::string& ownEntry,
                                              std::vector<int> numbers) {
  if (numbers.empty())
    for (int i = 0; i < static_cast<int>(items.size()); ++i) numbers.push_back(i);
  // Leaves one number per entry: surplus numbers are dropped, and entries without one get -1. A
  // stored -1 then matches such an entry and adds none of its own.
  numbers.resize(items.size(), -1);
  const auto at = std::find(numbers.begin(), numbers.end(), stored);
  if (at == numbers.end()) {
    items.push_back(ownEntry);
    numbers.push_back(stored);
  }
  // Searched again because the push_back may have invalidated the iterator. With numbers 3 and 5
  // and a stored 7, the own entry becomes entry 2 and is shown; with a stored 5, entry 1 is. Among
  // duplicates the first is shown.
  shown_ = static_cast<int>(std::find(numbers.begin(), numbers.end(), stored) - numbers.begin());
  numbers_ = std::move(numbers);
  stored_ = stored;
  return items;
}

int TKeptNumber::Picked(int entry) const {
  // For numbers 3, 5, 7 with entry 2 shown, Picked(0) gives 3, while Picked(2) and Picked(-1) both
  // give the stored 7.
  if (entry == shown_ || entry < 0 || entry >= static_cast<int>(numbers_.size())) return stored_;
  return numbers_[static_cast<std::size_t>(entry)];
}
