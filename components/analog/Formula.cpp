#include "components/analog/Formula.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace {

constexpr std::string_view kError = "#";
constexpr std::string_view kFormulaFunctions[] = {"SIN(", "COS(", "ABS(", "LOG(", "LN(", "INT("};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSign(char c) { return c == '+' || c == '-'; }

// The smallest magnitude that rounds to infinity as a double: DBL_MAX plus half its ulp.
const Extended kDoubleOverflow = std::ldexp(static_cast<Extended>((1ull << 54) - 1), 970);

bool FitsDouble(Extended v) { return std::isfinite(v) && std::fabs(v) < kDoubleOverflow; }

// Decimal text to extended, correctly rounded; beyond the extended range 0 or infinity by
// the decimal magnitude `magnitude` (the value is about 0.d * 10^magnitude).
Extended DecimalToExtended(std::string_view digits, long magnitude) {
  Extended v = 0;
  const std::errc ec = std::from_chars(digits.data(), digits.data() + digits.size(), v).ec;
  if (ec == std::errc::result_out_of_range) return magnitude > 0 ? HUGE_VALL : 0.0L;
  return v;
}

// The lenient reading; `scratch` holds the digits of a text that is no number.
Extended ReadNumber(std::string_view t, std::string& scratch) {
  std::size_t i = 0;
  const std::size_t n = t.size();
  while (i < n && t[i] == ' ') ++i;
  bool negative = false;
  if (i < n && IsSign(t[i])) negative = t[i++] == '-';
  const std::size_t numberStart = i;
  const std::size_t intStart = i;
  while (i < n && IsDigit(t[i])) ++i;
  const std::size_t intEnd = i;
  std::size_t fracStart = i, fracEnd = i;
  if (i < n && t[i] == '.') {
    fracStart = ++i;
    while (i < n && IsDigit(t[i])) ++i;
    fracEnd = i;
  }
  bool valid = intEnd > intStart || fracEnd > fracStart;
  long exponent = 0;
  if (valid && i < n && (t[i] == 'E' || t[i] == 'e')) {
    std::size_t j = i + 1;
    bool negativeExponent = false;
    if (j < n && IsSign(t[j])) negativeExponent = t[j++] == '-';
    const std::size_t expStart = j;
    while (j < n && IsDigit(t[j])) {
      exponent = std::min(exponent * 10 + (t[j] - '0'), 1000000L);
      ++j;
    }
    if (j == expStart) valid = false;
    i = j;
    if (negativeExponent) exponent = -exponent;
  }
  if (valid && i == n) {
    // Where the first significant digit stands decides overflow or underflow.
    long magnitude = 0;
    std::size_t k = intStart;
    while (k < intEnd && t[k] == '0') ++k;
    if (k < intEnd) {
      magnitude = static_cast<long>(intEnd - k);
    } else {
      k = fracStart;
      while (k < fracEnd && t[k] == '0') ++k;
      magnitude = -static_cast<long>(k - fracStart);
    }
    const Extended v = DecimalToExtended(t.substr(numberStart, n - numberStart), magnitude + exponent);
    return negative ? -v : v;
  }
  scratch.assign(t.substr(intStart, intEnd - intStart));
  scratch.append(t.substr(fracStart, fracEnd - fracStart));
  if (scratch.empty()) return 0;
  return DecimalToExtended(scratch, 1);
}

// "E" followed by `from` becomes "E" followed by `to`, everywhere.
void ReplaceAfterE(std::string& s, char from, char to) {
  for (std::size_t i = s.find('E'); i != std::string::npos && i + 1 < s.size(); i = s.find('E', i + 1)) {
    if (s[i + 1] == from) s[i + 1] = to;
  }
}

// Protecting or restoring exponent signs changes a character by its left neighbour alone, so
// the operand scans map the characters they pass instead of copying the whole text first.
char ProtectedAt(std::string_view t, std::size_t i) {
  const char c = t[i];
  if (i == 0 || t[i - 1] != 'E') return c;
  return c == '+' ? 'P' : c == '-' ? 'M' : c;
}

