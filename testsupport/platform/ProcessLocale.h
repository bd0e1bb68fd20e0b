// The C library's locale of the test process, switched for a test: the application
// takes it from the desktop, and files, protocols and parses must come out the same
// under every one. The desktop locales the program's users run are tried where the
// machine has them (scripts/bootstrap generates them). Also the numbers users type
// into number fields, with what each must give.
#pragma once

#include <clocale>
#include <string>
#include <vector>

// Sets LC_ALL for its lifetime; Active() is false when the machine lacks the locale.
class TProcessLocale {
 public:
  explicit TProcessLocale(const std::string& name) : saved_(std::setlocale(LC_ALL, nullptr)) {
    active_ = std::setlocale(LC_ALL, name.c_str()) != nullptr;
  }
  ~TProcessLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
  TProcessLocale(const TProcessLocale&) = delete;
  TProcessLocale& operator=(const TProcessLocale&) = delete;
  bool Active() const { return active_; }

 private:
  std::string saved_;
  bool active_ = false;
};

// German and French write "2,5"; Turkish folds "I" to a dotless i.
inline const std::vector<std::string>& DesktopLocales() {
  static const std::vector<std::string> names{"de_DE.UTF-8", "fr_FR.UTF-8", "tr_TR.UTF-8"};
  return names;
}

// "C" and those desktop locales this machine has.
inline std::vector<std::string> InstalledTestLocales() {
  std::vector<std::string> out{"C"};
  for (const std::string& name : DesktopLocales())
    if (TProcessLocale probe(name); probe.Active()) out.push_back(name);
  return out;
}

// Typed into any number field, under any locale: "," and "." alike, an exponent too.
struct TTypedNumber {
  const char* text;
  double value;
};
inline constexpr TTypedNumber kTypedNumbers[] = {{"12,5", 12.5}, {"12.5", 12.5}, {"-0,25", -0.25}, {"2.75e3", 2750}};
