#include "frontpanel/FP_Element.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QSpinBox>

#include <algorithm>

#include "core/Translate.h"
#include "frontpanel/Sizer.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_Panel.h"
#include "core/ui/DLG_PropSheet.h"
#include "platform/GraphicsQt.h"
#include "platform/IniFiles.h"
#include "platform/ObjectStream.h"
#include "platform/ui/Modal.h"

namespace panel {

namespace {
TBackgroundGrabs* activeGrabs = nullptr;
}  // namespace

TBackgroundGrabs::TBackgroundGrabs(QWidget& host) : host_(host), outer_(activeGrabs) { activeGrabs = this; }

TBackgroundGrabs::~TBackgroundGrabs() { activeGrabs = outer_; }

void GrabBackground(QWidget& widget, TFP_Element& element) {
  const int w = std::max(1, widget.width()), h = std::max(1, widget.height());
  element.TransparencyBitmap.SetSize(w, h);
  QImage& image = BitmapImage(element.TransparencyBitmap);
  image.fill(ToQColor(element.HintergrundFarbe));
  // A selected element lies in its frame: what lies under it is the design's.
  QWidget* leaveOut = &widget;
  if (dynamic_cast<TSizer*>(widget.parentWidget())) leaveOut = widget.parentWidget();
  QWidget* host = leaveOut->parentWidget();
  if (!host) return;
  // Rendered rather than read from the screen: there may be no screen, and the
  // element must not capture itself.
  const QRect source(widget.mapTo(host, QPoint(0, 0)), widget.size());
  const bool wasHidden = leaveOut->isHidden();
  leaveOut->hide();
  TBackgroundGrabs* grabs = activeGrabs && &activeGrabs->host_ == host ? activeGrabs : nullptr;
  // The nearest element grabbed before this one that covers it holds all that
  // lies under itself; from there up only the elements between are painted.
  QWidget* from = nullptr;
  if (grabs)
    for (auto g = grabs->grabs_.rbegin(); g != grabs->grabs_.rend(); ++g)
      if (g->Source.contains(source) && g->Element->HintergrundFarbe == element.HintergrundFarbe &&
          g->Window->parentWidget() == host &&
          host->children().indexOf(g->Window) < host->children().indexOf(leaveOut)) {
        const QImage& below = BitmapImage(g->Element->TransparencyBitmap);
        if (below.size() != g->Source.size()) continue;
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(0, 0), below, QRect(source.topLeft() - g->Source.topLeft(), source.size()));
        from = g->Window;
        break;
      }
  // Otherwise the design's own face, then only its children below the element
  // (the list holds them bottom to top) that reach into its rectangle: what lies
  // above it is never seen through it.
  if (!from) host->render(&image, QPoint(0, 0), QRegion(source), QWidget::DrawWindowBackground);
  bool painting = from == nullptr;
  for (QObject* o : host->children()) {
    if (o == leaveOut) break;
    if (o == from) painting = true;
    auto* child = qobject_cast<QWidget*>(o);
    if (!painting || !child || child->isWindow() || child->isHidden()) continue;
    const QRect shared = child->geometry() & source;
    if (shared.isEmpty()) continue;
    child->render(&image, shared.topLeft() - source.topLeft(), QRegion(shared.translated(-child->pos())),
                  QWidget::DrawChildren);
  }
  if (grabs) grabs->grabs_.push_back({leaveOut, source, &element});
  if (!wasHidden) leaveOut->show();
}

QWidget* HiddenPanel() {
  if (!HiddenElementPanel) {
    static QWidget* own = nullptr;
    own = new QWidget;
    HiddenElementPanel = own;
    qAddPostRoutine([] {
      if (HiddenElementPanel == own) HiddenElementPanel = nullptr;
      delete own;
      own = nullptr;
    });
  }
  return HiddenElementPanel;
}

QWidget* WidgetOf(TFP_Element* element) { return dynamic_cast<QWidget*>(element); }

void RenderWidget(QWidget& widget, TBitmap& bitmap) {
  bitmap.SetSize(std::clamp(widget.width(), 1, panel::kMaxSnapshotSide),
                 std::clamp(widget.height(), 1, panel::kMaxSnapshotSide));
  bitmap.Canvas().Release();
  QPainter painter(&BitmapImage(bitmap));
  // Only the part the bitmap holds: the whole of a giant element would be painted
  // into a buffer of its full size first.
  widget.render(&painter, QPoint(), QRegion(0, 0, bitmap.Width(), bitmap.Height()));
}

