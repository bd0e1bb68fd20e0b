/*
 * Edits the look, hint and default state of a switch element. EditSchalter runs the order: Fill
 * loads the element into the dialog's widgets and preview objects, FormShow sets the font controls
 * from the preview button and shows the right group, and Apply writes back after OK. TypCombo's
 * index, 0 to 3, selects the look and with it the group box, the preview and the part that Apply
 * stores. Except in look 1, a timer flips Phase once a second so that the preview alternates
 * between off and on. Hotkeys are passed from the element to their own dialog and take no part in
 * Apply.
 */
#include "frontpanel/DLG_Schalter_Taster.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include "core/Globals.h"
#include "core/Translate.h"
#include "core/ui/DLG_Colors.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "frontpanel/BmpRot.h"
#include "frontpanel/FP_Schalter.h"
#include "frontpanel/GradBtn.h"
#include "frontpanel/IAgaloLED.h"
#include "platform/Dialogs.h"
#include "platform/GraphicsQt.h"
#include "platform/QtText.h"
#include "platform/ui/Modal.h"

using globals::LanguageIndex;

namespace {

// Returns the widget with its own type, so that creating, placing and storing it fit in one
// statement.
template <class W>
W* At(W* widget, int l, int t, int w, int h) {
  widget->setGeometry(l, t, w, h);
  return widget;
}

// German, English, French.
struct TTexts {
  const char* De;
  const char* En;
  const char* Fr;
};

// Looks the text up at the time of the call. The result is UTF-8 and needs QString::fromUtf8.
const char* Pick(const TTexts& t) { return ByLanguage(t.De, t.En, t.Fr); }

// The position is the number stored in the element's Look and compared in ShowLookGroup, Apply and
// the timer handler. Reordering the entries would change the meaning of existing elements.
const TTexts kLooks[] = {
    {"Schalter / Taster", "Switch / Push button", "Interrupteur / Bouton-poussoir"},
    {"Schaltfläche", "Active area", "Zone active"},
    {"Benutzerdefinierte Bitmap", "User-defined bitmap", "Avec image personnalisée"},
    {"Plastiklampenschalter", "Plastic lamp switch", "Interrupteur avec lampe plastique"},
};
// The position is the element's Typ: Fill selects by it and Apply stores the chosen index.
const TTexts kKinds[] = {
    {"Kippschalter I", "Flip switch I", "Modèle à levier - 1"},
    {"Druckschalter", "Button switch", "Modèle à poussoir carré"},
    {"Wippschalter", "Bob switch", "Modèle à bascule"},
    {"Drehschalter I", "Rotary switch I", "Modèle rotatif - 1"},
    {"Kippschalter II", "Flip switch II", "Modèle à levier - 2"},
    {"Wippschalter ein/aus", "Bob switch on/off", "Modèle à bascule on/off"},
    {"Wippschalter einfach", "Bob switch simple", "Modèle à bascule simple"},
    {"Wippschalter mit Beleuchtung I", "Bob switch with illumination I", "Modèle à bascule avec éclairage - 1"},
    {"Wippschalter mit Beleuchtung II", "Bob switch with illumination II", "Modèle à bascule avec éclairage - 2"},
    {"Drehschalter II", "Rotary switch II", "Modèle rotatif - 2"},
    {"Drucktaster", "Push button", "Modèle à poussoir rond"},
};
// Likewise the position is the element's Farbe.
const TTexts kColours[] = {{"schwarz/weiß", "Black / White", "Noir / Blanc"},
                           {"grün", "Green", "Vert"},
                           {"gelb", "Yellow", "Jaune"},
                           {"rot", "Red", "Rouge"},
                           {"blau", "Blue", "Bleu"}};
// Must keep the same order and length as kShapeClass: entry 3 is the triangle in both.
// ReadLampPreview and CB_FormChange use the fixed count 6.
const TTexts kShapes[] = {{"Rechteck", "Rectangle", "Rectangle"}, {"Kreis", "Circle", "Cercle"},
                          {"Halbkreis", "Semicircle", "Demi-cercle"}, {"Dreieck", "Triangle", "Triangle"},
                          {"Trapez", "Trapezium", "Trapèze"},      {"Raute", "Rhomb", "Losange"}};
// cbWinkel's and CB_Form's order against the lamp's shapes.
constexpr TIALedClass kShapeClass[] = {ialcRect, ialcRound, ialcHalfCircle, ialcTriangle, ialcTrapezium, ialcRomb};

// A drawn arrow for the turn buttons: a quarter arc with its head.
QIcon TurnIcon(bool clockwise) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 2));
  // Qt counts angles in sixteenths of a degree, counter-clockwise from three o'clock. The
  // clockwise arc starts at 180 degrees and sweeps -270 over the top to six o'clock; the other
  // starts at 0 and is its mirror image.
  p.drawArc(QRect(3, 3, 10, 10), clockwise ? 180 * 16 : 0, clockwise ? -270 * 16 : 270 * 16);
  p.setBrush(Qt::black);
  // The head sits at the top of the arc, where the sweep runs sideways. The two triangles mirror
  // each other about x = 8, so the tips are at 11 and 5.
  const QPointF right[] = {{7, 0}, {11, 3}, {7, 6}};
  const QPointF left[] = {{9, 0}, {5, 3}, {9, 6}};
  p.drawPolygon(clockwise ? right : left, 3);
  return QIcon(pixmap);
}

