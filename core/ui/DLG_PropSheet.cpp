/*
 * Builds a property sheet, a scrolled column of rows that pair a caption with an editor for one of
 * the caller's values. An Add method fills an editor from the value, pairs it with a row object
 * and hands both to AddRow(), which places the panel below the rows so far and keeps the
 * ownership. What the user edits stays in the widgets, announced through OnChange, until
 * WriteBack() walks the rows and stores it; format, sync, frame and dialog rows store their result
 * when their dialog closes instead. Once the rows are there, SizeNameColumn() has to run before
 * SizeEditorColumn(), which builds on the name widths. Row positions hang on RunningHeight, which
 * AddRow(), ArrangeRows() and Clear() keep in step with the content widget's size. The link
 * functions at the end decide when an edit row shows its link button and what a click on it opens.
 */
#include "core/ui/DLG_PropSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyleOptionComboBox>
#include <QToolButton>

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/DataFiles.h"
#include "core/Hotkey.h"
#include "core/Translate.h"
#include "core/ui/DLG_Colors.h"
#include "core/ui/DLG_Format.h"
#include "core/ui/DLG_Pictures.h"
#include "core/ui/DLG_ScrollBoxEx.h"
#include "core/ui/DLG_Sync.h"
#include "core/ui/WheelFocus.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/GraphicsQt.h"
#include "platform/ImageList.h"
#include "platform/QtText.h"
#include "platform/Shell.h"
#include "platform/StringList.h"
#include "platform/ui/Modal.h"

namespace {

constexpr int kRowHeight = 25;
constexpr int kHeaderHeight = 16;
constexpr int kEditHeight = 20;
// Only a starting width: the Add methods for edits, combos, spin boxes and files put the caller's
// width in its place.
constexpr int kInitialEditorWidth = 64;
constexpr int kChangeBtnWidth = 20;
constexpr int kLinkBtnWidth = 20;

std::string S(const QString& s) { return s.toStdString(); }

// The list entry of a hot key the key list does not offer, such as Escape in a
// project written elsewhere.
QString UnlistedKeyName(std::uint16_t keyCode) {
  // Code 200, for example, is shown as the number 200 in angle brackets.
  return keyCode == 27 ? QStringLiteral("<ESC>") : QStringLiteral("<%1>").arg(keyCode);
}

// The closed box cuts a chosen entry too long for it in the middle, not at its end:
// a COM entry's number and the device its path ends in both stay in sight. The
// whole entry is then the box's tool tip.
class TMiddleElidedCombo final : public QComboBox {
 public:
  explicit TMiddleElidedCombo(QWidget* parent) : QComboBox(parent) {
    // The tool tip depends on the chosen entry and on the box's width, so it is renewed here and
    // in resizeEvent().
    QObject::connect(this, &QComboBox::currentIndexChanged, this, [this] { UpdateToolTip(); });
  }

  QString ShownText() const {
    // The option is filled by the base class on purpose: the override below has already shortened
    // the text, and eliding it a second time would not give what the box shows.
    QStyleOptionComboBox opt;
    QComboBox::initStyleOption(&opt);
    return Elided(opt);
  }

 protected:
  // The style draws the closed box from this option, so replacing its text changes the drawing
  // alone; currentText() and the list keep the whole entry.
  void initStyleOption(QStyleOptionComboBox* opt) const override {
    QComboBox::initStyleOption(opt);
    opt->currentText = Elided(*opt);
  }
  void resizeEvent(QResizeEvent* e) override {
    QComboBox::resizeEvent(e);
    UpdateToolTip();
  }
  // The tip is renewed before the base class handles the event, because the base shows whatever
  // tool tip is set at that moment.
  bool event(QEvent* e) override {
    // Items may have been replaced with the signals blocked.
    if (e->type() == QEvent::ToolTip) UpdateToolTip();
    return QComboBox::event(e);
  }

 private:
  // The label's room as the style draws it: the edit field less the icon.
  QString Elided(const QStyleOptionComboBox& opt) const {
    // In an editable box the line edit draws the text itself, so there is nothing to shorten.
    if (opt.editable || opt.currentText.isEmpty()) return opt.currentText;
    QRect room = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    // With 100 pixels of room and an icon 16 wide, 20 go to the icon and its gap and 2 more to the
    // margin below, which leaves 78 for the text.
    if (!opt.currentIcon.isNull()) room.setLeft(room.left() + opt.iconSize.width() + 4);
    return opt.fontMetrics.elidedText(opt.currentText, Qt::ElideMiddle, room.width() - 2);
  }
  void UpdateToolTip() {
    const QString whole = currentText();
    // An empty tool tip shows nothing, so a box whose entry fits has none.
    setToolTip(ShownText() == whole ? QString() : whole);
  }
};

// A row's panel lays its parts out again whenever its size changes.
class TRowPanel final : public QFrame {
 public:
  TRowPanel(QWidget* parent, TPropEditor* editor) : QFrame(parent), editor_(editor) {}

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QFrame::resizeEvent(e);
    // Qt holds back the resize event of a hidden widget until it is shown, so the sizes set while
    // an editor is being constructed do not reach LayoutParts() before its parts exist.
    editor_->LayoutParts();
  }

 private:
  TPropEditor* editor_;
};

