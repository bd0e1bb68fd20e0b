// Feeds arbitrary variable lists, as an SNMP reply could carry them, to the
// four boards' reply mapping: any type, length, value and count, OIDs the
// board asked for or not. Every read pin must keep a text and a number.
#include <cmath>
#include <cstdint>
#include <memory>

#include "hardware/framework/IO_SNMP.h"

namespace {

// Each input becomes one board and one reply, passed straight to OnReply without a session. Byte 0
// picks the board by its value modulo 4 and sets BaseAddress from its top bit. The remaining bytes
// are records of selector, type, length and body. BuildOIDLists has to run before they are
// decoded, because a selector can name an entry of ReadOIDs.
class TNoSnmp : public ISnmpBackend {
 public:
  std::unique_ptr<ISnmpSession> Open(const std::string&, std::uint16_t, int) override { return nullptr; }
};

// The type byte is taken modulo 12, so this table and that divisor must change together.
const std::uint8_t kTypes[] = {snmptype::Integer,   snmptype::OctetString, snmptype::Null,
                               snmptype::ObjectId,  snmptype::IpAddress,   snmptype::Counter32,
                               snmptype::Gauge32,   snmptype::TimeTicks,   snmptype::Opaque,
                               snmptype::Counter64, 0x80,                  0xFF};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TNoSnmp none;
  static const bool installed = [] {
    SetSnmpBackend(&none);
    return true;
  }();
  (void)installed;
  if (size < 1) return 0;
  std::unique_ptr<TTeracomSNMP> board;
  switch (data[0] % 4) {
    case 0: board = std::make_unique<TCW100>(); break;
    case 1: board = std::make_unique<TCW110>(); break;
    case 2: board = std::make_unique<TCW180>(); break;
    default: board = std::make_unique<TCW121>(); break;
  }
  board->BaseAddress = data[0] >> 7;
  board->BuildOIDLists();
  TSnmpReply reply;
  std::size_t at = 1;
  while (at + 3 <= size) {
    TSnmpVariable v;
    const std::uint8_t which = data[at];
    v.Type = kTypes[data[at + 1] % 12];
    // A length beyond the input is cut: 200 with 10 bytes left gives 10.
    const std::size_t n = std::min<std::size_t>(data[at + 2], size - at - 3);
    const std::uint8_t* body = data + at + 3;
    v.Oid = which < 200 && !board->ReadOIDs.empty() ? board->ReadOIDs[which % board->ReadOIDs.size()]
                                                    : std::string(reinterpret_cast<const char*>(body), n);
    v.Bytes.assign(body, body + n);
    // Ids are little-endian groups of four; a remainder of one to three bytes is dropped.
    for (std::size_t k = 0; k + 4 <= n; k += 4)
      v.Ids.push_back(static_cast<std::uint32_t>(body[k] | body[k + 1] << 8 | body[k + 2] << 16 |
                                                 static_cast<std::uint32_t>(body[k + 3]) << 24));
    std::uint64_t number = 0;
    // Big-endian over at most eight bytes, without sign extension: 01 02 gives 258, a lone FF
    // gives 255.
    for (std::size_t k = 0; k < n && k < 8; ++k) number = number << 8 | body[k];
    v.Number = static_cast<std::int64_t>(number);
    reply.Variables.push_back(std::move(v));
    at += 3 + n;
  }
  board->OnReply(reply);
  for (const auto& pin : board->ReadPort()->Pins)
    if (std::isnan(static_cast<double>(pin->GetValue())) && pin->Text.empty()) __builtin_trap();
  board->OnNoReply();
  return 0;
}
