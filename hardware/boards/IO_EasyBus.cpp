/*
 * Lets several drivers share one bus, with one transmission at a time and without blocking the
 * simulation. SimStart enters a driver in a common turn list and opens the port; MachEsJetzt notes
 * trigger edges at any time but deals with the worker only on the driver's turn. There it fills
 * the job and posts it, the worker thread makes the slow library call, and a later pass puts the
 * results on the receive pins and hands the turn on. Stopping never waits for the library: a busy
 * worker closes the port itself once its call returns.
 */
#include "hardware/boards/IO_EasyBus.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "core/ByteSequence.h"
#include "core/PropertySink.h"
#include "core/Translate.h"
#include "hardware/framework/IO_srial.h"
#include "hardware/boards/DLL_EasyBus.h"
#include "hardware/boards/DeviceSettings.h"
#include "platform/IniFiles.h"
#include "platform/ObjectStream.h"

namespace {

constexpr easybus::Int kBaud = 4800;

// The list does not own its drivers, so a driver must leave it before it is destroyed. Index names
// the one driver that may transmit now.
struct TTurns {
  std::vector<TEasyBus*> Drivers;
  int Index = 0;
};
TTurns& Turns() {
  static TTurns turns;
  return turns;
}

void Remove(TEasyBus* driver) {
  auto& list = Turns().Drivers;
  list.erase(std::remove(list.begin(), list.end(), driver), list.end());
  // With three drivers and Index 2, removing one leaves two and Index 2 would point past the end,
  // so it returns to 0. An empty list also ends at 0.
  if (Turns().Index >= static_cast<int>(list.size())) Turns().Index = 0;
}

}  // namespace

// ---- The worker ----

TTransmitThread::TTransmitThread() : job_(std::make_shared<TTransmitJob>()), thread_(Run, job_) {}

TTransmitThread::~TTransmitThread() {
  // Adding the Quit bit leaves the state bits as they are, so a job already posted is still seen
  // and carried out. The notification wakes a worker that waits for work, which then ends and can
  // be joined.
  job_->State.fetch_or(TTransmitJob::Quit, std::memory_order_acq_rel);
  job_->State.notify_all();
  // A worker still inside the library finishes on the job it shares.
  if (State() == TTransmitJob::Posted) thread_.detach();
  else thread_.join();
}

void TTransmitThread::Post() {
  // The release store pairs with the acquire load in Run, so the worker sees the job fields
  // written before it. The caller must leave those fields alone until the state is Done.
  job_->State.store(TTransmitJob::Posted, std::memory_order_release);
  job_->State.notify_one();
}

bool TTransmitThread::WaitForTransmission(std::chrono::milliseconds limit) {
  std::unique_lock lock(job_->Mutex);
  // True as soon as no transmission is posted, at once if there was none; false when the limit
  // runs out first. Run changes the state under the same mutex, so its wake-up cannot slip in
  // between test and wait.
  return job_->Finished.wait_for(lock, limit, [this] { return State() != TTransmitJob::Posted; });
}

// Decides who closes the port: true leaves it to the caller, false means the worker will do it
// after the current transmission.
bool TTransmitThread::CloseWhenIdle() {
  // Under the lock the worker takes before it looks at the flag and ends the transmission.
  std::lock_guard lock(job_->Mutex);
  if (State() != TTransmitJob::Posted) return true;
  job_->CloseAfter = true;
  return false;
}

// Needed when a new run starts while a transmission of the last one is still going: a close
// request left standing would shut the port that the new run opens.
void TTransmitThread::CancelCloseAfter() {
  std::lock_guard lock(job_->Mutex);
  job_->CloseAfter = false;
}