QGroupBox* Group(QWidget* parent, const char* title, int l, int t, int w, int h) {
  auto* g = At(new QGroupBox(QString::fromUtf8(title), parent), l, t, w, h);
  return g;
}

QFrame* SwatchFrame(QWidget* parent, int l, int t, int w, int h) {
  auto* f = At(new QFrame(parent), l, t, w, h);
  f->setFrameShape(QFrame::Box);
  // Without this the frame would not paint the palette's Window colour, which is how Swatch shows
  // a colour.
  f->setAutoFillBackground(true);
  f->setCursor(Qt::PointingHandCursor);
  return f;
}

// A swatch answers a press like the shapes of the designed form.
template <class F>
void OnPress(QFrame* frame, F handler) {
  // A QFrame has no clicked signal, so an event filter calls the handler. The filter is a child of
  // the frame and is deleted with it.
  struct TFilter : QObject {
    F h;
    explicit TFilter(QObject* parent, F f) : QObject(parent), h(std::move(f)) {}
    bool eventFilter(QObject*, QEvent* e) override {
      // Any mouse button counts. Returning false lets the frame handle the event as usual.
      if (e->type() == QEvent::MouseButtonPress) h();
      return false;
    }
  };
  frame->installEventFilter(new TFilter(frame, std::move(handler)));
}

// A 25 x 25 button with a drawn turning arrow.
QToolButton* TurnButton(QWidget* parent, int l, int t, bool clockwise) {
  auto* b = At(new QToolButton(parent), l, t, 25, 25);
  b->setIcon(TurnIcon(clockwise));
  return b;
}

// The lowered panel a preview picture is centred in.
QFrame* PreviewFrame(QWidget* parent, int l, int t) {
  // Centre calculates with the same 137 x 129, so both places have to change together.
  auto* f = At(new QFrame(parent), l, t, 137, 129);
  f->setFrameShape(QFrame::Panel);
  f->setFrameShadow(QFrame::Sunken);
  return f;
}

QLabel* Label(QWidget* parent, const char* text, int l, int t) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->move(l, t);
  return label;
}

}  // namespace

// Turns a lamp angle in tenths of a degree into its row in cbWinkel: 900 is row 1, "90°". 270° is
// held as -900, row 3. Any other angle gives -1, for which the caller leaves the combo box alone.
int TSchalterDlg::AngleIndex(int angle) {
  switch (angle) {
    case 0: return 0;
    case 900: return 1;
    case 1800: return 2;
    case -900: return 3;
    default: return -1;
  }
}

