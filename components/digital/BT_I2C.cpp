/*
 * Edits an I2C command program and plays it on the bus in small steps. A falling edge on the
 * trigger input makes Trigger take in address and text and start the walk; Refill then expands
 * commands until one has queued bus actions. Calculate runs at most one action per step, and
 * PopAction calls Refill again once the queue is empty. The masters share one busy flag, which is
 * held from the trigger until queue and program are both used up. SimStart must run before the
 * first cycle, as it empties the queue and ends an old walk.
 */
#include "components/digital/BT_I2C.h"

#include <algorithm>

#include "core/PropertySink.h"
#include "core/Validation.h"
#include "platform/Clock.h"
#include "platform/Cp1252.h"
#include "platform/Graphics.h"
#include "platform/ObjectStream.h"

bool I2CMasterBusy = false;

using namespace i2c;

namespace {

// Pin numbers in the order of NameInputs and NameOutputs. Input 1, "SCL", has no constant, as the
// cycle does not read it.
constexpr int kSda = 0, kAdr = 2, kWr = 3, kClk = 4, kNow = 5;
constexpr int kErr = 0, kBsy = 1, kRd = 2, kScl = 3, kSdaOut = 4;

const TDigitalMember kMember =
    FixedMember({"I2CM", "I2CM", "I2CM"}, {"I\u00b2C Master", "I\u00b2C Master", "I\u00b2C Master"}, 6, 5, 18757, true);

// Beyond this the received text grows as bytes come; below it, a run's texts fit from the start.
constexpr std::size_t kMaxReservedText = 1 << 20;

}  // namespace

const TDigitalMember& I2CMasterMember() { return kMember; }

std::string I2CCommandText(int code) {
  // The position in the table is the command code, so the texts must keep the order of the Command
  // enum.
  static constexpr const char* kTexts[] = {
      "START",           "  SEND READ ADDRESS", "  SEND WRITE ADDRESS",   "  SEND DATA BYTE",
      "  RECEIVE DATA BYTE", "STOP",            "  ACKNOWLEDE",           "  WAIT ACKNOWLEDGE",
      "  NO ACKNOWLEDE", "----- LOOP START -----", "-----  LOOP END  -----"};
  return code >= 0 && code < static_cast<int>(std::size(kTexts)) ? kTexts[code] : std::string();
}

int EditI2CProgram(std::vector<int>& program, int selected, int tag) {
  const int n = static_cast<int>(program.size());
  const bool hasSelection = selected >= 0 && selected < n;
  const auto at = [&](int i) { return program.begin() + i; };
  switch (tag) {
    case Delete:
      if (!hasSelection) return -1;
      program.erase(at(selected));
      return selected < n - 1 ? selected : -1;
    case Up:
      if (!hasSelection || selected == 0) return hasSelection ? selected : -1;
      std::swap(program[static_cast<std::size_t>(selected)], program[static_cast<std::size_t>(selected - 1)]);
      return selected - 1;
    case Down:
      if (!hasSelection || selected == n - 1) return hasSelection ? selected : -1;
      std::swap(program[static_cast<std::size_t>(selected)], program[static_cast<std::size_t>(selected + 1)]);
      return selected + 1;
    default:
      break;
  }
  if (tag < Start || tag > LoopEnd) return hasSelection ? selected : -1;
  if (tag == LoopStart || tag == LoopEnd) {
    const auto existing = std::find(program.begin(), program.end(), tag);
    if (existing != program.end()) {
      // Without a selection there is no place to move the marker to, so the program stays as it
      // is.
      if (!hasSelection) return -1;
      program.erase(existing);
      const int to = std::min(selected, static_cast<int>(program.size()));
      program.insert(at(to), tag);
      return to;
    }
  }
  if (!hasSelection) {
    program.push_back(tag);
    return -1;
  }
  // Inserted before the selected line, which stays selected: further commands follow in order.
  program.insert(at(selected), tag);
  return selected + 1;
}

void TBT_I2C_Master::NameInputs() { NamePins(Inputs, {"SDA", "SCL", "ADR", "$WR", "CLK", "|NOW"}); }

void TBT_I2C_Master::NameOutputs() { NamePins(Outputs, {"ERR", "BSY", "$RD", "/SCL", "/SDA"}); }

