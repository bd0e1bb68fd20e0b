// The Universal Library as the PMD and RedLab drivers call it: a module model
// per board number (0..127) with the analog inputs, bits, ports, counter,
// thermocouples and voltages a test sets, and conversions of its own: a raw
// input is 12 bits around 2048 over the span of its gain code, an output range
// code maps its span onto the raw range of the module's converter. Every call
// is logged; "silent" makes every read store nothing.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "hardware/boards/Cbw32Exports.h"
#include "testsupport/fakevendor/FakeVendorKit.h"

using fakevendor::Log;

namespace {

using Word = std::uint16_t;

// The array sizes are powers of two, so callers can mask an index into range instead of checking
// it.
struct TBoard {
  Word Ain[16] = {};
  Word Bits[8] = {};
  Word Ports[4] = {};  // codes 10..13
  std::uint32_t Count = 0;
  float Temp[8] = {};
  float Cold[2] = {};
  float Volts[4] = {};
};

struct TModel {
  TBoard Boards[128];
  bool Silent = false;
};
TModel gModel;

// Masking wraps any board number into the array: 128 reaches board 0 and -1 reaches board 127.
TBoard& B(int board) { return gModel.Boards[static_cast<unsigned>(board) & 127u]; }

// The value is the reach to one side of zero, not the full width: gain 1 covers -10 to just under
// +10. An unlisted code counts as 10.
double Span(int gain) {
  switch (gain) {
    case 15: return 20;
    case 1: return 10;
    case 0: return 5;
    case 16: return 4;
    case 2: return 2.5;
    case 14: return 2;
    case 3: return 1.25;
    case 4: return 1;
    default: return 10;
  }
}

// Output range code: low, high and the converter's full count.
void Output(int code, double& low, double& high, double& full) {
  // Presets for a unipolar 16-bit range; a case changes only what differs, but each one must set
  // high.
  low = 0;
  full = 65535;
  switch (code) {
    case 101:
      high = 5;
      full = 1023;
      break;
    case 114:
      high = 5;
      full = 4095;
      break;
    case 100: high = 10; break;
    case 1:
      low = -10;
      high = 10;
      break;
    case 204: high = 20; break;
    default: high = 10; break;
  }
}

}  // namespace

void FakeModelReset() {
  // Goes through all the boards, so nothing set on one board leaks into the next test.
  for (TBoard& b : gModel.Boards) b = TBoard{};
  gModel.Silent = false;
}

int FakeModelScript(const char* key, const void* data, int length) {
  std::int32_t v[3] = {};
  // Two sizes are accepted: one word, or three words of board, index and value. The check also
  // keeps the copy within v.
  if (length != 4 && length != 12) return 0;
  std::memcpy(v, data, static_cast<std::size_t>(length));
  if (!std::strcmp(key, "silent")) {
    gModel.Silent = v[0] != 0;
    return 1;
  }
  // One word is enough for "silent" only; every other key needs all three.
  if (length != 12) return 0;
  TBoard& b = B(v[0]);
  const unsigned i = static_cast<unsigned>(v[1]);
  float f = 0;
  // The third word is taken both as an integer and as the bit pattern of a float; "temp" and
  // "volt" use the float, the other keys the integer.
  std::memcpy(&f, &v[2], sizeof f);
  // Indexes wrap instead of failing, so "bit" 9 sets Bits[1]. "count" ignores the index, and
  // "temp" from 128 up goes to the cold junctions: 129 sets Cold[1].
  if (!std::strcmp(key, "ain")) b.Ain[i & 15u] = static_cast<Word>(v[2]);
  else if (!std::strcmp(key, "bit")) b.Bits[i & 7u] = static_cast<Word>(v[2]);
  else if (!std::strcmp(key, "port")) b.Ports[(i - 10u) & 3u] = static_cast<Word>(v[2]);
  else if (!std::strcmp(key, "count")) b.Count = static_cast<std::uint32_t>(v[2]);
  else if (!std::strcmp(key, "temp")) (i >= 128 ? b.Cold[(i - 128u) & 1u] : b.Temp[i & 7u]) = f;
  else if (!std::strcmp(key, "volt")) b.Volts[i & 3u] = f;
  else return 0;
  return 1;
}

