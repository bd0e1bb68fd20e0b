// The property sheet: a vertical list of rows, each a caption and an editor bound to
// one variable of its caller. Components, text labels, macros, panel elements and
// drivers fill it; OK writes every row back, Cancel none, and the rows that open a
// further dialog (format, sync, frame, dialog) write back as soon as that one is
// confirmed. Every component includes this header, so it names Qt classes only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Format.h"
#include "core/PropertySink.h"
#include "platform/Types.h"

class QCheckBox;
class QComboBox;
class QDialog;
class QFontComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QToolButton;
class QWidget;
class TImageList;
class TScrollBoxEx;
class TStringList;
class THotkey;
struct TFont;

// The minimum width of a row.
constexpr int kPropRowMinWidth = 180;

// One row's panel: the caption in NamePanel at the left, the editor controls in PropPanel.
// The typed accessors let callers react to and steer the editor without Qt.
class TPropEditor : public TPropRow {
 public:
  explicit TPropEditor(QWidget* parent);
  ~TPropEditor() override;
  TPropEditor(const TPropEditor&) = delete;
  TPropEditor& operator=(const TPropEditor&) = delete;

  QFrame* Panel;
  QFrame* NamePanel;
  QLabel* NameLabel;
  QFrame* PropPanel;
  QToolButton* ChangeBtn;  // "...": only on the rows that open a further dialog

  void SetEnabled(bool enabled) override;
  bool Enabled() const override;
  void SetFontColor(TColor color) override;
  // The colour of the row's caption (black by default).
  void SetCaptionColor(TColor color) override;
  TColor CaptionColor() const override;
  // Hidden rows take no room once the rows are arranged again (FitToRows).
  void SetVisible(bool visible) override;
  bool Visible() const override;
  int Height() const;
  // The row's caption, for rows whose meaning follows another row.
  void SetCaption(const std::string& caption) override;
  std::string Caption() const override;

  // The right edge of the rightmost visible editor control in PropPanel, ChangeBtn aside.
  virtual int EditorRight() const;
  // Places NamePanel, PropPanel and the buttons after a change of size.
  virtual void LayoutParts();

 protected:
  void Changed();
};

class TColorPropEditor : public TPropEditor {
 public:
  explicit TColorPropEditor(QWidget* parent);
  QToolButton* Swatch;
  TColor Color() const { return color_; }
  void SetColor(TColor color);

 private:
  TColor color_ = clr::Black;
};

class TFontNamePropEditor : public TPropEditor {
 public:
  explicit TFontNamePropEditor(QWidget* parent);
  QFontComboBox* FontCombo;
  QComboBox* SizeCombo;
  std::string FontName() const;
  int FontSize() const;  // 0 when the size text is no number
};

class TFontStylePropEditor : public TPropEditor {
 public:
  explicit TFontStylePropEditor(QWidget* parent);
  QToolButton* BoldBtn;
  QToolButton* ItalicBtn;
  QToolButton* StrikeBtn;
  QToolButton* UnderBtn;
  unsigned Styles() const;  // TFontStyles
  void SetStyles(unsigned styles);
};

class THotkeyPropEditor : public TPropEditor {
 public:
  explicit THotkeyPropEditor(QWidget* parent);
  QComboBox* KeyCombo;
  QToolButton* CtrlBtn;
  QToolButton* AltBtn;
  QToolButton* ShiftBtn;
  QComboBox* ActionCombo;
};

class TComboPropEditor : public TPropEditor {
 public:
  TComboPropEditor(QWidget* parent, bool editable);
  QComboBox* Combo;
  int ItemIndex() const override;  // -1: nothing selected
  void SetItemIndex(int index) override;
  std::string Text() const override;
  void SetText(std::string_view text) override;
  int ItemCount() const override;
  // What the closed box shows of the chosen entry: all of it, or its two ends around
  // "…" when the box is too narrow (the whole entry is the tool tip then).
  std::string ShownText() const;
};
using TImageComboPropEditor = TComboPropEditor;
using TEditComboPropEditor = TComboPropEditor;

class TCaptionPropEditor : public TPropEditor {
 public:
  explicit TCaptionPropEditor(QWidget* parent);
  QLabel* HeaderLabel;
  int EditorRight() const override;
  void LayoutParts() override;
};

