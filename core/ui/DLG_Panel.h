// The frame-and-background dialog of front-panel elements: border width, outer and inner
// bevel, bevel width, transparency, frame and background colour, with a live preview.
// One instance serves the whole program; an element fills it, shows it and reads it back.
#pragma once

#include <functional>

#include "core/ui/DLG_Form.h"
#include "platform/Types.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSpinBox;

enum TPanelBevel { pbNone = 0, pbLowered = 1, pbRaised = 2 };

// A colour field that opens the colour dialog when clicked.
class TColorShape : public QWidget {
 public:
  explicit TColorShape(QWidget* parent = nullptr);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  std::function<void()> OnClick;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TColor color_ = clr::White;
};

// The preview: a panel with the element's bevels and border around a shape in the
// background colour.
class TBevelPreview : public QWidget {
 public:
  explicit TBevelPreview(QWidget* parent = nullptr);
  TColor Color = clr::BtnFace;
  int BevelOuter = pbNone;
  int BevelInner = pbNone;
  int BevelWidth = 1;
  int BorderWidth = 0;
  TColor ShapeColor = clr::Silver;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class TPanelDlg : public TForm {
 public:
  explicit TPanelDlg(QWidget* parent = nullptr);

  QGroupBox* GroupBox1;
  QLabel* Label3;
  QSpinBox* se_Border;
  QLabel* Label1;
  QComboBox* cb_Outer;
  QLabel* Label2;
  QComboBox* cb_Inner;
  QLabel* Label4;
  QSpinBox* se_Bevel;
  QGroupBox* GroupBox2;
  QRadioButton* rb_Individuell;
  QRadioButton* rb_Anpassen;
  TColorShape* ColorShape;
  QGroupBox* GroupBox4;
  QRadioButton* rb_BK_Individuell;
  QRadioButton* rb_BK_Anpassen;
  TColorShape* BK_Shape;
  QGroupBox* GroupBox3;
  TBevelPreview* VorschauPanel;
  QCheckBox* cb_Transparent;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;

  void UpdatePreview();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ShapeClick(TColorShape* shape, QRadioButton* individual);
  void ColorGroupClick(TColorShape* shape, QRadioButton* individual);
  void TransparentClick();
  void ApplyLanguage();
};

// The instance shared by the front panel's elements, created at first use.
TPanelDlg& PanelDlg();
