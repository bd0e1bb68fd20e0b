/*
 * Turns recorder data into CR LF text and back, one value per line. Write emits the fields in a
 * fixed order and Read consumes them in the same order, so a change to one has to be mirrored in
 * the other. Read pulls its input through TParser, which takes lines from TLines and converts them
 * to text, reals, integers or counts. The first failed conversion leaves its message in the
 * parser, and Read returns with the last stage completed and the fields filled so far.
 */
#include "instruments/GrfFile.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <limits>

#include "core/Format.h"
#include "core/Translate.h"
#include "platform/LocaleFree.h"
#include "platform/Numeric.h"
#include "platform/StringList.h"

namespace grf {

namespace {

constexpr char kMarker[] = "#FileVersion";
// Time modes a file may hold (none, elapsed time, clock time).
constexpr int tmNoneValue = 0, tmClockValue = 2;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Accepts a decimal integer that fills the whole trimmed line: "12x" fails on the end pointer, and
// 2147483648 fits the long long but fails the range test. `value` is left untouched on failure.
bool ParseInt(std::string_view line, std::int32_t& value) {
  const std::string s(Trim(line));
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(s.c_str(), &end, 10);
  if (errno != 0 || end != s.c_str() + s.size()) return false;
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) return false;
  value = static_cast<std::int32_t>(v);
  return true;
}

// The lines of the text, CR LF or LF, counted from 1.
class TLines {
 public:
  // Holds only a view, so the text must outlive this object and the lines it hands out.
  explicit TLines(std::string_view text) : text_(text) {}
  bool Next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    std::size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(pos_, end - pos_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Without a final line feed, `end` is the text size and this steps one past it, which is why
    // the test above uses >=. A text ending in a line feed yields no extra empty line.
    pos_ = end + 1;
    ++number_;
    return true;
  }
  int Number() const { return number_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  int number_ = 0;
};

// Reads the file line by line; the first failure is kept and stops everything after it.
class TParser {
 public:
  TParser(std::string_view text, const std::string& fileName) : lines_(text), file_(fileName) {}

  bool Line(std::string& out) {
    std::string_view l;
    // A failed Next does not advance the counter, so the missing line is the last number plus one.
    if (!lines_.Next(l)) return Fail(lines_.Number() + 1, ByLanguage("Die Datei endet vorzeitig", "The file ends early",
                                                                      "Le fichier se termine prématurément"));
    out.assign(l);
    return true;
  }
  bool Real(double& v) {
    std::string l;
    if (!Line(l)) return false;
    if (ParseReal(l, v)) return true;
    return BadNumber(l);
  }
  bool Int(std::int32_t& v) {
    std::string l;
    if (!Line(l)) return false;
    if (ParseInt(l, v)) return true;
    return BadNumber(l);
  }
  // Refuses negative numbers with the same message as malformed ones, so the loops in Read start
  // from a count of 0 or more.
  bool Count(std::int32_t& v) {
    std::string l;
    if (!Line(l)) return false;
    if (ParseInt(l, v) && v >= 0) return true;
    return BadNumber(l);
  }
  bool BadNumber(const std::string& l) {
    return Fail(lines_.Number(),
                "\"" + l + "\"" +
                    ByLanguage(" ist keine gültige Zahl", " is not a valid number", " n´est pas un nombre valide"));
  }
  // Returns false in every case, so that callers can record the message and fail in one statement.
  bool Fail(int line, const std::string& why) {
    if (error_.empty())
      error_ = file_ + ": " + ByLanguage("Zeile", "line", "ligne") + " " + std::to_string(line) + ": " + why;
    return false;
  }
  int Number() const { return lines_.Number(); }
  const std::string& Error() const { return error_; }