// Calls back on a left click of the widgets it watches.
class TClickFilter final : public QObject {
 public:
  TClickFilter(QObject* parent, std::function<void()> onClick) : QObject(parent), onClick_(std::move(onClick)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      auto* w = qobject_cast<QWidget*>(watched);
      // The release goes to the widget that was pressed, even if the mouse has left it; the
      // position test lets the user back out by dragging away. The enabled test is needed because
      // a filter sees the event before the widget does, and TPropEditor::SetEnabled(false) must
      // silence the row.
      if (w && w->isEnabled() && w->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        onClick_();
        // Swallowing the release keeps one click from counting twice: a label ignores it, and Qt
        // would pass it on to the label's panel, which the same filter may be watching.
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> onClick_;
};

void WatchClicks(QObject* owner, std::initializer_list<QWidget*> widgets, std::function<void()> onClick) {
  // One filter serves all the widgets given and belongs to the owner, so the callback ends with
  // the row's panel.
  auto* filter = new TClickFilter(owner, std::move(onClick));
  for (QWidget* w : widgets) w->installEventFilter(filter);
}

QFont ArialFont(const QFont& like) {
  // Starts from the given font so that size and weight stay and only the family changes.
  QFont f = like;
  f.setFamily(FontFamilyFor("Arial"));
  return f;
}

QToolButton* ToggleButton(QWidget* parent, const QString& text, int x, int y, int w, int h) {
  auto* b = new QToolButton(parent);
  b->setText(text);
  b->setCheckable(true);
  b->setAutoRaise(true);
  b->setGeometry(x, y, w, h);
  return b;
}

void SetComboItems(QComboBox* combo, const std::vector<std::string>& items) {
  // The first entry added to an empty combo box becomes the current one, so the Add methods choose
  // the stored entry after this call.
  for (const auto& item : items) combo->addItem(Q(item));
}

// Measures the text and not the widget, so it is right before the widget has been laid out.
int TextWidth(const QWidget* w, const QString& text) { return w->fontMetrics().horizontalAdvance(text); }

}  // namespace

// ---------------------------------------------------------------- editors

TPropEditor::TPropEditor(QWidget* parent) {
  Panel = new TRowPanel(parent, this);
  Panel->setFrameShape(QFrame::NoFrame);
  Panel->setMinimumWidth(kPropRowMinWidth);
  NamePanel = new QFrame(Panel);
  NamePanel->setFrameShape(QFrame::NoFrame);
  NamePanel->setAutoFillBackground(true);
  NamePanel->setBackgroundRole(QPalette::ToolTipBase);
  NamePanel->setForegroundRole(QPalette::ToolTipText);
  NamePanel->resize(150, kRowHeight);
  NameLabel = new QLabel(NamePanel);
  NameLabel->setFont(ArialFont(Panel->font()));
  NameLabel->setForegroundRole(QPalette::ToolTipText);
  NameLabel->move(2, 4);
  PropPanel = new QFrame(Panel);
  PropPanel->setFrameShape(QFrame::NoFrame);
  ChangeBtn = new QToolButton(PropPanel);
  ChangeBtn->setText(QStringLiteral("..."));
  ChangeBtn->hide();
}

// Deletes the child widgets with the panel. The panel's parent must still be alive here, or it
// would already have deleted the panel; TPropScrollbox's destructor sees to that order.
TPropEditor::~TPropEditor() { delete Panel; }

void TPropEditor::Changed() {
  // The Add methods fill their editors before the caller gets the pointer on which to set
  // OnChange, so presetting a value is not announced.
  if (OnChange) OnChange();
}

// Only the editor side is disabled; the caption, and the link button an edit row keeps in the name
// panel, stay as they are.
void TPropEditor::SetEnabled(bool enabled) { PropPanel->setEnabled(enabled); }
bool TPropEditor::Enabled() const { return PropPanel->isEnabled(); }

// The label draws its text in the role of the caption panel (tool-tip text), so the colour goes there.
void TPropEditor::SetCaptionColor(TColor color) {
  QPalette p = NameLabel->palette();
  p.setColor(NameLabel->foregroundRole(), ToQColor(color));
  NameLabel->setPalette(p);
}

TColor TPropEditor::CaptionColor() const {
  return FromQColor(NameLabel->palette().color(NameLabel->foregroundRole()));
}

void TPropEditor::SetFontColor(TColor color) {
  // The search covers nested children too, such as the line edit inside an editable combo box.
  // Three roles are set because edits, labels and buttons take their text colour from different
  // ones.
  for (QWidget* w : PropPanel->findChildren<QWidget*>()) {
    QPalette p = w->palette();
    p.setColor(QPalette::Text, ToQColor(color));
    p.setColor(QPalette::WindowText, ToQColor(color));
    p.setColor(QPalette::ButtonText, ToQColor(color));
    w->setPalette(p);
  }
}

void TPropEditor::SetCaption(const std::string& caption) { NameLabel->setText(Q(caption)); }
std::string TPropEditor::Caption() const { return NameLabel->text().toStdString(); }

void TPropEditor::SetVisible(bool visible) { Panel->setVisible(visible); }
// Asks whether the row was hidden on purpose. isVisible() would be false for every row as long as
// the sheet's window is not on screen, and rows are counted and arranged before that.
bool TPropEditor::Visible() const { return !Panel->isHidden(); }
int TPropEditor::Height() const { return Panel->height(); }

// The width the editor needs, measured from the left edge of PropPanel; SizeEditorColumn() takes
// the largest over the rows.
int TPropEditor::EditorRight() const {
  int right = 0;
  for (QObject* o : PropPanel->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || w == ChangeBtn || w->isHidden()) continue;
    // QRect::right() is the last pixel inside, hence the 1: a box at 4 with width 64 has its
    // right() at 67 and gives 68. A visible "..." button raises that to 90.
    right = std::max(right, w->geometry().right() + 1);
  }
  // Room for "..." so that it never covers the editor.
  if (!ChangeBtn->isHidden()) right += kChangeBtnWidth + 2;
  return right;
}

void TPropEditor::LayoutParts() {
  const int h = Panel->height();
  // With the name panel hidden, as in header rows, the editor side starts at 0 and fills the whole
  // row.
  const int nameW = NamePanel->isHidden() ? 0 : NamePanel->width();
  NamePanel->setGeometry(0, 0, NamePanel->width(), h);
  const int labelW = TextWidth(NameLabel, NameLabel->text());
  // The caption is right-aligned, 5 pixels before the column's end: in a column of 150, a text 60
  // wide starts at 85. In a column too narrow for it, it starts at 2 and is cut off on the right.
  NameLabel->setGeometry(std::max(2, NamePanel->width() - labelW - 5), 4, labelW + 1, h - 6);
  PropPanel->setGeometry(nameW, 0, Panel->width() - nameW, h);
  ChangeBtn->setGeometry(PropPanel->width() - kChangeBtnWidth - 1, 2, kChangeBtnWidth, h - 4);
}

TColorPropEditor::TColorPropEditor(QWidget* parent) : TPropEditor(parent) {
  Swatch = new QToolButton(PropPanel);
  Swatch->setGeometry(4, 3, 16, 16);
  Swatch->setFocusPolicy(Qt::StrongFocus);
  SetColor(clr::Black);
}

void TColorPropEditor::SetColor(TColor color) {
  // Compared before the assignment so that only a different colour is announced. The style sheet
  // is set either way, since the first call from the constructor has to draw the swatch.
  const bool changed = color != color_;
  color_ = color;
  // The style sheet takes over the drawing of the button, its focus frame included.
  Swatch->setStyleSheet(QStringLiteral("QToolButton { background-color: %1; border: 2px outset #c0c0c0; }"
                                       "QToolButton:focus { border: 2px dotted #000000; }")
                            .arg(ToQColor(color).name()));
  if (changed) Changed();
}

TFontNamePropEditor::TFontNamePropEditor(QWidget* parent) : TPropEditor(parent) {
  FontCombo = new QFontComboBox(PropPanel);
  FontCombo->setGeometry(4, 1, 150, 22);
  SizeCombo = new QComboBox(PropPanel);
  SizeCombo->setEditable(true);
  SizeCombo->setGeometry(FontCombo->geometry().right() + 1 + 5, 1, 40, 22);
  for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
    SizeCombo->addItem(QString::number(size));
  // The edit text is watched and not the index, so a name or size typed by hand counts as a change
  // as well.
  QObject::connect(FontCombo, &QComboBox::editTextChanged, Panel, [this] { Changed(); });
  QObject::connect(SizeCombo, &QComboBox::editTextChanged, Panel, [this] { Changed(); });
}

std::string TFontNamePropEditor::FontName() const { return S(FontCombo->currentText()); }

int TFontNamePropEditor::FontSize() const {
  bool ok = false;
  const int size = SizeCombo->currentText().trimmed().toInt(&ok);
  // Text that is not a whole number, such as "10.5" or nothing at all, gives 0;
  // TFontNameProp::WriteBack() then leaves the stored size alone.
  return ok ? size : 0;
}

TFontStylePropEditor::TFontStylePropEditor(QWidget* parent) : TPropEditor(parent) {
  BoldBtn = ToggleButton(PropPanel, QStringLiteral("BOLD"), 4, 2, 47, 20);
  ItalicBtn = ToggleButton(PropPanel, QStringLiteral("ITALIC"), 52, 2, 47, 20);
  StrikeBtn = ToggleButton(PropPanel, QStringLiteral("STRIKE"), 100, 2, 47, 20);
  UnderBtn = ToggleButton(PropPanel, QStringLiteral("UNDER"), 148, 2, 47, 20);
  QFont f = BoldBtn->font();
  f.setBold(true);
  BoldBtn->setFont(f);
  f = ItalicBtn->font();
  f.setItalic(true);
  ItalicBtn->setFont(f);
  f = StrikeBtn->font();
  f.setStrikeOut(true);
  StrikeBtn->setFont(f);
  f = UnderBtn->font();
  f.setUnderline(true);
  UnderBtn->setFont(f);
  for (QToolButton* b : {BoldBtn, ItalicBtn, StrikeBtn, UnderBtn})
    QObject::connect(b, &QToolButton::toggled, Panel, [this] { Changed(); });
}

unsigned TFontStylePropEditor::Styles() const {
  unsigned s = 0;
  if (BoldBtn->isChecked()) s |= fsBold;
  if (ItalicBtn->isChecked()) s |= fsItalic;
  if (StrikeBtn->isChecked()) s |= fsStrikeOut;
  if (UnderBtn->isChecked()) s |= fsUnderline;
  return s;
}

