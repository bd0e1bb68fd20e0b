/*
 * Builds the property dialog, fits its window to the rows and runs it from showing to clean-up.
 * ShowModal opens the form, whose show event calls FormShow; that settles the caption and help
 * button, then has FitToRows size the window and LayoutForm place the parts. On OK the rows write
 * back before FormClose clears them.
 */
#include "core/ui/DLG_Default.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

#include <algorithm>

#include "core/ui/DLG_Form.h"
#include "core/ui/DLG_Pictures.h"
#include "core/ui/DLG_PropSheet.h"
#include "core/ui/DLG_ScrollBoxEx.h"
#include "core/Globals.h"
#include "core/Translate.h"
#include "platform/Dialogs.h"
#include "platform/GraphicsQt.h"
#include "platform/ui/Modal.h"

namespace {
constexpr int kPanelHeight = 47;
constexpr int kMinClientWidth = 192;
constexpr int kScrollBarWidth = 18;
}  // namespace

// Passes the Qt events to the owner. The show work runs before the base handler, the layout after
// it.
class TDefaultForm final : public TForm {
 public:
  explicit TDefaultForm(TDefault_Dlg* owner) : owner_(owner) {}

 protected:
  void showEvent(QShowEvent* event) override {
    owner_->FormShow();
    TForm::showEvent(event);
  }
  void resizeEvent(QResizeEvent* event) override {
    TForm::resizeEvent(event);
    owner_->LayoutForm();
  }

 private:
  TDefault_Dlg* owner_;
};

std::function<void(const std::string&)> TDefault_Dlg::PinPortDialog;
std::function<void()> TDefault_Dlg::OnDestroy;

// PropScrollbox starts null because the sheet needs form_, which is created in this list; the body
// sets it.
TDefault_Dlg::TDefault_Dlg()
    : PropScrollbox(nullptr), ImageList1(KnobPictures()), MeterBitmaps(MeterPictures()), form_(new TDefaultForm(this)) {
  QFont font(FontFamilyFor("Arial"));
  font.setPixelSize(12);
  form_->setFont(font);
  form_->setWindowFlag(Qt::WindowMinMaxButtonsHint, true);

  sheet_ = std::make_unique<TPropScrollbox>(form_);
  PropScrollbox = sheet_.get();
  PropScrollbox->OnRowsChanged = [this] {
    // Twice: the second pass sees the scroll bar the first one may have brought or removed.
    FitToRows();
    FitToRows();
  };

  Panel1 = new QFrame(form_);
  PinBtn = new QToolButton(Panel1);
  PinBtn->setGeometry(5, 19, 24, 24);
  PinBtn->setText(QStringLiteral("\u2301"));
  PinBtn->setToolTip(QString::fromUtf8(ByLanguage("Anschlüsse...", "Pins connections...", "Raccordements...")));
  PinBtn->hide();
  HelpBtn = new QToolButton(Panel1);
  HelpBtn->setText(QStringLiteral("?"));
  HelpBtn->resize(24, 24);
  HelpBtn->hide();
  OKBtn = new QPushButton(QStringLiteral("&OK"), Panel1);
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(QString::fromUtf8(ByLanguage("&Abbrechen", "&Cancel", "&Annuler")), Panel1);
  form_->BindModalResult(OKBtn, mrOk);
  form_->BindModalResult(CancelBtn, mrCancel);
  QObject::connect(HelpBtn, &QToolButton::clicked, form_, [this] { form_->ShowHelp(); });
  QObject::connect(PinBtn, &QToolButton::clicked, form_, [this] {
    // Tested at the click, so the handler may be installed after the dialog was built.
    if (PinPortDialog) PinPortDialog(Caption());
  });

  form_->resize(kMinClientWidth, 231);
}

TDefault_Dlg::~TDefault_Dlg() {
  // Runs while the form and its rows still exist.
  if (OnDestroy) OnDestroy();
  // Rows first: they live inside the form.
  sheet_.reset();
  delete form_;
}

QDialog* TDefault_Dlg::Form() const { return form_; }

IPropertySink& TDefault_Dlg::Rows() { return *PropScrollbox; }

void TDefault_Dlg::SetCaption(const std::string& caption) { form_->setWindowTitle(QString::fromStdString(caption)); }
std::string TDefault_Dlg::Caption() const { return form_->windowTitle().toStdString(); }

void TDefault_Dlg::ShowPinBtn(bool visible) {
  PinBtn->setVisible(visible);
  LayoutForm();
}

