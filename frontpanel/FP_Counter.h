// The counter element of the front panel: a row of one to eight digit cells
// that counts up and down with wrap-around, repaints only the cells that changed,
// answers its hotkeys and keeps its count between runs.
#pragma once

#include <QWidget>
#include <string>
#include <string_view>
#include <vector>

#include "frontpanel/FP_Element.h"
#include "platform/Graphics.h"

// Left edge of cell `index` of `digits` cells over `width` pixels.
int CounterCellEdge(int width, int digits, int index);
// The value with leading zeros up to `digits` characters.
std::string CounterText(int value, int digits);
// The character cell `index` shows for the text: its last `digits` characters, right-aligned.
char CounterCellChar(std::string_view text, int digits, int index);

struct TCounterDirty {
  bool Whole = false;
  std::vector<int> Cells;
  friend bool operator==(const TCounterDirty&, const TCounterDirty&) = default;
};
// The cells to repaint when the shown text becomes `text`: all when the shown one was
// shorter than the cells, else those whose character differs.
TCounterDirty CounterDirtyCells(std::string_view shown, std::string_view text, int digits);

class TCounter;

class TZiffern : public QWidget {
 public:
  explicit TZiffern(TCounter& owner);

  int Digits = 4;
  int Value = 0;
  int Preset = 0;
  std::string Shown;
  bool Transparent = false;
  TColor DigitColor = 0xFFFFFF;
  TFont Font;

  void UpdateDisplay();
  void Paint(TCanvas& canvas);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  TCounter& owner_;
};

class TCounter : public TPanelElement {
 public:
  TCounter();

  enum : int { haNone = 0, haZero = 1, haReset = 2, haUp = 3, haDown = 4 };

  TZiffern& Painter() { return *painter_; }
  const TZiffern& Painter() const { return *painter_; }

  int CZaehlerstand() const { return painter_->Value; }
  // Above the largest value of the cells gives 0, below 0 the largest.
  void SetCount(int value);
  int CStellen() const { return painter_->Digits; }
  // 1..8, then the width follows; the value itself stays.
  void SetCStellen(int digits);
  void CountUp() { SetCount(CZaehlerstand() + 1); }
  void CountDown() { SetCount(CZaehlerstand() - 1); }
  void FitWidth();
  // The width the cells need at `height`: (width of "5" + 2) per cell and the frame.
  int FittedWidth(int height);
  // The width always follows the digits and the height.
  void SetBounds(int left, int top, int width, int height) override;
  void HotkeyAction(THotkey* hotkey);

  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  int EditProperties() override;
  void SetBisteTransparent(bool flag) override;
  void ResetToDefault() override { SetCount(painter_->Preset); }
  void SaveState(TIniFile& ini, const std::string& prefix) override;
  bool LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
  void ElementResized(int oldWidth, int oldHeight, int newWidth, int newHeight) override;

 private:
  void AlignPainter();
  TZiffern* painter_;
};