// Only builds and connects the widgets, with fixed positions; apart from a few defaults they hold
// no values of the element until Fill has run.
TSchalterDlg::TSchalterDlg(TSchalter& element, QWidget* parent) : TForm(parent), element_(element) {
  setWindowTitle(QStringLiteral("Schalter / Taster"));
  HelpContext = 17900;
  if (!globals::RuntimeMode) setWindowFlag(Qt::WindowContextHelpButtonHint, true);
  setFixedSize(375, 394);
  QFont font(FontFamilyFor("MS Sans Serif"));
  font.setPixelSize(11);
  setFont(font);

  GroupBox1 = Group(this, "Darstellung", 14, 5, 289, 60);
  TypCombo = At(new QComboBox(GroupBox1), 12, 24, 265, 22);
  DefaultBox = Group(this, "Default", 310, 5, 55, 60);
  RB_DefOn = At(new QRadioButton(QStringLiteral("O&N"), DefaultBox), 6, 18, 46, 17);
  RB_DefOff = At(new QRadioButton(QStringLiteral("O&FF"), DefaultBox), 6, 37, 46, 17);
  RB_DefOff->setChecked(true);

  // Look 0: the pictures.
  GB_Bitmap = Group(this, "Eigenschaften", 14, 68, 351, 217);
  Typ = At(new QComboBox(GB_Bitmap), 12, 24, 170, 22);
  Farbe = At(new QComboBox(GB_Bitmap), 12, 72, 170, 22);
  VorschauPanel = PreviewFrame(GB_Bitmap, 192, 72);
  Image1 = new QLabel(VorschauPanel);
  // Rocker pictures are shown at half size, so the pixmap has to follow the label's size. Image2
  // gets a label as large as its picture and needs no scaling.
  Image1->setScaledContents(true);
  BitBtn1 = TurnButton(GB_Bitmap, 136, 174, false);
  BitBtn2 = TurnButton(GB_Bitmap, 160, 174, true);

  // Look 1: the gradient button.
  GB_Button = Group(this, "", 14, 68, 351, 217);
  GroupBox3 = Group(GB_Button, "Beschriftung", 8, 8, 335, 100);
  Text = At(new QLineEdit(GroupBox3), 10, 20, 150, 21);
  cbFontName = At(new QFontComboBox(GroupBox3), 10, 46, 150, 22);
  cbFontSize = At(new QComboBox(GroupBox3), 166, 46, 50, 22);
  for (int size : {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
    cbFontSize->addItem(QString::number(size));
  // Lets the user type a size that is not listed; cbFontSizeChange ignores text that is no
  // positive number.
  cbFontSize->setEditable(true);
  // Addresses of the members, so that the loop can fill them. The order B, I, U, S must match
  // kBits in BoldBtnClick, which receives i + 1 as its tag.
  QPushButton** styleButtons[] = {&BoldBtn, &ItalicBtn, &UnderlineBtn, &StrikeoutBtn};
  const char* styleTexts[] = {"B", "I", "U", "S"};
  for (int i = 0; i < 4; ++i) {
    auto* b = new QPushButton(QString::fromLatin1(styleTexts[i]), GroupBox3);
    b->setGeometry(222 + 26 * i, 46, 24, 22);
    b->setCheckable(true);
    connect(b, &QPushButton::clicked, this, [this, i] { BoldBtnClick(i + 1); });
    *styleButtons[i] = b;
  }
  cbFontFX = At(new QComboBox(GroupBox3), 10, 72, 150, 22);
  FontColShape = SwatchFrame(GroupBox3, 166, 72, 50, 22);
  GroupBox2 = Group(GB_Button, "Farbverlauf", 8, 112, 160, 97);
  VonColShape = SwatchFrame(GroupBox2, 10, 24, 30, 30);
  cbVerlauf = At(new QComboBox(GroupBox2), 44, 28, 76, 22);
  bisColShape = SwatchFrame(GroupBox2, 124, 24, 30, 30);
  GroupBox5 = Group(GB_Button, "Vorschau", 174, 112, 169, 97);
  GradBtn1 = At(new TGradBtn(GroupBox5), 30, 30, 109, 41);

  // Look 2: the user's pictures.
  GB_Btmap3 = Group(this, "", 14, 68, 351, 217);
  BitBtn3 = At(new QPushButton(QStringLiteral("Bitmap für &ausgeschalteten Zustand laden..."), GB_Btmap3), 10, 16, 330, 25);
  BitBtn4 = At(new QPushButton(QStringLiteral("Bitmap für &eingeschalteten Zustand laden..."), GB_Btmap3), 10, 46, 330, 25);
  Panel1 = PreviewFrame(GB_Btmap3, 10, 78);
  Image2 = new QLabel(Panel1);
  BitBtn5 = TurnButton(GB_Btmap3, 160, 182, false);
  BitBtn6 = TurnButton(GB_Btmap3, 190, 182, true);
  cb_Transparent = At(new QCheckBox(QStringLiteral("&transparent"), GB_Btmap3), 160, 90, 150, 17);

  // Look 3: the plastic lamp.
  GB_Plastik = Group(this, "", 14, 68, 351, 217);
  GroupBox7 = Group(GB_Plastik, "Design", 8, 8, 200, 200);
  Labels[0] = Label(GroupBox7, "Farbe:", 10, 28);
  Labels[1] = Label(GroupBox7, "Form:", 10, 68);
  Labels[2] = Label(GroupBox7, "Winkel:", 10, 108);
  Labels[3] = Label(GroupBox7, "Randstärke:", 10, 148);
  PlastikColShape = SwatchFrame(GroupBox7, 90, 24, 60, 22);
  CB_Form = At(new QComboBox(GroupBox7), 90, 64, 100, 22);
  cbWinkel = At(new QComboBox(GroupBox7), 90, 104, 100, 22);
  for (const char* angle : {"0°", "90°", "180°", "270°"}) cbWinkel->addItem(QString::fromUtf8(angle));
  SE_Rand = At(new QSpinBox(GroupBox7), 90, 144, 60, 22);
  SE_Rand->setRange(0, 8);
  // SE_Rand is not connected yet, so this default does not reach SE_RandChange.
  SE_Rand->setValue(2);
  GroupBox8 = Group(GB_Plastik, "Vorschau", 214, 8, 129, 200);
  // The preview lamp also holds the edited lamp settings: the handlers change it, and Apply copies
  // from it.
  Lampe = new TIAgaloLED(GroupBox8);
  Lampe->SetGap(1);
  Lampe->SetGapColor(0x000000);
  Lampe->SetOuterBorderStyle(iablsUp);
  Lampe->SetLedOn(true);
  Lampe->SetLedWidth(89);
  Lampe->SetLedHeight(55);
  Lampe->SetBounds(17, 60, 95, 61);

  GB_Hint = Group(this, "Hinweistext", 15, 288, 350, 47);
  HintEdit = At(new QLineEdit(GB_Hint), 10, 18, 330, 21);
  cb_Editierbar = new QCheckBox(QStringLiteral("Eigenschaften zur Laufzeit einstellbar"), this);
  cb_Editierbar->move(16, 338);
  HotBtn = At(new QPushButton(QStringLiteral("&Hotkeys..."), this), 16, 360, 75, 25);
  Button1 = At(new QPushButton(QStringLiteral("&OK"), this), 201, 360, 75, 25);
  Button1->setDefault(true);
  Button2 = At(new QPushButton(QStringLiteral("A&bbrechen"), this), 285, 360, 75, 25);
  VorschauTimer = new QTimer(this);
  // The timer is only prepared here; ShowLookGroup starts and stops it.
  VorschauTimer->setInterval(1000);

  // The order must match the numbers of TTextStyle, since cbFontFXChange casts the index and
  // FormShow selects by the style.
  cbFontFX->addItems({Q(Translate("Kein")), Q(Translate("Erhöhung")), Q(Translate("Vertiefung"))});
  cbVerlauf->addItems({Q(Translate("Horizontal")), Q(Translate("Vertikal"))});
  SetTexts();

  // The activated signal comes only from a user's choice, so the setCurrentIndex calls in Fill and
  // FormShow run no handler. The signals of cbFontSize and SE_Rand also fire when code sets a
  // value, which is why those two are blocked while they are filled.
  connect(TypCombo, &QComboBox::activated, this, [this] { TypComboChange(); });
  connect(Typ, &QComboBox::activated, this, [this] { UpdatePicturePreview(); });
  connect(Farbe, &QComboBox::activated, this, [this] { UpdatePicturePreview(); });
  connect(BitBtn1, &QToolButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn2, &QToolButton::clicked, this, [this] { BitBtn2Click(); });
  // Tag 0 stands for the picture of the off state, 1 for the on state.
  connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(0); });
  connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn3Click(1); });
  // Here the tag is the direction, 0 for left and 1 for right; both pictures are turned.
  connect(BitBtn5, &QToolButton::clicked, this, [this] { BitBtn5Click(0); });
  connect(BitBtn6, &QToolButton::clicked, this, [this] { BitBtn5Click(1); });
  connect(cb_Transparent, &QCheckBox::clicked, this, [this] { cb_TransparentClick(); });
  connect(Text, &QLineEdit::textEdited, this, [this] { TextChange(); });
  connect(cbVerlauf, &QComboBox::activated, this, [this] { cbVerlaufChange(); });
  connect(cbFontName, &QComboBox::activated, this, [this] { cbFontNameChange(); });
  connect(cbFontSize, &QComboBox::currentTextChanged, this, [this] { cbFontSizeChange(); });
  connect(cbFontFX, &QComboBox::activated, this, [this] { cbFontFXChange(); });
  connect(CB_Form, &QComboBox::activated, this, [this] { CB_FormChange(); });
  connect(cbWinkel, &QComboBox::activated, this, [this] { cbWinkelChange(); });
  connect(SE_Rand, &QSpinBox::valueChanged, this, [this] { SE_RandChange(); });
  connect(HotBtn, &QPushButton::clicked, this, [this] { HotBtnClick(); });
  BindModalResult(Button1, mrOk);
  BindModalResult(Button2, mrCancel);
  connect(VorschauTimer, &QTimer::timeout, this, [this] { VorschauTimerTimer(); });
  OnPress(VonColShape, [this] { VonColShapeMouseDown(); });
  OnPress(bisColShape, [this] { bisColShapeMouseDown(); });
  OnPress(FontColShape, [this] { FontColShapeMouseDown(); });
  OnPress(PlastikColShape, [this] { PlastikColShapeMouseDown(); });
}

