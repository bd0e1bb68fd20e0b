/*
 * Builds and runs the frame-and-background dialog, with two small painted widgets for the colour
 * fields and the preview. The input widgets themselves hold the dialog's state: handlers that
 * react to a change end in UpdatePreview, which copies the current values into the preview widget
 * and asks it to repaint. The constructor creates the widgets with German texts, lets
 * ApplyLanguage replace them, and connects the preview signals last. Colours set through SetColor
 * send no signal, so showEvent refreshes the preview once more before the dialog appears.
 */
#include "core/ui/DLG_Panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/FP_Element.h"
#include "core/Globals.h"
#include "core/ui/DLG_Colors.h"
#include "platform/Dialogs.h"
#include "platform/GraphicsQt.h"
#include "platform/QtText.h"

namespace {

// Desktop bevels: raised is light above and left, lowered the other way round.
void DrawBevel(QPainter& p, QRect& r, int kind, int width) {
  // With no bevel r stays as it is, so the bevel width takes up no room then.
  if (kind == pbNone) return;
  const QColor light(255, 255, 255), dark(128, 128, 128);
  const QColor& topLeft = kind == pbRaised ? light : dark;
  const QColor& bottomRight = kind == pbRaised ? dark : light;
  // Draws one ring per pixel of width on the edge of r, then shrinks r by one on every side; the
  // caller goes on with what is left. A 120 x 60 rectangle with width 2 comes back as 116 x 56.
  // The loop ends early once r is a single pixel wide or high, or already empty.
  for (int i = 0; i < width && r.width() > 1 && r.height() > 1; ++i) {
    p.setPen(topLeft);
    p.drawLine(r.left(), r.top(), r.right(), r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom());
    p.setPen(bottomRight);
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
    r.adjust(1, 1, -1, -1);
  }
}
}  // namespace

TColorShape::TColorShape(QWidget* parent) : QWidget(parent) {
  setCursor(Qt::PointingHandCursor);
  setMinimumSize(40, 20);
}

void TColorShape::SetColor(TColor color) {
  color_ = color;
  update();
}

void TColorShape::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(isEnabled() ? Qt::black : Qt::gray);
  p.setBrush(ToQColor(color_));
  // A one-pixel pen makes drawRect cover one pixel more than the rectangle's size, so a 40 x 20
  // field is drawn as 39 x 19 to keep the right and bottom edges inside the widget.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// Acts on release, and just when the pointer is still over the field, so a press can be taken back
// by dragging away. OnClick may be empty.
void TColorShape::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick) OnClick();
}

TBevelPreview::TBevelPreview(QWidget* parent) : QWidget(parent) { setMinimumSize(120, 60); }

// Works from the outside in on one shrinking rectangle: outer bevel, border gap, inner bevel, then
// the shape in what remains. For 120 x 60 with both bevels on at width 1 and a border of 5, the
// steps are 118 x 58, 108 x 48 and 106 x 46.
void TBevelPreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QRect r = rect();
  p.fillRect(r, ToQColor(Color));
  DrawBevel(p, r, BevelOuter, BevelWidth);
  r.adjust(BorderWidth, BorderWidth, -BorderWidth, -BorderWidth);
  DrawBevel(p, r, BevelInner, BevelWidth);
  // A wide border can use up the area: a border of 30 takes 60 pixels off the height, so a preview
  // 60 pixels high has no room left for the shape.
  if (r.width() <= 0 || r.height() <= 0) return;
  p.setBrush(ToQColor(ShapeColor));
  p.setPen(QPen(Qt::gray, 1, Qt::DotLine));
  p.drawRect(r.adjusted(0, 0, -1, -1));
}

