// The switching-time dialog of the weekly and daily time switches: a sorted list of
// switching times edited with spin boxes, a day selector (hidden for the daily
// switch) and on/off buttons, the text and background colours with a preview, the
// element's hint and its editable-at-run-time flag. One instance per property edit.
#pragma once

#include "core/ui/DLG_Form.h"
#include "frontpanel/FP_Uhren.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

class TWochenUhr_Dlg : public TForm {
 public:
  explicit TWochenUhr_Dlg(bool daily, QWidget* parent = nullptr);
  ~TWochenUhr_Dlg() override;

  TSwitchTimes Times;

  QGroupBox *GroupBox1, *GroupBox2, *GroupBox3, *GroupBox4, *GB_Hint;
  QLabel *Label1, *Label2, *Label3, *Label4, *L_Vorschau, *L_Vorschau2;
  QSpinBox *STD, *MIN, *SEK;
  QComboBox* TagCombo;
  QRadioButton *RB_Ein, *RB_Aus;
  QPushButton *NeuBtn, *DeleteBtn, *DeleteAllBtn, *Button1, *Button2;
  QListWidget* ZeitenListbox;
  QPushButton *S_Zeichen, *S_BK;
  QLabel* S_Vorschau;
  QLineEdit* HintEdit;
  QCheckBox* cb_Editierbar;

  void SetColours(TColor text, TColor background);
  TColor TextColour() const { return text_; }
  TColor BackgroundColour() const { return background_; }
  void SetEditable(bool editable, bool visible);
  bool Editable() const;

  // Fills the preview and the list, then shows the dialog modally.
  int Execute();
  void FormShow();
  void TranslateCaptions();
  TSchaltZeit EntryFromControls() const;
  void NeuBtnClick();
  void DeleteBtnClick();
  void DeleteAllBtnClick();
  // A row selected (-1: none): the entries' marks and the controls follow it.
  void ZeitenListboxClick(int row);
  int SelectedRow() const;
  void ApplyEdit();
  void RefreshList();
  void UpdateButtons();
  void S_ZeichenClick();
  void S_BKClick();

 private:
  void ShowColours();
  bool daily_;
  bool updating_ = false;
  TColor text_ = 0;
  TColor background_ = 0xC0C0C0;
};