TSchalterDlg::~TSchalterDlg() = default;

// Appends to the combo boxes without clearing them, so it may run only once per dialog.
void TSchalterDlg::SetTexts() {
  for (const TTexts& t : kLooks) TypCombo->addItem(QString::fromUtf8(Pick(t)));
  for (const TTexts& t : kKinds) Typ->addItem(QString::fromUtf8(Pick(t)));
  for (const TTexts& t : kColours) Farbe->addItem(QString::fromUtf8(Pick(t)));
  for (const TTexts& t : kShapes) CB_Form->addItem(QString::fromUtf8(Pick(t)));
  // The constructor's captions are already the German ones, so there is nothing to replace.
  if (LanguageColumn() < 1) return;
  // One helper for all widgets: a group box has setTitle where the others have setText. The choice
  // must be made with if constexpr, because the call that does not fit the type would not compile.
  auto set = [](auto* w, const char* en, const char* fr) {
    const QString text = QString::fromUtf8(ByLanguage({nullptr, en, fr}, nullptr));
    if constexpr (std::is_same_v<std::remove_pointer_t<decltype(w)>, QGroupBox>) w->setTitle(text);
    else w->setText(text);
  };
  setWindowTitle(QString::fromUtf8(Pick({"", "Switch / Push button", "Interrupteur / Bouton-poussoir"})));
  set(GB_Hint, "Hint", "Commentaire");
  set(GroupBox1, "Representation", "Représentation");
  set(GroupBox3, "Inscription", "Inscription");
  set(GroupBox2, "Colour", "Couleur");
  set(GroupBox5, "Preview", "Vue préliminaire");
  set(GroupBox8, "Preview", "Vue préliminaire");
  set(GB_Bitmap, "Properties", "Propriétés");
  set(Labels[0], "Colour:", "Couleur:");
  set(Labels[1], "Shape:", "Forme:");
  set(Labels[2], "Angle:", "Angle:");
  set(Labels[3], "Borderwidth:", "Bordure:");
  set(Button2, "&Cancel", "&Annuler");
  set(BitBtn3, "Load bitmap for OFF status", "Charger image pour état OFF");
  set(BitBtn4, "Load bitmap for ON status", "Charger image pour état ON");
  set(cb_Editierbar, "&Editable at run-time", "&Modifiable en mode-RUN");
  // The English caption equals the one from the constructor, so only the French needs a change.
  if (LanguageColumn() == 2) HotBtn->setText(QStringLiteral("&Raccourcis..."));
}

