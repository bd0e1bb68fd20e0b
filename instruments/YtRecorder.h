// The Y(t) recorder element as its circuit component drives it, without any
// widget: the time-base table, the element's settings and flags, the sampling
// and display operations, its timer and the data files. The element (a panel
// widget) implements it; the component and its tests see only this.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "core/Format.h"
#include "instruments/SamplePoint.h"
#include "platform/Numeric.h"

namespace yt {

constexpr int kChannels = 4;
constexpr int kTimeBases = 20;
// The sample-rate index of a new recorder ("100 ms").
constexpr int kDefaultTimeBase = 6;

struct TTimeBase {
  const char* Name;
  double Period;  // seconds
};
inline constexpr std::array<TTimeBase, kTimeBases> kTimeBaseTable{{
    {"1 ms", 0.001}, {"2 ms", 0.002}, {"5 ms", 0.005},   {"10 ms", 0.01},   {"20 ms", 0.02},
    {"50 ms", 0.05}, {"100 ms", 0.1}, {"200 ms", 0.2},   {"500 ms", 0.5},   {"1 s", 1},
    {"2 s", 2},      {"5 s", 5},      {"10 s", 10},      {"30 s", 30},      {"1 min", 60},
    {"2 min", 120},  {"5 min", 300},  {"10 min", 600},   {"20 min", 1200},  {"30 min", 1800},
}};

// The simulation clock's wall-clock reading as a local date and time.
TDateTime Now();

// What the operating bar's status label shows.
enum class TStatus { Rec, Play, Stop };

}  // namespace yt

class IYtRecorder {
 public:
  virtual ~IYtRecorder() = default;

  // Set by the binding to the component's operations; an unset one is skipped.
  std::function<void()> OnRateChanged;
  std::function<void()> OnRecord;
  std::function<void()> OnPlay;
  std::function<void()> OnStop;

  // Seconds, kept as the element's 6-byte real: sample times are multiples of this value.
  TReal48 SamplePeriod = 0.1;
  bool Recording = false;
  // Recording is also set while playing.
  bool Playing = false;
  std::string ExportPrefix;
  std::string ImportFile;
  bool OverwriteExport = false;
  bool ImportLoaded = false;

  // The period of the sample-rate index's time base (SetSamplePeriod); an index
  // outside the table leaves the period.
  virtual void ApplyTimeBase() = 0;
  virtual void SetSamplePeriod(double seconds) = 0;
  virtual void SetRecording(bool recording) = 0;
  virtual void Clear() = 0;
  // Fires OnStop once the channel holds the most samples a recorder keeps.
  virtual void AddSample(int channel, double time, double value) = 0;
  // The x range moves to the newest samples; `pixels` is how far the picture scrolls.
  virtual void Follow(int pixels) = 0;
  // Sample indices at the ends of the x range shown.
  virtual int FirstVisibleIndex() const = 0;
  virtual int LastVisibleIndex() const = 0;
  virtual const std::vector<TSamplePoint>& Channel(int channel) const = 0;
  // Failures are shown through the dialog service; false then.
  virtual bool SaveGrf(const std::string& fileName) = 0;
  virtual bool LoadGrf(const std::string& fileName) = 0;

  virtual void ShowStatus(yt::TStatus status) = 0;
  virtual void SetStartZeit(TDateTime start) = 0;
  // The play button and its menu entry are shown only for a component that plays back.
  virtual void ShowPlayback(bool allowed) = 0;
  // The playback cursor over the sample time.
  virtual void PlaceCursor(double time) = 0;

  // The element's timer: ticks on the main thread every `intervalMs`.
  virtual void StartTimer(int intervalMs, std::function<void()> tick) = 0;
  virtual void StopTimer() = 0;
};