 private:
  TLines lines_;
  std::string file_;
  std::string error_;
};

void Put(std::string& out, std::string_view line) {
  out += line;
  out += "\r\n";
}

}  // namespace

std::string FormatReal(double value) {
  std::string text;
  if (std::isnan(value)) {
    text = "Nan";
  } else if (std::isinf(value)) {
    text = value > 0 ? "+Inf" : "-Inf";
  } else {
    // The mantissa rounded to 15 digits by printf, the exponent in four digits of our own.
    char buf[64];
    // The sign is taken off here and put back from signbit, which keeps the minus of a negative
    // zero. For example, -1234.5 prints as "1.23450000000000e+03" and becomes
    // "-1.23450000000000E+0003", exactly 23 characters.
    numtext::FormatTo(buf, sizeof buf, "%.14e", std::fabs(value));
    const std::string s(buf);
    const std::size_t e = s.find('e');
    const int exponent = std::atoi(s.c_str() + e + 1);
    char exp[16];
    std::snprintf(exp, sizeof exp, "E%c%04d", exponent < 0 ? '-' : '+', std::abs(exponent));
    text = std::string(std::signbit(value) ? "-" : " ") + s.substr(0, e) + exp;
  }
  // Finite values already have the full width; "Nan" gets 20 blanks in front, the infinities 19.
  if (text.size() < 23) text.insert(0, 23 - text.size(), ' ');
  return text;
}

bool ParseReal(std::string_view line, double& value) {
  const std::string_view t = Trim(line);
  if (SameText(t, "nan")) {
    value = std::numeric_limits<double>::quiet_NaN();
    return true;
  }
  if (SameText(t, "inf") || SameText(t, "+inf")) {
    value = std::numeric_limits<double>::infinity();
    return true;
  }
  if (SameText(t, "-inf")) {
    value = -std::numeric_limits<double>::infinity();
    return true;
  }
  return numtext::ParseNumber(t, value);
}

std::string Write(const TData& d) {
  std::string out;
  out.reserve(1024);
  Put(out, std::to_string(d.Index));
  Put(out, d.AxisLabel);
  Put(out, d.Unit);
  for (double v : {d.XMin, d.XMax, d.YMin, d.YMax, d.MinX, d.MaxX, d.MinY, d.MaxY}) Put(out, FormatReal(v));
  // The marker follows the headline without a separator: "Test" becomes "Test#FileVersion40".
  Put(out, d.Headline + kMarker + std::to_string(kFileVersion));
  Put(out, std::to_string(d.TimeMode));
  Put(out, FormatReal(d.StartTime));
  Put(out, std::to_string(d.PrintComments.size()));
  for (const std::string& line : d.PrintComments) Put(out, line);
  Put(out, std::to_string(d.Curves.size()));
  for (const TCurve& c : d.Curves) {
    Put(out, c.Label);
    Put(out, c.Name);
    Put(out, std::to_string(c.Color));
    Put(out, std::to_string(c.Samples.size()));
    for (const TSamplePoint& p : c.Samples) {
      Put(out, FormatReal(p.Time));
      Put(out, FormatReal(p.Value));
    }
  }
  Put(out, std::to_string(d.Comments.size()));
  for (const TComment& k : d.Comments) {
    Put(out, k.Text);
    for (double v : {k.LabelX, k.LabelY, k.AnchorX, k.AnchorY}) Put(out, FormatReal(v));
  }
  return out;
}

// `d` is not reset first: fields beyond the point of failure keep what the caller had in them, and
// each list is cleared only once its own count has been read.
TReadResult Read(std::string_view text, const std::string& fileName, TData& d) {
  TParser p(text, fileName);
  TReadResult r;
  const auto done = [&] {
    r.Error = p.Error();
    return r;
  };
  std::string first;
  if (!p.Line(first)) return done();
  // Older files begin with the axis label; "0" is the first time base, any other
  // text that reads as 0 is a label.
  const Extended v = StrToValue(first);
  // Checked before the conversion to int, which is undefined for NaN or values out of range. A
  // first line that reads as 40000 is therefore taken as an axis label.
  const bool fits = std::isfinite(v) && std::fabs(v) < 32767.5L;
  const int index = fits ? static_cast<int>(DelphiRound(v)) : 0;
  if (!fits || (index == 0 && first != "0")) {
    d.Index = kDefaultIndex;
    d.AxisLabel = first;
  } else {
    d.Index = index;
    if (!p.Line(d.AxisLabel)) return done();
  }
  r.Reached = TStage::Axis;
  if (!p.Line(d.Unit)) return done();
  r.Reached = TStage::Unit;
  for (double* x : {&d.XMin, &d.XMax, &d.YMin, &d.YMax, &d.MinX, &d.MaxX, &d.MinY, &d.MaxY})
    if (!p.Real(*x)) return done();
  r.Reached = TStage::Limits;
  std::string headline;
  if (!p.Line(headline)) return done();
  const std::size_t marker = headline.find(kMarker);
  if (marker == std::string::npos) {
    d.Headline = headline;
    d.Version = 0;
  } else {
    d.Headline = headline.substr(0, marker);
    // sizeof counts the terminating zero, hence the - 1. In "Test#FileVersion40" the marker is at
    // 4 and 12 long, so the version starts at 16. An empty rest fails as a bad number.
    const std::string version = headline.substr(marker + sizeof kMarker - 1, 10);
    std::int32_t n = 0;
    if (!ParseInt(version, n)) return p.BadNumber(version), done();
    d.Version = n;
  }
  // Below version 40 these two lines are not expected, and TimeMode and StartTime stay as they
  // were in `d`.
  if (d.Version >= 40) {
    std::int32_t mode = 0;
    if (!p.Int(mode)) return done();
    // The comma operator records the message before done() copies it into the result.
    if (mode < tmNoneValue || mode > tmClockValue) return p.BadNumber(std::to_string(mode)), done();
    d.TimeMode = mode;
    if (!p.Real(d.StartTime)) return done();
  }
  std::int32_t n = 0;
  if (!p.Count(n)) return done();
  d.PrintComments.clear();
  for (std::int32_t i = 0; i < n; ++i) {
    std::string line;
    if (!p.Line(line)) return done();
    d.PrintComments.push_back(std::move(line));
  }
  r.Reached = TStage::Header;
  std::int32_t curves = 0;
  if (!p.Count(curves)) return done();
  d.Curves.clear();
  for (std::int32_t c = 0; c < curves; ++c) {
    // With a count of 5, four curves are read and kept, then the read fails with Header as the
    // stage reached.
    if (c == kMaxCurves) {
      p.Fail(p.Number() + 1, ByLanguage("mehr als vier Kurven", "more than four curves", "plus de quatre courbes"));
      return done();
    }
    // Added before its lines are read, so that a curve cut short keeps the samples it has.
    TCurve& curve = d.Curves.emplace_back();
    std::int32_t color = 0, m = 0;
    if (!p.Line(curve.Label) || !p.Line(curve.Name) || !p.Int(color)) return done();
    curve.Color = color;
    if (!p.Count(m)) return done();
    for (std::int32_t i = 0; i < m; ++i) {
      if (curve.Samples.size() == kMaxSamples) {
        p.Fail(p.Number() + 1, ByLanguage("mehr als 72000 Werte in einer Kurve", "more than 72000 samples in a curve",
                                          "plus de 72000 valeurs dans une courbe"));
        return done();
      }
      TSamplePoint s;
      // A time without its value is dropped; only complete pairs are appended.
      if (!p.Real(s.Time) || !p.Real(s.Value)) return done();
      curve.Samples.push_back(s);
    }
  }
  r.Reached = TStage::Curves;
  std::int32_t k = 0;
  if (!p.Count(k)) return done();
  d.Comments.clear();
  for (std::int32_t i = 0; i < k; ++i) {
    // Unlike a curve, a comment joins the list only when all five of its lines were read.
    TComment c;
    if (!p.Line(c.Text) || !p.Real(c.LabelX) || !p.Real(c.LabelY) || !p.Real(c.AnchorX) || !p.Real(c.AnchorY))
      return done();
    d.Comments.push_back(std::move(c));
  }
  // Lines after the last comment are not looked at.
  r.Reached = TStage::Done;
  return done();
}

}  // namespace grf