void TTransmitThread::Run(std::shared_ptr<TTransmitJob> job) {
  using J = TTransmitJob;
  for (;;) {
    std::uint32_t s = job->State.load(std::memory_order_acquire);
    // Idle and Done both wait here. The state is loaded again after each wake-up, because it may
    // have changed once more by then.
    while ((s & J::StateMask) != J::Posted && !(s & J::Quit)) {
      job->State.wait(s, std::memory_order_acquire);
      s = job->State.load(std::memory_order_acquire);
    }
    // Leaving the wait without a posted job means Quit. Posted is tested first, so a job posted
    // before Quit still runs.
    if ((s & J::StateMask) != J::Posted) return;
    // Called without the mutex, so CloseWhenIdle and CancelCloseAfter need not wait out a slow
    // transmission. Priority, value and integer go in by pointer, and the driver reads its results
    // from the same fields.
    easybus::EBTransmit.Call(0, job->Address, job->Function, &job->Priority, &job->Value, &job->IntValue);
    std::unique_lock lock(job->Mutex);
    if (job->CloseAfter) {
      job->CloseAfter = false;
      lock.unlock();
      // The state is still Posted during the close, so an owner that sees Done knows that the
      // close is over.
      easybus::EBCloseCom.Call(0);
      lock.lock();
    }
    std::uint32_t current = job->State.load(std::memory_order_relaxed);
    // Replaces Posted with Done but carries over a Quit that the destructor may set at the same
    // moment. A plain store could wipe that bit, and the worker would then wait for ever while the
    // destructor joins it. After success, current holds the old state, which the Quit test below
    // uses.
    while (!job->State.compare_exchange_weak(current, (current & J::Quit) | J::Done, std::memory_order_acq_rel)) {
    }
    lock.unlock();
    job->Finished.notify_all();
    if (current & J::Quit) return;
  }
}

// ---- Lists ----

std::vector<std::string> EasyBusComList() { return ComListEntries(Translate("Kein"), "COM ", TEasyBus::ComCount - 1); }

const std::vector<std::string>& EasyBusConverterList() {
  static const std::vector<std::string> list = [] {
    static const std::pair<int, const char*> names[] = {{0, "EB2000"},
                                                        {1, "EB3000"},
                                                        {6, "EBW1,EBW64,EBW240"},
                                                        {7, "EBW64E (universal Echo)"},
                                                        {8, "GRS3100, GRS3105 (for hand-held devices)"}};
    std::vector<std::string> l;
    // The position in the list is the converter code, so codes without a name need an entry too: 6
    // gives "6 EBW1,EBW64,EBW240", while 2 gives just the number and a blank.
    for (int n = 0; n < TEasyBus::ConverterCount; ++n) {
      std::string item = std::to_string(n) + " ";
      for (const auto& [code, name] : names)
        if (code == n) item += name;
      l.push_back(item);
    }
    return l;
  }();
  return list;
}

