// The text LCD's screen editor: 256 programs of its own (the driver copies its
// programs in and takes them back), a preview of the chosen display type, the
// inserts of the chosen program and their places; and the format dialog of one
// insert. One editor exists for the whole program, made at its first use.
#pragma once

#include <array>
#include <memory>

#include <QWidget>

#include "core/ui/DLG_Form.h"
#include "hardware/modules/LCDScreens.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPainter;
class QPushButton;
class QSpinBox;

class TLCDDlg;

// The preview: paints through the editor.
class TLCDPaintBox : public QWidget {
 public:
  TLCDPaintBox(TLCDDlg& editor, QWidget* parent) : QWidget(parent), editor_(editor) {}

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TLCDDlg& editor_;
};

class TLCDDlg : public TForm {
 public:
  explicit TLCDDlg(QWidget* parent = nullptr);  // FormCreate
  ~TLCDDlg() override;                          // FormDestroy

  std::array<std::unique_ptr<TLCDScreen>, lcd::ProgramCount> Screens;
  int PreviewType = 11;
  bool Shown = false;
  // The driver whose programs were copied in last (OK takes them back only into it).
  const void* LoadedFor = nullptr;

  QGroupBox* LcdGroup;
  QComboBox* TypeCombo;
  QCheckBox* ClearCheck;
  QGroupBox* DisplayGroup;
  TLCDPaintBox* PaintBox1;
  QGroupBox* ScreenGroup;
  QComboBox* cbScreen;
  QGroupBox* ProgramGroup;
  QListWidget* lbInsertType;
  QPushButton* AddBtn;
  QPushButton* DelBtn;
  QListWidget* lbProgramm;
  QLabel* RowLabel;
  QSpinBox* seZeile;
  QLabel* ColumnLabel;
  QSpinBox* seSpalte;
  QLineEdit* TextEdit;
  QLabel* ParameterLabel;
  QComboBox* cbKanal;
  QPushButton* FormatBtn;
  QPushButton* OkBtn;
  QPushButton* CancelBtn;

  void Localise();
  void UpdateView();
  void ShowInsert();

  void FormShow();
  void TypeComboChange();
  void PaintBox1Paint(QPainter& canvas);
  void cbScreenChange() { UpdateView(); }
  void lbProgrammClick() { UpdateView(); }
  void lbInsertTypeClick() { UpdateView(); }
  void seZeileChange();
  void TextEditChange();
  void AddBtnClick();
  void DelBtnClick();
  void cbKanalChange();
  void FormatBtnClick();

  TLCDScreen* SelectedScreen() const;
  TInsert* SelectedInsert() const;

 protected:
  void showEvent(QShowEvent* event) override;
};

class TLCDFormatDLG : public TForm {
 public:
  explicit TLCDFormatDLG(QWidget* parent = nullptr);  // FormCreate

  QGroupBox* FormatGroup;
  QLabel* DigitsLabel;
  QSpinBox* seDigits;
  QLabel* DecimalsLabel;
  QSpinBox* seDecimals;
  QLabel* HighLabel;
  QLineEdit* HighEdit;
  QLabel* LowLabel;
  QLineEdit* LowEdit;
  QCheckBox* SignBox;
  QCheckBox* ZeroBox;
  QCheckBox* RightBox;
  QPushButton* OkBtn;
  QPushButton* CancelBtn;

  void Localise();
  // The controls for the insert (limits, what its kind uses, its values); and back.
  void Load(const TInsert& insert, int previewType);
  void Store(TInsert& insert) const;
};

TLCDDlg& LCDDlg();
TLCDDlg* ExistingLCDDlg();
void FreeLCDDlg();
// Gives the LCD driver its editor.
void InstallLCDForm();
