// A user library for the DLL-import tests, built in several flavours from this
// one file: the C set as the device plug-in exports it, the plain set with
// initial values and texts, all 22 entry points at once, and one function
// exported only under its underscore name. Every call is logged by name; the
// Test* functions let a test steer and observe the library.
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "components/system/include/korvix_dllimport.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::string g_log;
std::string g_throwIn;
int g_inputs = 2;
int g_outputs = 3;
bool g_unterminated = false;
double g_seenNumber = -1;
double g_seenInputs[KORVIX_DLL_VALUES];
std::uint64_t g_seenUser0 = 0;
int g_seenTextLength = -1;
double g_seenUser1 = 0;

void Enter(const char* name) {
  g_log += name;
  g_log += ' ';
  if (g_throwIn == name) throw std::runtime_error(std::string("fault in ") + name);
}

[[maybe_unused]] long double Value(const Ext80& e) {
  long double v = 0;
  std::memcpy(&v, e.b, 10);
  return v;
}

[[maybe_unused]] Ext80 Ext(long double v) {
  Ext80 e;
  std::memcpy(e.b, &v, 10);
  return e;
}

// What a cycle or phase call sees, and output i set to i + 1.
template <class V, class Get>
[[maybe_unused]] void See(const V* in, V* out, V* user, Get get) {
  g_seenNumber = static_cast<double>(get(user[100]));
  for (int i = 0; i < KORVIX_DLL_VALUES; ++i) g_seenInputs[i] = static_cast<double>(get(in[i]));
  g_seenUser1 = static_cast<double>(get(user[1]));
  for (int i = 0; i < g_outputs && i < KORVIX_DLL_VALUES; ++i) out[i] = V{};
  for (int i = 0; i < g_outputs && i < KORVIX_DLL_VALUES; ++i) {
    if constexpr (std::is_same_v<V, double>) out[i] = i + 1;
    else out[i] = Ext(i + 1);
  }
}

// Output text i: "in0=" and input 0's text for output 0; output 1 is left alone; with
// g_unterminated output 0 fills its whole buffer without a terminating zero.
[[maybe_unused]] void Texts(char** strings) {
  g_seenTextLength = static_cast<int>(std::strlen(strings[0]));
  if (g_unterminated) {
    std::memset(strings[0], 'z', KORVIX_DLL_TEXT_SIZE);
    return;
  }
  const std::string text = std::string("in0=") + strings[0];
  std::strcpy(strings[0], text.substr(0, KORVIX_DLL_TEXT_SIZE - 1).c_str());
}

[[maybe_unused]] void Name(char* buffer, const std::string& name) {
  if (g_unterminated) std::memset(buffer, 'y', KORVIX_DLL_NAME_SIZE);
  else std::strcpy(buffer, name.c_str());
}

[[maybe_unused]] void LengthName(unsigned char* buffer, const std::string& name) {
  if (g_unterminated) {
    buffer[0] = 255;
    std::memset(buffer + 1, 'x', KORVIX_DLL_NAME_SIZE - 1);
    return;
  }
  buffer[0] = static_cast<unsigned char>(name.size());
  std::memcpy(buffer + 1, name.data(), name.size());
}

}  // namespace

// ---- steering and observing ----

EXPORT const char* TestLog() { return g_log.c_str(); }
EXPORT void TestReset(int inputs, int outputs) {
  g_log.clear();
  g_throwIn.clear();
  g_inputs = inputs;
  g_outputs = outputs;
  g_unterminated = false;
  g_seenNumber = -1;
  g_seenUser0 = 0;
}
EXPORT void TestClearLog() { g_log.clear(); }
EXPORT void TestThrowIn(const char* name) { g_throwIn = name; }
EXPORT void TestUnterminated(int on) { g_unterminated = on != 0; }
EXPORT double TestSeenNumber() { return g_seenNumber; }
EXPORT double TestSeenInput(int i) { return g_seenInputs[i]; }
EXPORT double TestSeenUser1() { return g_seenUser1; }
EXPORT std::uint64_t TestSeenUser0() { return g_seenUser0; }
EXPORT int TestSeenTextLength() { return g_seenTextLength; }