extern "C" {

int cbAIn(int board, int channel, int gain, Word* raw) {
  Log("cbAIn %d %d %d\n", board, channel, gain);
  // The scripted raw value comes back whatever the gain; gain matters only in cbToEngUnits. When
  // silent, the caller's variable keeps its old value.
  if (!gModel.Silent && raw) *raw = B(board).Ain[static_cast<unsigned>(channel) & 15u];
  return 0;
}

int cbToEngUnits(int board, int gain, Word raw, float* volts) {
  Log("cbToEngUnits %d %d %u\n", board, gain, static_cast<unsigned>(raw));
  // Raw 2048 is zero volts. With gain 1, raw 3072 gives 10 * 1024 / 2048 = 5.
  if (!gModel.Silent && volts) *volts = static_cast<float>(Span(gain) * (static_cast<double>(raw) - 2048.0) / 2048.0);
  return 0;
}

int cbFromEngUnits(int board, int code, float value, Word* raw) {
  Log("cbFromEngUnits %d %d %g\n", board, code, static_cast<double>(value));
  if (gModel.Silent || !raw) return 0;
  double low = 0, high = 0, full = 0;
  Output(code, low, high, full);
  // Scales the position within the range to the full count. With code 1, 0 V gives 10 / 20 * 65535
  // = 32767.5, which rounds to 32768.
  double r = (static_cast<double>(value) - low) / (high - low) * full;
  // Written as a negation so that NaN also becomes 0; r < 0 would let it through to the rounding.
  if (!(r >= 0)) r = 0;
  if (r > full) r = full;
  *raw = static_cast<Word>(std::lround(r));
  return 0;
}

int cbAOut(int board, int channel, int code, Word raw) {
  Log("cbAOut %d %d %d %u\n", board, channel, code, static_cast<unsigned>(raw));
  return 0;
}

int cbDBitIn(int board, int port, int bit, Word* value) {
  Log("cbDBitIn %d %d %d\n", board, port, bit);
  if (!gModel.Silent && value) *value = B(board).Bits[static_cast<unsigned>(bit) & 7u];
  return 0;
}

// The written bit goes to the log only, so cbDBitIn still returns what the test scripted.
int cbDBitOut(int board, int port, int bit, Word value) {
  Log("cbDBitOut %d %d %d %u\n", board, port, bit, static_cast<unsigned>(value));
  return 0;
}

int cbDConfigBit(int board, int port, int bit, int direction) {
  Log("cbDConfigBit %d %d %d %d\n", board, port, bit, direction);
  return 0;
}

int cbDConfigPort(int board, int port, int direction) {
  Log("cbDConfigPort %d %d %d\n", board, port, direction);
  return 0;
}

int cbDIn(int board, int port, Word* value) {
  Log("cbDIn %d %d\n", board, port);
  // Uses the same mapping as the "port" script key: code 12 reads Ports[2], and codes outside
  // 10..13 wrap.
  if (!gModel.Silent && value) *value = B(board).Ports[static_cast<unsigned>(port - 10) & 3u];
  return 0;
}

int cbDOut(int board, int port, Word value) {
  Log("cbDOut %d %d %u\n", board, port, static_cast<unsigned>(value));
  return 0;
}

int cbCLoad32(int board, int reg, std::uint32_t value) {
  Log("cbCLoad32 %d %d %u\n", board, reg, value);
  // A board has a single count, whatever register is named. The loaded value is what cbCIn32
  // returns until it is loaded or scripted again.
  if (!gModel.Silent) B(board).Count = value;
  return 0;
}

int cbCIn32(int board, int counter, std::uint32_t* count) {
  Log("cbCIn32 %d %d\n", board, counter);
  if (!gModel.Silent && count) *count = B(board).Count;
  return 0;
}

int cbSetConfig(int infoType, int board, int devNum, int item, int value) {
  Log("cbSetConfig %d %d %d %d %d\n", infoType, board, devNum, item, value);
  return 0;
}

// The unit is logged but converts nothing: the reading is returned exactly as scripted.
int cbTIn(int board, int channel, int unit, float* value, int options) {
  Log("cbTIn %d %d %d %d\n", board, channel, unit, options);
  if (gModel.Silent || !value) return 0;
  TBoard& b = B(board);
  *value =
      channel >= 128 ? b.Cold[static_cast<unsigned>(channel - 128) & 1u] : b.Temp[static_cast<unsigned>(channel) & 7u];
  return 0;
}

int cbVIn(int board, int channel, int range, float* value, int options) {
  Log("cbVIn %d %d %d %d\n", board, channel, range, options);
  if (!gModel.Silent && value) *value = B(board).Volts[static_cast<unsigned>(channel) & 3u];
  return 0;
}

// Looked up by the binding, called by no driver.
int cbAInScan() { return 0; }
// C linkage exports the bare name, so a lookup by name succeeds without matching parameters. A
// call to one of these would leave no trace in the log.
int cbDInScan() { return 0; }
int cbGetStatus() { return 0; }
int cbStopBackground() { return 0; }
int cbWinBufToArray() { return 0; }
int cbWinArrayToBuf() { return 0; }
long cbWinBufAlloc() { return 0; }
int cbWinBufFree() { return 0; }
}