void TBT_I2C_Master::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  DrawVerticalCaption(canvas, "I\u00b2C Master", CaptionColor);
}

// ---- the action queue ----

void TBT_I2C_Master::QueueAction(int action) {
  // An action beyond the capacity is dropped. This is not reached in a walk: at most the two bus
  // release actions from SimStart are waiting when a command adds its 25 or fewer, which makes 27
  // of 32.
  if (queueCount_ >= kQueueCapacity) return;
  queue_[static_cast<std::size_t>((queueHead_ + queueCount_) % kQueueCapacity)] = static_cast<std::uint8_t>(action);
  ++queueCount_;
}

void TBT_I2C_Master::QueueBusRelease() {
  QueueAction(ReleaseScl);
  QueueAction(ReleaseSda);
}

void TBT_I2C_Master::QueueStart() {
  // SDA falls while SCL is released, which is the I2C start condition. Releasing both lines first
  // lets a START also follow another command without a STOP.
  for (int a : {ReleaseSda, ReleaseScl, PullSda, PullScl}) QueueAction(a);
}

void TBT_I2C_Master::QueueStop() {
  // SDA rises while SCL is released, which is the stop condition; it has to be pulled first so
  // that there is an edge.
  for (int a : {PullSda, ReleaseScl, ReleaseSda}) QueueAction(a);
}

void TBT_I2C_Master::QueueAcknowledge() {
  for (int a : {PullSda, ReleaseScl, PullScl}) QueueAction(a);
}

void TBT_I2C_Master::QueueNoAcknowledge() {
  for (int a : {ReleaseSda, ReleaseScl, PullScl}) QueueAction(a);
}

void TBT_I2C_Master::QueueWaitAcknowledge() {
  // SDA is released so that the receiver can pull it, and the wait stands between the clock's
  // release and pull, so SCL stays released until the answer or the timeout.
  for (int a : {ReleaseSda, ReleaseScl, WaitAck, PullScl}) QueueAction(a);
}

// Most significant bit first: the data line set while SCL is low, then a clock pulse.
void TBT_I2C_Master::QueueSendByte(std::uint8_t byte) {
  for (int bit = 7; bit >= 0; --bit) {
    QueueAction(((byte >> bit) & 1) ? ReleaseSda : PullSda);
    QueueAction(ReleaseScl);
    QueueAction(PullScl);
  }
}

void TBT_I2C_Master::QueueReceiveByte() {
  // One release is enough for the whole byte, since the other side drives SDA. With three actions
  // per bit this makes 25, the longest command.
  QueueAction(ReleaseSda);
  for (int bit = 7; bit >= 0; --bit) {
    QueueAction(ReleaseScl);
    QueueAction(SampleBit0 + bit);
    QueueAction(PullScl);
  }
}

void TBT_I2C_Master::PopAction() {
  queueHead_ = (queueHead_ + 1) % kQueueCapacity;
  --queueCount_;
  if (queueCount_ > 0) return;
  // Refilling comes before the busy flag is cleared, so no other master can start between two
  // commands of this transaction.
  if (Walking()) Refill();
  if (queueCount_ == 0) I2CMasterBusy = false;
}

// ---- the program walk ----

void TBT_I2C_Master::ExpandCommand(int code) {
  switch (code) {
    case Start:
      QueueStart();
      // Each START begins the text again, so a loop with a START in its body sends the same bytes
      // in every pass.
      WritePosition = 1;
      break;
    // The address byte holds the address times two, and the lowest bit set means read: address 80
    // gives 160 for writing and 161 for reading.
    case SendReadAddress: QueueSendByte(static_cast<std::uint8_t>(addressByte_ + 1)); break;
    case SendWriteAddress: QueueSendByte(addressByte_); break;
    case SendDataByte:
      if (WriteText.empty()) break;
      QueueSendByte(static_cast<std::uint8_t>(WriteText[static_cast<std::size_t>(WritePosition - 1)]));
      // The position stops at the last byte, which is then repeated: "AB" with three SEND DATA
      // BYTE commands sends A, B, B.
      if (WritePosition < static_cast<int>(WriteText.size())) ++WritePosition;
      break;
    case ReceiveDataByte: QueueReceiveByte(); break;
    case Stop: QueueStop(); break;
    case Acknowledge: QueueAcknowledge(); break;
    case WaitAcknowledge: QueueWaitAcknowledge(); break;
    case NoAcknowledge: QueueNoAcknowledge(); break;
    default: break;
  }
}