void TSchalterDlg::Swatch(QFrame* shape, TColor color) {
  QPalette palette = shape->palette();
  palette.setColor(QPalette::Window, ToQColor(color));
  shape->setPalette(palette);
}

// ---- opening and applying ----

void TSchalterDlg::Fill() {
  // Signals of the combo boxes stay silent here, so the group for the look is not switched until
  // FormShow runs.
  TGradBtn& button = element_.Button();
  TypCombo->setCurrentIndex(element_.Look);
  setWindowTitle(Q(element_.Hint));
  Text->setText(Q(button.Caption()));
  VonColor = button.BeginColor();
  BisColor = button.EndColor();
  Swatch(VonColShape, VonColor);
  Swatch(bisColShape, BisColor);
  // The text's highlight and shadow follow the two ends of the gradient; the colour handlers and
  // Apply keep the same pairing.
  GradBtn1->SetTxtHiliteClr(VonColor);
  GradBtn1->SetTxtShadowClr(BisColor);
  cbVerlauf->setCurrentIndex(button.GradientStyle() == gsHorizontal ? 0 : 1);
  GradBtn1->SetTextStyle(button.TextStyle());
  // Reads the caption and direction from Text and cbVerlauf, so it has to come after both are
  // filled.
  ApplyButtonPreview();

  // A kind outside the list leaves the box without a selection. Apply turns the index -1 into 0,
  // so confirming look 0 then stores the first kind.
  Typ->setCurrentIndex(element_.Typ <= Drucktaster ? element_.Typ : -1);
  Farbe->setCurrentIndex(element_.Farbe <= blau ? element_.Farbe : -1);
  Rotation = element_.Rotation;
  // Loading and turning work on the dialog's own pictures; the element gets them back only in
  // Apply, and only for look 2.
  OnPicture.Assign(element_.OnPicture);
  OffPicture.Assign(element_.OffPicture);
  cb_Transparent->setChecked(element_.GetBisteTransparent());

  TIAgaloLED& lamp = element_.Lamp();
  Lampe->SetLedPlasticColor(lamp.LedPlasticColor());
  Lampe->SetLedClass(lamp.LedClass());
  Lampe->SetAngle(lamp.Angle());
  Lampe->SetOuterBorderDepth(lamp.OuterBorderDepth());
  Lampe->SetOuterBorderStyle(lamp.OuterBorderStyle());
  // Reads the values back from the preview lamp, so it must follow the setters above.
  ReadLampPreview();

  HintEdit->setText(Q(element_.Hint));
  if (element_.Taster) {
    // With Taster set, the default state is fixed to off. RB_DefOn stays unchecked, and Apply
    // therefore stores false.
    DefaultBox->setEnabled(false);
    RB_DefOn->setEnabled(false);
    RB_DefOff->setEnabled(false);
    RB_DefOff->setChecked(true);
  } else {
    (element_.Default ? RB_DefOn : RB_DefOff)->setChecked(true);
  }
  // FormShow takes the font controls from this preview font, so Fill has to run before it.
  GradBtn1->Font = button.Font;
  cb_Editierbar->setChecked(element_.RuntimeEditable);
  // Hidden, but still filled above, so that Apply writes the flag back unchanged.
  cb_Editierbar->hide();
}

void TSchalterDlg::ApplyButtonPreview() {
  GradBtn1->SetCaption(Text->text().toStdString());
  GradBtn1->SetGradientStyle(cbVerlauf->currentIndex() != 0 ? gsVertical : gsHorizontal);
  GradBtn1->SetEndColor(BisColor);
  GradBtn1->SetTxtShadowClr(BisColor);
  GradBtn1->SetBeginColor(VonColor);
  GradBtn1->SetTxtHiliteClr(VonColor);
}