char RestoredAt(std::string_view t, std::size_t i) {
  const char c = t[i];
  if (i == 0 || t[i - 1] != 'E') return c;
  return c == 'P' ? '+' : c == 'M' ? '-' : c;
}

bool IsRunChar(char c) { return c == '+' || c == '-' || c == ' '; }

// Folds the runs of signs and blanks in [begin, end) of `data` to the front of that range and
// returns its new end: the runs' "++", "+-", "-+" and then "--" pairs folded pair by pair leave
// one "+" when a run has no "-", else a "+" for every two "-" and a "-" for an odd one left
// over. Never longer than what it replaces, so it folds in place.
std::size_t FoldRuns(char* data, std::size_t begin, std::size_t end) {
  std::size_t out = begin;
  for (std::size_t at = begin; at < end;) {
    const char c = data[at];
    if (!IsSign(c)) {
      if (c != ' ') data[out++] = c;
      ++at;
      continue;
    }
    std::size_t minus = 0;
    for (; at < end && IsRunChar(data[at]); ++at) minus += data[at] == '-';
    if (minus == 0) data[out++] = '+';
    for (std::size_t i = 0; i < minus / 2; ++i) data[out++] = '+';
    if (minus % 2 == 1) data[out++] = '-';
  }
  return out;
}

// Whether folding the signs would leave the text as it is.
bool SignsSettled(std::string_view t) {
  if (!t.empty() && t[0] == '+') return false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == ' ' || (IsSign(t[i]) && i + 1 < t.size() && IsSign(t[i + 1]))) return false;
  }
  return true;
}

// Buffer versions of the operand scans: `copy` is scratch, the result goes to `out`. Each
// looks at the text only up to the end of what it returns, so a step on a long text costs
// what it rewrites, not the whole text.
void FunctionArgumentInto(std::string_view name, std::string_view text, std::string& out) {
  // Restoring signs leaves every name where it is: no name holds a sign, "P" or "M".
  const std::size_t p = text.find(name);
  if (p == std::string::npos) {
    out.assign(kError);
    return;
  }
  // Restoring makes no parenthesis either: the raw text tells where the argument ends.
  int depth = 1;
  for (std::size_t i = p + name.size(); i < text.size(); ++i) {
    if (text[i] == '(') ++depth;
    if (text[i] == ')' && --depth == 0) {
      out.assign(text.substr(p + name.size(), i - p - name.size()));
      // The argument begins after "(", never after an "E" of the text before it.
      RestoreExponentSigns(out);
      return;
    }
  }
  out.assign(kError);
}

// The left operand scan over `left`; `whole` tells whether `left` begins where the text does.
// Returns false when the scan reaches the beginning of a part that is not the whole.
bool ScanLeft(bool additive, std::string_view left, bool whole, std::string& out) {
  int depth = 0;
  for (std::size_t k = left.size(); k >= 1; --k) {
    const char c = left[k - 1];
    if (c == ')') ++depth;
    if (c == '(') --depth;
    if (depth < 0 || (depth == 0 && (c == '*' || c == '/'))) {
      out.assign(left.substr(k));
      return true;
    }
    if (depth == 0 && IsSign(c)) {
      if (k == 1 && whole) {
        out.assign(additive ? left : left.substr(1));
        return true;
      }
      if (k > 1 && left[k - 2] != 'E') {
        out.assign(left.substr(k));
        return true;
      }
    }
  }
  if (!whole) return false;
  out.assign(depth != 0 ? kError : left);
  return true;
}