int TBT_I2C_Master::Refill() {
  const int before = queueCount_;
  while (Walking() && queueCount_ == before) {
    if (walkPos_ >= static_cast<int>(Program.size())) {
      walkPos_ = -1;
      break;
    }
    const int at = walkPos_++;
    const int code = Program[static_cast<std::size_t>(at)];
    if (code == LoopStart) {
      LoopCounter = LoopCount;
      passQueued_ = false;
    } else if (code == LoopEnd) {
      // One counter: the body between the first LOOP START and LOOP END runs loop count times.
      if (LoopCounter > 0 && --LoopCounter > 0 && firstLoopStart_ >= 0) {
        // A body that is empty, or only sends data bytes from an empty text, would otherwise be
        // walked up to 100000 times within one cycle.
        if (firstLoopStart_ < at && !passQueued_) {
          LoopCounter = 0;
        } else {
          // The jump goes behind LOOP START, so the counter is not loaded again. A loop count of 3
          // goes to 2 and 1 with a jump each, then to 0 and on past LOOP END: three passes.
          walkPos_ = firstLoopStart_ + 1;
          passQueued_ = false;
        }
      }
    } else {
      ExpandCommand(code);
    }
  }
  const int queued = queueCount_ - before;
  if (queued > 0) passQueued_ = true;
  return queued;
}

void TBT_I2C_Master::Trigger() {
  // An empty program does nothing; a master still walking its own transaction finishes it.
  if (Program.empty() || Walking()) return;
  I2CMasterBusy = true;
  const Extended adr = GetInputValue(kAdr);
  // The negated comparison also turns a NaN into 0. Limiting to 127 keeps the doubled address,
  // plus 1 for reading, within a byte.
  const std::int64_t address = !(adr >= 0.0L) ? 0 : adr > 127.0L ? 127 : DelphiRound(adr);
  addressByte_ = static_cast<std::uint8_t>(address * 2);
  ReceivedText.clear();
  receivedChanged_ = true;
  // The text is taken once here, so a change of "$WR" during the transaction has no effect on it.
  WriteText = Utf8ToCp1252(GetInputString(kWr));
  WritePosition = 1;
  const auto loop = std::find(Program.begin(), Program.end(), static_cast<int>(LoopStart));
  firstLoopStart_ = loop == Program.end() ? -1 : static_cast<int>(loop - Program.begin());
  walkPos_ = 0;
  passQueued_ = false;
  // A program that queues nothing leaves the bus to the other masters at once.
  if (Refill() == 0) I2CMasterBusy = false;
}

// ---- the cycle ----

void TBT_I2C_Master::RunAction() {
  const int action = queue_[static_cast<std::size_t>(queueHead_)];
  switch (action) {
    case PullScl: SetOutputBit(kScl, true); break;
    case ReleaseScl: SetOutputBit(kScl, false); break;
    case PullSda: SetOutputBit(kSdaOut, true); break;
    case ReleaseSda: SetOutputBit(kSdaOut, false); break;
    case WaitAck:
      if (!GetInputBit(kSda)) {
        SetOutputBit(kErr, false);
      } else if (!AckWaiting) {
        AckWaiting = true;
        AckTimer = GetTickCount();
        // Returning without PopAction keeps the wait at the head of the queue, so the next step
        // checks SDA again.
        return;
      } else if (GetTickCount() - AckTimer > kAckTimeoutMs) {
        // After more than 1000 ms without an acknowledge the error output is set, but the program
        // still goes on with its next action. The error stays until a later acknowledge or a new
        // start clears it.
        SetOutputBit(kErr, true);
      } else {
        return;
      }
      AckWaiting = false;
      break;
    default: {
      // The action code carries the bit number: 11 is bit 7, which comes first, and 4 is bit 0.
      // Each bit is set or cleared, so the previous byte needs no reset.
      const int bit = action - SampleBit0;
      if (GetInputBit(kSda)) ReceiveByte = static_cast<std::uint8_t>(ReceiveByte | (1u << bit));
      else ReceiveByte = static_cast<std::uint8_t>(ReceiveByte & ~(1u << bit));
      if (bit == 0) {
        AppendUtf8(ReceivedText, Cp1252ToCodePoint(ReceiveByte));
        receivedChanged_ = true;
      }
      break;
    }
  }
  PopAction();
}