class TEditPropEditor : public TPropEditor {
 public:
  explicit TEditPropEditor(QWidget* parent);
  QLineEdit* Edit;
  std::string Text() const override;
  void SetText(std::string_view text) override;
  // The mask comes from the style of this one editor, so no other edit changes.
  void SetPasswordChar(char32_t mask) override;
  void SetDigitsOnly() override;
  void LayoutParts() override;

 private:
  void TextChanged();
  void LinkClick();
};

class TMemoPropEditor : public TPropEditor {
 public:
  explicit TMemoPropEditor(QWidget* parent);
  QPlainTextEdit* Memo;
};

class TCheckPropEditor : public TPropEditor {
 public:
  explicit TCheckPropEditor(QWidget* parent);
  QCheckBox* Check;
  bool Checked() const override;
  void SetChecked(bool checked) override;
};

class TFilePropEditor : public TPropEditor {
 public:
  TFilePropEditor(QWidget* parent, bool save);
  QLineEdit* Edit;
  QToolButton* BrowseBtn;
  std::string Filter;
  std::string DefaultExt;
  std::string Text() const override;
  void SetText(std::string_view text) override;
  void SetEditorWidth(int width);
  // The system's open or save dialog; the edit takes the chosen name.
  void Browse();

 private:
  bool save_;
};
using TSaveFilePropEditor = TFilePropEditor;

class TSpinPropEditor : public TPropEditor {
 public:
  explicit TSpinPropEditor(QWidget* parent);
  QSpinBox* Spin;
  int Value() const override;
  void SetValue(int value) override;
};

class TRangePropEditor : public TPropEditor {
 public:
  explicit TRangePropEditor(QWidget* parent);
  QLineEdit* LowEdit;
  QLineEdit* HighEdit;
};

class TDayTimePropEditor : public TPropEditor {
 public:
  explicit TDayTimePropEditor(QWidget* parent);
  QSpinBox* Hours;
  QSpinBox* Minutes;
  QSpinBox* Seconds;
};

// Format, sync, frame and dialog rows: a label, and "..." for the further dialog.
class TLabelPropEditor : public TPropEditor {
 public:
  explicit TLabelPropEditor(QWidget* parent);
  QLabel* Label;
  std::string LabelText() const override;
  void SetLabelText(std::string_view text) override;
  // A click on the label, on PropPanel or on "...".
  std::function<void()> OnClick;
};
using TFormatPropEditor = TLabelPropEditor;
using TSyncPropEditor = TLabelPropEditor;
using TDialogPropEditor = TLabelPropEditor;

// One row: caption, editor and the caller's variable(s).
class TProp {
 public:
  explicit TProp(std::string caption) : Caption(std::move(caption)) {}
  virtual ~TProp();
  TProp(const TProp&) = delete;
  TProp& operator=(const TProp&) = delete;

  std::string Caption;
  std::unique_ptr<TPropEditor> Editor;

  // What the row's button or editor area does; nothing by default.
  virtual void Click() {}
  // OK: the editor's value into the variable.
  virtual void WriteBack() {}
  virtual bool IsHeader() const { return false; }
};

class TColorProp : public TProp {
 public:
  TColorProp(std::string caption, TColor& var) : TProp(std::move(caption)), var_(var) {}
  void Click() override;
  void WriteBack() override;

 private:
  TColor& var_;
};

class TFontNameProp : public TProp {
 public:
  TFontNameProp(std::string caption, TFont& var) : TProp(std::move(caption)), var_(var) {}
  void WriteBack() override;

 private:
  TFont& var_;
};

class TFontStyleProp : public TProp {
 public:
  TFontStyleProp(std::string caption, TFont& var) : TProp(std::move(caption)), var_(var) {}
  void WriteBack() override;

 private:
  TFont& var_;
};

class THotkeyProp : public TProp {
 public:
  THotkeyProp(std::string caption, THotkey& var, bool hasActions)
      : TProp(std::move(caption)), var_(var), hasActions_(hasActions) {}
  void WriteBack() override;

 private:
  THotkey& var_;
  bool hasActions_;
};

class TComboProp : public TProp {
 public:
  TComboProp(std::string caption, int& var) : TProp(std::move(caption)), var_(var) {}
  void WriteBack() override;