// The left operand of the first `op`, one of "^", "/" and "*": the part before it, exponent
// signs restored and signs folded, scanned backwards. Folding and restoring are local (a
// run of signs and blanks, a character and its neighbour), so the part is mapped from its
// end in growing pieces, each beginning at a character that neither changes nor joins a run.
void LeftOperandOfProduct(char op, std::string_view text, std::string& copy, std::string& out) {
  const std::size_t p = text.find(op);
  if (p == std::string::npos) {
    out.assign(kError);
    return;
  }
  for (std::size_t piece = 64;; piece *= 2) {
    std::size_t from = p > piece ? p - piece : 0;
    while (from > 0 && (IsRunChar(text[from]) || text[from] == 'P' || text[from] == 'M')) --from;
    copy.clear();
    for (std::size_t i = from; i < p; ++i) copy.push_back(RestoredAt(text, i));
    copy.resize(FoldRuns(copy.data(), 0, copy.size()));
    if (from == 0 && !copy.empty() && copy[0] == '+') copy.erase(0, 1);
    if (ScanLeft(false, copy, from == 0, out)) return;
  }
}

// The left operand of the first "+" or "-" once the exponent signs are protected and the
// signs folded: a run of signs holds the operator only after folding, so the text is mapped
// from its beginning, piece by piece up to the end of each run, until the operator shows.
void LeftOperandOfSum(char op, std::string_view text, std::string& copy, std::string& out) {
  copy.clear();
  for (std::size_t from = 0;;) {
    const std::size_t q = text.find_first_of("+-", from);
    if (q == std::string::npos) {
      out.assign(kError);
      return;
    }
    std::size_t to = q + 1;
    while (to < text.size() && IsRunChar(ProtectedAt(text, to))) ++to;
    const std::size_t start = copy.size();
    for (std::size_t i = from; i < to; ++i) copy.push_back(ProtectedAt(text, i));
    copy.resize(FoldRuns(copy.data(), start, copy.size()));
    std::size_t look = start;
    if (from == 0 && !copy.empty() && copy[0] == '+') copy.erase(0, 1);
    if (from == 0) look = 0;
    const std::size_t at = copy.find(op, look);
    if (at != std::string::npos) {
      ScanLeft(true, std::string_view(copy).substr(0, at), true, out);
      return;
    }
    from = to;
  }
}

void LeftOperandInto(char op, std::string_view text, std::string& copy, std::string& out) {
  if (IsSign(op)) LeftOperandOfSum(op, text, copy, out);
  else LeftOperandOfProduct(op, text, copy, out);
}

void RightOperandInto(char op, std::string_view text, std::string& out) {
  const bool additive = IsSign(op);
  const auto at = [&](std::size_t i) { return additive ? ProtectedAt(text, i) : RestoredAt(text, i); };
  // Protecting hides only the signs after an "E"; restoring makes no "^", "/" or "*".
  std::size_t p = text.find(op);
  while (additive && p != std::string::npos && at(p) != op) p = text.find(op, p + 1);
  if (p == std::string::npos) {
    out.assign(kError);
    return;
  }
  out.clear();
  int depth = 0;
  for (std::size_t j = p + 1; j < text.size(); ++j) {
    const char c = at(j);
    if (c == '(') ++depth;
    if (c == ')') --depth;
    const bool ends = depth < 0 || (depth == 0 && (c == '*' || c == '/')) ||
                      (depth == 0 && IsSign(c) && j > p + 1 && out.back() != 'E');
    if (ends) return;
    out.push_back(c);
  }
  if (depth != 0) out.assign(kError);
}

// The first occurrence of `pattern` in `text`, in time linear in both: the plain search
// compares afresh at every candidate, which on a long run of one digit takes the product.
std::size_t FindFirst(std::string_view text, std::string_view pattern, std::vector<std::size_t>& border) {
  const std::size_t m = pattern.size();
  if (m == 0) return 0;
  if (m > text.size()) return std::string::npos;
  border.resize(m);
  border[0] = 0;
  for (std::size_t i = 1, k = 0; i < m; ++i) {
    while (k > 0 && pattern[i] != pattern[k]) k = border[k - 1];
    if (pattern[i] == pattern[k]) ++k;
    border[i] = k;
  }
  std::size_t k = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (k == 0) {
      i = text.find(pattern[0], i);
      if (i == std::string::npos) return i;
    }
    while (k > 0 && text[i] != pattern[k]) k = border[k - 1];
    if (text[i] == pattern[k]) ++k;
    if (k == m) return i + 1 - m;
  }
  return std::string::npos;
}