void EditFrame(TFP_Element& e) {
  TPanelDlg& dlg = PanelDlg();
  const QString previous = dlg.windowTitle();
  dlg.setWindowTitle(previous + QString::fromUtf8(" - " + e.Hint + " " + e.Designation));
  dlg.cb_Transparent->setChecked(e.GetBisteTransparent());
  dlg.cb_Inner->setCurrentIndex(e.BevelInner);
  dlg.cb_Outer->setCurrentIndex(e.BevelOuter);
  dlg.se_Border->setValue(e.BorderWidth);
  dlg.se_Bevel->setValue(e.BevelWidth);
  dlg.ColorShape->SetColor(e.Color);
  dlg.BK_Shape->SetColor(e.HintergrundFarbe);
  (e.AdaptColor ? dlg.rb_Anpassen : dlg.rb_Individuell)->setChecked(true);
  (e.AdaptBackground ? dlg.rb_BK_Anpassen : dlg.rb_BK_Individuell)->setChecked(true);
  if (ExecModal(dlg) == 1) {
    e.SetBisteTransparent(dlg.cb_Transparent->isChecked());
    e.BevelInner = std::max(0, dlg.cb_Inner->currentIndex());
    e.BevelOuter = std::max(0, dlg.cb_Outer->currentIndex());
    e.BorderWidth = dlg.se_Border->value();
    e.BevelWidth = dlg.se_Bevel->value();
    e.AdaptBackground = dlg.rb_BK_Anpassen->isChecked();
    e.SetHintergrundFarbe(dlg.BK_Shape->Color());
    e.AdaptColor = dlg.rb_Anpassen->isChecked();
    e.Color = dlg.ColorShape->Color();
  }
  dlg.setWindowTitle(previous);
  e.Invalidate();
}

void EditWebProperties(TFP_Element& e) {
  TDefault_Dlg& dlg = Default_Dlg();
  dlg.SetCaption(e.Hint);
  TPropScrollbox& sheet = *dlg.PropScrollbox;
  sheet.AddCaption("Web");
  sheet.AddCheck(Translate("Veröffentlichen"), e.Publish);
  sheet.AddCheck(Translate("Titel"), e.ShowTitle);
  sheet.AddSpin(Translate("Sortierung"), e.SortIndex, -1, 10000, 60);
  sheet.AddMemo("HTML (" + Translate("Kopf") + ")", e.HtmlHead, 250, 150);
  sheet.AddMemo("HTML (" + Translate("Fuss") + ")", e.HtmlFoot, 250, 150);
}

int ShowPropertyDialog(TFP_Element& e) {
  TDefault_Dlg& dlg = Default_Dlg();
  dlg.HelpContext = 48100;
  const int result = dlg.ShowModal();
  if (result == 1) e.PropertiesAccepted();
  return result;
}

TPropScrollbox& PropertySheet(TFP_Element& e, int helpContext) {
  TDefault_Dlg& dlg = Default_Dlg();
  dlg.SetCaption(e.Hint);
  dlg.HelpContext = helpContext;
  return *dlg.PropScrollbox;
}

void AddBackgroundRow(TFP_Element& e) {
  if (!e.AdaptBackground && !e.BisteTransparent)
    Default_Dlg().PropScrollbox->AddColor(Translate("Hintergrund"), e.HintergrundFarbe);
}

void AddRunTimeRow(TFP_Element& e) {
  if (e.userEdit) Default_Dlg().PropScrollbox->AddCheck(Translate("Zur Laufzeit einstellbar"), e.RuntimeEditable);
}

int SpinRowResult(int stored, int shown, int minimum, int maximum) {
  return shown == std::clamp(stored, minimum, maximum) ? stored : shown;
}

TPropScrollbox& ElementSheet(const std::string& caption, int helpContext) {
  TDefault_Dlg& dlg = Default_Dlg();
  dlg.SetCaption(caption);
  dlg.HelpContext = helpContext;
  return *dlg.PropScrollbox;
}

void AddHintRows(TFP_Element& e, bool section) {
  TPropScrollbox& sheet = *Default_Dlg().PropScrollbox;
  if (section) sheet.AddCaption(Translate("Optionen"));
  sheet.AddEdit(Translate("Hinweistext"), e.Hint, 0, 190);
  AddRunTimeRow(e);
}

void AddHotkeys(TFP_Element& e, int count, std::function<void(THotkey*)> handler,
                std::vector<std::string> actions) {
  for (int i = 0; i < count; ++i) {
    auto key = std::make_unique<THotkey>();
    key->OnKeyDown = handler;
    e.Hotkeys.push_back(std::move(key));
  }
  e.HotkeyActionNames = std::move(actions);
}