 private:
  int& var_;
};
using TImageComboProp = TComboProp;

class TEditComboProp : public TProp {
 public:
  TEditComboProp(std::string caption, std::string& var) : TProp(std::move(caption)), var_(var) {}
  void WriteBack() override;

 private:
  std::string& var_;
};

class TCaptionProp : public TProp {
 public:
  using TProp::TProp;
  bool IsHeader() const override { return true; }
  bool Collapsed = false;
};

class TEditProp : public TProp {
 public:
  TEditProp(std::string caption, std::string& var) : TProp(std::move(caption)), var_(var) {}
  void WriteBack() override;

 private:
  std::string& var_;
};

class TMemoProp : public TProp {
 public:
  TMemoProp(std::string caption, TStringList& var) : TProp(std::move(caption)), var_(var) {}
  void WriteBack() override;

 private:
  TStringList& var_;
};

class TCheckProp : public TProp {
 public:
  TCheckProp(std::string caption, bool& var) : TProp(std::move(caption)), var_(var) {}
  void WriteBack() override;

 private:
  bool& var_;
};

class TFileProp : public TProp {
 public:
  TFileProp(std::string caption, std::string& var) : TProp(std::move(caption)), var_(var) {}
  void WriteBack() override;

 private:
  std::string& var_;
};
using TSaveFileProp = TFileProp;

class TSpinProp : public TProp {
 public:
  TSpinProp(std::string caption, int& var) : TProp(std::move(caption)), var_(var) {}
  void WriteBack() override;

 private:
  int& var_;
};

class TRangeProp : public TProp {
 public:
  TRangeProp(std::string caption, std::string& low, std::string& high)
      : TProp(std::move(caption)), var_(low), var2_(high) {}
  void WriteBack() override;

 private:
  std::string& var_;
  std::string& var2_;
};

class TDayTimeProp : public TProp {
 public:
  TDayTimeProp(std::string caption, TDateTime& var) : TProp(std::move(caption)), var_(var) {}
  void WriteBack() override;

 private:
  TDateTime& var_;
};

class TFormatProp : public TProp {
 public:
  TFormatProp(std::string caption, TFormat& var) : TProp(std::move(caption)), var_(var) {}
  void Click() override;
  // Set to offer "Format für alle Kanäle übernehmen"; called with the confirmed format.
  std::function<void(const TFormat&)> OnAllChannels;

 private:
  TFormat& var_;
};

class TSyncProp : public TProp {
 public:
  TSyncProp(std::string caption, std::string& var) : TProp(std::move(caption)), var_(var) {}
  void Click() override;

 private:
  std::string& var_;
};

class TFrameProp : public TProp {
 public:
  TFrameProp(std::string caption, std::string& prefix, std::string& suffix)
      : TProp(std::move(caption)), var_(prefix), var2_(suffix) {}
  void Click() override;

 private:
  std::string& var_;
  std::string& var2_;
};

class TDialogProp : public TProp {
 public:
  TDialogProp(std::string caption, int& var, QDialog* form) : TProp(std::move(caption)), var_(var), Form(form) {}
  void Click() override;
  std::function<void(TDialogProp*)> OnBeforeShow;
  std::function<void(TDialogProp*)> OnAfterClose;
  // Without a form: shows the caller's dialog under the row's caption, returns its modal result.
  std::function<int(const std::string&)> Show;

 private:
  int& var_;

 public:
  QDialog* Form;  // not owned
};

// The sheet of the shared property dialog: the widget side of IPropertySink.
class TPropScrollbox final : public IPropertySink {
 public:
  explicit TPropScrollbox(QWidget* parent);
  ~TPropScrollbox() override;
  TPropScrollbox(const TPropScrollbox&) = delete;
  TPropScrollbox& operator=(const TPropScrollbox&) = delete;

  TScrollBoxEx* Box;  // the scroll box widget that holds the rows
  // Sum of the heights of the visible rows; the next row goes there.
  int RunningHeight = 0;
  // After a header was clicked and the rows were arranged again.
  std::function<void()> OnRowsChanged;

