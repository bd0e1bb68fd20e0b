// Feeds arbitrary bytes to the serial instruments' decoders: the first byte
// picks the LCR answer, the anemometer record, the weather-record assembler
// (each byte, then the decode of every code), the three HYGROSENS line
// handlers or the dual supply's and counter's line splitters. Nothing may
// crash, and the receive texts stay within their capacities.
#include <cstdint>
#include <string_view>

#include "hardware/meters/IO_BenchSupplies.h"
#include "hardware/meters/IO_HygrosensSerial.h"
#include "hardware/meters/IO_Instruments.h"

namespace {

// Plays a receive event of up to 97 bytes at a time, then takes out lines until none is left. The
// supply flag must match the port's real type, since the casts below are unchecked.
void Lines(TReceiveText& text, std::string_view bytes, std::size_t skipAfter, TIOPort& port, bool supply) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t n = std::min<std::size_t>(bytes.size() - at, 97);
    text.Append(reinterpret_cast<const std::uint8_t*>(bytes.data() + at), static_cast<int>(n), '\r');
    at += n;
    if (text.Size() > 1000) __builtin_trap();
    std::string_view line;
    while (text.TakeLine('\r', 50, skipAfter, line)) {
      if (line.size() > 50) __builtin_trap();
      if (supply) {
        // The port is put back into its waiting state before each line, whatever the last call
        // left there. The step follows from the line's length, so a 50-character line is taken in
        // step 2 and a 48-character one in step 0.
        auto& status = static_cast<TMotech_LPS305StatusPort&>(port);
        status.AnswerAwaited = true;
        status.Step = static_cast<int>(line.size() % 3);
        status.TakeAnswer(line);
      } else {
        auto& counter = static_cast<TVoltcraft_MXG9810AStatusPort&>(port);
        counter.RequestOut = true;
        counter.TakeLine(line);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  // Remainders 0 to 6 have their own case and 7 falls to default: a first byte of 14 picks the
  // supply, 15 the counter.
  switch (data[0] % 8) {
    case 0: {
      TLCR4080DataPort port;
      port.Decode(bytes);
      // A second pass on exactly 39 bytes lets longer inputs reach that length too.
      if (bytes.size() >= 39) port.Decode(bytes.substr(0, 39));
      break;
    }
    case 1: {
      TAN80Port port;
      port.Decode(bytes);
      if (bytes.size() >= 16) port.Decode(bytes.substr(0, 16));
      break;
    }
    case 2: {
      TWeatherRecordState state;
      TWettersensorInPort port;
      for (char c : bytes) {
        state.Take(static_cast<std::uint8_t>(c));
        if (state.Position < 1 || state.Position > 8) __builtin_trap();
        if (state.Complete) {
          // The pins are built for this record's own code before its decode, so codes that change
          // from record to record are covered.
          port.BuildPins(state.Record[2]);
          port.Decode(state);
        }
      }
      break;
    }
    case 3: {
      THT_Temp16AInPort port;
      // Gives 1 to 64 pins from the whole input's size, selector byte included: size 63 makes 64
      // pins, size 64 makes one.
      port.SetPinCount(1 + static_cast<int>(size % 64));
      for (std::size_t at = 0; at < bytes.size(); at += 23) port.HandleLine(bytes.substr(at, 23));
      if (port.CurrentSensor >= static_cast<int>(port.Pins.size())) __builtin_trap();
      break;
    }
    case 4: {
      THT_FeuchteAInPort port;
      // The last slice may be shorter than 11 bytes, so truncated lines are handled as well.
      for (std::size_t at = 0; at < bytes.size(); at += 11) port.HandleLine(bytes.substr(at, 11));
      break;
    }
    case 5: {
      THT_WetterAInPort port;
      for (std::size_t at = 0; at < bytes.size(); at += 13) port.HandleLine(bytes.substr(at, 13));
      break;
    }
    case 6: {
      TReceiveText text(1000);
      TMotech_LPS305StatusPort port;
      Lines(text, bytes, 1, port, true);
      break;
    }
    default: {
      TReceiveText text(1000);
      TVoltcraft_MXG9810AStatusPort port;
      Lines(text, bytes, 0, port, false);
      break;
    }
  }
  return 0;
}