void AddHotkeyRows(TPropScrollbox& sheet, TFP_Element& e) {
  sheet.AddCaption(Translate("Hotkeys"));
  for (std::size_t i = 0; i < e.Hotkeys.size(); ++i)
    sheet.AddHotkey(Translate("Hotkey") + " " + std::to_string(i + 1), *e.Hotkeys[i], &e.HotkeyActionNames);
}

int ShowScaleDialogTail(TFP_Element& e, TScaleRows& rows) {
  TPropScrollbox& sheet = *Default_Dlg().PropScrollbox;
  const std::string log = Translate("Logarithmisch") + " ";
  sheet.AddCaption(Translate("Skale"));
  sheet.AddColor(Translate("Farbe"), rows.Colour);
  sheet.AddSpin(Translate("Teilungen"), rows.Divisions, 1, 100, 64);
  sheet.AddSpin(Translate("Abstand"), rows.Spacing, 1, 100, 64);
  sheet.AddSpin(Translate("Start"), rows.Start, 1, 100, 64);
  sheet.AddCombo(Translate("Charakteristik"), rows.Characteristic,
                 {Translate("Keine"), Translate("Linear"), log + Translate("Auf"), log + Translate("Ab")}, 120);
  AddHotkeyRows(sheet, e);
  sheet.AddCaption(Translate("Optionen"));
  AddBackgroundRow(e);
  AddHintRows(e, false);
  return Default_Dlg().ShowModal();
}

void WriteRefreshingDetail(TFP_Element& e, TStringList& lines) {
  e.WriteTitleHtml(lines);
  for (int i = 0; i < e.HtmlHead.Count(); ++i) lines.Add(e.HtmlHead[i]);
  lines.Add("<meta http-equiv=\"refresh\" content=\"3\">");
  e.WriteControlsHtml(lines);
  for (int i = 0; i < e.HtmlFoot.Count(); ++i) lines.Add(e.HtmlFoot[i]);
}

void WriteSize(TWriter& w, const TFP_Element& e) {
  w.WriteInteger(e.Width);
  w.WriteInteger(e.Height);
}

int ReadExtent(TReader& r) { return std::clamp(r.ReadInteger(), 0, 32767); }

void ReadSize(TReader& r, TFP_Element& e) {
  const int w = ReadExtent(r), h = ReadExtent(r);
  e.SetSize(w, h);
}

void BeginImageMap(TFP_Element& e, TStringList& lines) {
  e.SaveSnapshot();
  const std::string n = e.SnapshotName();
  lines.Add("<img src=\"\\TempFiles\\" + n + ".jpg\" border=\"0\" alt=\"" + e.Hint + "\" usemap=\"#" + n + "\">");
  lines.Add("<map name=\"" + n + "\">");
}

namespace {
class TDoubleClickPass : public QObject {
 public:
  TDoubleClickPass(QObject* parent, std::function<void()> handler) : QObject(parent), handler_(std::move(handler)) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress: pending_ = false; break;
      case QEvent::MouseButtonDblClick: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A control that leaves the press to its element passes on a copy with the
        // same time: the innermost widget that saw it owns the double-click.
        if (mouse->button() == Qt::LeftButton && static_cast<QWidget*>(watched)->isEnabled() &&
            mouse->timestamp() != claimed_) {
          claimed_ = mouse->timestamp();
          pending_ = true;
        }
        break;
      }
      case QEvent::MouseButtonRelease:
        if (pending_ && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
          pending_ = false;
          // After the widget has taken the release.
          QMetaObject::invokeMethod(this, handler_, Qt::QueuedConnection);
        }
        break;
      default: break;
    }
    return false;
  }

 private:
  std::function<void()> handler_;
  bool pending_ = false;
  static inline quint64 claimed_ = 0;
};
}  // namespace

void PassDoubleClicks(QWidget& control, std::function<void()> handler) {
  control.installEventFilter(new TDoubleClickPass(&control, std::move(handler)));
}

}  // namespace panel

void TAdjustorElement::SaveState(TIniFile& ini, const std::string& prefix) {
  ini.WriteFloat(prefix + "." + Designation, "Value", AdjustorValue());
}

bool TAdjustorElement::LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) {
  const std::string section = prefix + "." + Designation;
  if (checkOnly) return ini.ValueExists(section, "Value");
  SetAdjustorValue(ini.ReadFloat(section, "Value", DefaultValue()));
  return true;
}
