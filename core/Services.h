// What the sheet needs of other subsystems, as small interfaces they
// implement: DDE conversations and components, jumps, hardware drivers, and
// the progress window. Production code installs the real pieces; tests fakes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TBauteil;
class TIniFile;
class TSegment;
class TIOBauteil;

// ---- DDE ----

class TDdeClientConversation;

// Carries DDE traffic between programs. The default backend has no peer:
// links fail and server items go nowhere.
class IDdeBackend {
 public:
  virtual ~IDdeBackend() = default;
  // Links the conversation to (service, topic); false when no server answers.
  virtual bool OpenLink(TDdeClientConversation& conv, const std::string& service,
                        const std::string& topic) = 0;
  // The conversation is freed; forget it.
  virtual void CloseLink(TDdeClientConversation& conv) = 0;
  // Items of the program's one server conversation.
  virtual void AddServerItem(const std::string& name, const std::string& text) = 0;
  virtual void RemoveServerItem(const std::string& name) = 0;
};

IDdeBackend& DdeBackend();
// Installs a backend (not owned); nullptr restores the default.
void SetDdeBackend(IDdeBackend* backend);

// One client conversation, shared by every client component with the same
// service and topic (compared case-sensitively).
class TDdeClientConversation {
 public:
  ~TDdeClientConversation();
  std::string Service;
  std::string Topic;
  // Set by the sheet that opened it; the backend calls Closed() when the peer ends the link.
  std::function<void(TDdeClientConversation*)> OnClose;
  bool SetLink(const std::string& service, const std::string& topic);
  void Closed() {
    if (OnClose) OnClose(this);
  }
};

// The DDE server component's side of the contract.
class IDdeServerComponent {
 public:
  virtual ~IDdeServerComponent() = default;
  std::string SheetName;
  // One item per input named SheetName_<prefix><number>_S<index>, text "0"; none for number 0.
  virtual void CreateItems() = 0;
  virtual void ClearItems() = 0;
};

// "MAIN", "DDES", 1, 0 -> "MAIN_DDES1_S0".
inline std::string DdeServerItemName(const std::string& sheet, const std::string& prefix, int number,
                                     int input) {
  return sheet + "_" + prefix + std::to_string(number) + "_S" + std::to_string(input);
}

// The DDE client components' side (the poke client derives from the client).
class IDdeClientComponent {
 public:
  virtual ~IDdeClientComponent() = default;
  std::string ServiceName;
  std::string TopicName;
  TDdeClientConversation* Conversation = nullptr;
  bool Connected = false;
  // Gives the component's client item the conversation (or none).
  virtual void SetItemConversation(TDdeClientConversation*) {}
};

// ---- Jumps ----

// The jump component; jump targets pair with jumps through TPlatine::CollectJumps.
class IJumpComponent {
 public:
  virtual ~IJumpComponent() = default;
};

// ---- Hardware ----

// The hardware component's side: its driver and the driver's ports.
class IHardwareComponent {
 public:
  virtual ~IHardwareComponent() = default;
  // Sets OnWait of the driver and of every port; an empty function clears them.
  virtual void SetDriverWait(const std::function<void()>& onWait) = 0;
  // The driver's preparation, after the run lists are built and before any start.
  virtual void DriverSimPrepare() = 0;
  // The driver's connection settings in a section of the hardware settings file.
  virtual void WriteSettings(TIniFile& ini, const std::string& section) = 0;
  virtual void ReadSettings(TIniFile& ini, const std::string& section) = 0;
  // The class name of the driver and those of its base classes, most derived first:
  // the compiler picks the vendor files a driver needs by them.
  virtual std::vector<std::string> DriverClasses() const = 0;
};

// ---- Driver waits ----

// A driver that waits keeps the circuit stepping: cycles run inside its wait,
// and other drivers may wait inside those. Whatever would pull a device, a port
// or a pin away under a waiting driver (a stop, a close or a start of the
// program, a dialog's changes to a driver) is queued and carried out once the
// outermost cycle step has returned and no driver waits any more.
namespace services {

int DriverWaitDepth();
inline bool DriverWaiting() { return DriverWaitDepth() > 0; }
// Runs the action now when no driver waits, otherwise queues it.
void WhenNoDriverWaits(std::function<void()> action);
// Something is queued behind the waits: a wait runs no further cycles, so that no
// driver starts a transfer inside it and the waits under way end in their own time.
bool ActionsQueuedBehindWaits();
// A driver's wait, and a cycle step of the top sheet: the queue runs as the outermost
// step ends with no driver waiting (from the event loop after a wait outside any step).
class TDriverWaitScope {
 public:
  TDriverWaitScope();
  ~TDriverWaitScope();
  TDriverWaitScope(const TDriverWaitScope&) = delete;
  TDriverWaitScope& operator=(const TDriverWaitScope&) = delete;
};
class TCycleStepScope {
 public:
  TCycleStepScope();
  ~TCycleStepScope();
  TCycleStepScope(const TCycleStepScope&) = delete;
  TCycleStepScope& operator=(const TCycleStepScope&) = delete;
};
// Drops what is queued (a test's leftovers).
void ClearDriverWaitQueue();
// What a component asks of the windows from inside a cycle (a stop, a close, the
// front panel's own key actions) runs once the cycle is over: as the outermost
// cycle step ends with no driver waiting, and at once outside a cycle.
void RunAfterCycle(std::function<void()> action);

}  // namespace services

// ---- Progress ----

class IProgress {
 public:
  virtual ~IProgress() = default;
  virtual void Reset() = 0;
  virtual void SetCaption(const std::string& text) = 0;
  virtual void SetPosition(int percent) = 0;
  virtual void Show() = 0;
  virtual void Close() = 0;
};

class TNullProgress : public IProgress {
 public:
  void Reset() override {}
  void SetCaption(const std::string&) override {}
  void SetPosition(int) override {}
  void Show() override {}
  void Close() override {}
};

namespace services {

// The program-wide progress window; tests and headless runs keep the null one.
IProgress& Progress();
void SetProgress(IProgress* progress);

// The main window invalidates a segment whose selection a component changed
// (a queued repaint on the shown sheet); unset when headless.
inline std::function<void(TSegment*)> SegmentChanged;
inline void NotifySegmentChanged(TSegment* s) {
  if (SegmentChanged) SegmentChanged(s);
}

// A line for the main window's status line (a component's report that must not stop the
// run with a message box, a data file that cannot be written); unset when headless.
inline std::function<void(const std::string&)> StatusMessage;
inline void ShowStatusMessage(const std::string& text) {
  if (StatusMessage) StatusMessage(text);
}

}  // namespace services

// ---- Vendor libraries ----

// The libraries bound at run time, in the order the main window frees them
// when it is destroyed (the gradient fill's library after the fourth, the
// port library before the last). Each binding installs its unloader.
enum class TVendorUnload {
  Cbw32,
  ME4000,
  ME630,
  ME9x,
  GradientFill,
  IowKit,
  ME1400,
  ME8100,
  USB8IO,
  USB32IO,
  Wasco,
  ETDL,
  Port,
  FTD2XX,
  Count
};
void SetVendorUnload(TVendorUnload which, std::function<void()> unload);
// Calls every installed unloader in the order above.
void UnloadVendorLibraries();
