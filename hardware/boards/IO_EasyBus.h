// The EASYBus sensor bus: each component exchanges one value with one module
// per transmission. A transmission is one blocking library call, so it runs on
// the driver's worker thread while the circuit goes on; the components on the
// bus take turns, one transmission at a time.
//
// Threads: the worker is started at the first SimStart and parks between
// transmissions. The main thread fills a job's fields and posts it; from then
// only the worker touches them until it marks the job done (an atomic state),
// after which the main thread copies the results at the driver's next turn.
// The job is shared by the driver and the worker, so a worker still inside the
// library when its driver stops or goes away finishes on its own state.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/PropertySink.h"
#include "hardware/boards/DeviceSettings.h"
#include "hardware/framework/IO_Framework.h"

// One transmission's fields and the hand-over between the threads.
struct TTransmitJob {
  enum : std::uint32_t { Idle = 0, Posted = 1, Done = 2, StateMask = 3, Quit = 4 };
  std::int32_t Address = 0;
  std::int32_t Function = 0;
  std::int32_t Priority = 0;
  double Value = 0;
  std::int32_t IntValue = 0;
  std::atomic<std::uint32_t> State{Idle};
  std::mutex Mutex;
  std::condition_variable Finished;
  // A stop came during the transmission: the worker closes the port when the call returns.
  bool CloseAfter = false;
};

class TTransmitThread {
 public:
  TTransmitThread();
  // Ends the worker: at once when it is parked, else it finishes on its own.
  ~TTransmitThread();
  TTransmitThread(const TTransmitThread&) = delete;
  TTransmitThread& operator=(const TTransmitThread&) = delete;

  TTransmitJob& Job() { return *job_; }
  std::uint32_t State() const { return job_->State.load(std::memory_order_acquire) & TTransmitJob::StateMask; }
  void Post();
  void Take() { job_->State.store(TTransmitJob::Idle, std::memory_order_release); }
  // Waits for a posted transmission at most `limit`; true when none runs now.
  bool WaitForTransmission(std::chrono::milliseconds limit);
  // True when no transmission runs now; else, without waiting, leaves the port to the
  // worker, which closes it when the library's call returns.
  bool CloseWhenIdle();
  // Forgets a close left to the worker (a new run opened the port again).
  void CancelCloseAfter();

 private:
  static void Run(std::shared_ptr<TTransmitJob> job);
  std::shared_ptr<TTransmitJob> job_;
  std::thread thread_;
};

class TEasyBusOutPort : public TIOPort {
 public:
  enum : int { VAL, INT, PRI, TRG };
  TEasyBusOutPort();
};
class TEasyBusInPort : public TIOPort {
 public:
  enum : int { VAL, INT, PRI, BSY };
  TEasyBusInPort();
};

class TEasyBus : public TDeviceNumberDriver {
 public:
  static constexpr int ConverterCount = 20;
  static constexpr int ComCount = 31;  // "Kein", COM 1 .. COM 30
  static constexpr int FunctionCount = 513;

  TEasyBus();
  ~TEasyBus() override;

  int Converter = 8;
  int ComNumber = 0;
  int Function = 0;
  bool Requested = false;

  void MachEsJetzt() override;
  void getKonfigData() override;
  void setKonfigData() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SimPrepare() override;
  void SimStart() override;
  void SimStop() override;
  std::string Praefix() const override { return "EsyB-"; }
  std::string BiboName() const override { return "EasyBus"; }
  std::string Beschriftung() const override { return "EasyBus"; }

  TTransmitThread* Worker() { return worker_.get(); }

 private:
  TPin& Send(int i) const { return *Ports[0]->Pins[static_cast<std::size_t>(i)]; }
  TPin& Receive(int i) const { return *Ports[1]->Pins[static_cast<std::size_t>(i)]; }
  void PassTurn();
  std::unique_ptr<TTransmitThread> worker_;
  bool trigger_ = false;
  int addressCopy_ = 0;
  int comChoice_ = 0;
  TKeptNumber comKept_;
};

// The dialog's COM list, with the devices as they are now.
std::vector<std::string> EasyBusComList();
// The dialog's other lists, built once for the program.
const std::vector<std::string>& EasyBusConverterList();
const std::vector<std::string>& EasyBusFunctionList();

// The program-wide turn list: the started drivers and whose turn it is.
const std::vector<TEasyBus*>& EasyBusTurnList();
int EasyBusTurn();
void ResetEasyBusTurns();
