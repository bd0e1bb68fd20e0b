// The look dialog of the switch and push-button element: the look and its four
// groups (pictures by kind, colour and quarter turn; gradient button with caption,
// colours and font; the user's own pictures; plastic lamp), the default position,
// the hint and the hotkeys. Its previews blink between off and on once a second.
#pragma once

#include <string>
#include <vector>

#include "core/ui/DLG_Form.h"
#include "platform/Bmp.h"

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimer;
class QToolButton;
class TGradBtn;
class TIAgaloLED;
class TSchalter;
class THotkey;

class TSchalterDlg : public TForm {
 public:
  explicit TSchalterDlg(TSchalter& element, QWidget* parent = nullptr);
  ~TSchalterDlg() override;

  // Filled from the element (before showing), and the element from the dialog.
  void Fill();
  void Apply();

  // Handlers, as the controls call them.
  void FormShow();
  void TypComboChange();
  void VorschauTimerTimer();
  void UpdatePicturePreview();
  void UpdateUserPicturePreview();
  void BitBtn1Click();  // counter-clockwise
  void BitBtn2Click();  // clockwise
  // Tag 0: the off picture, 1: the on picture.
  void BitBtn3Click(int tag);
  void BitBtn5Click(int tag);
  void cb_TransparentClick();
  void TextChange();
  void VonColShapeMouseDown();
  void bisColShapeMouseDown();
  void cbVerlaufChange();
  void cbFontNameChange();
  void cbFontSizeChange();
  void FontColShapeMouseDown();
  void BoldBtnClick(int tag);
  void cbFontFXChange();
  void PlastikColShapeMouseDown();
  void CB_FormChange();
  void cbWinkelChange();
  void SE_RandChange();
  void HotBtnClick();

  // cbWinkel's index of a lamp angle (-1: none of the four) and back.
  static int AngleIndex(int angle);
  static int IndexAngle(int index) { return index * 900; }

  QComboBox* TypCombo;
  QGroupBox* GroupBox1;
  QGroupBox* DefaultBox;
  QRadioButton* RB_DefOn;
  QRadioButton* RB_DefOff;
  QGroupBox* GB_Bitmap;
  QComboBox* Typ;
  QComboBox* Farbe;
  QFrame* VorschauPanel;
  QLabel* Image1;
  QToolButton* BitBtn1;
  QToolButton* BitBtn2;
  QGroupBox* GB_Button;
  QGroupBox* GroupBox3;
  QLineEdit* Text;
  QFontComboBox* cbFontName;
  QComboBox* cbFontSize;
  QPushButton* BoldBtn;
  QPushButton* ItalicBtn;
  QPushButton* UnderlineBtn;
  QPushButton* StrikeoutBtn;
  QComboBox* cbFontFX;
  QFrame* FontColShape;
  QGroupBox* GroupBox2;
  QFrame* VonColShape;
  QFrame* bisColShape;
  QComboBox* cbVerlauf;
  QGroupBox* GroupBox5;
  TGradBtn* GradBtn1;
  QGroupBox* GB_Btmap3;
  QPushButton* BitBtn3;
  QPushButton* BitBtn4;
  QFrame* Panel1;
  QLabel* Image2;
  QToolButton* BitBtn5;
  QToolButton* BitBtn6;
  QCheckBox* cb_Transparent;
  QGroupBox* GB_Plastik;
  QGroupBox* GroupBox7;
  QFrame* PlastikColShape;
  QComboBox* CB_Form;
  QComboBox* cbWinkel;
  QSpinBox* SE_Rand;
  QGroupBox* GroupBox8;
  TIAgaloLED* Lampe;
  QLabel* Labels[4];
  QGroupBox* GB_Hint;
  QLineEdit* HintEdit;
  QCheckBox* cb_Editierbar;
  QPushButton* HotBtn;
  QPushButton* Button1;
  QPushButton* Button2;
  QTimer* VorschauTimer;

  // The dialog's state: quarter turns, preview phase, the user pictures, the colours shown.
  int Rotation = 0;
  bool Phase = false;
  TBmpPicture OnPicture;
  TBmpPicture OffPicture;
  TBmpPicture PreviewPicture;
  TColor VonColor = 0;
  TColor BisColor = 0;
  TColor FontColor = 0;
  TColor PlastikColor = 0;

 private:
  void ShowLookGroup();
  void ApplyButtonPreview();
  void ReadLampPreview();
  void Swatch(QFrame* shape, TColor color);
  void Centre(QLabel* image, const TBitmap& picture, int width, int height);
  void SetTexts();

  TSchalter& element_;
};

// The element's property dialog: filled, shown modally, applied on OK; the modal result.
int EditSchalter(TSchalter& element);
