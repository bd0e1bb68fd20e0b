// Feeds arbitrary bytes as Modbus replies: to the PDU and RTU checks for a
// request of any code and quantity, and as the byte stream a TCP device reads
// its reply from after a request. Only the checked outcomes may come out: an
// error code, or exactly one value per channel.
#include <algorithm>
#include <cstdint>
#include <string>

#include "hardware/framework/IO_Modbus.h"
#include "hardware/framework/IO_NetRegistries.h"
#include "platform/Clock.h"
#include "platform/Net.h"

namespace {

// A connection whose peer sends the fuzzer's bytes, in pieces.
class TReplayNet : public INetBackend {
 public:
  std::string Incoming;
  std::size_t Piece = 1;
  class TSocket final : public INetSocket {
   public:
    explicit TSocket(TReplayNet& net) : net_(net) {}
    void Connect(const std::string&, std::uint16_t, int) override {}
    std::size_t Receive(std::uint8_t* buffer, std::size_t max, int) override {
      const std::size_t n = std::min({max, net_.Piece, net_.Incoming.size()});
      std::copy_n(net_.Incoming.begin(), n, buffer);
      net_.Incoming.erase(0, n);
      return n;
    }
    std::size_t Available() override { return std::min(net_.Piece, net_.Incoming.size()); }
    bool Send(const std::uint8_t*, std::size_t, int) override { return true; }
    void Shutdown() override {}

   private:
    TReplayNet& net_;
  };
  std::unique_ptr<INetSocket> NewSocket() override { return std::make_unique<TSocket>(*this); }
  std::unique_ptr<INetListener> Listen(std::uint16_t) override { throw ENetError("no listening here"); }
};

const int kCodes[] = {1, 2, 3, 4, 5, 6, 15, 16, 0, 7};

void Check(const TModbusReply& r, int quantity) {
  if (r.Error == 0) {
    if (!r.Values.empty() && r.Values.size() != static_cast<std::size_t>(quantity)) __builtin_trap();
  } else if (!r.Values.empty() || (r.Error != 512 && (r.Error < 256 || r.Error > 511))) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TReplayNet net;
  static TVirtualClock clock(1'000'000);
  static const bool installed = [] {
    SetNetBackend(&net);
    SetClock(&clock);
    netlinks::CreateRegistries();
    return true;
  }();
  (void)installed;
  if (size < 2) return 0;
  const int code = kCodes[data[0] % 10];
  const int quantity = 1 + data[1] % 64;
  const std::uint8_t* reply = data + 2;
  const std::size_t length = size - 2;
  Check(ModbusParsePdu(code, quantity, reply, length), quantity);
  Check(ModbusParseRtu(code, quantity, data[1], reply, length), quantity);

  // A holding-register device reads the bytes as its reply; the echoed
  // transaction id is made to match when the first byte says so.
  ModbusTransactionId = 0;
  ModbusTcpBusOwner = nullptr;
  TModbus_ReadRegs d;
  d.Options.TimeOut = data[0] & 0x40 ? 0 : 3;
  d.NoMessagePump = true;
  d.DataPort()->BuildPins(3, quantity);
  d.RebuildPinList();
  net.Incoming.clear();
  net.Piece = 1 + (data[0] >> 4 & 3) * 50;
  d.SimStart();
  d.RequestFlag = true;
  d.MachEsJetzt();
  net.Incoming.assign(reinterpret_cast<const char*>(reply), length);
  if (data[0] & 0x80 && net.Incoming.size() >= 2) net.Incoming.replace(0, 2, std::string("\0\1", 2));
  for (int step = 0; step < 8 && ModbusTcpBusOwner; ++step) d.MachEsJetzt();
  const Extended err = d.StatusPort()->Pins[0]->GetValue();
  if (err != 0 && err != 5.0L && err != 512 && (err < 256 || err > 511) && ModbusTcpBusOwner == nullptr) __builtin_trap();
  d.SimStop();
  netlinks::DeactivateAndClear();
  return 0;
}
