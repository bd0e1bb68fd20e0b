#include "components/analog/Formula.h"

#include <algorithm>
#include <charconv>
#include <cmath>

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
  for (std::size_t i = 0; i + 1 < s.size(); ++i) {
    if (s[i] == 'E' && s[i + 1] == from) s[i + 1] = to;
  }
}

// Buffer versions of the operand scans: `copy` is scratch, the result goes to `out`.
void FunctionArgumentInto(std::string_view name, std::string_view text, std::string& copy, std::string& out) {
  copy.assign(text);
  RestoreExponentSigns(copy);
  const std::size_t p = copy.find(name);
  if (p == std::string::npos) {
    out.assign(kError);
    return;
  }
  const std::string_view rest = std::string_view(copy).substr(p + name.size());
  int depth = 1;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '(') ++depth;
    if (rest[i] == ')') --depth;
    if (depth == 0) {
      out.assign(rest.substr(0, i));
      return;
    }
  }
  out.assign(kError);
}

void LeftOperandInto(char op, std::string_view text, std::string& copy, std::string& out) {
  copy.assign(text);
  const bool additive = IsSign(op);
  if (additive) ProtectExponentSigns(copy);
  else RestoreExponentSigns(copy);
  NormalizeFormulaSigns(copy);
  const std::size_t p = copy.find(op);
  if (p == std::string::npos) {
    out.assign(kError);
    return;
  }
  const std::string_view left = std::string_view(copy).substr(0, p);
  int depth = 0;
  for (std::size_t k = left.size(); k >= 1; --k) {
    const char c = left[k - 1];
    if (c == ')') ++depth;
    if (c == '(') --depth;
    if (depth < 0 || (depth == 0 && (c == '*' || c == '/'))) {
      out.assign(left.substr(k));
      return;
    }
    if (depth == 0 && IsSign(c)) {
      if (k == 1) {
        out.assign(additive ? left : left.substr(1));
        return;
      }
      if (left[k - 2] != 'E') {
        out.assign(left.substr(k));
        return;
      }
    }
  }
  out.assign(depth != 0 ? kError : left);
}

void RightOperandInto(char op, std::string_view text, std::string& copy, std::string& out) {
  copy.assign(text);
  if (IsSign(op)) ProtectExponentSigns(copy);
  else RestoreExponentSigns(copy);
  const std::size_t p = copy.find(op);
  if (p == std::string::npos) {
    out.assign(kError);
    return;
  }
  const std::string_view right = std::string_view(copy).substr(p + 1);
  int depth = 0;
  for (std::size_t i = 0; i < right.size(); ++i) {
    const char c = right[i];
    if (c == '(') ++depth;
    if (c == ')') --depth;
    const bool ends = depth < 0 || (depth == 0 && (c == '*' || c == '/')) ||
                      (depth == 0 && IsSign(c) && i > 0 && right[i - 1] != 'E');
    if (ends) {
      out.assign(right.substr(0, i));
      return;
    }
  }
  out.assign(depth == 0 ? right : kError);
}

// A step that finds nothing to replace, or replaces a text by itself, would repeat forever.
bool ReplaceChanged(std::string& s, std::string_view oldText, std::string_view newText) {
  return oldText != newText && ReplaceFirstText(s, oldText, newText);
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
  // Folding "++", "+-", "-+" and then "--" pair by pair leaves of each run of signs
  // (blanks gone) one "+" when it has no "-", else a "+" for every two "-" and a "-" for
  // an odd one left over: the "+" of the "--" pairs fold no further. Counted in one pass,
  // so that a damaged project's text of a million signs does not hold the cycle.
  std::size_t out = 0;
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    if (c != '+' && c != '-') {
      if (c != ' ') text[out++] = c;
      ++at;
      continue;
    }
    std::size_t minus = 0;
    for (; at < text.size() && (text[at] == '+' || text[at] == '-' || text[at] == ' '); ++at) minus += text[at] == '-';
    // Never longer than the run it replaces, so it fits where the run was.
    if (minus == 0) text[out++] = '+';
    for (std::size_t i = 0; i < minus / 2; ++i) text[out++] = '+';
    if (minus % 2 == 1) text[out++] = '-';
  }
  text.resize(out);
  if (!text.empty() && text[0] == '+') text.erase(0, 1);
}

std::string FormulaFunctionArgument(std::string_view name, std::string_view text) {
  std::string copy, out;
  FunctionArgumentInto(name, text, copy, out);
  return out;
}