void TBT_I2C_Master::Calculate() {
  const bool now = GetInputBit(kNow);
  if (now != PrevNow) {
    PrevNow = now;
    // The edge is looked at in every cycle, even without a step. One that comes while a master is
    // busy is lost, as PrevNow has already moved on.
    if (!now && !I2CMasterBusy) Trigger();
  }
  const bool clk = GetInputBit(kClk);
  // Both edges of "CLK" count, so one full clock period runs two actions.
  const bool step = clk != PrevClk || InternalClock;
  PrevClk = clk;
  if (!step) return;
  // "$RD" is written only when the queue is empty, so a received text appears as a whole in the
  // step after the last action, together with the end of "BSY".
  if (queueCount_ == 0) {
    if (receivedChanged_) {
      SetOutputString(kRd, ReceivedText);
      receivedChanged_ = false;
    }
    SetOutputBit(kBsy, false);
    // An idle master lets go of the bus while another one works it.
    if (I2CMasterBusy) {
      SetOutputBit(kScl, false);
      SetOutputBit(kSdaOut, false);
    }
    return;
  }
  SetOutputBit(kBsy, true);
  RunAction();
}

// The received text stays: "$RD" shows the last run's text until the next trigger.
void TBT_I2C_Master::SimStart() {
  PrevClk = false;
  // "|NOW" must first have been high in a cycle before its fall can trigger, so a low input at the
  // start does nothing.
  PrevNow = false;
  queueHead_ = 0;
  queueCount_ = 0;
  walkPos_ = -1;
  // The lines are let go by the first two steps, which therefore show "BSY" although no
  // transaction runs.
  QueueBusRelease();
  SetOutputBit(kErr, false);
  SetOutputBit(kBsy, false);
  AckWaiting = false;
  AckTimer = 0;
  I2CMasterBusy = false;
  LoopCounter = 0;
  receivedChanged_ = true;
  // Room for the bytes a transaction can receive (up to a bound), so the run does not
  // grow the text byte by byte; a received character takes up to three bytes.
  const auto receives = static_cast<std::size_t>(std::count(Program.begin(), Program.end(), ReceiveDataByte));
  // The loop count is applied to receives outside the loop as well, so this is an upper estimate:
  // 4 receive commands and 100 passes reserve 1200 bytes.
  ReceivedText.reserve(std::min(kMaxReservedText, receives * static_cast<std::size_t>(LoopCount) * 3));
}

// ---- the record ----

void TBT_I2C_Master::WriteFields(TWriter& writer) {
  writer.WriteBoolean(InternalClock);
  writer.WriteInteger(LoopCount);
  writer.WriteInteger(static_cast<std::int32_t>(Program.size()));
  for (int code : Program) writer.WriteInteger(code);
}

void TBT_I2C_Master::ReadFields(TReader& reader, std::uint8_t) {
  // The fields are read in the order WriteFields writes them, whatever the version; a change on
  // one side needs the same change on the other.
  InternalClock = reader.ReadBoolean();
  LoopCount = reader.ReadInteger();
  const std::int32_t n = reader.ReadCount();
  Program.assign(static_cast<std::size_t>(n), 0);
  for (int& code : Program) code = reader.ReadInteger();
}

void TBT_I2C_Master::ValidateRecord() {
  TBTDigital::ValidateRecord();
  LoopCount = ClampToRange(LoopCount, kMinLoops, kMaxLoops);
  bool loopStart = false, loopEnd = false;
  std::erase_if(Program, [&](int code) {
    bool& seen = code == LoopStart ? loopStart : loopEnd;
    if (code != LoopStart && code != LoopEnd) return false;
    const bool again = seen;
    seen = true;
    // The first of each marker stays. A second LOOP START inside the body would load the counter
    // again in every pass, and the loop would not end.
    return again;
  });
}

int TBT_I2C_Master::EditProperties() { return dialogs::ShowOwnWindow(*this); }