void TFontStylePropEditor::SetStyles(unsigned styles) {
  // toggled is sent only by a button whose state really changes, so one call can announce anything
  // from no change to four.
  BoldBtn->setChecked(styles & fsBold);
  ItalicBtn->setChecked(styles & fsItalic);
  StrikeBtn->setChecked(styles & fsStrikeOut);
  UnderBtn->setChecked(styles & fsUnderline);
}

THotkeyPropEditor::THotkeyPropEditor(QWidget* parent) : TPropEditor(parent) {
  KeyCombo = new QComboBox(PropPanel);
  KeyCombo->setGeometry(4, 2, 60, kEditHeight);
  KeyCombo->setMaxVisibleItems(20);
  // Wide enough for their captions in any font: the desktop's 25 pixels clip "Shift" here.
  int x = 65;
  auto modifier = [&](const char* text) {
    const int w = std::max(25, TextWidth(PropPanel, QString::fromLatin1(text)) + 10);
    QToolButton* b = ToggleButton(PropPanel, QString::fromLatin1(text), x, 2, w, kEditHeight);
    x += w + 1;
    return b;
  };
  CtrlBtn = modifier("Ctrl");
  AltBtn = modifier("Alt");
  ShiftBtn = modifier("Shift");
  // Created in any case; AddHotkey() hides it when there are no actions, and EditorRight() then
  // leaves it out of the width.
  ActionCombo = new QComboBox(PropPanel);
  ActionCombo->setGeometry(x, 2, 60, kEditHeight);
  QObject::connect(KeyCombo, &QComboBox::currentIndexChanged, Panel, [this] { Changed(); });
  QObject::connect(ActionCombo, &QComboBox::currentIndexChanged, Panel, [this] { Changed(); });
  for (QToolButton* b : {CtrlBtn, AltBtn, ShiftBtn})
    QObject::connect(b, &QToolButton::toggled, Panel, [this] { Changed(); });
}

TComboPropEditor::TComboPropEditor(QWidget* parent, bool editable) : TPropEditor(parent) {
  Combo = new TMiddleElidedCombo(PropPanel);
  Combo->setEditable(editable);
  Combo->setMaxVisibleItems(20);
  Combo->setGeometry(4, 1, kInitialEditorWidth, kEditHeight);
  QObject::connect(Combo, &QComboBox::currentIndexChanged, Panel, [this] { Changed(); });
  // Picking an entry in an editable box sends both signals, so OnChange can run twice for one
  // choice.
  if (editable) QObject::connect(Combo, &QComboBox::editTextChanged, Panel, [this] { Changed(); });
}

int TComboPropEditor::ItemIndex() const { return Combo->currentIndex(); }
// An index past the end selects nothing: 5 in a list of three entries becomes -1. The entries must
// therefore be there before the index is set.
void TComboPropEditor::SetItemIndex(int index) { Combo->setCurrentIndex(index < Combo->count() ? index : -1); }
std::string TComboPropEditor::Text() const { return S(Combo->currentText()); }
void TComboPropEditor::SetText(std::string_view text) {
  // A fixed list can only select: text that is not among its entries clears the selection, because
  // findText() then returns -1.
  if (Combo->isEditable()) Combo->setEditText(Q(text));
  else Combo->setCurrentIndex(Combo->findText(Q(text)));
}
int TComboPropEditor::ItemCount() const { return Combo->count(); }
// The cast holds because the constructor creates Combo as this class, though the member is
// declared as a plain combo box.
std::string TComboPropEditor::ShownText() const { return S(static_cast<const TMiddleElidedCombo*>(Combo)->ShownText()); }

TCaptionPropEditor::TCaptionPropEditor(QWidget* parent) : TPropEditor(parent) {
  // A header has no name column: LayoutParts() gives the whole row to PropPanel once this panel is
  // hidden.
  NamePanel->hide();
  PropPanel->setAutoFillBackground(true);
  PropPanel->setBackgroundRole(QPalette::Dark);
  HeaderLabel = new QLabel(PropPanel);
  QFont f = HeaderLabel->font();
  f.setBold(true);
  HeaderLabel->setFont(f);
  QPalette p = HeaderLabel->palette();
  p.setColor(QPalette::WindowText, Qt::white);
  HeaderLabel->setPalette(p);
  HeaderLabel->setCursor(Qt::PointingHandCursor);
  PropPanel->setCursor(Qt::PointingHandCursor);
}

// Measures the text, because the label itself is stretched across the row; taking its geometry
// would feed the row's present width back into the column's new one.
int TCaptionPropEditor::EditorRight() const { return TextWidth(HeaderLabel, HeaderLabel->text()); }

void TCaptionPropEditor::LayoutParts() {
  TPropEditor::LayoutParts();
  HeaderLabel->setGeometry(4, 0, std::max(0, PropPanel->width() - 4), Panel->height());
}

TEditPropEditor::TEditPropEditor(QWidget* parent) : TPropEditor(parent) {
  Edit = new QLineEdit(PropPanel);
  Edit->setFont(ArialFont(Edit->font()));
  Edit->setGeometry(4, 1, kInitialEditorWidth, kEditHeight);
  // The link button sits in the name column.
  ChangeBtn->setParent(NamePanel);
  ChangeBtn->setText(QStringLiteral("@"));
  ChangeBtn->setToolTip(QStringLiteral("Link"));
  ChangeBtn->setAutoRaise(true);
  ChangeBtn->setCursor(Qt::PointingHandCursor);
  QObject::connect(Edit, &QLineEdit::textChanged, Panel, [this] {
    // The link button is brought up to date first, so a handler of OnChange finds the row already
    // laid out.
    TextChanged();
    Changed();
  });
  // The button was moved out of PropPanel, so a link can still be followed when the row is
  // disabled.
  QObject::connect(ChangeBtn, &QToolButton::clicked, Panel, [this] { LinkClick(); });
  // Sets the link button's first state; without this call it would wait for the first change of
  // the text.
  TextChanged();
}

std::string TEditPropEditor::Text() const { return S(Edit->text()); }
void TEditPropEditor::SetText(std::string_view text) { Edit->setText(Q(text)); }

namespace {

// Changes nothing but the character that stands for hidden input. Other hints go on to the style
// underneath, so the edit looks like its neighbours.
class TPasswordStyle final : public QProxyStyle {
 public:
  explicit TPasswordStyle(char32_t mask) : mask_(mask) {}

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_LineEdit_PasswordCharacter) return static_cast<int>(mask_);
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }

 private:
  char32_t mask_;
};

}  // namespace

void TEditPropEditor::SetPasswordChar(char32_t mask) {
  auto* style = new TPasswordStyle(mask);
  // Ends with the editor, which does not own the style it is given.
  style->setParent(Edit);
  Edit->setStyle(style);
  Edit->setEchoMode(QLineEdit::Password);
}

void TEditPropEditor::SetDigitsOnly() {
  // The pattern lets an empty field through, so the user can clear it. The validator belongs to
  // the edit and ends with it.
  Edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), Edit));
}

void TEditPropEditor::TextChanged() {
  // Unless the text already looks like a web or mail address, this asks the file system at each
  // change of the text.
  ChangeBtn->setVisible(IsLinkTarget(Text()));
  LayoutParts();
}

void TEditPropEditor::LinkClick() { OpenLinkTarget(Text()); }

void TEditPropEditor::LayoutParts() {
  TPropEditor::LayoutParts();
  // At the left end of the name column, where the right-aligned caption leaves room.
  ChangeBtn->setGeometry(2, 2, kLinkBtnWidth, Panel->height() - 4);
}

TMemoPropEditor::TMemoPropEditor(QWidget* parent) : TPropEditor(parent) {
  Memo = new QPlainTextEdit(PropPanel);
  Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Tab moves on to the next editor instead of putting a tab into the text, which keeps the sheet
  // usable from the keyboard.
  Memo->setTabChangesFocus(true);
  QObject::connect(Memo, &QPlainTextEdit::textChanged, Panel, [this] { Changed(); });
}