int TDefault_Dlg::MaxHeight() const {
  const QScreen* screen = form_->screen() ? form_->screen() : QGuiApplication::primaryScreen();
  const int h = screen ? screen->geometry().height() : 533;
  // A 1080 pixel screen gives 810; the fallback of 533 gives 400.
  return h - h / 4;
}

void TDefault_Dlg::LayoutForm() {
  const int w = form_->width(), h = form_->height();
  PropScrollbox->Box->setGeometry(0, 0, w, std::max(0, h - kPanelHeight));
  Panel1->setGeometry(0, h - kPanelHeight, w, kPanelHeight);
  // isHidden reports an explicit hide, so it is already right before the form is on screen. With
  // the pin button shown, help moves from 5 to 33.
  HelpBtn->move(PinBtn->isHidden() ? 5 : 33, 19);
  OKBtn->setGeometry(w - 157, 18, 75, 25);
  CancelBtn->setGeometry(w - 79, 18, 75, 25);
}

void TDefault_Dlg::FitToRows() {
  TPropScrollbox& sheet = *PropScrollbox;
  sheet.ArrangeRows();
  sheet.SizeNameColumn();
  sheet.SizeEditorColumn();
  // The buttons at the left (pins, help) must not run into OK.
  const int leftButtons = (PinBtn->isHidden() ? 0 : 28) + (HelpBtn->isHidden() ? 0 : 28);
  // With both buttons at the left this is 5 + 56 + 157 = 218; with one it is 190, and the minimum
  // of 192 wins.
  const int minWidth = std::max(kMinClientWidth, 5 + leftButtons + 157);
  int width = form_->width();
  // Read after the columns were sized, since the first row's panel gives the window width. Without
  // rows the current width stays.
  if (sheet.RowCount() > 0) width = sheet.Row(0)->Editor->Panel->width();
  int height = sheet.RunningHeight + kPanelHeight;
  const int maxHeight = MaxHeight();
  if (height > maxHeight) {
    height = maxHeight;
    // Once the height is capped the rows scroll, and the extra width makes room for the bar.
    width += kScrollBarWidth;
  }
  width = std::max(width, minWidth);
  form_->setFixedSize(width, height);
  // Needed even after setFixedSize: an unchanged size brings no resize event, though a button may
  // have been shown or hidden.
  LayoutForm();
}

void TDefault_Dlg::FocusFirstEditor() {
  if (QWidget* w = PropScrollbox->FirstEditor()) w->setFocus(Qt::OtherFocusReason);
}

void TDefault_Dlg::FormShow() {
  QString caption = form_->windowTitle();
  const int cr = caption.indexOf(QLatin1Char('\r'));
  if (cr >= 0) {
    caption[cr] = QLatin1Char(' ');
    form_->setWindowTitle(caption);
  }
  // HelpAvailable reads the form's own copy, so the context is copied first. The button's
  // visibility must then be settled before FitToRows counts it.
  form_->HelpContext = HelpContext;
  HelpBtn->setVisible(form_->HelpAvailable());
  FitToRows();
  if (const QScreen* screen = form_->screen()) {
    const QRect area = screen->availableGeometry();
    // Centring uses the final size, so it has to follow FitToRows.
    form_->move(area.center() - QPoint(form_->width() / 2, form_->height() / 2));
  }
  FocusFirstEditor();
}

void TDefault_Dlg::FormClose() {
  PropScrollbox->Clear();
  PinBtn->hide();
}

int TDefault_Dlg::ShowModal() {
  form_->HelpContext = HelpContext;
  int result = mrCancel;
  try {
    result = ExecModal(*form_);
    // Must come before FormClose, which clears the rows that are written back here.
    if (result == mrOk) PropScrollbox->WriteBack();
  } catch (...) {
    // An exception from the dialog or from a write-back still clears the rows, so the next use
    // starts empty.
    FormClose();
    throw;
  }
  FormClose();
  return result;
}

TDefault_Dlg& Default_Dlg() {
  return ApplicationWindow<TDefault_Dlg>();
}

namespace {

class TWidgetPropertyDialogs final : public IPropertyDialogs {
 public:
  IPropertyDialog& Shared() override { return Default_Dlg(); }
  std::unique_ptr<IPropertyDialog> Fresh() override { return std::make_unique<TDefault_Dlg>(); }
};

}  // namespace

void InstallPropertyDialogs() {
  // Static because only its address is handed over, and that must stay valid after this function
  // returns.
  static TWidgetPropertyDialogs dialogs;
  SetPropertyDialogs(&dialogs);
}
