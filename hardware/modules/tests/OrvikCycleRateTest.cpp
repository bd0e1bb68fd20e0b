// The FREQ, HALVEK and ZIMTAK modules played on the other end of a pseudo-terminal
// while the circuit runs fast or slow on the virtual clock: the module answers
// within the cycle, as a real one does, and every answer reaches the pins however
// far apart the cycles are; a lost or cut-off answer is given up and the module
// read in step again.
#include <functional>
#include <string>
#include <vector>

#include "hardware/modules/IO_Orvik.h"
#include "platform/Clock.h"
#include "testsupport/hardware/SerialFixtures.h"

namespace {

struct TRatedModule {
  const char* Name;
  std::function<std::unique_ptr<TOrvikInterface>()> Make;
  std::size_t RequestSize;
  std::size_t AnswerSize;
  // Where the answer carries the input bits of port B, and that port.
  std::size_t PortBByte;
  std::size_t PortB;
};

const TRatedModule kRatedKinds[] = {
    {"FREQ", [] { return std::make_unique<TNelmorFreq>(); }, 10, TNelmorFreq::AnswerSize, 16, TNelmorFreq::ReadB},
    {"HALVEK", [] { return std::make_unique<TNelmor_Multi>(); }, 7, TNelmor_Multi::AnswerSize, 0,
     TNelmor_Multi::ReadB},
    {"ZIMTAK", [] { return std::make_unique<TNelmor_Incr>(); }, 5, TNelmor_Incr::AnswerSize, 0,
     TNelmor_Incr::ReadB},
};

// The third request is never answered and the fifth only with its first two bytes.
constexpr int kLostRequest = 3, kCutRequest = 5;
const std::vector<int> kAnsweredRequests{1, 2, 4, 6, 7, 8};

class OrvikCycleRate : public SerialTest {};

TEST_F(OrvikCycleRate, EveryAnswerReachesThePinsAndALostOneIsGivenUpAtAnyRate) {
  for (const TRatedModule& kind : kRatedKinds) {
    for (const int ms : {10, 100, 150, 1000, 1500}) {
      SCOPED_TRACE(std::string(kind.Name) + " at cycles " + std::to_string(ms) + " ms apart");
      TVirtualClockScope clock(static_cast<std::int64_t>(ms) * 1'000'000);
      ClearComPortTable();
      TPty pty;
      std::unique_ptr<TOrvikInterface> d = kind.Make();
      StartOnPty(pty, *d);
      if (HasFatalFailure()) return;
      TCate& comm = d->GetComm();
      std::size_t requested = 0;
      int request = 0;
      std::vector<int> applied;
      unsigned shown = d->Ports[kind.PortB]->GetPortWord();
      for (int cycle = 0; cycle < 3000 && applied.size() < kAnsweredRequests.size() && request < 12; ++cycle) {
        clock->AdvanceCycle();
        d->MachEsJetzt();
        if (comm.LastWriteTick() == Clock().TickCount()) {
          requested += kind.RequestSize;
          ASSERT_EQ(pty.Expect(requested).size(), requested) << "request " << request + 1;
          // The module answers request n with n on port B.
          std::vector<std::uint8_t> answer(kind.AnswerSize, 0);
          answer[kind.PortBByte] = static_cast<std::uint8_t>(++request);
          if (request == kCutRequest) answer.resize(2);
          if (request != kLostRequest) {
            pty.Send(answer);
            ASSERT_TRUE(PollUntil([&] { return comm.InQueCount() >= static_cast<int>(answer.size()); }));
          }
        }
        const unsigned word = d->Ports[kind.PortB]->GetPortWord();
        if (word != shown) applied.push_back(static_cast<int>(word));
        shown = word;
      }
      EXPECT_EQ(applied, kAnsweredRequests) << "answers seen on port B; requests sent: " << request;
      d->SimStop();
      d.reset();
      ClearComPortTable();
    }
  }
}

}  // namespace