TCheckPropEditor::TCheckPropEditor(QWidget* parent) : TPropEditor(parent) {
  Check = new QCheckBox(QStringLiteral(" "), PropPanel);
  Check->move(4, 2);
  Check->resize(Check->sizeHint());
  QObject::connect(Check, &QCheckBox::toggled, Panel, [this] { Changed(); });
}

bool TCheckPropEditor::Checked() const { return Check->isChecked(); }
void TCheckPropEditor::SetChecked(bool checked) { Check->setChecked(checked); }

TFilePropEditor::TFilePropEditor(QWidget* parent, bool save) : TPropEditor(parent), save_(save) {
  Edit = new QLineEdit(PropPanel);
  BrowseBtn = new QToolButton(PropPanel);
  BrowseBtn->setText(QStringLiteral("..."));
  SetEditorWidth(kInitialEditorWidth);
  QObject::connect(Edit, &QLineEdit::textChanged, Panel, [this] { Changed(); });
  QObject::connect(BrowseBtn, &QToolButton::clicked, Panel, [this] { Browse(); });
}

std::string TFilePropEditor::Text() const { return S(Edit->text()); }
void TFilePropEditor::SetText(std::string_view text) { Edit->setText(Q(text)); }

void TFilePropEditor::SetEditorWidth(int width) {
  // One control of the given width: the edit and its browse button.
  Edit->setGeometry(4, 1, std::max(20, width - 21), kEditHeight);
  // For a width of 64 the edit is 43 wide and ends at pixel 46, and the button covers 48 to 67: 64
  // pixels from the left edge at 4. Below a width of 41 the edit stays at 20 and the whole becomes
  // wider than asked.
  BrowseBtn->setGeometry(Edit->geometry().right() + 2, 1, 20, kEditHeight);
}

void TFilePropEditor::Browse() {
  TOpenDialog open;
  TSaveDialog saveDlg;
  // Both dialogs share the base class, so the settings are written once; which of the two is
  // executed is decided again further down.
  TFileDialog& dialog = save_ ? static_cast<TFileDialog&>(saveDlg) : static_cast<TFileDialog&>(open);
  dialog.Filter = Filter;
  dialog.DefaultExt = DefaultExt;
  // The dialog opens at the file the name stands for to the components: a relative name
  // counts from the program folder, never from the folder a file dialog showed last, and
  // a folder may be spelt otherwise than the disk spells it ("DATA" for "Data").
  const std::string text = Text();
  const std::string standsFor = text.empty() ? text : StoredFilePath(text).string();
  dialog.FileName = standsFor;
  dialog.Owner = Panel->window();
  dialog.OverwritePrompt = save_;
  // That file taken unchanged keeps the name as the user wrote it, relative or not. In a
  // folder that is not there the dialog can only offer the name in the nearest folder that
  // is: taken as offered, the name still stands for the file it named.
  const std::filesystem::path named(standsFor);
  // For "logs/new/a.txt" with no folder "new", the name offered is "logs/a.txt"; accepting just
  // that leaves the edit's text untouched. An empty name has no folder to look for and stays
  // empty.
  const std::string offered =
      standsFor.empty() ? standsFor : (files::NearestFolder(named.parent_path()) / named.filename()).string();
  if ((save_ ? saveDlg.Execute() : open.Execute()) && dialog.FileName != standsFor && dialog.FileName != offered)
    SetText(dialog.FileName);
}

TSpinPropEditor::TSpinPropEditor(QWidget* parent) : TPropEditor(parent) {
  Spin = new QSpinBox(PropPanel);
  Spin->setGeometry(4, 1, kInitialEditorWidth, kEditHeight);
  QObject::connect(Spin, &QSpinBox::valueChanged, Panel, [this] { Changed(); });
}

int TSpinPropEditor::Value() const { return Spin->value(); }
void TSpinPropEditor::SetValue(int value) { Spin->setValue(value); }

TRangePropEditor::TRangePropEditor(QWidget* parent) : TPropEditor(parent) {
  LowEdit = new QLineEdit(PropPanel);
  LowEdit->setGeometry(4, 1, 64, kEditHeight);
  HighEdit = new QLineEdit(PropPanel);
  HighEdit->setGeometry(80, 1, 64, kEditHeight);
  for (QLineEdit* e : {LowEdit, HighEdit}) QObject::connect(e, &QLineEdit::textChanged, Panel, [this] { Changed(); });
}

TDayTimePropEditor::TDayTimePropEditor(QWidget* parent) : TPropEditor(parent) {
  // The ranges set here keep the sum that TDayTimeProp::WriteBack() forms below one day: 23:59:59
  // is 86399 seconds.
  auto spin = [this](int x, int max, const char* hint) {
    auto* s = new QSpinBox(PropPanel);
    s->setGeometry(x, 1, 40, kEditHeight);
    s->setRange(0, max);
    s->setToolTip(QString::fromLatin1(hint));
    QObject::connect(s, &QSpinBox::valueChanged, Panel, [this] { Changed(); });
    return s;
  };
  Hours = spin(4, 23, "H");
  Minutes = spin(44, 59, "M");
  Seconds = spin(84, 59, "S");
}

TLabelPropEditor::TLabelPropEditor(QWidget* parent) : TPropEditor(parent) {
  Label = new QLabel(PropPanel);
  Label->move(4, 4);
  ChangeBtn->show();
  // OnClick is looked up at the time of the click, so the Add methods can set it after the editor
  // has been built.
  QObject::connect(ChangeBtn, &QToolButton::clicked, Panel, [this] {
    if (OnClick) OnClick();
  });
  // The text and the empty space around it work like the button. The button is not in the list
  // because it reports its clicks itself.
  WatchClicks(Panel, {PropPanel, Label}, [this] {
    if (OnClick) OnClick();
  });
}

std::string TLabelPropEditor::LabelText() const { return S(Label->text()); }

void TLabelPropEditor::SetLabelText(std::string_view text) {
  Label->setText(Q(text));
  // The label can grow but does not shrink, so a shorter text later on leaves the width of the
  // column as it was.
  Label->resize(std::max(Label->width(), Label->sizeHint().width()), Label->sizeHint().height());
}

// ---------------------------------------------------------------- rows

TProp::~TProp() = default;

void TColorProp::Click() {
  // The cast relies on AddColor() pairing this row with a TColorPropEditor; the other rows depend
  // on their Add methods in the same way. A new kind of row has to keep its two classes matched.
  auto* e = static_cast<TColorPropEditor*>(Editor.get());
  // The colour goes into the editor only. The row's variable follows in WriteBack(), so giving up
  // the sheet leaves it unchanged.
  e->SetColor(PickColor(e->Color()));
}

void TColorProp::WriteBack() { var_ = static_cast<TColorPropEditor*>(Editor.get())->Color(); }

void TFontNameProp::WriteBack() {
  auto* e = static_cast<TFontNamePropEditor*>(Editor.get());
  const std::string name = e->FontName();
  // An emptied name field does not wipe the stored name.
  if (!name.empty()) var_.Name = name;
  // An unchanged size text writes nothing, so the stored height is not rounded anew.
  const int size = e->FontSize();
  if (size > 0 && size != var_.Size()) var_.SetSize(size);
}

void TFontStyleProp::WriteBack() {
  // Only the four styles that have a button are replaced; other bits in Style come through
  // unchanged.
  var_.Style = (var_.Style & ~unsigned{fsBold | fsItalic | fsUnderline | fsStrikeOut}) |
               static_cast<TFontStylePropEditor*>(Editor.get())->Styles();
}