TPanelDlg::TPanelDlg(QWidget* parent) : TForm(parent) {
  HelpContext = 5200;
  setWindowTitle(Q("Rahmen & Hintergrund"));

  GroupBox1 = new QGroupBox(Q("Rand"), this);
  Label3 = new QLabel(Q("Randbreite:"), GroupBox1);
  se_Border = new QSpinBox(GroupBox1);
  se_Border->setRange(0, panel::kMaxFrameSide);
  Label1 = new QLabel(Q("Äusserer Rand:"), GroupBox1);
  cb_Outer = new QComboBox(GroupBox1);
  Label2 = new QLabel(Q("Innerer Rand:"), GroupBox1);
  cb_Inner = new QComboBox(GroupBox1);
  Label4 = new QLabel(Q("Höhe/Tiefe:"), GroupBox1);
  se_Bevel = new QSpinBox(GroupBox1);
  se_Bevel->setRange(0, panel::kMaxFrameSide);
  auto* g1 = new QGridLayout(GroupBox1);
  g1->addWidget(Label3, 0, 0);
  g1->addWidget(se_Border, 0, 1);
  g1->addWidget(Label1, 1, 0);
  g1->addWidget(cb_Outer, 1, 1);
  g1->addWidget(Label2, 2, 0);
  g1->addWidget(cb_Inner, 2, 1);
  g1->addWidget(Label4, 3, 0);
  g1->addWidget(se_Bevel, 3, 1);

  // Builds one colour group and hands its widgets back through the reference parameters. Radio
  // buttons exclude each other within the same parent, so each pair gets a box of its own and the
  // frame and background choices stay independent.
  auto colorGroup = [this](const char* title, const char* individual, const char* match, QRadioButton*& rbInd,
                           QRadioButton*& rbMatch, TColorShape*& shape) {
    auto* box = new QGroupBox(Q(title), this);
    rbInd = new QRadioButton(Q(individual), box);
    rbMatch = new QRadioButton(Q(match), box);
    shape = new TColorShape(box);
    auto* g = new QGridLayout(box);
    g->addWidget(rbInd, 0, 0);
    g->addWidget(shape, 0, 1);
    g->addWidget(rbMatch, 1, 0, 1, 2);
    return box;
  };
  GroupBox2 = colorGroup("Randfarbe", "&individuelle Farbe:", "an &Frontplatte anpassen", rb_Individuell, rb_Anpassen,
                         ColorShape);
  GroupBox4 = colorGroup("Hintergrundfarbe", "i&ndividuelle Farbe:", "an F&rontplatte anpassen", rb_BK_Individuell,
                         rb_BK_Anpassen, BK_Shape);

  GroupBox3 = new QGroupBox(Q("Vorschau"), this);
  VorschauPanel = new TBevelPreview(GroupBox3);
  auto* g3 = new QVBoxLayout(GroupBox3);
  g3->addWidget(VorschauPanel);

  cb_Transparent = new QCheckBox(Q("&transparent (Rahmen unsichtbar)"), this);
  OKBtn = new QPushButton(Q("&OK"), this);
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(Q("&Abbrechen"), this);
  BindModalResult(OKBtn, mrOk);
  BindModalResult(CancelBtn, mrCancel);

  auto* grid = new QGridLayout;
  grid->addWidget(GroupBox1, 0, 0);
  grid->addWidget(GroupBox3, 0, 1);
  grid->addWidget(GroupBox2, 1, 0);
  grid->addWidget(GroupBox4, 1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cb_Transparent);
  buttons->addStretch(1);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  auto* main = new QVBoxLayout(this);
  main->addLayout(grid);
  main->addLayout(buttons);

  ApplyLanguage();
  for (QComboBox* c : {cb_Outer, cb_Inner}) {
    // A box that ApplyLanguage left empty gets the German entries. Their order has to follow
    // TPanelBevel, because UpdatePreview uses the index as the bevel kind: entry 1 is lowered,
    // entry 2 raised. Filling comes before the connect, so it does not trigger a preview update
    // for that box.
    if (c->count() == 0) c->addItems({Q("Kein"), Q("Vertiefung"), Q("Erhöhung")});
    connect(c, &QComboBox::currentIndexChanged, this, [this] { UpdatePreview(); });
  }
  for (QSpinBox* s : {se_Border, se_Bevel}) connect(s, &QSpinBox::valueChanged, this, [this] { UpdatePreview(); });
  ColorShape->OnClick = [this] { ShapeClick(ColorShape, rb_Individuell); };
  BK_Shape->OnClick = [this] { ShapeClick(BK_Shape, rb_BK_Individuell); };
  // The clicked signal comes from the user's action and not from setChecked, so code that selects
  // a radio button leaves the colour of the field alone.
  for (QRadioButton* rb : {rb_Individuell, rb_Anpassen})
    connect(rb, &QRadioButton::clicked, this, [this] { ColorGroupClick(ColorShape, rb_Individuell); });
  for (QRadioButton* rb : {rb_BK_Individuell, rb_BK_Anpassen})
    connect(rb, &QRadioButton::clicked, this, [this] { ColorGroupClick(BK_Shape, rb_BK_Individuell); });
  // Unlike clicked, toggled also follows setChecked, which keeps the enabled state of the controls
  // in step when code changes the box.
  connect(cb_Transparent, &QCheckBox::toggled, this, [this] { TransparentClick(); });
}

