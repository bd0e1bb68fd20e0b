// The small number-format dialog: fixed point with digits before and after
// the comma (leading zeros optionally suppressed), floating with a number of
// digits, or scientific, with the range of values the choice shows.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "core/ui/DLG_Form.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

// Bits of TFormat_Dlg::Flags.
namespace valueformat {
constexpr std::uint8_t Fixed = 1, NoLeadingZeros = 2, Floating = 4, Exponential = 8;
}

// The texts of the range labels "von" and "bis" in a language (0..2).
std::pair<std::string, std::string> FormatRangeLabels(std::uint8_t flags, int vk, int nk, int stellen, int language);

class TFormat_Dlg final : public TForm {
 public:
  explicit TFormat_Dlg(QWidget* parent = nullptr);

  std::uint8_t Flags = 0;

  QGroupBox* GroupBox1;
  QRadioButton* FixedBtn;
  QRadioButton* FloatBtn;
  QLabel* Label4;
  QRadioButton* ExpBtn;
  QSpinBox* VK;
  QSpinBox* NK;
  QSpinBox* fStellen;
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QCheckBox* Zero;
  QGroupBox* GroupBox2;
  QLabel* von;
  QLabel* bis;
  QPushButton* Button1;
  QPushButton* Button2;

  void ApplyLanguage();
  void FormShow();
  void FixedBtnClick();
  void FloatBtnClick();
  void ExpBtnClick();
  void ZeroClick();
  void DoBereich();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ChooseKind(std::uint8_t bit);
};