void THotkeyProp::WriteBack() {
  auto* e = static_cast<THotkeyPropEditor*>(Editor.get());
  // Without a list of actions the box is hidden and has no meaning, so the index is stored as -1,
  // which stands for none.
  var_.ActionIndex = hasActions_ ? e->ActionCombo->currentIndex() : -1;
  // Left at the entry of a key the list does not offer, the row keeps that key.
  const int index = e->KeyCombo->currentIndex();
  if (index < static_cast<int>(HotkeyKeyList().size())) var_.KeyCode = IndexToKeyCode(index);
  // Clears just the three modifiers shown as buttons before setting them anew, so further bits of
  // the field survive.
  std::uint8_t m = var_.Modifiers & ~(ss::Shift | ss::Alt | ss::Ctrl);
  if (e->CtrlBtn->isChecked()) m |= ss::Ctrl;
  if (e->AltBtn->isChecked()) m |= ss::Alt;
  if (e->ShiftBtn->isChecked()) m |= ss::Shift;
  var_.Modifiers = m;
}

void TComboProp::WriteBack() { var_ = static_cast<TComboPropEditor*>(Editor.get())->ItemIndex(); }
void TEditComboProp::WriteBack() { var_ = static_cast<TComboPropEditor*>(Editor.get())->Text(); }
void TEditProp::WriteBack() { var_ = static_cast<TEditPropEditor*>(Editor.get())->Text(); }

void TMemoProp::WriteBack() {
  var_.SetText(S(static_cast<TMemoPropEditor*>(Editor.get())->Memo->toPlainText()));
}

void TCheckProp::WriteBack() { var_ = static_cast<TCheckPropEditor*>(Editor.get())->Checked(); }
void TFileProp::WriteBack() { var_ = static_cast<TFilePropEditor*>(Editor.get())->Text(); }
void TSpinProp::WriteBack() { var_ = static_cast<TSpinPropEditor*>(Editor.get())->Value(); }

void TRangeProp::WriteBack() {
  auto* e = static_cast<TRangePropEditor*>(Editor.get());
  var_ = S(e->LowEdit->text());
  var2_ = S(e->HighEdit->text());
}

void TDayTimeProp::WriteBack() {
  auto* e = static_cast<TDayTimePropEditor*>(Editor.get());
  const int seconds = e->Hours->value() * 3600 + e->Minutes->value() * 60 + e->Seconds->value();
  // A time of day is a fraction of a day: 10:20:30 is 37230 seconds and gives about 0.4309. The
  // date part is 0.
  var_ = seconds / 86400.0;
}

void TFormatProp::Click() {
  TFormatDlg dlg(Editor->Panel->window());
  dlg.setWindowTitle(Q(Caption));
  dlg.Kind = var_.Kind;
  // Digits serves two fields of the dialog: the places before the point for the fixed format, the
  // total places for the others. Only the field that belongs to the stored kind is preset.
  if (var_.Kind & fk::Fixed) {
    dlg.VK->setValue(var_.Digits);
    dlg.NK->setValue(var_.Decimals);
  }
  if (var_.Kind & (fk::Floating | fk::Hex | fk::Binary | fk::Exponential)) dlg.fStellen->setValue(var_.Digits);
  dlg.SuffixEdit->setText(Q(var_.Suffix));
  dlg.PrefixEdit->setText(Q(var_.Prefix));
  dlg.cbPlus->setChecked(var_.PlusSign);
  // The box that passes the format on to the other channels appears only when the caller has given
  // a handler for it.
  dlg.cb_AllChannels->setVisible(static_cast<bool>(OnAllChannels));
  // Nothing has been written up to here, so leaving the dialog in another way keeps the old
  // format.
  if (ExecModal(dlg) != mrOk) return;
  var_.Kind = dlg.Kind;
  // Tests the kind chosen in the dialog, not the one it opened with, because the user may have
  // switched and the digits then stand in the other field.
  if (dlg.Kind & fk::Fixed) {
    var_.Digits = dlg.VK->value();
    var_.Decimals = dlg.NK->value();
  }
  if (dlg.Kind & (fk::Floating | fk::Hex | fk::Binary | fk::Exponential)) var_.Digits = dlg.fStellen->value();
  var_.Suffix = S(dlg.SuffixEdit->text());
  var_.Prefix = S(dlg.PrefixEdit->text());
  var_.PlusSign = dlg.cbPlus->isChecked();
  static_cast<TLabelPropEditor*>(Editor.get())->SetLabelText(FormatKindName(var_.Kind));
  // Called last, so the handler receives the complete new format.
  if (dlg.cb_AllChannels->isChecked() && OnAllChannels) OnAllChannels(var_);
}

void TSyncProp::Click() {
  TSync_Dlg dlg(Editor->Panel->window());
  dlg.setWindowTitle(Q(Caption));
  dlg.SynchronEdit->setText(Q(var_));
  // OK stores the text at once; this row does not wait for the sheet's WriteBack().
  if (ExecModal(dlg) != mrOk) return;
  var_ = S(dlg.SynchronEdit->text());
  static_cast<TLabelPropEditor*>(Editor.get())->SetLabelText(var_);
}

void TFrameProp::Click() {
  TFrame_Dlg dlg(Editor->Panel->window());
  dlg.setWindowTitle(Q(Caption));
  dlg.PrefixEdit->setText(Q(var_));
  dlg.SuffixEdit->setText(Q(var2_));
  if (ExecModal(dlg) != mrOk) return;
  var_ = S(dlg.PrefixEdit->text());
  var2_ = S(dlg.SuffixEdit->text());
  // The separator exists only in the label. Prefix and suffix are stored apart, so either may
  // contain the same characters.
  static_cast<TLabelPropEditor*>(Editor.get())->SetLabelText(var_ + " // " + var2_);
}

void TDialogProp::Click() {
  // A form given to the row comes before the Show function, and OnBeforeShow runs only for a form.
  // With neither of them the result variable keeps its value, yet OnAfterClose is still called.
  if (Form) {
    Form->setWindowTitle(Q(Caption));
    if (OnBeforeShow) OnBeforeShow(this);
    var_ = ExecModal(*Form);
  } else if (Show) {
    var_ = Show(Caption);
  }
  if (OnAfterClose) OnAfterClose(this);
}

// ---------------------------------------------------------------- the sheet

TPropScrollbox::TPropScrollbox(QWidget* parent) {
  Box = new TScrollBoxEx(parent);
  Box->setFrameShape(QFrame::NoFrame);
  // The scroll area must not size the content itself: its width and height follow the rows and are
  // set by hand wherever rows are added, arranged or cleared.
  Box->setWidgetResizable(false);
  content_ = new QWidget;
  content_->resize(0, 0);
  // From here on the scroll area owns the content widget.
  Box->setWidget(content_);
}

TPropScrollbox::~TPropScrollbox() {
  // The rows go first, while the content widget is still alive. Deleting the box first would
  // delete the row panels as its children, and the editors would then delete them a second time.
  Clear();
  delete Box;
}

// Places the editor's panel at RunningHeight and takes over both objects. A header of 16 and a row
// of 25 start at 0 and 16, and the next row at 41. The editor belongs to the row and the row to
// the list, each on the heap, so the pointers handed out and those captured by click handlers stay
// valid while the list grows, up to Clear().
template <class Prop, class Editor>
Editor* TPropScrollbox::AddRow(std::unique_ptr<Prop> prop, std::unique_ptr<Editor> editor, int height) {
  Editor* e = editor.get();
  e->NameLabel->setText(Q(prop->Caption));
  e->NameLabel->resize(e->NameLabel->sizeHint());
  // At least as wide as the visible area for now; SizeEditorColumn() later gives the row its final
  // width.
  e->Panel->setGeometry(0, RunningHeight, std::max(kPropRowMinWidth, Box->viewport()->width()), height);
  // A widget created under a parent that is already on screen stays hidden until it is shown
  // explicitly, as happens when rows are added to an open sheet.
  e->Panel->show();
  WheelOnlyWhenFocused(e->Panel);
  RunningHeight += height;
  content_->resize(std::max(content_->width(), e->Panel->width()), RunningHeight);
  // From here the unique pointer is empty; the raw pointer taken at the top is what remains for
  // the return value.
  prop->Editor = std::move(editor);
  rows_.push_back(std::move(prop));
  return e;
}