void TPanelDlg::ApplyLanguage() {
  const int lang = globals::LanguageIndex;
  // Index 1 is English and 2 is French; with other values the constructor's German texts stay and
  // the combo boxes remain empty for it to fill.
  if (lang != 1 && lang != 2) return;
  const bool en = lang == 1;
  setWindowTitle(en ? Q("Frame & Background") : Q("Cadre & Fond"));
  GroupBox1->setTitle(en ? Q("Frame") : Q("Bordure"));
  GroupBox2->setTitle(en ? Q("Frame colour") : Q("Couleur bordure"));
  GroupBox3->setTitle(en ? Q("Preview") : Q("Prévision"));
  GroupBox4->setTitle(en ? Q("Background colour") : Q("Couleur fond"));
  Label3->setText(en ? Q("Frame width:") : Q("Largeur bordure:"));
  Label1->setText(en ? Q("Outer frame:") : Q("Bordure externe:"));
  Label2->setText(en ? Q("Inner frame:") : Q("Bordure intérieur:"));
  Label4->setText(Q("Pen width:"));
  cb_Transparent->setText(en ? Q("transparent (invisible frame)") : Q("&transparent"));
  rb_Individuell->setText(en ? Q("&individual colour:") : Q("&couleur individuellement:"));
  rb_Anpassen->setText(en ? Q("&match with frontpanel") : Q("a&dapter avant panneau de contrôle"));
  rb_BK_Individuell->setText(en ? Q("&individual colour:") : Q("c&ouleur individuellement:"));
  rb_BK_Anpassen->setText(en ? Q("&match with frontpanel") : Q("ada&pter avant panneau de contrôle"));
  CancelBtn->setText(en ? Q("&Cancel") : Q("&Annuler"));
  // Entries are appended, so a second call would double them. The order has to match TPanelBevel
  // here too.
  for (QComboBox* c : {cb_Outer, cb_Inner}) {
    if (en) c->addItems({Q("None"), Q("Lowered"), Q("Raised")});
    else c->addItems({Q("Aucun"), Q("Enfoncé"), Q("Surélevé")});
  }
}

void TPanelDlg::UpdatePreview() {
  VorschauPanel->setVisible(!cb_Transparent->isChecked());
  VorschauPanel->Color = ColorShape->Color();
  // A combo box without a selection reports -1, which counts as no bevel.
  VorschauPanel->BevelInner = cb_Inner->currentIndex() < 0 ? pbNone : cb_Inner->currentIndex();
  VorschauPanel->BevelOuter = cb_Outer->currentIndex() < 0 ? pbNone : cb_Outer->currentIndex();
  VorschauPanel->BevelWidth = se_Bevel->value();
  VorschauPanel->BorderWidth = se_Border->value();
  VorschauPanel->ShapeColor = BK_Shape->Color();
  VorschauPanel->update();
}

// Clicking a colour field also chooses the individual colour. As setChecked sends no clicked
// signal, ColorGroupClick does not run, and the preview is refreshed here.
void TPanelDlg::ShapeClick(TColorShape* shape, QRadioButton* individual) {
  if (!shape->isEnabled()) return;
  individual->setFocus();
  individual->setChecked(true);
  shape->SetColor(PickColor(shape->Color()));
  UpdatePreview();
}

void TPanelDlg::ColorGroupClick(TColorShape* shape, QRadioButton* individual) {
  // Matching copies the front panel's colour into the field at this moment; switching back to
  // individual keeps that colour in the field.
  if (!individual->isChecked()) shape->SetColor(globals::FrontPanelColor);
  UpdatePreview();
}

void TPanelDlg::TransparentClick() {
  const bool enabled = !cb_Transparent->isChecked();
  // The boxes and the widgets inside them go through the same list both ways, so a widget disabled
  // by name is also enabled by name. The list leaves out cb_Transparent, or the user could not
  // undo the choice.
  for (QWidget* w : std::initializer_list<QWidget*>{GroupBox1, GroupBox2, GroupBox3, GroupBox4, se_Border, se_Bevel,
                                                    cb_Outer, cb_Inner, rb_Individuell, rb_Anpassen,
                                                    rb_BK_Individuell, rb_BK_Anpassen, ColorShape, BK_Shape})
    w->setEnabled(enabled);
  UpdatePreview();
}

void TPanelDlg::showEvent(QShowEvent* event) {
  UpdatePreview();
  TForm::showEvent(event);
}

TPanelDlg& PanelDlg() {
  return ApplicationWindow<TPanelDlg>();
}