const std::vector<std::string>& EasyBusFunctionList() {
  static const std::vector<std::string> list = [] {
    static const std::pair<int, const char*> names[] = {{0, "EB_GetValue"},
                                                        {1, "EB_SetValue"},
                                                        {3, "EB_GetStatus"},
                                                        {6, "EB_GetMinValue"},
                                                        {7, "EB_GetMaxValue"},
                                                        {12, "EB_GetSerialNumber"},
                                                        {13, "EB_SetNewAddress"},
                                                        {14, "EB_GetAddress"},
                                                        {22, "EB_GetMinAlarm"},
                                                        {23, "EB_GetMaxAlarm"},
                                                        {24, "EB_GetAlarmdelay"},
                                                        {25, "EB_GetAlarmfunction"},
                                                        {32, "EB_GetConfigFlag"},
                                                        {100, "EB_SetStatus"},
                                                        {102, "EB_SetMinAlarm"},
                                                        {103, "EB_SetMaxAlarm"},
                                                        {104, "EB_SetAlarmdelay"},
                                                        {105, "EB_SetAlarmfunction"},
                                                        {160, "EB_SetConfigFlag"},
                                                        {174, "EB_ClearMinValue"},
                                                        {175, "EB_ClearMaxValue"},
                                                        {176, "EB_GetMinRange"},
                                                        {177, "EB_GetMaxRange"},
                                                        {178, "EB_GetUnitCode"},
                                                        {179, "EB_GetDecimalPoint"},
                                                        {180, "EB_GetMeasCode"},
                                                        {191, "EB_SetDispMeasCode"},
                                                        {192, "EB_SetDispMinRange"},
                                                        {193, "EB_SetDispMaxRange"},
                                                        {194, "EB_SetDispUnitCode"},
                                                        {195, "EB_SetDispDecPoint"},
                                                        {199, "EB_GetDispMeasuring"},
                                                        {200, "EB_GetDispMinRange"},
                                                        {201, "EB_GetDispMaxRange"},
                                                        {202, "EB_GetDispUnitCode"},
                                                        {203, "EB_GetBatteryState"},
                                                        {204, "EB_GetDispDecPoint"},
                                                        {208, "EB_GetChannelcount"},
                                                        {210, "EB_GetElectrodeState"},
                                                        {214, "EB_GetSlopeCorrection"},
                                                        {215, "EB_SetSlopeCorrection"},
                                                        {216, "EB_GetOffsetCorrection"},
                                                        {217, "EB_SetOffsetCorrection"},
                                                        {218, "EB_GetCorrFactor"},
                                                        {219, "EB_SetCorrFactor"},
                                                        {220, "EB_GetAltitude"},
                                                        {221, "EB_SetAltitude"},
                                                        {222, "EB_GetPowerOffTime"},
                                                        {223, "EB_SetPowerOffTime"},
                                                        {224, "EB_GetLoggerData"},
                                                        {225, "EB_GetLoggerCycle"},
                                                        {226, "EB_SetLoggerCycle"},
                                                        {227, "EB_StartLogger"},
                                                        {228, "EB_GetLoggerCount"},
                                                        {229, "EB_GetLoggerstate"},
                                                        {233, "EB_GetRealtimeClock"},
                                                        {234, "EB_SetRealtimeClock"},
                                                        {236, "EB_GetLoggerSize"},
                                                        {240, "EB_Reset"},
                                                        {248, "EB_ModuleSpecific"},
                                                        {254, "EB_GetSoftwareInfo"}};
    std::vector<std::string> l;
    for (int n = 0; n < TEasyBus::FunctionCount; ++n) l.push_back(std::to_string(n));
    // The code serves as the index, so every code in the table must lie below FunctionCount. Entry
    // 12 becomes "12 EB_GetSerialNumber"; entry 2 has no name and stays "2".
    for (const auto& [code, name] : names) l[static_cast<std::size_t>(code)] += std::string(" ") + name;
    return l;
  }();
  return list;
}

const std::vector<TEasyBus*>& EasyBusTurnList() { return Turns().Drivers; }
int EasyBusTurn() { return Turns().Index; }
void ResetEasyBusTurns() {
  Turns().Drivers.clear();
  Turns().Index = 0;
}

// ---- Ports ----

TEasyBusOutPort::TEasyBusOutPort() {
  Name = "Send";
  // MachEsJetzt picks the pins by the VAL, INT, PRI and TRG constants, so pin order and constants
  // must agree.
  AddPin("Floating point value", "VAL", 0, 5.0L, true);
  AddPin("Integer value", "INT", 0, 5.0L, true);
  AddPin("Priority value", "PRI", 0, 5.0L, true);
  AddPin("Trigger transmission", "|TRG", 0, 5.0L, false);
  SetIsInput(false);
}

TEasyBusInPort::TEasyBusInPort() {
  Name = "Receive";
  AddPin("Floating point value", "VAL", 0, 5.0L, true);
  AddPin("Integer value", "INT", 0, 5.0L, true);
  AddPin("Priority value", "PRI", 0, 5.0L, true);
  AddPin("Busy", "BSY", 0, 5.0L, false);
  SetIsInput(true);
}

// ---- The driver ----

TEasyBus::TEasyBus() {
  Name = "EasyBus - EBTransmit";
  // The send port comes first: MachEsJetzt takes the bus address from Ports[0], and readFromStream
  // rebuilds the pair in this order.
  AdoptPorts<TEasyBusOutPort, TEasyBusInPort>();
}