Extended InverseLn10() {
  // By the library at run time, as every other logarithm here, not folded by the compiler.
  static const Extended value = [] {
    volatile Extended ten = 10;
    return 1.0L / std::log(static_cast<Extended>(ten));
  }();
  return value;
}

bool ApplyFunction(std::size_t index, double x, Extended& y) {
  const Extended v = x;
  switch (index) {
    case 0: y = std::sin(v); return true;
    case 1: y = std::cos(v); return true;
    case 2: y = std::fabs(v); return true;
    case 3:
      if (!(x > 0)) return false;
      y = std::log(v) * InverseLn10();
      return true;
    case 4:
      if (!(x > 0)) return false;
      y = std::log(v);
      return true;
    default: {
      const Extended whole = std::trunc(v);
      y = (x >= 0 || v == whole) ? whole : whole - 1;
      return true;
    }
  }
}

// x^y for x other than 0 (the caller writes "0" then).
bool Power(double x, double y, Extended& z) {
  if (x > 0) {
    z = std::exp(std::log(static_cast<Extended>(x)) * y);
    return true;
  }
  if (y != std::trunc(y)) return false;
  const double n = std::fabs(y);
  double p = 1;
  // Multiplied out as long as that is cheap; beyond, the library's power of the same whole exponent.
  if (n <= 64) {
    for (int k = 0; k < static_cast<int>(n); ++k) p *= x;
  } else {
    const Extended e = std::pow(static_cast<Extended>(x), static_cast<Extended>(n));
    p = FitsDouble(e) ? static_cast<double>(e) : (e > 0 ? HUGE_VAL : -HUGE_VAL);
  }
  z = y < 0 ? 1.0L / p : static_cast<Extended>(p);
  return true;
}

bool ApplyOperator(char op, double x, double y, Extended& z) {
  switch (op) {
    case '^': return Power(x, y, z);
    case '/':
      if (y == 0 || std::isnan(y)) return false;
      z = static_cast<Extended>(x) / y;
      return true;
    case '*': z = static_cast<Extended>(x) * y; return true;
    case '-': z = static_cast<Extended>(x) - y; return true;
    default: z = static_cast<Extended>(x) + y; return true;
  }
}

// The 23 characters of a number text into `out`.
void WriteNumber(char* out, Extended value) {
  std::fill(out, out + kFormulaNumberLength, ' ');
  char* const end = out + kFormulaNumberLength;
  if (std::isnan(value)) {
    std::copy_n("Nan", 3, end - 3);
    return;
  }
  if (std::isinf(value)) {
    std::copy_n(value < 0 ? "-Inf" : "+Inf", 4, end - 4);
    return;
  }
  // d.dddddddddddddde+dd .. e+dddd
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
  const std::size_t e = static_cast<std::size_t>(std::find(buf, r.ptr, 'e') - buf);
  out[0] = value < 0 ? '-' : ' ';
  std::copy_n(buf, e, out + 1);  // 16 characters
  out[17] = 'E';
  out[18] = buf[e + 1];
  const std::size_t digits = static_cast<std::size_t>(r.ptr - buf) - e - 2;
  std::fill(out + 19, end - digits, '0');
  std::copy(buf + e + 2, r.ptr, end - digits);
}

// The input a reference "E" followed by digits at `at` names, taken from highest to lowest
// as the inputs are written in one after the other: the longest decimal of an input there.
// Its end goes to `end`; -1 where the digits name none.
int ReferencedInput(std::string_view text, std::size_t at, int count, std::size_t& end) {
  std::size_t i = at + 1;
  if (i >= text.size() || !IsDigit(text[i])) return -1;
  if (text[i] == '0') {
    end = i + 1;
    return count > 0 ? 0 : -1;
  }
  int index = -1;
  for (long value = 0; i < text.size() && IsDigit(text[i]); ++i) {
    value = value * 10 + (text[i] - '0');
    if (value >= count) break;
    index = static_cast<int>(value);
    end = i + 1;
  }
  return index;
}