void TSchalterDlg::ReadLampPreview() {
  // Brings the lamp controls in line with Lampe. A shape or angle that the lists do not contain
  // leaves its combo box as it was.
  PlastikColor = Lampe->LedPlasticColor();
  Swatch(PlastikColShape, PlastikColor);
  for (int i = 0; i < 6; ++i)
    if (kShapeClass[i] == Lampe->LedClass()) CB_Form->setCurrentIndex(i);
  if (const int index = AngleIndex(Lampe->Angle()); index >= 0) cbWinkel->setCurrentIndex(index);
  // The spin box limits its value to 0 to 8. A border depth of 10 would appear as 8, and without
  // the block SE_RandChange would write that 8 into the lamp; so the lamp keeps 10 until the user
  // changes the box.
  const QSignalBlocker block(SE_Rand);
  SE_Rand->setValue(Lampe->OuterBorderDepth());
}

void TSchalterDlg::FormShow() {
  // Called after Fill, because it depends on TypCombo's selection and on the font already copied
  // into GradBtn1.
  ShowLookGroup();
  const TFont& f = GradBtn1->Font;
  BoldBtn->setChecked(f.Style & fsBold);
  ItalicBtn->setChecked(f.Style & fsItalic);
  UnderlineBtn->setChecked(f.Style & fsUnderline);
  StrikeoutBtn->setChecked(f.Style & fsStrikeOut);
  cbFontName->setCurrentFont(QFont(FontFamilyFor(f.Name)));
  {
    // Setting the text would otherwise run cbFontSizeChange and write the size back into the font
    // that is being read.
    const QSignalBlocker block(cbFontSize);
    // A font's Size can be negative, while the box offers positive numbers only.
    cbFontSize->setCurrentText(QString::number(std::abs(f.Size())));
  }
  FontColor = f.Color;
  Swatch(FontColShape, FontColor);
  cbFontFX->setCurrentIndex(GradBtn1->TextStyle());
}

// Writes the common settings and those of the selected look. Changes made under another look
// before switching are dropped.
void TSchalterDlg::Apply() {
  element_.RuntimeEditable = cb_Editierbar->isChecked();
  element_.Hint = HintEdit->text().toStdString();
  // Without a selection the index is -1, which counts as look 0.
  element_.Look = static_cast<std::int16_t>(std::max(0, TypCombo->currentIndex()));
  TGradBtn& button = element_.Button();
  switch (element_.Look) {
    case 0:
      element_.SetFarbe(std::max(0, Farbe->currentIndex()));
      element_.SetTyp(std::max(0, Typ->currentIndex()));
      element_.Rotation = static_cast<std::uint8_t>(Rotation);
      element_.SetFarbe(element_.Farbe);
      break;
    case 1:
      button.SetCaption(Text->text().toStdString());
      button.SetBeginColor(VonColor);
      button.SetEndColor(BisColor);
      // Reads the colour back from the button, so it has to follow SetBeginColor; the same holds
      // for the shadow and SetEndColor.
      button.SetTxtHiliteClr(button.BeginColor());
      button.SetTxtShadowClr(button.EndColor());
      button.SetGradientStyle(cbVerlauf->currentIndex() != 0 ? gsVertical : gsHorizontal);
      button.SetTextStyle(GradBtn1->TextStyle());
      button.Font = GradBtn1->Font;
      break;
    case 2:
      element_.OffPicture.Assign(OffPicture);
      element_.OnPicture.Assign(OnPicture);
      element_.SetBisteTransparent(cb_Transparent->isChecked());
      break;
    // Look 3 and any higher number are treated as the lamp.
    default: {
      TIAgaloLED& lamp = element_.Lamp();
      lamp.SetLedPlasticColor(Lampe->LedPlasticColor());
      lamp.SetLedClass(Lampe->LedClass());
      lamp.SetAngle(Lampe->Angle());
      lamp.SetOuterBorderDepth(Lampe->OuterBorderDepth());
      lamp.SetOuterBorderStyle(Lampe->OuterBorderStyle());
    }
  }
  // Must come after the switch, so that the element shows the values just stored.
  element_.ShowLook();
  element_.Default = RB_DefOn->isChecked();
  // Confirming the dialog also puts the switch into its default state, whatever state it was in
  // before.
  element_.SetEingeschaltet(element_.Default);
}

// ---- while open ----

void TSchalterDlg::ShowLookGroup() {
  const int look = TypCombo->currentIndex();
  // Without a selection the groups and the timer stay as they are.
  if (look < 0) return;
  // The four groups occupy the same rectangle, so one at most may be visible.
  GB_Bitmap->setVisible(look == 0);
  GB_Button->setVisible(look == 1);
  GB_Btmap3->setVisible(look == 2);
  GB_Plastik->setVisible(look == 3);
  // The gradient button has no on and off preview, and the timer handler has no case for it.
  if (look == 1) VorschauTimer->stop();
  else VorschauTimer->start();
  // Look 0 is drawn at once. Looks 2 and 3 get their next picture from the timer, up to a second
  // later.
  if (look == 0) UpdatePicturePreview();
}