TColorPropEditor* TPropScrollbox::AddColor(std::string caption, TColor& color) {
  auto prop = std::make_unique<TColorProp>(std::move(caption), color);
  auto editor = std::make_unique<TColorPropEditor>(content_);
  editor->SetColor(color);
  // Taken before the row is moved into the list. The object itself does not move, so the handlers
  // can keep this address.
  TColorProp* p = prop.get();
  // The button's own signal is used so that the keyboard works too; a click beside the swatch
  // comes through the filter below.
  QObject::connect(editor->Swatch, &QToolButton::clicked, editor->Panel, [p] { p->Click(); });
  WatchClicks(editor->Panel, {editor->PropPanel}, [p] { p->Click(); });
  return AddRow(std::move(prop), std::move(editor), kRowHeight);
}

TFontNamePropEditor* TPropScrollbox::AddFontName(std::string caption, TFont& font) {
  auto editor = std::make_unique<TFontNamePropEditor>(content_);
  // The stored name exactly as stored: a desktop name served by another family stays itself.
  editor->FontCombo->setEditText(Q(font.Name));
  editor->SizeCombo->setEditText(QString::number(font.Size()));
  return AddRow(std::make_unique<TFontNameProp>(std::move(caption), font), std::move(editor), kRowHeight);
}

TFontStylePropEditor* TPropScrollbox::AddFontStyle(std::string caption, TFont& font) {
  auto editor = std::make_unique<TFontStylePropEditor>(content_);
  editor->SetStyles(font.Style);
  return AddRow(std::make_unique<TFontStyleProp>(std::move(caption), font), std::move(editor), kRowHeight);
}

THotkeyPropEditor* TPropScrollbox::AddHotkey(std::string caption, THotkey& hotkey,
                                             const std::vector<std::string>* actions) {
  auto editor = std::make_unique<THotkeyPropEditor>(content_);
  SetComboItems(editor->KeyCombo, HotkeyKeyList());
  // KeyCodeToIndex() answers 0 for a code it does not find, so a 0 for a code other than 0 means
  // that the list lacks this key.
  const bool unlisted = hotkey.KeyCode != 0 && KeyCodeToIndex(hotkey.KeyCode) == 0;
  // The extra entry must be the last one. With n keys in the list it gets index n, and
  // THotkeyProp::WriteBack() knows by this that the stored code has to stay.
  if (unlisted) editor->KeyCombo->addItem(UnlistedKeyName(hotkey.KeyCode));
  editor->KeyCombo->setCurrentIndex(unlisted ? editor->KeyCombo->count() - 1 : KeyCodeToIndex(hotkey.KeyCode));
  editor->ShiftBtn->setChecked(hotkey.Modifiers & ss::Shift);
  editor->AltBtn->setChecked(hotkey.Modifiers & ss::Alt);
  editor->CtrlBtn->setChecked(hotkey.Modifiers & ss::Ctrl);
  if (actions) {
    SetComboItems(editor->ActionCombo, *actions);
    // An action index beyond the list, for example after the list became shorter, selects nothing.
    editor->ActionCombo->setCurrentIndex(hotkey.ActionIndex < editor->ActionCombo->count() ? hotkey.ActionIndex : -1);
  } else {
    editor->ActionCombo->hide();
  }
  return AddRow(std::make_unique<THotkeyProp>(std::move(caption), hotkey, actions != nullptr), std::move(editor),
                kRowHeight);
}

TComboPropEditor* TPropScrollbox::AddCombo(std::string caption, int& itemIndex,
                                           const std::vector<std::string>& items, int width) {
  auto editor = std::make_unique<TComboPropEditor>(content_, false);
  SetComboItems(editor->Combo, items);
  editor->Combo->resize(width, editor->Combo->height());
  // Set after the entries, since filling the box has already made the first one current and the
  // index is checked against their count.
  editor->SetItemIndex(itemIndex);
  return AddRow(std::make_unique<TComboProp>(std::move(caption), itemIndex), std::move(editor), kRowHeight);
}

TImageComboPropEditor* TPropScrollbox::AddImageCombo(std::string caption, int& itemIndex,
                                                     const std::vector<std::string>& items, int width,
                                                     const TImageList& pictures) {
  auto editor = std::make_unique<TComboPropEditor>(content_, false);
  const QSize iconSize(pictures.Width(), pictures.Height());
  editor->Combo->setIconSize(iconSize);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TBitmap* picture = pictures.Image(static_cast<int>(i));
    // An entry without a picture is still added, as plain text; leaving it out would shift the
    // index of those after it.
    if (picture) editor->Combo->addItem(QIcon(QPixmap::fromImage(BitmapImage(*picture))), Q(items[i]));
    else editor->Combo->addItem(Q(items[i]));
  }
  // Pictures 32 high give a box of 38 and a row of 40.
  editor->Combo->setGeometry(4, 1, width, pictures.Height() + 6);
  editor->SetItemIndex(itemIndex);
  return AddRow(std::make_unique<TComboProp>(std::move(caption), itemIndex), std::move(editor),
                pictures.Height() + 8);
}

TEditComboPropEditor* TPropScrollbox::AddEditCombo(std::string caption, std::string& text,
                                                   const std::vector<std::string>& items, int width) {
  auto editor = std::make_unique<TComboPropEditor>(content_, true);
  SetComboItems(editor->Combo, items);
  editor->Combo->resize(width, editor->Combo->height());
  // Comes after the entries, because adding the first one puts its text into the edit field. The
  // stored text need not be among them.
  editor->SetText(text);
  return AddRow(std::make_unique<TEditComboProp>(std::move(caption), text), std::move(editor), kRowHeight);
}

TCaptionPropEditor* TPropScrollbox::AddCaption(std::string caption) {
  auto prop = std::make_unique<TCaptionProp>(std::move(caption));
  auto editor = std::make_unique<TCaptionPropEditor>(content_);
  // AddRow() writes the caption into the hidden name label as well; SizeNameColumn() measures that
  // one, while the user sees this one.
  editor->HeaderLabel->setText(Q(prop->Caption));
  TCaptionProp* p = prop.get();
  WatchClicks(editor->Panel, {editor->PropPanel, editor->HeaderLabel}, [this, p] { HeaderClick(p); });
  return AddRow(std::move(prop), std::move(editor), kHeaderHeight);
}

TEditPropEditor* TPropScrollbox::AddEdit(std::string caption, std::string& text, int maxLength, int width) {
  auto editor = std::make_unique<TEditPropEditor>(content_);
  // No limit below the text already there: nothing stored is cut off by showing it.
  const int length = static_cast<int>(Q(text).size());
  // With a limit of 10 and a stored text of 14 the limit becomes 14; a limit of 0 or less means
  // none. Set before the text, because a line edit cuts off what is longer than its limit.
  editor->Edit->setMaxLength(maxLength > 0 ? std::max(maxLength, length) : INT_MAX);
  editor->Edit->resize(width, editor->Edit->height());
  editor->SetText(text);
  return AddRow(std::make_unique<TEditProp>(std::move(caption), text), std::move(editor), kRowHeight);
}

TMemoPropEditor* TPropScrollbox::AddMemo(std::string caption, TStringList& lines, int width, int height) {
  auto editor = std::make_unique<TMemoPropEditor>(content_);
  editor->Memo->setGeometry(4, 1, width, height);
  // Every line ends in a line break, as the list's text has it: the memo gives back
  // what it was given, a last empty line too.
  QString text;
  for (int i = 0; i < lines.Count(); ++i) text += Q(lines[i]) + QLatin1Char('\n');
  editor->Memo->setPlainText(text);
  // The row's height follows the memo, with 1 pixel above it and 4 below.
  return AddRow(std::make_unique<TMemoProp>(std::move(caption), lines), std::move(editor), height + 5);
}

