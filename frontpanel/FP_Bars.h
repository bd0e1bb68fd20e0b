// The bar displays of the front panel: the LED bar graph of 3 to 50 LEDs and the
// continuous light bar, both with four colour zones, bar or dot mode, four
// directions and rise and fall animated by two timers at their own speeds.
#pragma once

#include <array>
#include <cstdint>

#include "frontpanel/FP_Element.h"
#include "platform/Timer.h"

class TPropScrollbox;

enum TModus : std::uint8_t { Balken, Punkt };
// The direction in which the bar grows: up, down, to the right, to the left.
enum TOrientation : std::uint8_t { LBoben, LBunten, LBrechts, LBlinks };

// Percent of `value` in the range, rounded half to even and within 0..100; a value
// that is no number, or a range that is empty or not finite (a damaged record), gives 0.
int BarPercent(Extended value, double von, double bis);

// What both bars share: range, level, mode, direction, zones and the two timers,
// which run from creation to destruction and move the shown level towards the
// level set last. Their tick handlers are public so tests step them.
class TBarElement : public TPanelElement {
 public:
  TBarElement();

  std::int16_t LEDProzent = 0;
  TModus LEDModus = Balken;
  std::int16_t LEDAttack = 0;
  std::int16_t LEDDecay = 50;
  TOrientation LEDOrientation = LBoben;
  double Von = 0;
  double Bis = 100;
  Extended Wert = 0;
  // Zone colours 1..4 and the limits between them in percent.
  std::array<TColor, 4> Colours{0x00FF80, 0x00FFFF, 0x0080FF, 0x0000FF};
  std::array<std::int16_t, 3> Limits{40, 60, 80};

  void SetWert(Extended value);
  virtual void SetLEDProzent(int percent) = 0;
  // Negative intervals become 0; 0 stops that timer (the level then jumps).
  void SetLEDAttack(int ms);
  void SetLEDDecay(int ms);
  void SetLEDModus(TModus mode);
  virtual void SetLEDOrientation(TOrientation orientation) = 0;

  virtual void AttackTick() = 0;
  virtual void DecayTick() = 0;
  // Shows the level where the bar stands now, in the mode and with the peak as set.
  virtual void ShowLevel() = 0;
  const TTimer& AttackTimer() const { return attack_; }
  const TTimer& DecayTimer() const { return decay_; }

  bool Vertical() const { return LEDOrientation == LBoben || LEDOrientation == LBunten; }

 protected:
  // Record fields both write in this order: colours 2, 3, 4, 1, then the limits.
  void WriteZones(TWriter& w) const;
  void ReadZones(TReader& r);
  static TModus ModeOf(std::uint8_t stored) { return stored == Punkt ? Punkt : Balken; }
  static TOrientation OrientationOf(std::uint8_t stored) {
    return stored <= LBlinks ? static_cast<TOrientation>(stored) : LBoben;
  }

  // The dialog rows both bars share, bound to the fields below, and their application.
  struct TDialogValues {
    std::string von, bis;
    int orientation = 0, mode = 0, attack = 0, decay = 0;
    std::array<int, 3> limits{};
  };
  TDialogValues DialogValues() const;
  void AddRangeRows(TPropScrollbox& sheet, TDialogValues& v);
  void AddZoneRows(TPropScrollbox& sheet, TDialogValues& v);
  // Limits, timers and mode; the orientation (width and height swapped between
  // vertical and horizontal) is left to the caller.
  void ApplyTimingAndZones(const TDialogValues& v);
  void ApplyRange(const TDialogValues& v);
  bool TurnsAxis(const TDialogValues& v) const {
    return Vertical() != (v.orientation == LBoben || v.orientation == LBunten);
  }

  TTimer attack_;
  TTimer decay_;
};

class TLEDBAR : public TBarElement {
 public:
  static constexpr int kMaxLEDs = 50;

  TLEDBAR();

  std::int16_t LEDAnzahl = 10;
  std::int16_t Abstand = 2;
  // 0 circle, 1 rectangle, 2..5 triangle up, down, left, right; others draw nothing.
  std::uint8_t Form = 0;
  bool LEDPeakHold = true;
  // LED numbers: 1 is lit last (the top of an upward bar), N first.
  std::int16_t PeakIndex = 0;
  std::int16_t CurrentIndex = 1;
  std::int16_t TargetIndex = 0;

  struct TLed {
    bool Lit = false;
    TColor Colour = 0;
  };
  // Numbers 1..50 at 0..49.
  std::array<TLed, kMaxLEDs> LEDs{};

  void SetLEDProzent(int percent) override;
  // Kept within 3..50; the zone colours follow.
  void SetLEDAnzahl(int count);
  void SetLEDPeakHold(bool on);
  void SetLEDOrientation(TOrientation orientation) override;
  void UpdateLEDs(int level);
  // The rectangle of LED number index + 1.
  TRect LEDRect(int index) const;

  void AttackTick() override;
  void DecayTick() override;
  void ShowLevel() override { UpdateLEDs(CurrentIndex); }

  void Paint(TCanvas& canvas) override;
  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  int EditProperties() override;

 private:
  void ColourZones();
};

class TLeuchtbalken : public TBarElement {
 public:
  TLeuchtbalken();

  // Pixel positions along the bar: drawn last, shown now, and of LEDProzent.
  std::int16_t DrawnPos = 0;
  std::int16_t CurrentPos = 0;
  std::int16_t TargetPos = 0;

  // The position of a percent: a y coordinate for the vertical directions, an x one
  // for the horizontal, 100 % at the end the bar grows to.
  int LevelPos(int percent) const;
  void SetLEDProzent(int percent) override;
  void SetLEDOrientation(TOrientation orientation) override;
  // Asks for a repaint at the position when it is not the one drawn last.
  void DrawLevel(int position);
  // Re-targets the level and snaps the length along the bar to 4 n + 1, so the
  // scale lines fit.
  void SnapSize();

  void AttackTick() override;
  void DecayTick() override;
  void ShowLevel() override { Invalidate(); }

  void Paint(TCanvas& canvas) override;
  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  int EditProperties() override;
  void ElementResized(int oldWidth, int oldHeight, int newWidth, int newHeight) override;

 private:
  // Whether the target lies on the 100 % side of the current position.
  bool Rising() const;
  void MoveTowardsTarget();
  bool snap_ = false;
};