void TSchalterDlg::TypComboChange() { ShowLookGroup(); }

void TSchalterDlg::VorschauTimerTimer() {
  // False shows the off state and true the on state, in each of the previews below.
  Phase = !Phase;
  switch (TypCombo->currentIndex()) {
    case 0: UpdatePicturePreview(); break;
    case 2: UpdateUserPicturePreview(); break;
    case 3:
      Lampe->SetLedOn(Phase);
      Lampe->SetOuterBorderStyle(Phase ? iablsDown : iablsUp);
      break;
    default: break;
  }
}

// Places the picture in the middle of a 137 x 129 preview panel. A 60 x 40 picture goes to (77 /
// 2, 89 / 2) = (38, 44) in whole pixels. One larger than the panel gets a negative offset and is
// cut off at the panel's edges.
void TSchalterDlg::Centre(QLabel* image, const TBitmap& picture, int width, int height) {
  // The format needs an alpha channel, or the key colour could not be made see-through.
  QImage shown = BitmapImage(picture).convertToFormat(QImage::Format_ARGB32);
  if (picture.Transparent() && !shown.isNull()) {
    // The top-left pixel is the key colour. It is kept in a variable because the loop clears that
    // very pixel first.
    const QRgb key = shown.pixel(0, 0);
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x)
        if (shown.pixel(x, y) == key) shown.setPixel(x, y, 0);
  }
  image->setPixmap(QPixmap::fromImage(shown));
  image->setGeometry((137 - width) / 2, (129 - height) / 2, width, height);
}

void TSchalterDlg::UpdatePicturePreview() {
  const int kind = Typ->currentIndex();
  TSchalter::LoadPicture(PreviewPicture, Farbe->currentIndex(), kind, Rotation, Phase);
  int w = PreviewPicture.Width(), h = PreviewPicture.Height();
  // Kinds from Wippe1 to Wippe4 are shown at half size in whole pixels: 101 becomes 50. Image1
  // scales the pixmap down to fit.
  if (kind >= Wippe1 && kind <= Wippe4) w /= 2, h /= 2;
  Centre(Image1, PreviewPicture.Bitmap, w, h);
}

void TSchalterDlg::UpdateUserPicturePreview() {
  const TBitmap& picture = (Phase ? OnPicture : OffPicture).Bitmap;
  // Works on a separate bitmap, so that the transparency set for display does not alter the stored
  // picture.
  TBitmap shown;
  shown.Assign(picture);
  // If either picture is transparent, both phases are shown so, and the preview looks alike in the
  // two states. An empty picture gives a null image, which Centre does not scan.
  shown.SetTransparent(OnPicture.Bitmap.Transparent() || OffPicture.Bitmap.Transparent());
  Centre(Image2, shown, picture.Width(), picture.Height());
}

void TSchalterDlg::BitBtn1Click() {
  // Adding 3 is one step back modulo 4 without a negative remainder: 0 becomes 3. Only the number
  // changes here; LoadPicture receives it and supplies the picture for that rotation.
  Rotation = (Rotation + 3) % 4;
  UpdatePicturePreview();
}

void TSchalterDlg::BitBtn2Click() {
  Rotation = (Rotation + 1) % 4;
  UpdatePicturePreview();
}

void TSchalterDlg::BitBtn3Click(int tag) {
  TOpenDialog open;
  open.Filter = "Bitmaps (*.bmp)|*.bmp";
  open.DefaultExt = "BMP";
  open.FileMustExist = true;
  open.Owner = this;
  if (!open.Execute()) return;
  TBmpPicture& picture = tag == 1 ? OnPicture : OffPicture;
  // A file that cannot be loaded is reported, and the handler ends without touching the
  // transparency or the preview.
  try {
    picture.LoadFromFile(open.FileName);
  } catch (const std::exception& e) {
    MessageDlg(e.what(), mtError, {mbOK});
    return;
  }
  // Gives the newly loaded picture the transparency currently chosen in the dialog.
  picture.SetTransparent(cb_Transparent->isChecked());
  UpdateUserPicturePreview();
}

void TSchalterDlg::BitBtn5Click(int tag) {
  // Both pictures turn together, so the on and off states keep the same direction. An empty one is
  // skipped.
  for (TBmpPicture* picture : {&OnPicture, &OffPicture}) {
    if (picture->Empty()) continue;
    if (tag == 1) RotateBitmapRight(*picture);
    else RotateBitmapLeft(*picture);
    // A right turn ends with RotateBitmap180, which redraws the bitmap and does not restore the
    // flag itself, so it is set again from the check box.
    picture->SetTransparent(cb_Transparent->isChecked());
  }
  UpdateUserPicturePreview();
}

