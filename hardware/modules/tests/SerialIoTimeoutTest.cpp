// An answer or acknowledgement that never comes is given up after 1000 ms of
// the millisecond tick, and the driver goes on as if it had been answered
// without data: one table over every module that awaits answers, each at 999
// ms (kept), at 1001 ms (given up) and at 1001 ms across a wrap of the tick
// (the interval restarts, so kept).
#include <functional>

#include "SerialIoFixtures.h"

namespace {

class SerialIoTimeout : public SerialIoTest {
 public:
  TFakeSerialLine& Line() { return SerialIoTest::Line(); }
  template <class D>
  std::unique_ptr<D> MakeStarted() {
    return Started<D>();
  }
};

struct TTimeoutRow {
  const char* Name;
  // Starts the driver and leaves it awaiting an answer, the line emptied.
  std::function<std::unique_ptr<TIOInterface>(SerialIoTimeout&)> Await;
  // Runs it on after the wait; checks what a kept or a given-up answer shows.
  std::function<void(SerialIoTimeout&, TIOInterface&, bool givenUp)> After;
};

template <class D>
D& As(TIOInterface& d) {
  return static_cast<D&>(d);
}

// A driver of class D started, prepared until it awaits an answer, the line emptied.
template <class D>
std::function<std::unique_ptr<TIOInterface>(SerialIoTimeout&)> Awaiting(std::function<void(SerialIoTimeout&, D&)> prepare) {
  return [prepare](SerialIoTimeout& t) -> std::unique_ptr<TIOInterface> {
    auto d = t.MakeStarted<D>();
    prepare(t, *d);
    t.Line().TakeOut();
    return d;
  };
}

// Two steps later the driver's next request is out, or still nothing.
std::function<void(SerialIoTimeout&, TIOInterface&, bool)> NextRequest(TByteVec next, int steps = 2) {
  return [next, steps](SerialIoTimeout& t, TIOInterface& d, bool givenUp) {
    for (int k = 0; k < steps; ++k) d.MachEsJetzt();
    EXPECT_EQ(t.Line().TakeOut(), givenUp ? next : TByteVec{});
  };
}

TEST_F(SerialIoTimeout, AwaitedAnswersAreGivenUpAfterOneSecond) {
  const auto step = [](SerialIoTimeout&, TIOInterface& d) { d.MachEsJetzt(); };
  const TTimeoutRow rows[] = {
      {"IO88 partial answer",
       Awaiting<TIO88>([](SerialIoTimeout& t, TIO88& d) {
         t.Line().Push({0x02, 'I'});
         d.MachEsJetzt();
       }),
       [](SerialIoTimeout& t, TIOInterface& d, bool givenUp) {
         t.Line().Push({0x44, 0x03});
         As<TIO88>(d).InputNext = true;
         d.MachEsJetzt();
         EXPECT_EQ(d.Ports[1]->GetPortWord(), givenUp ? 0 : 0x44);
       }},
      {"PC-IO 16 start-up acknowledgement", Awaiting<TELVInterface>([](SerialIoTimeout&, TELVInterface&) {}),
       NextRequest({0x01, 'F', 'G', 0x04})},
      {"CSI 7002 relay acknowledgement", Awaiting<TCSI7002>([](SerialIoTimeout&, TCSI7002& d) {
         d.Ports[0]->SetPortWord(1);
         d.MachEsJetzt();
       }),
       NextRequest({0x01, 'D', 'E', 0x04})},
      {"M232 output acknowledgement", Awaiting<TM232>(step), NextRequest({0x01, 'x', 0x0D})},
      {"M232 analog answer", Awaiting<TM232>([](SerialIoTimeout&, TM232& d) {
         d.Phase = 2;
         d.MachEsJetzt();
       }),
       [](SerialIoTimeout& t, TIOInterface& d, bool givenUp) {
         // Given up, the next channel is read.
         d.MachEsJetzt();
         EXPECT_EQ(As<TM232>(d).AnalogPort().Channel, givenUp ? 1 : 0);
         NextRequest(givenUp ? TByteVec{0x01, 'W', 'F', 'F', 0x0D} : TByteVec{}, 1)(t, d, true);
       }},
      // The outputs are refreshed again and the analog input asked.
      {"CompuLAB silent module", Awaiting<TCompuLab>(step), NextRequest({'H', 0x00, ':'}, 1)},
      {"SIOS silent module", Awaiting<TSios>(step), NextRequest({'A', 0x00, '0'}, 1)},
      {"H-TRONIC lost answer",
       Awaiting<THTronic_USB_Modul>([](SerialIoTimeout& t, THTronic_USB_Modul& d) {
         d.MachEsJetzt();
         t.Line().TakeOut();
         t.Line().Push({0x01, 0x02, 0x03});
         d.MachEsJetzt();
       }),
       [](SerialIoTimeout& t, TIOInterface& d, bool givenUp) {
         d.MachEsJetzt();
         EXPECT_EQ(t.Line().TakeOut(), givenUp ? TByteVec({'s', '9'}) : TByteVec());
         // Kept, the three bytes begin the answer; given up, 17 new bytes make it.
         t.Line().Push(TByteVec(17, 0x00));
         d.MachEsJetzt();
         EXPECT_EQ(As<THTronic_USB_Modul>(d).AnalogPort().Pins[0]->GetRaw(), givenUp ? 0 : 0x102);
       }},
  };
  const struct {
    const char* Name;
    std::uint32_t StartTick;
    std::int64_t WaitMs;
    bool GivenUp;
  } waits[] = {
      {"999 ms", 5000, 999, false}, {"1001 ms", 5000, 1001, true}, {"1001 ms across the wrap", 0xFFFFFE00u, 1001, false}};
  for (const auto& w : waits) {
    for (const TTimeoutRow& row : rows) {
      SCOPED_TRACE(::testing::Message() << row.Name << ", " << w.Name);
      TVirtualClockScope clock(1'000'000, {0, w.StartTick, 0, 0});
      std::unique_ptr<TIOInterface> d = row.Await(*this);
      clock->Advance(w.WaitMs * 1'000'000);
      row.After(*this, *d, w.GivenUp);
      d->SimStop();
      ClearComPortTable();
    }
  }
}

// The answer came in time, but the step that reads it comes 1.2 s after the request (another
// device held the cycle): it is read, not given up and left on the line for the next request.
TEST_F(SerialIoTimeout, AnAnswerWaitingAtASlowStepIsTaken) {
  const struct {
    const char* Name;
    // Starts the driver, leaves it awaiting, and puts the answer on the line.
    std::function<std::unique_ptr<TIOInterface>(SerialIoTimeout&)> Answered;
    std::function<int(TIOInterface&)> Reading;
    int Expected;
  } rows[] = {
      {"M232 analog answer",
       [](SerialIoTimeout& t) -> std::unique_ptr<TIOInterface> {
         auto d = t.MakeStarted<TM232>();
         d->Phase = 2;
         d->MachEsJetzt();
         t.Line().Push({'3', 'F', 'F', 0x06});
         return d;
       },
       [](TIOInterface& d) { return int(As<TM232>(d).AnalogPort().Pins[0]->GetRaw()); }, 0x3FF},
      {"CSI 7002 inputs",
       [](SerialIoTimeout& t) -> std::unique_ptr<TIOInterface> {
         auto d = t.MakeStarted<TCSI7002>();
         d->MachEsJetzt();  // the outputs, acknowledged
         t.Line().Push({0x04});
         d->MachEsJetzt();
         d->MachEsJetzt();  // the inputs asked
         t.Line().Push({0x01, 0x05, 0x04});
         return d;
       },
       [](TIOInterface& d) { return int(d.Ports[1]->GetPortWord()); }, 0x05},
      {"CompuLAB input byte",
       [](SerialIoTimeout& t) -> std::unique_ptr<TIOInterface> {
         auto d = t.MakeStarted<TCompuLab>();
         d->MachEsJetzt();
         t.Line().Push({0x80});
         return d;
       },
       [](TIOInterface& d) { return int(d.Ports[1]->GetPortWord()); }, 0x80},
      {"H-TRONIC USB answer",
       [](SerialIoTimeout& t) -> std::unique_ptr<TIOInterface> {
         auto d = t.MakeStarted<THTronic_USB_Modul>();
         d->MachEsJetzt();
         TByteVec answer(17, 0x00);
         answer[0] = 0x01;
         answer[1] = 0x02;
         t.Line().Push(answer);
         return d;
       },
       [](TIOInterface& d) { return int(As<THTronic_USB_Modul>(d).AnalogPort().Pins[0]->GetRaw()); }, 0x102},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    TVirtualClockScope clock(1'000'000, {0, 5000, 0, 0});
    std::unique_ptr<TIOInterface> d = row.Answered(*this);
    clock->Advance(1200 * 1'000'000LL);
    d->MachEsJetzt();
    EXPECT_EQ(row.Reading(*d), row.Expected);
    d->SimStop();
    ClearComPortTable();
  }
}

}  // namespace
