// The clock elements of the front panel: the stopwatch, which shows the time its
// component measures and reports the user's start, stop and reset; the alarm clock,
// which holds an alarm time and weekday; and the weekly and daily time switches,
// which turn lists of switching times into an on/off state. Their components
// (frontpanel/bound/BT_Uhren.h) drive them; the wall clock is platform/Clock.h's.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Format.h"
#include "frontpanel/FP_Element.h"

class QMenu;

// What the clock elements share: repaints of a part of the element, which tests
// record, and the head of the detail page that offers their web form.
class TClockFace : public TPanelElement {
 protected:
  // A repaint of part of the element, without erasing.
  virtual void InvalidateRect(const TRect& r);
  // The title of the detail page; false, after the overview part instead, when the
  // element may not be set at run time.
  bool BeginDetailPage(TStringList& lines);
};

// ---- stopwatch ----

class TStopUhr : public TClockFace {
 public:
  using Event = std::function<void(TStopUhr* sender)>;
  TStopUhr();

  TColor ZeichenFarbe = 0x000000;
  bool Running = false;
  std::string TimeText = "00:00:00:000";
  std::string ShownText = "00:00:00:000";
  std::int64_t StartCount = 0;
  std::int64_t CurrentCount = 0;
  Event OnStart, OnStop, OnReset;

  // hh:mm:ss:zzz of the elapsed ticks (tenths while running); from 99 hours on it
  // asks the component to stop.
  std::string FormatElapsed();
  // Formats the time and repaints only the character cells that changed.
  void ShowTime();
  // 1 start, 2 stop, 3 reset; anything else nothing.
  void MenuClick(int tag);
  void HotkeyDown(THotkey* hotkey);
  QMenu* PopupMenu() const { return menu_; }

  void Paint(TCanvas& canvas) override;
  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  int EditProperties() override;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void Fire(int action);
  QMenu* menu_;
  std::unique_ptr<TBitmap> measure_;
};

// ---- alarm clock ----

// The time of day of a date-time value, as the desktop library splits it.
struct TTimeOfDay {
  int Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};
TTimeOfDay DecodeTimeOfDay(TDateTime value);
TDateTime EncodeTimeOfDay(int hour, int minute, int second, int millisecond = 0);
// The time of day in the system's long time format.
std::string LongTimeText(int hour, int minute, int second);

class TSchaltUhr : public TClockFace {
 public:
  using Event = std::function<void(TSchaltUhr* sender)>;
  TSchaltUhr();

  TColor ZeitFarbe = 0x000000;
  TColor AlarmFarbe = 0x000080;
  std::vector<std::string> WeekdayNames;
  Event OnReset;
  TDateTime AlarmTime = 0;
  int Weekday = 0;

  // Two letters of a day 1 = Sunday .. 7 = Saturday; empty for any other number.
  static std::string DayText(int day);
  TTimeOfDay Alarm() const { return DecodeTimeOfDay(AlarmTime); }
  // The line with the current time; called once a second.
  void InvalidateTime();
  void HotkeyDown(THotkey* hotkey);

  void Paint(TCanvas& canvas) override;
  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  int EditProperties() override;
  void SaveState(TIniFile& ini, const std::string& prefix) override;
  bool LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
  void WriteDetailHtml(TStringList& lines) override;
  void WebValue(const std::string& text) override;
};

// ---- switching times ----

struct TSchaltZeit {
  std::uint16_t Hour = 0;
  std::uint16_t Minute = 0;
  std::uint16_t Second = 0;
  std::uint16_t Day = 0;  // 1 = Sunday .. 7 = Saturday; 0 none (daily)
  bool Action = false;
  bool Selected = false;
  bool Fired = false;

  void Assign(const TSchaltZeit& source);
  // Seconds of the day.
  int TimeOfDay() const { return Hour * 3600 + Minute * 60 + Second; }
  void WriteToStream(TWriter& writer) const;
  void ReadFromStream(TReader& reader);
  // Day, then time, then Off before On.
  static bool Precedes(const TSchaltZeit& a, const TSchaltZeit& b);
  std::string ActionText() const;
  std::string DayText() const;
  // "Mo. 08:00:00 ON" (without the day when `withDay` is off).
  std::string ListText(bool withDay) const;
};

using TSwitchTimes = std::vector<std::unique_ptr<TSchaltZeit>>;
void SortSwitchTimes(TSwitchTimes& list);
void ClearSwitchTimes(TSwitchTimes& list);
void DeleteSwitchTime(TSwitchTimes& list, int index);
TSwitchTimes CopySwitchTimes(const TSwitchTimes& list);
// The same times, days and actions in the same order: what the run-time state holds of a list.
bool SameSwitchTimes(const TSwitchTimes& a, const TSwitchTimes& b);

class TWochenSchaltuhr : public TClockFace {
 public:
  TWochenSchaltuhr() : TWochenSchaltuhr(false) {}

  TColor ZeichenFarbe = 0x000000;
  // General-purpose value of the element, kept in its record.
  int Tag = 0;
  TSwitchTimes Entries;
  TSchaltZeit NowEntry;
  TSchaltZeit LastNowEntry;
  int NextIndex = 0;
  bool SwitchState = false;
  std::uint16_t LastDay = 0;

  bool Daily() const { return daily_; }
  void Resync();
  void CheckTimes();
  void InvalidateClock();

  void Paint(TCanvas& canvas) override;
  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  int EditProperties() override;
  void SaveState(TIniFile& ini, const std::string& prefix) override;
  bool LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
  void WriteDetailHtml(TStringList& lines) override;
  void WebValue(const std::string& text) override;

 protected:
  explicit TWochenSchaltuhr(bool daily);

 private:
  void SetNow();
  // Dialog and run-time state ranges; the daily switch's entries have no day.
  void Clamp(TSchaltZeit& e) const;
  bool daily_;
};

class TTagesSchaltuhr : public TWochenSchaltuhr {
 public:
  TTagesSchaltuhr() : TWochenSchaltuhr(true) {}
};