  TColorPropEditor* AddColor(std::string caption, TColor& color) override;
  TFontNamePropEditor* AddFontName(std::string caption, TFont& font) override;
  TFontStylePropEditor* AddFontStyle(std::string caption, TFont& font) override;
  // actions nullptr: no action list; the action index is then written as -1.
  THotkeyPropEditor* AddHotkey(std::string caption, THotkey& hotkey, const std::vector<std::string>* actions) override;
  TComboPropEditor* AddCombo(std::string caption, int& itemIndex, const std::vector<std::string>& items,
                             int width) override;
  TImageComboPropEditor* AddImageCombo(std::string caption, int& itemIndex, const std::vector<std::string>& items,
                                       int width, const TImageList& pictures);
  TEditComboPropEditor* AddEditCombo(std::string caption, std::string& text, const std::vector<std::string>& items,
                                     int width) override;
  TCaptionPropEditor* AddCaption(std::string caption) override;
  // maxLength 0: no limit.
  TEditPropEditor* AddEdit(std::string caption, std::string& text, int maxLength, int width) override;
  TMemoPropEditor* AddMemo(std::string caption, TStringList& lines, int width, int height) override;
  TCheckPropEditor* AddCheck(std::string caption, bool& flag) override;
  // filter as "Text (*.txt)|*.TXT|Alle|*.*"; defaultExt without dot.
  TFilePropEditor* AddFile(std::string caption, std::string& fileName, int maxLength, int width, std::string filter,
                           std::string defaultExt) override;
  TFilePropEditor* AddSaveFile(std::string caption, std::string& fileName, int maxLength, int width, std::string filter,
                               std::string defaultExt) override;
  TSpinPropEditor* AddSpin(std::string caption, int& value, int minimum, int maximum, int width) override;
  TRangePropEditor* AddRange(std::string caption, std::string& low, std::string& high, int unused = 0) override;
  TDayTimePropEditor* AddDayTime(std::string caption, TDateTime& time) override;
  // The format, sync, dialog and frame rows as the dialog library's own callers use them.
  TFormatProp* AddFormat(std::string caption, TFormat& format);
  TSyncProp* AddSync(std::string caption, std::string& bytes);
  // form nullptr: only the after-close event runs.
  TDialogProp* AddDialog(std::string caption, int& modalResult, QDialog* form);
  TFrameProp* AddFrame(std::string caption, std::string& prefix, std::string& suffix);

  // The rows the sink's callers see; the picture sets are the dialog's.
  TImageComboPropEditor* AddImageCombo(std::string caption, int& itemIndex, const std::vector<std::string>& items,
                                       int width, TPictureSet pictures) override;
  TLabelPropEditor* AddFormatRow(std::string caption, TFormat& format,
                                 std::function<void(const TFormat&)> onAllChannels) override;
  TLabelPropEditor* AddSyncRow(std::string caption, std::string& bytes) override;
  TLabelPropEditor* AddFrameRow(std::string caption, std::string& prefix, std::string& suffix) override;
  TLabelPropEditor* AddDialogRow(std::string caption, int& modalResult, std::function<int(const std::string&)> show,
                                 std::function<void()> afterClose) override;

  void ArrangeRows();
  void SizeNameColumn();
  void SizeEditorColumn();
  void HeaderClick(TCaptionProp* header);

  int RowCount() const { return static_cast<int>(rows_.size()); }
  TProp* Row(int index) const { return rows_[static_cast<std::size_t>(index)].get(); }
  int VisibleRowCount() const;
  // The width of the widest row (what the dialog fits itself to).
  int RowsWidth() const;

  // OK: every row in order writes its editor's value back.
  void WriteBack();
  // The first focusable editor control; nullptr when there is none.
  QWidget* FirstEditor() const;
  // Frees every row; the running height becomes 0.
  void Clear();

 private:
  template <class Prop, class Editor>
  Editor* AddRow(std::unique_ptr<Prop> prop, std::unique_ptr<Editor> editor, int height);
  QWidget* content_;
  std::vector<std::unique_ptr<TProp>> rows_;
};

// An "@" after the first character and a "." at least two characters after it.
bool IsEmailAddress(std::string_view text);
// Whether an edit row shows its link button for this text.
bool IsLinkTarget(std::string_view text);
// Opens a web address, a mail address ("mailto:" put in front) or an existing file with
// the desktop's handler; never runs the file.
void OpenLinkTarget(std::string_view text);