TEasyBus::~TEasyBus() {
  // Comes before everything else, also for a driver without a worker, because the turn list would
  // otherwise keep a pointer to a destroyed object.
  Remove(this);
  if (!worker_) return;
  // A transmission still inside the library finishes on its own; an open port is closed
  // after it.
  if (Running && easybus::Binding().Loaded() && worker_->CloseWhenIdle()) easybus::EBCloseCom.Call(0);
  // Detaches the thread if its transmission is still running, otherwise joins it.
  worker_.reset();
}

void TEasyBus::PassTurn() {
  TTurns& t = Turns();
  // Three drivers take turns as 0, 1, 2, 0; a single driver gets the turn straight back.
  if (++t.Index >= static_cast<int>(t.Drivers.size())) t.Index = 0;
}

void TEasyBus::MachEsJetzt() {
  if (!Running || !worker_) return;
  const bool trigger = Send(TEasyBusOutPort::TRG).GetLogic();
  // The trigger is watched before the turn check, so an edge counts while another driver has the
  // bus. The falling edge makes the request; further edges add nothing while one is pending.
  if (trigger != trigger_) {
    trigger_ = trigger;
    if (!trigger) Requested = true;
  }
  // Busy covers the wait for the turn as well as the transmission. It is set before the results
  // are fetched, so it drops one call after they appear on the pins.
  Receive(TEasyBusInPort::BSY).SetValue(Requested ? 5.0L : 0.0L);
  // After a stop has emptied the list the index test fails for every driver, and none posts a job
  // until a start enters it again.
  TTurns& t = Turns();
  if (t.Index < 0 || t.Index >= static_cast<int>(t.Drivers.size()) ||
      t.Drivers[static_cast<std::size_t>(t.Index)] != this)
    return;
  switch (worker_->State()) {
    case TTransmitJob::Idle:
      if (!Requested) {
        PassTurn();
        break;
      }
      {
        const std::optional<std::int64_t> intValue = DeviceInteger(Send(TEasyBusOutPort::INT).GetValue(), INT32_MIN, INT32_MAX);
        const std::optional<std::int64_t> priority = DeviceInteger(Send(TEasyBusOutPort::PRI).GetValue(), INT32_MIN, INT32_MAX);
        // The request stays asked for until both are numbers; the bus goes on meanwhile.
        if (!intValue || !priority) {
          PassTurn();
          break;
        }
        // The job may be filled here because the worker leaves it alone while idle; Post then
        // hands it over.
        TTransmitJob& job = worker_->Job();
        job.Address = Ports[0]->BaseAddress;
        job.Function = Function;
        job.Value = static_cast<double>(Send(TEasyBusOutPort::VAL).GetValue());
        job.IntValue = static_cast<std::int32_t>(*intValue);
        job.Priority = static_cast<std::int32_t>(*priority);
      }
      worker_->Post();
      break;
    case TTransmitJob::Done: {
      const TTransmitJob& job = worker_->Job();
      // Done means that the worker has finished writing these fields. They are copied out before
      // Take, after which the job can serve the next request.
      Receive(TEasyBusInPort::VAL).SetValue(static_cast<Extended>(job.Value));
      Receive(TEasyBusInPort::INT).SetValue(job.IntValue);
      Receive(TEasyBusInPort::PRI).SetValue(job.Priority);
      worker_->Take();
      PassTurn();
      Requested = false;
      break;
    }
    // While the job is still posted the driver keeps its turn, which holds the other drivers back
    // from the bus.
    default: break;
  }
}

void TEasyBus::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinPanelPorts(Ports);
  if (!KonfigDlg) return;
  IPropertySink& sheet = KonfigDlg->Rows();
  addressCopy_ = BaseAddress;
  // The row lists COM 1 .. 30; a higher port a project holds is shown and kept.
  const std::vector<std::string> coms = ComRowEntries(comKept_, "COM ", ComCount - 1, ComNumber);
  comChoice_ = comKept_.Shown();
  sheet.AddCombo("COM", comChoice_, coms, kComListWidth);
  sheet.AddCombo("Converter", Converter, EasyBusConverterList(), 250);
  // The row offers 0..31; a higher address a settings file brought is shown as it
  // is and kept, the row reaching up to it.
  sheet.AddSpin(Translate("Adresse") + " [0..255]", addressCopy_, 0, std::max(31, addressCopy_), 60);
  sheet.AddCombo("Function", Function, EasyBusFunctionList(), 250);
}