// Calls `f`(at, end, input) for every reference in `text`, from its beginning, as long as
// `f` returns true.
template <typename F>
void ForEachReference(std::string_view text, int count, F&& f) {
  for (std::size_t at = text.find('E'); at != std::string_view::npos; at = text.find('E', at + 1)) {
    std::size_t end = at;
    const int input = ReferencedInput(text, at, count, end);
    if (input < 0) continue;
    if (!f(at, end, input)) return;
    at = end - 1;
  }
}

// Writing the inputs in one after the other, each reference replaced where it stands, moves
// the rest of the text for every one: on a long text that is the square of its length. A
// number text begins with a blank or a sign and has a sign after its "E", so it never forms
// a reference with its neighbours, and the text is written in one pass instead, into room
// made for it at once. A text that would grow beyond `limit` is not written: false.
bool SubstituteInto(std::string_view formula, const Extended* values, int count, std::string& out, std::size_t limit) {
  out.clear();
  // A number text is longer than the reference it replaces, so the written text is never
  // shorter than the formula: a longer formula needs no count, and the count ends as soon as
  // it passes the limit. A stored formula of any length costs its cycle no more than the
  // limit's worth of characters.
  if (formula.size() > limit) return false;
  std::size_t size = formula.size();
  ForEachReference(formula, count, [&](std::size_t at, std::size_t end, int) {
    size += kFormulaNumberLength - (end - at);
    return size <= limit;
  });
  if (size > limit) return false;
  out.reserve(size);
  // Each input's number text is written once per cycle, and only when the formula names it.
  constexpr int kKept = 16;
  char kept[kKept][kFormulaNumberLength];
  bool written[kKept] = {};
  char number[kFormulaNumberLength];
  std::size_t from = 0;
  ForEachReference(formula, count, [&](std::size_t at, std::size_t end, int input) {
    const char* text = number;
    if (input < kKept) {
      if (!written[input]) WriteNumber(kept[input], values[input]);
      written[input] = true;
      text = kept[input];
    } else {
      WriteNumber(number, values[input]);
    }
    out.append(formula.substr(from, at - from)).append(text, kFormulaNumberLength);
    from = end;
    return true;
  });
  out.append(formula.substr(from));
  return true;
}

}  // namespace

void AppendFormulaNumber(std::string& out, Extended value) {
  char text[kFormulaNumberLength];
  WriteNumber(text, value);
  out.append(text, kFormulaNumberLength);
}

std::string FormulaNumberText(Extended value) {
  std::string s;
  AppendFormulaNumber(s, value);
  return s;
}

Extended ReadFormulaNumber(std::string_view text) {
  std::string scratch;
  return ReadNumber(text, scratch);
}

bool ReplaceFirstText(std::string& text, std::string_view oldText, std::string_view newText) {
  const std::size_t p = text.find(oldText);
  if (p == std::string::npos) return false;
  text.replace(p, oldText.size(), newText);
  return true;
}

void ProtectExponentSigns(std::string& text) {
  ReplaceAfterE(text, '+', 'P');
  ReplaceAfterE(text, '-', 'M');
}

void RestoreExponentSigns(std::string& text) {
  ReplaceAfterE(text, 'P', '+');
  ReplaceAfterE(text, 'M', '-');
}

void NormalizeFormulaSigns(std::string& text) {
  // Counted in one pass, so that a damaged project's text of a million signs does not hold the cycle.
  text.resize(FoldRuns(text.data(), 0, text.size()));
  if (!text.empty() && text[0] == '+') text.erase(0, 1);
}

std::string FormulaFunctionArgument(std::string_view name, std::string_view text) {
  std::string out;
  FunctionArgumentInto(name, text, out);
  return out;
}

std::string FormulaLeftOperand(char op, std::string_view text) {
  std::string copy, out;
  LeftOperandInto(op, text, copy, out);
  return out;
}

std::string FormulaRightOperand(char op, std::string_view text) {
  std::string out;
  RightOperandInto(op, text, out);
  return out;
}