void TSchalterDlg::cb_TransparentClick() {
  for (TBmpPicture* picture : {&OnPicture, &OffPicture}) picture->SetTransparent(cb_Transparent->isChecked());
  UpdateUserPicturePreview();
}

void TSchalterDlg::TextChange() { GradBtn1->SetCaption(Text->text().toStdString()); }

void TSchalterDlg::VonColShapeMouseDown() {
  // The current colour is passed in as the starting point of the choice.
  VonColor = PickColor(VonColor);
  Swatch(VonColShape, VonColor);
  GradBtn1->SetBeginColor(VonColor);
  GradBtn1->SetTxtHiliteClr(VonColor);
}

void TSchalterDlg::bisColShapeMouseDown() {
  BisColor = PickColor(BisColor);
  Swatch(bisColShape, BisColor);
  GradBtn1->SetEndColor(BisColor);
  GradBtn1->SetTxtShadowClr(BisColor);
}

void TSchalterDlg::cbVerlaufChange() {
  GradBtn1->SetGradientStyle(cbVerlauf->currentIndex() == 0 ? gsHorizontal : gsVertical);
}

void TSchalterDlg::cbFontNameChange() {
  // The font is changed in place, so the button must be told to repaint; the other font handlers
  // do the same.
  GradBtn1->Font.Name = cbFontName->currentFont().family().toStdString();
  GradBtn1->update();
}

void TSchalterDlg::cbFontSizeChange() {
  bool ok = false;
  const int size = cbFontSize->currentText().toInt(&ok);
  // Runs while the user is still typing, so an empty text, letters or 0 are passed over and the
  // last valid size stays.
  if (!ok || size <= 0) return;
  GradBtn1->Font.SetSize(size);
  GradBtn1->update();
}

void TSchalterDlg::FontColShapeMouseDown() {
  FontColor = PickColor(FontColor);
  Swatch(FontColShape, FontColor);
  GradBtn1->Font.Color = FontColor;
  GradBtn1->update();
}

// Tags run from 1 to 4. The buttons are checkable and have already toggled when clicked arrives,
// so isChecked gives the new state: tag 3 with the button down sets fsUnderline, with the button
// up it removes it.
void TSchalterDlg::BoldBtnClick(int tag) {
  static constexpr TFontStyles kBits[] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
  QPushButton* buttons[] = {BoldBtn, ItalicBtn, UnderlineBtn, StrikeoutBtn};
  if (tag < 1 || tag > 4) return;
  const TFontStyles bit = kBits[tag - 1];
  if (buttons[tag - 1]->isChecked()) GradBtn1->Font.Style |= bit;
  else GradBtn1->Font.Style &= ~bit;
  GradBtn1->update();
}

void TSchalterDlg::cbFontFXChange() {
  // The clamp turns -1, for no selection, into 0 before the cast to the enum.
  GradBtn1->SetTextStyle(static_cast<TTextStyle>(std::clamp(cbFontFX->currentIndex(), 0, 2)));
}

void TSchalterDlg::PlastikColShapeMouseDown() {
  PlastikColor = PickColor(Lampe->LedPlasticColor());
  Swatch(PlastikColShape, PlastikColor);
  Lampe->SetLedPlasticColor(PlastikColor);
}

void TSchalterDlg::CB_FormChange() {
  const int index = CB_Form->currentIndex();
  // Guards the table against -1, the index of an empty selection.
  if (index >= 0 && index < 6) Lampe->SetLedClass(kShapeClass[index]);
}

// The reverse of AngleIndex; without a selection the first angle is used.
void TSchalterDlg::cbWinkelChange() { Lampe->SetAngle(IndexAngle(std::max(0, cbWinkel->currentIndex()))); }

void TSchalterDlg::SE_RandChange() {
  Lampe->SetOuterBorderDepth(SE_Rand->value());
  Lampe->SetWidth(95);
  Lampe->SetHeight(60);
}

void TSchalterDlg::HotBtnClick() {
  // The hotkeys shown belong to the element itself, not to the preview objects, so Apply has
  // nothing to store for them.
  TDefault_Dlg& dlg = Default_Dlg();
  dlg.SetCaption(Translate("Hotkeys"));
  // Captions count from 1: the hotkey at index 0 is labelled with 1.
  for (std::size_t i = 0; i < element_.Hotkeys.size(); ++i)
    dlg.PropScrollbox->AddHotkey(Translate("Hotkey") + " " + std::to_string(i + 1), *element_.Hotkeys[i],
                                 &element_.HotkeyActionNames);
  dlg.ShowModal();
}

// Runs the dialog for one element and returns its modal result. Fill must precede FormShow, which
// reads the preview font that Fill sets.
int EditSchalter(TSchalter& element) {
  TSchalterDlg dlg(element);
  dlg.Fill();
  dlg.FormShow();
  const int result = ExecModal(dlg);
  // 1 is the result of the OK button. After any other result the edited values go away with the
  // dialog object.
  if (result == 1) dlg.Apply();
  // Repaints the element after Cancel as well as after OK.
  element.update();
  return result;
}