void TEasyBus::setKonfigData() {
  // The upper limit is 31 or the present address if that is higher: with 40 loaded, 40 can stay,
  // but an entry of 50 made over address 5 becomes 31.
  BaseAddress = static_cast<std::uint16_t>(std::clamp(addressCopy_, 0, std::max<int>(31, BaseAddress)));
  // Without a dialog comChoice_ was not filled by getKonfigData, so the port number stays as it
  // is.
  if (KonfigDlg) ComNumber = comKept_.Picked(comChoice_);
  Converter = std::clamp(Converter, 0, ConverterCount - 1);
  Function = std::clamp(Function, 0, FunctionCount - 1);
  TIOInterface::setKonfigData();
  UpdatePorts();
}

void TEasyBus::writeToStream(TStream& stream, TWriter& w) {
  TIOInterface::writeToStream(stream, w);
  w.WriteInteger(Converter);
  w.WriteInteger(ComNumber);
  w.WriteInteger(Function);
}

void TEasyBus::readFromStream(TStream& stream, TReader& r) {
  TIOInterface::readFromStream(stream, r);
  // MachEsJetzt relies on two ports with four pins each. A record with any other layout gets fresh
  // ports in place of the loaded ones.
  if (Ports.size() != 2 || Ports[0]->Pins.size() != 4 || Ports[1]->Pins.size() != 4) {
    FreePorts();
    Ports.push_back(std::make_unique<TEasyBusOutPort>());
    Ports.push_back(std::make_unique<TEasyBusInPort>());
    RebuildPinList();
  }
  UpdatePorts();
  Converter = std::clamp(r.ReadInteger(), 0, ConverterCount - 1);
  // The limit is kMaxComNumber and not the end of the dialog's list, so that a higher port
  // survives loading.
  ComNumber = std::clamp(r.ReadInteger(), 0, kMaxComNumber);
  Function = std::clamp(r.ReadInteger(), 0, FunctionCount - 1);
}

// Loads the library ahead of SimStart, which creates the worker and opens the port only if it is
// loaded.
void TEasyBus::SimPrepare() { LoadEasyBusLibrary(); }

void TEasyBus::SimStart() {
  TTurns& t = Turns();
  if (t.Drivers.capacity() == 0) t.Drivers.reserve(64);
  // A driver started twice without a stop must not be listed twice, or it would get two turns in
  // each round.
  if (std::find(t.Drivers.begin(), t.Drivers.end(), this) == t.Drivers.end()) t.Drivers.push_back(this);
  t.Index = 0;
  UpdatePorts();
  // Takes over the present level, so that a difference left from the last run does not count as an
  // edge.
  trigger_ = Send(TEasyBusOutPort::TRG).GetLogic();
  if (easybus::Binding().Loaded()) {
    if (worker_) {
      // A worker from an earlier run is used again, possibly still busy with its last
      // transmission.
      worker_->CancelCloseAfter();
    } else {
      // Without a thread of its own the component stays idle; the run goes on.
      try {
        worker_ = std::make_unique<TTransmitThread>();
      } catch (const std::system_error&) {
      }
    }
    easybus::EBOpenCom.Call(0, ComNumber, kBaud, Converter);
  }
  TIOInterface::SimStart();
}

void TEasyBus::SimStop() {
  // The first driver to stop ends the turns of the run.
  ResetEasyBusTurns();
  // The other drivers may still be running, but with the turn list empty they no longer post jobs.
  TIOInterface::SimStop();
  if (!easybus::Binding().Loaded()) return;
  // A transmission in progress is not waited for: it finishes on its own, closes the port
  // after it, and its results come out at the driver's next turn in a later run.
  if (!worker_ || worker_->CloseWhenIdle()) easybus::EBCloseCom.Call(0);
}
