// The recorder data file ("*.GRF"): CR LF text lines, one value per line, in
// the order the Y(t) recorder writes them. Reading never sizes anything from a
// count in the file; a damaged file ends the read with a message that names the
// file and the line, and everything read up to there is kept for the caller.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "instruments/SamplePoint.h"
#include "platform/Types.h"

namespace grf {

// A recorder channel holds at most this many samples.
constexpr std::size_t kMaxSamples = 72000;
constexpr int kMaxCurves = 4;
// Four full curves take about 15 MB of text; a file many times that size is no
// recording, and is not read into memory.
constexpr std::uint64_t kMaxFileBytes = std::uint64_t{256} << 20;
constexpr int kFileVersion = 40;
// The sample-rate index of files that have no index line ("100 ms").
constexpr int kDefaultIndex = 6;

struct TCurve {
  std::string Label;
  std::string Name;
  TColor Color = 0;
  std::vector<TSamplePoint> Samples;
};

struct TComment {
  std::string Text;
  double LabelX = 0, LabelY = 0, AnchorX = 0, AnchorY = 0;
};

// How far a read came: each stage holds every field of the stages before it.
enum class TStage : std::uint8_t { None, Axis, Unit, Limits, Header, Curves, Done };

struct TData {
  int Index = kDefaultIndex;
  std::string AxisLabel = "t";
  std::string Unit;
  double XMin = 0, XMax = 0, YMin = 0, YMax = 0;
  // The plot widget's zoom limits.
  double MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
  std::string Headline;
  // 0 for files without the "#FileVersion" marker.
  int Version = kFileVersion;
  int TimeMode = 1;  // tmZeit
  double StartTime = 0;
  std::vector<std::string> PrintComments;
  // At most four; the last one may have been cut short by an error.
  std::vector<TCurve> Curves;
  std::vector<TComment> Comments;
};

struct TReadResult {
  TStage Reached = TStage::None;
  // Empty when the whole file was read.
  std::string Error;
};

// A real as the file holds it: 23 characters, right-aligned, e.g. " 1.00000000000000E+0000";
// NaN and the infinities as "Nan", "+Inf" and "-Inf".
std::string FormatReal(double value);
// A real line: leading and trailing blanks, any decimal or exponent notation, the texts above.
bool ParseReal(std::string_view line, double& value);

// The file's text (CR LF lines).
std::string Write(const TData& data);
// Reads `text`; `fileName` is only named in the message.
TReadResult Read(std::string_view text, const std::string& fileName, TData& data);

}  // namespace grf