TFormulaEvaluator::Frame& TFormulaEvaluator::FrameAt(int depth) {
  while (frames_.size() <= static_cast<std::size_t>(depth)) frames_.emplace_back();
  return frames_[static_cast<std::size_t>(depth)];
}

bool TFormulaEvaluator::ReadDouble(std::string_view text, double& value) {
  const Extended v = ReadNumber(text, digits_);
  if (!FitsDouble(v)) return false;
  value = static_cast<double>(v);
  return true;
}

const std::string& TFormulaEvaluator::Evaluate(std::string_view text) {
  work_ = substituted_;
  substituted_ = 0;
  if (!Eval(text, 0, result_)) result_.assign(kError);
  return result_;
}

bool TFormulaEvaluator::Charge(std::size_t characters) {
  work_ += characters;
  return work_ <= kWorkLimit;
}

bool TFormulaEvaluator::Rewrite(std::string& s, bool& settled, std::string_view oldText, std::string_view newText) {
  const std::size_t at = oldText == newText ? std::string::npos : FindFirst(s, oldText, border_);
  if (at == std::string::npos) {
    // Nothing to replace: only signs that the last folding left in a row (three of them
    // folding to "+-") can still change, and the next folding takes them on. When it changes
    // nothing either, the step would come again and again.
    if (settled || !Charge(s.size())) return false;
    const std::size_t before = s.size();
    NormalizeFormulaSigns(s);
    settled = SignsSettled(s);
    return s.size() != before;
  }
  // The searches passed the text up to the end of what they found; moving the rest along
  // costs far less per character.
  if (!Charge(at + oldText.size() + newText.size() + s.size() / 16)) return false;
  s.replace(at, oldText.size(), newText);
  if (!settled) {
    if (!Charge(s.size())) return false;
    NormalizeFormulaSigns(s);
    settled = SignsSettled(s);
    return true;
  }
  // Everywhere else the signs stand alone already: only the runs that touch the new text fold.
  std::size_t from = at, to = at + newText.size();
  while (from > 0 && IsRunChar(s[from - 1])) --from;
  while (to < s.size() && IsRunChar(s[to])) ++to;
  std::size_t end = FoldRuns(s.data(), from, to);
  s.erase(end, to - end);
  // A leading "+" can only have come from the runs just folded.
  if (!s.empty() && s[0] == '+') {
    s.erase(0, 1);
    --end;
  }
  const std::size_t before = from > 0 ? from - 1 : 0;
  settled = SignsSettled(std::string_view(s).substr(before, end + 1 - before));
  return true;
}