std::string FormulaLeftOperand(char op, std::string_view text) {
  std::string copy, out;
  LeftOperandInto(op, text, copy, out);
  return out;
}

std::string FormulaRightOperand(char op, std::string_view text) {
  std::string copy, out;
  RightOperandInto(op, text, copy, out);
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
  steps_ = 0;
  if (!Eval(text, 0, result_)) result_.assign(kError);
  return result_;
}

bool TFormulaEvaluator::Eval(std::string_view text, int depth, std::string& out) {
  if (++steps_ > stepLimit_ || depth > kDepthLimit || text.empty()) return false;
  // References into the deque stay valid while deeper frames are added.
  Frame& f = FrameAt(depth);
  std::string& s = f.s;
  s.assign(text);
  ProtectExponentSigns(s);
  const auto step = [this] { return ++steps_ <= stepLimit_; };
  double x = 0, y = 0;
  Extended z = 0;

  for (std::size_t fn = 0; fn < std::size(kFormulaFunctions); ++fn) {
    const std::string_view name = kFormulaFunctions[fn];
    while (s.find(name) != std::string::npos) {
      if (!step()) return false;
      FunctionArgumentInto(name, s, scratch_, f.arg);
      if (f.arg == kError || !Eval(f.arg, depth + 1, f.a) || !ReadDouble(f.a, x)) return false;
      if (!ApplyFunction(fn, x, z) || !FitsDouble(z)) return false;
      f.t.assign("(");
      AppendFormulaNumber(f.t, z);
      f.t.push_back(')');
      ProtectExponentSigns(f.t);
      ProtectExponentSigns(f.arg);
      f.old.assign(name).append(f.arg).push_back(')');
      if (!ReplaceChanged(s, f.old, f.t)) return false;
      NormalizeFormulaSigns(s);
    }
  }

  for (const char op : {'^', '/', '*'}) {
    while (s.find(op) != std::string::npos) {
      if (!step()) return false;
      LeftOperandInto(op, s, scratch_, f.l);
      RightOperandInto(op, s, scratch_, f.r);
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
      if (!ReplaceChanged(s, f.old, f.t)) return false;
      NormalizeFormulaSigns(s);
    }
  }

  while (s.find('(') != std::string::npos) {
    if (!step()) return false;
    FunctionArgumentInto("(", s, scratch_, f.arg);
    if (f.arg == kError || !Eval(f.arg, depth + 1, f.a)) return false;
    ProtectExponentSigns(f.a);
    ProtectExponentSigns(f.arg);
    f.old.assign("(").append(f.arg).push_back(')');
    if (!ReplaceChanged(s, f.old, f.a)) return false;
    NormalizeFormulaSigns(s);
  }

  // A leading minus is a sign, not an operator: it hides as "M" while the differences are formed.
  for (const char op : {'-', '+'}) {
    const bool minus = op == '-';
    if (minus && !s.empty() && s[0] == '-') s[0] = 'M';
    for (std::size_t p; (p = s.find(op)) != std::string::npos && p > 0;) {
      if (!step()) return false;
      LeftOperandInto(op, s, scratch_, f.l);
      if (minus && !f.l.empty() && f.l[0] == 'M') f.l[0] = '-';
      RightOperandInto(op, s, scratch_, f.r);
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
      if (minus && s[0] == 'M') s[0] = '-';
      f.old.assign(f.l).append(1, op).append(f.r);
      if (!ReplaceChanged(s, f.old, f.t)) return false;
      NormalizeFormulaSigns(s);
      if (minus && !s.empty() && s[0] == '-') s[0] = 'M';
    }
    if (minus && !s.empty() && s[0] == 'M') s[0] = '-';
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
  out.assign(formula);
  char number[kFormulaNumberLength];
  char name[8] = {'E'};
  for (int i = count - 1; i >= 0; --i) {
    const auto r = std::to_chars(name + 1, name + sizeof name, i);
    const std::string_view pattern(name, static_cast<std::size_t>(r.ptr - name));
    std::size_t p = out.find(pattern);
    if (p == std::string::npos) continue;
    WriteNumber(number, values[i]);
    // A number text begins with a blank or a sign and has a sign after its "E", so it never
    // forms a new reference with its neighbours: one pass finds every occurrence.
    for (; p != std::string::npos; p = out.find(pattern, p + kFormulaNumberLength)) {
      out.replace(p, pattern.size(), number, kFormulaNumberLength);
    }
  }
}
