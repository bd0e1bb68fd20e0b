// The I2C master: a command program (START, addresses, data bytes, acknowledges,
// STOP, one loop) that a falling edge of "|NOW" turns into bus actions on "/SCL"
// and "/SDA", one action per step. The program is walked as the actions run, a
// command at a time, so a loop of many passes needs no more room than one command.
// Its editor is DLG_I2C.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "components/digital/BT_Digital.h"

// Shared by every master: set while a transaction is being walked or queued; while it
// is set no master takes a trigger.
extern bool I2CMasterBusy;

namespace i2c {
// Program commands.
enum Command : int {
  Start = 0,
  SendReadAddress = 1,
  SendWriteAddress = 2,
  SendDataByte = 3,
  ReceiveDataByte = 4,
  Stop = 5,
  Acknowledge = 6,
  WaitAcknowledge = 7,
  NoAcknowledge = 8,
  LoopStart = 9,
  LoopEnd = 10,
};
// The editor's buttons beyond the commands.
enum EditTag : int { Delete = 11, Up = 12, Down = 13 };
// Bus actions.
enum Action : std::uint8_t {
  PullScl = 0,
  ReleaseScl = 1,
  PullSda = 2,
  ReleaseSda = 3,
  // 4 .. 11: sample "SDA" into bit 0 .. 7 of the byte being received; bit 0 ends it.
  SampleBit0 = 4,
  WaitAck = 12,
};
constexpr int kMinLoops = 1;
constexpr int kMaxLoops = 100000;
constexpr std::uint32_t kAckTimeoutMs = 1000;
}  // namespace i2c

// The program list's line for a command; empty for other codes.
std::string I2CCommandText(int code);
// What an editor button (a command, or DELETE, UP, DOWN) does to the program with line
// `selected` selected (-1: none); returns the line selected afterwards. LOOP START and
// LOOP END are held at most once: a second one moves the first to the selected line.
int EditI2CProgram(std::vector<int>& program, int selected, int tag);

const TDigitalMember& I2CMasterMember();

class TBT_I2C_Master final : public TBTDigital {
 public:
  TBT_I2C_Master() : TBTDigital(I2CMasterMember()) {}
  void NameInputs() override;
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void Calculate() override;
  void SimStart() override;
  // The program editor, a window of its own in the family's dialog library.
  int EditProperties() override;
  int EditInWindow();

  std::vector<int> Program;
  // One step per cycle; otherwise one per change of "CLK".
  bool InternalClock = true;
  int LoopCount = 1;

  // Run state.
  bool PrevClk = false;
  bool PrevNow = false;
  std::uint8_t ReceiveByte = 0;
  // UTF-8, one character per received byte (its Windows-1252 character).
  std::string ReceivedText;
  // The Windows-1252 bytes of "$WR" at the trigger.
  std::string WriteText;
  // 1-based: the next byte of WriteText to send.
  int WritePosition = 1;
  int LoopCounter = 0;
  // The acknowledge wait that has begun, and the tick it began at.
  bool AckWaiting = false;
  std::uint32_t AckTimer = 0;

  // Appending bus actions to the queue.
  void QueueAction(int action);
  void QueueBusRelease();
  void QueueStart();
  void QueueStop();
  void QueueAcknowledge();
  void QueueNoAcknowledge();
  void QueueWaitAcknowledge();
  void QueueSendByte(std::uint8_t byte);
  void QueueReceiveByte();
  int QueuedActions() const { return queueCount_; }
  // The program walk of the running transaction has not reached its end yet.
  bool Walking() const { return walkPos_ >= 0; }

 protected:
  void WriteFields(TWriter& writer) override;
  void ReadFields(TReader& reader, std::uint8_t version) override;
  // Loop count into the dialog's range; a second LOOP START or LOOP END, which the
  // editor never makes, is dropped, so that every walk ends.
  void ValidateRecord() override;

 private:
  void Trigger();
  // Walks on until the commands walked queued an action or the program ended;
  // returns the number queued.
  int Refill();
  void ExpandCommand(int code);
  void RunAction();
  void PopAction();

  // Room for one command's actions (a received byte is the most) after what is queued.
  static constexpr int kQueueCapacity = 32;
  std::array<std::uint8_t, kQueueCapacity> queue_{};
  int queueHead_ = 0;
  int queueCount_ = 0;
  // The command the walk takes next; -1 when no walk is going on.
  int walkPos_ = -1;
  int firstLoopStart_ = -1;
  // Something was queued since the loop body began: a body that queues nothing
  // queues nothing in any pass, so its remaining passes are skipped.
  bool passQueued_ = false;
  std::uint8_t addressByte_ = 0;
  bool receivedChanged_ = true;
};
