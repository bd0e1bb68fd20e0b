// The number-format dialog of the format row: kind, digits, leading zeros, plus sign,
// prefix and suffix, with the texts of the smallest and largest value the format shows.
#pragma once

#include "core/ui/DLG_Form.h"

#include <cstdint>
#include <string>
#include <utility>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

struct TFormatExampleInput {
  std::uint8_t Kind = 0;
  int VK = 4;        // digits before the separator (fixed point)
  int NK = 2;        // decimals (fixed point)
  int Stellen = 4;   // digits of the other kinds
  std::string Prefix;
  std::string Suffix;
  bool Plus = false;
};

// The "Min." and "Max." example texts.
std::pair<std::string, std::string> FormatExamples(const TFormatExampleInput& in);

class TFormatDlg : public TForm {
 public:
  explicit TFormatDlg(QWidget* parent = nullptr);

  std::uint8_t Kind = 0;

  QGroupBox* GroupBox1;
  QRadioButton* FixedBtn;
  QLabel* Label1;
  QLabel* Label2;
  QSpinBox* VK;
  QSpinBox* NK;
  QCheckBox* Zero;
  QRadioButton* FloatBtn;
  QLabel* Label3;
  QSpinBox* fStellen;
  QRadioButton* HexBtn;
  QRadioButton* BinBtn;
  QRadioButton* ExpBtn;
  QRadioButton* UnformBtn;
  QCheckBox* cbPlus;
  QGroupBox* GroupBox3;
  QLabel* Label4;
  QLabel* Label5;
  QLineEdit* PrefixEdit;
  QLineEdit* SuffixEdit;
  QGroupBox* GroupBox2;
  QLabel* von;
  QLabel* bis;
  QCheckBox* cb_AllChannels;
  QPushButton* Button1;
  QPushButton* Button2;

  // The radio of every kind bit that is set is checked, with its handling; then the examples.
  void ShowKind();
  void KindClick(QRadioButton* button);
  void DoBereich();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ApplyLanguage();
  bool updating_ = false;
};
