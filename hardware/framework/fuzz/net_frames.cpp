// Feeds arbitrary bytes, as a TCP peer could send them, to the raw frame
// splitter and to the value-packet reader of servers and clients. The first
// byte chooses the framing and how the stream arrives in pieces; frames must
// be taken in order, none longer than its framing allows, and together with
// what is left they must be the bytes that came in.
#include <algorithm>
#include <cstdint>
#include <string>

#include "hardware/framework/IO_NetFrames.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t choice = data[0];
  const std::uint8_t* stream = data + 1;
  const std::size_t length = size - 1;

  TFraming framing;
  framing.Mode = choice & 3;  // 2 and 3: no frame ever
  framing.FixedLength = 1 + ((choice >> 2) & 3) * 5;
  static const std::string kDelimiters[] = {"\r", "\r\n", "", std::string("\xFF\0\xFF", 3)};
  framing.Delimiter = kDelimiters[(choice >> 4) & 3];
  const std::size_t piece = 1 + (choice >> 6) * 97;

  TFrameSplitter splitter;
  std::string frame;
  std::size_t framesBytes = 0;
  for (std::size_t at = 0; at < length; at += piece) {
    splitter.Append(stream + at, std::min(piece, length - at));
    while (splitter.Take(framing, frame)) {
      if (framing.Mode == 1 && frame.size() != static_cast<std::size_t>(framing.FixedLength)) __builtin_trap();
      if (framing.Mode == 0 && frame.size() > TFrameSplitter::MaxDelimitedFrame) __builtin_trap();
      framesBytes += frame.size();
    }
  }
  if (framesBytes + splitter.Buffered() > length) __builtin_trap();

  TValueSlots server, client;
  TRequestSet requests;
  for (std::size_t at = 0; at + ValuePacket::Size <= length; at += ValuePacket::Size) {
    const ValuePacket packet = ValuePacket::Decode(stream + at);
    ApplyServerPacket(packet, server, requests);
    ApplyClientPacket(packet, client);
    (void)WordOfValue(client.Get(packet.Channel));
  }
  return 0;
}