// A raw pattern in user value 0 whose bytes 6 and 7 are F0 FF: a signalling NaN that
// the FPU would quiet (F8 FF). CConfigure stores it, as the device plug-in stores its block.
constexpr std::uint64_t kRawUser0 = 0xFFF0123456789ABCull;

#ifdef DLLTEST_PLAIN
EXPORT void InitValues(Ext80* outputs, Ext80* user) {
  Enter("InitValues");
  outputs[0] = Ext(1.5L);
  (void)user;
}
EXPORT void InputName(int index, unsigned char* name) { LengthName(name, "P-In-" + std::to_string(index)); }
EXPORT void OutputName(int index, unsigned char* name) {
  LengthName(name, "P-Out-" + std::to_string(index) + "-long");
}
EXPORT int Configure(Ext80* user) {
  Enter("Configure");
  user[2] = Ext(9.0L);
  return 1;
}
EXPORT void SimStart(Ext80* in, Ext80* out, Ext80* user) {
  Enter("SimStart");
  See(in, out, user, [](const Ext80& e) { return Value(e); });
}
EXPORT void SimStop(Ext80* in, Ext80* out, Ext80* user) {
  Enter("SimStop");
  See(in, out, user, [](const Ext80& e) { return Value(e); });
}
EXPORT void Calculate(Ext80* in, Ext80* out, Ext80* user) {
  Enter("Calculate");
  See(in, out, user, [](const Ext80& e) { return Value(e); });
}
EXPORT void CalculateEx(Ext80* in, Ext80* out, Ext80* user, char** strings) {
  Enter("CalculateEx");
  See(in, out, user, [](const Ext80& e) { return Value(e); });
  Texts(strings);
}
EXPORT int NumInputsEx(Ext80*) {
  Enter("NumInputsEx");
  return g_inputs + 1;
}
EXPORT int NumOutputsEx(Ext80*) {
  Enter("NumOutputsEx");
  return g_outputs;
}
#endif

#ifdef DLLTEST_C
EXPORT int CNumInputsEx(double*) {
  Enter("CNumInputsEx");
  return g_inputs;
}
EXPORT int CNumOutputsEx(double*) {
  Enter("CNumOutputsEx");
  return g_outputs;
}
EXPORT void GetInputName(int index, char* name) { Name(name, "C-In-" + std::to_string(index)); }
EXPORT void GetOutputName(int index, char* name) { Name(name, "C-Out-" + std::to_string(index) + "-long"); }
EXPORT void CSimStart(double* in, double* out, double* user) {
  Enter("CSimStart");
  See(in, out, user, [](double d) { return d; });
}
EXPORT void CCalculate(double* in, double* out, double* user) {
  Enter("CCalculate");
  See(in, out, user, [](double d) { return d; });
  std::memcpy(&g_seenUser0, &user[0], 8);
}
EXPORT void CSimStop(double* in, double* out, double* user) {
  Enter("CSimStop");
  See(in, out, user, [](double d) { return d; });
}
EXPORT int CConfigure(double* user) {
  Enter("CConfigure");
  std::memcpy(&user[0], &kRawUser0, 8);
  user[1] = 42.0;
  return 1;
}
#endif

#ifdef DLLTEST_ALL
EXPORT void CInitValues(double* outputs, double* user) {
  Enter("CInitValues");
  outputs[0] = 2.5;
  (void)user;
}
EXPORT void CCalculateEx(double* in, double* out, double* user, char** strings) {
  Enter("CCalculateEx");
  See(in, out, user, [](double d) { return d; });
  Texts(strings);
}
EXPORT int NumInputs() {
  Enter("NumInputs");
  return 4;
}
EXPORT int NumOutputs() {
  Enter("NumOutputs");
  return 4;
}
#endif

#ifdef DLLTEST_UNDERSCORE
EXPORT int UnderscoreCount(double*) __asm__("_CNumOutputsEx");
EXPORT int UnderscoreCount(double*) { return 1; }
EXPORT void UnderscoreCalculate(double*, double*, double*) __asm__("_CCalculate");
EXPORT void UnderscoreCalculate(double*, double* out, double*) {
  Enter("_CCalculate");
  out[0] = 7.0;
}
#endif
