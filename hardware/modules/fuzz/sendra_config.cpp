// Reads arbitrary bytes as a SENDRA configuration stream (first byte even) or
// as a "*.SENDRA" file with its trailer (odd); a stream error is the only
// accepted failure, and whatever loads must write and read back the same.
#include <cstdint>
#include <cstdlib>

#include "hardware/modules/IO_Sendra.h"
#include "platform/ObjectStream.h"
#include "platform/Streams.h"

namespace {
std::vector<std::uint8_t> Bytes(const TSendraConfig& c) {
  TMemoryStream s;
  {
    TWriter w(s);
    c.WriteToStream(w);
  }
  return {s.Memory(), s.Memory() + s.Size()};
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  TMemoryStream stream;
  stream.Write(data + 1, static_cast<std::int64_t>(size - 1));
  stream.SetPosition(0);
  TSendraConfig config;
  try {
    if (data[0] % 2 == 0) {
      TReader r(stream);
      config.ReadFromStream(r);
    } else {
      TSendraFileSettings settings;
      ReadSendraStream(stream, config, settings);
      if (settings.Com < 0 || settings.Com > 99 || settings.Language < 0 || settings.Language > 1 ||
          settings.Memory < 0 || settings.Memory > 1)
        std::abort();
    }
  } catch (const EStreamError&) {
    return 0;
  }
  for (const TChannelData& c : config.Channels)
    if (c.Mode >= kSendraModes || c.AlarmCondition >= kSendraAlarmConditions || c.AlarmMode > 1 || c.VrefSource > 2)
      std::abort();
  TSendraConfig copy;
  copy.Assign(config);
  if (Bytes(copy) != Bytes(config)) std::abort();
  return 0;
}