TCheckPropEditor* TPropScrollbox::AddCheck(std::string caption, bool& flag) {
  auto editor = std::make_unique<TCheckPropEditor>(content_);
  editor->SetChecked(flag);
  return AddRow(std::make_unique<TCheckProp>(std::move(caption), flag), std::move(editor), kRowHeight);
}

namespace {
// Shared by the rows for opening and for saving; only the kind of dialog behind the button
// differs. As in AddEdit(), the length limit is raised to fit the stored name and set before the
// name.
std::unique_ptr<TFilePropEditor> FileEditor(QWidget* parent, bool save, const std::string& fileName, int maxLength,
                                            int width, std::string filter, std::string defaultExt) {
  auto editor = std::make_unique<TFilePropEditor>(parent, save);
  const int length = static_cast<int>(Q(fileName).size());
  editor->Edit->setMaxLength(maxLength > 0 ? std::max(maxLength, length) : INT_MAX);
  editor->SetEditorWidth(width);
  editor->SetText(fileName);
  editor->Filter = std::move(filter);
  editor->DefaultExt = std::move(defaultExt);
  return editor;
}
}  // namespace

TFilePropEditor* TPropScrollbox::AddFile(std::string caption, std::string& fileName, int maxLength, int width,
                                         std::string filter, std::string defaultExt) {
  return AddRow(std::make_unique<TFileProp>(std::move(caption), fileName),
                FileEditor(content_, false, fileName, maxLength, width, std::move(filter), std::move(defaultExt)),
                kRowHeight);
}

TFilePropEditor* TPropScrollbox::AddSaveFile(std::string caption, std::string& fileName, int maxLength, int width,
                                             std::string filter, std::string defaultExt) {
  return AddRow(std::make_unique<TSaveFileProp>(std::move(caption), fileName),
                FileEditor(content_, true, fileName, maxLength, width, std::move(filter), std::move(defaultExt)),
                kRowHeight);
}

TSpinPropEditor* TPropScrollbox::AddSpin(std::string caption, int& value, int minimum, int maximum, int width) {
  auto editor = std::make_unique<TSpinPropEditor>(content_);
  // The range has to come before the value, because a spin box forces a value into its range and
  // starts out with 0 to 99: a stored 500 would turn into 99. A value outside the caller's range
  // is likewise shown, and later written back, as the nearest limit.
  editor->Spin->setRange(minimum, maximum);
  // Never narrower than the largest value and the arrows need: Qt's arrows are wider than the design's.
  editor->Spin->resize(std::max(width, editor->Spin->sizeHint().width()), editor->Spin->height());
  editor->SetValue(value);
  return AddRow(std::make_unique<TSpinProp>(std::move(caption), value), std::move(editor), kRowHeight);
}

TRangePropEditor* TPropScrollbox::AddRange(std::string caption, std::string& low, std::string& high, int) {
  auto editor = std::make_unique<TRangePropEditor>(content_);
  editor->LowEdit->setText(Q(low));
  editor->HighEdit->setText(Q(high));
  return AddRow(std::make_unique<TRangeProp>(std::move(caption), low, high), std::move(editor), kRowHeight);
}

TDayTimePropEditor* TPropScrollbox::AddDayTime(std::string caption, TDateTime& time) {
  auto editor = std::make_unique<TDayTimePropEditor>(content_);
  // The time of day only; before 1899-12-30 it counts the same way. Rounded to the
  // millisecond, then the part of a second dropped: 10:20:30.7 shows 30 seconds.
  const double frac = std::fabs(time - std::trunc(time));
  // Rounding first matters because a whole second stored as a fraction of a day may come out a
  // hair too small; cutting it off directly would lose a second each time the sheet is opened and
  // written back.
  const long long ms = std::llround(frac * 86400000.0);
  // A fraction within half a millisecond of the next day rounds up to 86400 seconds; the limit
  // shows it as 23:59:59 and not as hour 24.
  const int seconds = static_cast<int>(std::min<long long>(ms / 1000, 86399));
  editor->Hours->setValue(seconds / 3600);
  editor->Minutes->setValue(seconds / 60 % 60);
  editor->Seconds->setValue(seconds % 60);
  return AddRow(std::make_unique<TDayTimeProp>(std::move(caption), time), std::move(editor), kRowHeight);
}

TFormatProp* TPropScrollbox::AddFormat(std::string caption, TFormat& format) {
  auto prop = std::make_unique<TFormatProp>(std::move(caption), format);
  auto editor = std::make_unique<TLabelPropEditor>(content_);
  editor->Label->resize(64, kEditHeight);
  editor->SetLabelText(FormatKindName(format.Kind));
  TFormatProp* p = prop.get();
  editor->OnClick = [p] { p->Click(); };
  // The row is returned instead of the editor, so that the caller can still set OnAllChannels on
  // it; AddFormatRow() does so.
  AddRow(std::move(prop), std::move(editor), kRowHeight);
  return p;
}

TSyncProp* TPropScrollbox::AddSync(std::string caption, std::string& bytes) {
  auto prop = std::make_unique<TSyncProp>(std::move(caption), bytes);
  auto editor = std::make_unique<TLabelPropEditor>(content_);
  // This text is replaced at once, but it leaves its mark: SetLabelText() does not shrink the
  // label, so the row is at least this wide even for short or empty bytes.
  editor->SetLabelText("Synchron.");
  editor->SetLabelText(bytes);
  TSyncProp* p = prop.get();
  editor->OnClick = [p] { p->Click(); };
  AddRow(std::move(prop), std::move(editor), kRowHeight);
  return p;
}

TDialogProp* TPropScrollbox::AddDialog(std::string caption, int& modalResult, QDialog* form) {
  auto prop = std::make_unique<TDialogProp>(std::move(caption), modalResult, form);
  auto editor = std::make_unique<TLabelPropEditor>(content_);
  QFont f = editor->Label->font();
  f.setUnderline(true);
  editor->Label->setFont(f);
  QPalette pal = editor->Label->palette();
  pal.setColor(QPalette::WindowText, Qt::blue);
  editor->Label->setPalette(pal);
  editor->Label->setCursor(Qt::PointingHandCursor);
  editor->SetLabelText(Translate("Bearbeiten"));
  TDialogProp* p = prop.get();
  editor->OnClick = [p] { p->Click(); };
  AddRow(std::move(prop), std::move(editor), kRowHeight);
  return p;
}

TFrameProp* TPropScrollbox::AddFrame(std::string caption, std::string& prefix, std::string& suffix) {
  auto prop = std::make_unique<TFrameProp>(std::move(caption), prefix, suffix);
  auto editor = std::make_unique<TLabelPropEditor>(content_);
  editor->SetLabelText(prefix + " // " + suffix);
  TFrameProp* p = prop.get();
  editor->OnClick = [p] { p->Click(); };
  AddRow(std::move(prop), std::move(editor), kRowHeight);
  return p;
}

TImageComboPropEditor* TPropScrollbox::AddImageCombo(std::string caption, int& itemIndex,
                                                     const std::vector<std::string>& items, int width,
                                                     TPictureSet pictures) {
  return AddImageCombo(std::move(caption), itemIndex, items, width,
                       pictures == TPictureSet::Meters ? MeterPictures() : KnobPictures());
}

TLabelPropEditor* TPropScrollbox::AddFormatRow(std::string caption, TFormat& format,
                                               std::function<void(const TFormat&)> onAllChannels) {
  TFormatProp* p = AddFormat(std::move(caption), format);
  p->OnAllChannels = std::move(onAllChannels);
  return static_cast<TLabelPropEditor*>(p->Editor.get());
}

TLabelPropEditor* TPropScrollbox::AddSyncRow(std::string caption, std::string& bytes) {
  return static_cast<TLabelPropEditor*>(AddSync(std::move(caption), bytes)->Editor.get());
}