bool TFormulaEvaluator::Eval(std::string_view text, int depth, std::string& out) {
  if (depth > kDepthLimit || text.empty() || !Charge(kTakeUpCost * text.size())) return false;
  // References into the deque stay valid while deeper frames are added.
  Frame& f = FrameAt(depth);
  std::string& s = f.s;
  s.assign(text);
  ProtectExponentSigns(s);
  bool settled = false;
  double x = 0, y = 0;
  Extended z = 0;

  for (std::size_t fn = 0; fn < std::size(kFormulaFunctions); ++fn) {
    const std::string_view name = kFormulaFunctions[fn];
    while (s.find(name) != std::string::npos) {
      FunctionArgumentInto(name, s, f.arg);
      if (f.arg == kError || !Eval(f.arg, depth + 1, f.a) || !ReadDouble(f.a, x)) return false;
      if (!ApplyFunction(fn, x, z) || !FitsDouble(z)) return false;
      f.t.assign("(");
      AppendFormulaNumber(f.t, z);
      f.t.push_back(')');
      ProtectExponentSigns(f.t);
      ProtectExponentSigns(f.arg);
      f.old.assign(name).append(f.arg).push_back(')');
      if (!Rewrite(s, settled, f.old, f.t)) return false;
    }
  }

  for (const char op : {'^', '/', '*'}) {
    while (s.find(op) != std::string::npos) {
      LeftOperandInto(op, s, scratch_, f.l);
      RightOperandInto(op, s, f.r);
      if (f.l == kError || f.r == kError) return false;
      if (!Eval(f.l, depth + 1, f.a) || !Eval(f.r, depth + 1, f.b)) return false;
      if (!ReadDouble(f.a, x) || !ReadDouble(f.b, y)) return false;
      f.t.assign("(");
      if (op == '^' && (x == 0 || std::isnan(x))) {
        f.t.push_back('0');
      } else {
        if (!ApplyOperator(op, x, y, z) || !FitsDouble(z)) return false;
        AppendFormulaNumber(f.t, z);
      }
      f.t.push_back(')');
      ProtectExponentSigns(f.t);
      ProtectExponentSigns(f.l);
      ProtectExponentSigns(f.r);
      f.old.assign(f.l).append(1, op).append(f.r);
      if (!Rewrite(s, settled, f.old, f.t)) return false;
    }
  }

  while (s.find('(') != std::string::npos) {
    FunctionArgumentInto("(", s, f.arg);
    if (f.arg == kError || !Eval(f.arg, depth + 1, f.a)) return false;
    ProtectExponentSigns(f.a);
    ProtectExponentSigns(f.arg);
    f.old.assign("(").append(f.arg).push_back(')');
    if (!Rewrite(s, settled, f.old, f.a)) return false;
  }

  // A leading minus is a sign, not an operator: it hides as "M" while the differences are formed.
  // Shown again, it may stand before signs no folding has met yet (after an "M" of the formula's
  // own), and the next rewriting folds the whole text, as it does everywhere before the first.
  const auto showLeadingMinus = [&] {
    if (s.empty() || s[0] != 'M') return;
    s[0] = '-';
    if (s.size() > 1 && IsRunChar(s[1])) settled = false;
  };
  for (const char op : {'-', '+'}) {
    const bool minus = op == '-';
    if (minus && !s.empty() && s[0] == '-') s[0] = 'M';
    for (std::size_t p; (p = s.find(op)) != std::string::npos && p > 0;) {
      LeftOperandInto(op, s, scratch_, f.l);
      if (minus && !f.l.empty() && f.l[0] == 'M') f.l[0] = '-';
      RightOperandInto(op, s, f.r);
      if (f.l == kError || f.r == kError) return false;
      if (!Eval(f.l, depth + 1, f.a) || !Eval(f.r, depth + 1, f.b)) return false;
      RestoreExponentSigns(f.a);
      RestoreExponentSigns(f.b);
      if (!ReadDouble(f.a, x) || !ReadDouble(f.b, y)) return false;
      if (!ApplyOperator(op, x, y, z) || !FitsDouble(z)) return false;
      f.t.clear();
      AppendFormulaNumber(f.t, z);
      ProtectExponentSigns(f.t);
      ProtectExponentSigns(f.l);
      ProtectExponentSigns(f.r);
      if (minus) showLeadingMinus();
      f.old.assign(f.l).append(1, op).append(f.r);
      if (!Rewrite(s, settled, f.old, f.t)) return false;
      if (minus && !s.empty() && s[0] == '-') s[0] = 'M';
    }
    if (minus) showLeadingMinus();
  }

  RestoreExponentSigns(s);
  if (!ReadDouble(s, x)) return false;
  out.clear();
  AppendFormulaNumber(out, x);
  return true;
}

std::string EvaluateFormulaText(std::string_view text) {
  TFormulaEvaluator evaluator;
  return evaluator.Evaluate(text);
}

void SubstituteFormulaInputs(std::string_view formula, const Extended* values, int count, std::string& out) {
  SubstituteInto(formula, values, count, out, std::string::npos);
}

void TFormulaEvaluator::SubstituteInputs(std::string_view formula, const Extended* values, int count,
                                         std::string& out) {
  if (SubstituteInto(formula, values, count, out, kWorkLimit / kTakeUpCost)) {
    substituted_ = out.size();
    return;
  }
  // Too long to be evaluated: the error text stands for it, and its evaluation fails at once.
  out.assign(kError);
  substituted_ = kWorkLimit + 1;
}