TLabelPropEditor* TPropScrollbox::AddFrameRow(std::string caption, std::string& prefix, std::string& suffix) {
  return static_cast<TLabelPropEditor*>(AddFrame(std::move(caption), prefix, suffix)->Editor.get());
}

TLabelPropEditor* TPropScrollbox::AddDialogRow(std::string caption, int& modalResult,
                                               std::function<int(const std::string&)> show,
                                               std::function<void()> afterClose) {
  // Without a form, TDialogProp::Click() turns to the Show function set next.
  TDialogProp* p = AddDialog(std::move(caption), modalResult, nullptr);
  p->Show = std::move(show);
  // The wrapper drops the row argument the caller has no use for. It is made only for a function
  // that is set, since calling an empty one would throw.
  if (afterClose) p->OnAfterClose = [afterClose = std::move(afterClose)](TDialogProp*) { afterClose(); };
  return static_cast<TLabelPropEditor*>(p->Editor.get());
}

void TPropScrollbox::ArrangeRows() {
  RunningHeight = 0;
  for (const auto& row : rows_) {
    row->Editor->Panel->move(0, RunningHeight);
    // A hidden row is moved along but takes no height. With heights 16, 25 (hidden) and 25 the
    // rows start at 0, 16 and 16, and the total is 41.
    if (row->Editor->Visible()) RunningHeight += row->Editor->Height();
  }
  content_->resize(RowsWidth(), RunningHeight);
}

void TPropScrollbox::SizeNameColumn() {
  int w = 0;
  // Headers count too: their caption stands in their (hidden) name label as well.
  for (const auto& row : rows_) {
    const TPropEditor* e = row->Editor.get();
    // An edit row with a caption 90 wide needs 90 + 10 + 22 = 122, whether or not its link button
    // is showing, so the column does not depend on the text being a link.
    int needed = TextWidth(e->NameLabel, e->NameLabel->text()) + 10;
    // The link button of edit rows shares the name column with the caption.
    if (dynamic_cast<const TEditPropEditor*>(e)) needed += kLinkBtnWidth + 2;
    w = std::max(w, needed);
  }
  w = std::max(w, 100);
  for (const auto& row : rows_) {
    row->Editor->NamePanel->resize(w, row->Editor->Height());
    // Called directly, because the row's panel keeps its size here and so gets no resize event
    // that would do it.
    row->Editor->LayoutParts();
  }
}

// Gives the rows a common width, the name column plus the widest editor. It needs the name panels
// at their final width, which is why SizeNameColumn() goes first.
void TPropScrollbox::SizeEditorColumn() {
  int w = 0;
  for (const auto& row : rows_) w = std::max(w, row->Editor->EditorRight());
  w = std::max(w + 4, 100);
  for (const auto& row : rows_) {
    TPropEditor* e = row->Editor.get();
    // Rows that would fall short of the minimum width put the missing pixels into the name column.
    // As the name panels are equally wide before this, they stay so and the editors remain
    // aligned.
    if (e->NamePanel->width() + w < kPropRowMinWidth) e->NamePanel->resize(kPropRowMinWidth - w, e->Height());
    e->Panel->resize(e->NamePanel->width() + w, e->Height());
    // Also called directly: a row whose total width happens to stay the same gets no resize event.
    e->LayoutParts();
  }
  content_->resize(RowsWidth(), RunningHeight);
}

int TPropScrollbox::RowsWidth() const {
  int w = 0;
  // Rows that are folded away count as well, so the content does not change its width when a
  // header is clicked.
  for (const auto& row : rows_) w = std::max(w, row->Editor->Panel->width());
  return w;
}

int TPropScrollbox::VisibleRowCount() const {
  return static_cast<int>(std::count_if(rows_.begin(), rows_.end(), [](const auto& r) { return r->Editor->Visible(); }));
}

void TPropScrollbox::HeaderClick(TCaptionProp* header) {
  auto* editor = static_cast<TCaptionPropEditor*>(header->Editor.get());
  // Flipped before the text is changed, so folding adds three dots and unfolding takes exactly
  // those three off again.
  header->Collapsed = !header->Collapsed;
  QString text = editor->HeaderLabel->text();
  if (header->Collapsed) text += QStringLiteral("...");
  else text.chop(3);
  editor->HeaderLabel->setText(text);

  auto it = std::find_if(rows_.begin(), rows_.end(), [header](const auto& r) { return r.get() == header; });
  if (it == rows_.end()) return;
  // Stays true when no other header follows, that is, when the group reaches to the end of the
  // sheet.
  bool last = true;
  for (++it; it != rows_.end(); ++it) {
    if ((*it)->IsHeader()) {
      last = false;
      break;
    }
    (*it)->Editor->SetVisible(!(*it)->Editor->Visible());
  }
  ArrangeRows();
  // Comes after the rows have been arranged, so the handler can already read the new RunningHeight
  // and count of visible rows.
  if (OnRowsChanged) OnRowsChanged();
  if (last) Box->verticalScrollBar()->setValue(0);
}

void TPropScrollbox::WriteBack() {
  // Folded rows are written too; hiding a row does not take its value out of the sheet.
  for (const auto& row : rows_) row->WriteBack();
}

QWidget* TPropScrollbox::FirstEditor() const {
  for (const auto& row : rows_) {
    if (!row->Editor->Visible()) continue;
    for (QObject* o : row->Editor->PropPanel->children()) {
      auto* w = qobject_cast<QWidget*>(o);
      // Labels take no tab focus and are passed over, as are disabled editors, including those
      // whose whole row is disabled. Null comes back if no row has anything to focus.
      if (w && !w->isHidden() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) return w;
    }
  }
  return nullptr;
}

void TPropScrollbox::Clear() {
  // Destroys rows, editors and panels together, so the pointers returned by the Add methods are
  // invalid afterwards. It must not run while a row's dialog is open, because Click() goes on
  // using its editor after the dialog closes.
  rows_.clear();
  RunningHeight = 0;
  content_->resize(0, 0);
}

// ---------------------------------------------------------------- links

bool IsEmailAddress(std::string_view text) {
  const std::size_t at = text.find('@');
  if (at == std::string_view::npos || at == 0) return false;
  const std::size_t dot = text.find('.', at);
  // There must be at least one character between the "@" and the first dot after it: with "@" at
  // index 1, a dot at 3 passes and a dot at 2 does not. Nothing else in the text is checked.
  return dot != std::string_view::npos && dot >= at + 2;
}

bool IsLinkTarget(std::string_view text) {
  // Compared in capitals so that the spelling of the user does not matter; the marks may stand
  // anywhere in the text.
  const QString upper = Q(text).toUpper();
  if (upper.contains(QStringLiteral("WWW.")) || upper.contains(QStringLiteral("HTTP:"))) return true;
  if (IsEmailAddress(text)) return true;
  // Left to the end because it is the only test that goes to the disk. OpenLinkTarget() asks about
  // the same kinds of text, so a kind added here needs its branch there.
  return !text.empty() && files::FileExists(files::NativePath(text));
}

namespace {

// Whether the text begins with a scheme and "://" ("https://", "FTP://"): the address is whole.
bool NamesScheme(std::string_view text) {
  // Static, so the pattern is built once and not at each call.
  static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
  return scheme.match(Q(text)).hasMatch();
}

}  // namespace

void OpenLinkTarget(std::string_view text) {
  const QString upper = Q(text).toUpper();
  std::string target(text);
  const bool web = upper.contains(QStringLiteral("WWW."));
  if (upper.contains(QStringLiteral("HTTP:")) || (web && NamesScheme(text))) {
    // a full address already: "https://www...." or "ftp://www...." keeps its own scheme
  } else if (IsEmailAddress(text)) {
    target = "mailto:" + target;
  } else if (web) {
    target = "http://" + target;
  } else if (files::FileExists(files::NativePath(text))) {
    target = files::ResolvePath(files::NativePath(text)).string();
  } else {
    // Text of no known kind opens nothing.
    return;
  }
  OpenDocument(target);
}
