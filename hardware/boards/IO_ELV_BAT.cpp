/*
 * Turns pin values into reports for a USB-HID operating box and the box's input reports into pin
 * values. Input takes two steps: a receive thread decodes reports into a shared hand-over, and the
 * driver's cycle applies that to the pins. For output, the ports compare their pins with what they
 * last sent and pass changes to one sending method, which then sleeps. At start the hand-over is
 * cleared before the new thread begins; at stop the thread ends before the final command goes out
 * and the base class stops.
 */
#include "hardware/boards/IO_ELV_BAT.h"

#include <algorithm>
#include <cmath>

#include "core/PropertySink.h"
#include "core/Translate.h"
#include "platform/Clock.h"
#include "platform/Cp1252.h"
#include "platform/Numeric.h"

namespace {

constexpr int kReportSize = 64;
constexpr int kLineLength = 20;
constexpr std::uint8_t kPollMs = 100;
// The pulse outlasts the cycle that raised the pin by this many cycles, so slower parts of the
// simulation can notice a wheel step.
constexpr std::uint8_t kPulseCycles = 10;

// Bits of the change and state bytes, in the order of the pins A, B, OK.
constexpr std::uint8_t kBitA = 1 << 1, kBitB = 1 << 2, kBitOk = 1 << 0;

}  // namespace

// ---- hand-over and receive thread ----

void TBatHandOver::Clear() {
  Levels = 0;
  LevelsNew = false;
  Raise = 0;
  Count = 0;
  CountNew = false;
  Up = false;
  Down = false;
}

void BatInputReport(const std::uint8_t* r, int n, TBatHandOver& out) {
  // The length is tested first, so after a short read the old bytes in the buffer are not looked
  // at.
  if (n != 8 || r[1] != 5) return;
  if (r[6] != 0) {
    // A cleared bit is a pressed button.
    out.Levels.store(static_cast<std::uint8_t>(~r[6] & (kBitA | kBitB | kBitOk)), std::memory_order_relaxed);
    // Set after the levels, with release order: a main thread that sees the flag also sees the
    // levels belonging to it. Example: r[6] = 0xFB inverts to 0x04, which is button B pressed and
    // the other two up.
    out.LevelsNew.store(true, std::memory_order_release);
  } else {
    // Without a state the change bits can only tell of a press.
    out.Raise.fetch_or(static_cast<std::uint8_t>(r[3] & (kBitA | kBitB | kBitOk)), std::memory_order_acq_rel);
  }
  out.Count.store(r[4], std::memory_order_relaxed);
  out.CountNew.store(true, std::memory_order_release);
  // Read as signed, so 0xFF is -1, a step down. Only the direction is kept: several steps one way
  // within a cycle become one pulse.
  const auto step = static_cast<std::int8_t>(r[5]);
  if (step > 0) out.Up.store(true, std::memory_order_release);
  if (step < 0) out.Down.store(true, std::memory_order_release);
}

// The thread starts inside the initialiser list. That works because thread_ is declared last in
// the class, so the references and terminated_ are ready before Execute uses them; keep that
// order.
TRecThread::TRecThread(IHidDevice& device, TBatHandOver& out)
    : device_(device), out_(out), thread_([this] { Execute(); }) {}

TRecThread::~TRecThread() {
  // The flag has to be set before the join, or Execute would keep reading and the join would not
  // return. Device and hand-over must outlive this object.
  terminated_ = true;
  if (thread_.joinable()) thread_.join();
}

void TRecThread::Execute() {
  std::uint8_t report[8];
  while (!terminated_.load(std::memory_order_acquire)) {
    const int n = device_.Read(report, 8, kReadTimeoutMs);
    // A device that fails every read is gone: looping on it would only burn a core.
    if (n < 0) return;
    BatInputReport(report, n, out_);
  }
}

// ---- ports ----

TELV_BAT_Port::TELV_BAT_Port(TELV_BAT& owner, TBatPortRole role) : owner_(owner), role_(role) {
  Name = Translate("Kanäle");
  switch (role) {
    case TBatPortRole::Beeper:
      Name = "BEEPER";
      AddPin("Beep", "BP", 0, 5.0L, false);
      AddPin("Beep Duration [0...255]", "BPD", 0, 255.0L, true);
      SetIsInput(false);
      break;
    case TBatPortRole::Lcd:
      Name = "LCD";
      AddPin("Backlight", "BL", 0, 5.0L, false);
      AddNumberedPins("Line ", "$L", 1, 4, 0, 5.0L, false);
      SetIsInput(false);
      break;
    case TBatPortRole::Buttons:
      Name = "BUTTONS";
      AddPin("Button A", "A", 0, 5.0L, false);
      AddPin("Button B", "B", 0, 5.0L, false);
      SetIsInput(true);
      break;
    case TBatPortRole::Wheel:
      Name = "WHEEL";
      AddPin("Wheel OK", "OK", 0, 5.0L, false);
      AddPin("Wheel Count", "CNT", 0, 255.0L, true);
      AddPin("Wheel Up", "UP", 0, 5.0L, false);
      AddPin("Wheel Down", "DN", 0, 5.0L, false);
      AddPin("Wheel Reset ", "|RC", 0, 5.0L, false);
      SetIsInput(true);
      // The reset pin is read by Wheel(), while the other pins of this port are written from the
      // hand-over, so it gets its own direction.
      Pins[TELV_BAT::kReset]->Direction = 1;
      break;
  }
  for (std::string& l : lines_) l.reserve(kLineLength + 8);
  scratch_.reserve(64);
}

void TELV_BAT_Port::SimStart() {
  THIDPort::SimStart();
  // Makes Lcd() send the backlight and all four lines once in the new run, even where they equal
  // the texts left in lines_.
  first_ = true;
  beep_ = false;
  backlight_ = false;
  reset_ = false;
  lastPoll_ = Clock().TickCount();
}

void TELV_BAT_Port::MachEsJetzt() {
  if (!Handle) return;
  switch (role_) {
    case TBatPortRole::Beeper: Beeper(); break;
    case TBatPortRole::Lcd: Lcd(); break;
    case TBatPortRole::Wheel: Wheel(); break;
    // Nothing to send: the button pins are set by TakeHandOver().
    case TBatPortRole::Buttons: break;
  }
}

void TELV_BAT_Port::Beeper() {
  const bool beep = Pins[TELV_BAT::kBeep]->GetLogic();
  const std::optional<std::int64_t> d = DeviceInteger(Pins[TELV_BAT::kDuration]->GetValue(), 0, 255);
  // A beep without a duration waits for one.
  if (beep != beep_ && (!beep || d)) {
    // Updated only when a command goes out, so a beep still waiting for its duration is tried
    // again next cycle. A duration changed during a beep sends nothing.
    beep_ = beep;
    if (beep) {
      const std::uint8_t duration = static_cast<std::uint8_t>(*d);
      owner_.Send(2, 0xF3, &duration, 1);
    } else {
      owner_.Send(1, 0xF4);
    }
  }
  const std::uint32_t now = Clock().TickCount();
  // A tick counter that went backwards restarts the interval.
  if (now < lastPoll_) lastPoll_ = now;
  if (now - lastPoll_ >= kPollMs) {
    lastPoll_ = now;
    owner_.Send(1, 0xF5);
  }
}

void TELV_BAT_Port::Lcd() {
  const bool backlight = Pins[TELV_BAT::kBacklight]->GetLogic();
  if (backlight != backlight_ || first_) {
    backlight_ = backlight;
    const std::uint8_t zero = 0;
    owner_.Send(2, backlight ? 0xF1 : 0xF2, &zero, 1);
  }
  // Running is tested before every line because the simulation may end during the Delay below.
  for (int i = 0; i < 4 && Running; ++i) {
    Utf8ToCp1252(Pins[static_cast<std::size_t>(TELV_BAT::kLine1 + i)]->Text, scratch_);
    // Cut after the conversion: CP1252 has one byte per character, so 20 bytes are 20 characters
    // and no character is split.
    if (scratch_.size() > kLineLength) scratch_.resize(kLineLength);
    std::string& last = lines_[static_cast<std::size_t>(i)];
    if (!first_ && scratch_ == last) continue;
    last = scratch_;
    const auto index = static_cast<std::uint8_t>(i);
    owner_.Send(0, 0xDB, &index, 1);
    // Parameter layout: line number times 16 (32 for the third line), a zero, 20 characters padded
    // with spaces, a closing zero. The length 24 below counts these 23 bytes and the command.
    std::uint8_t text[3 + kLineLength + 1] = {static_cast<std::uint8_t>(i * 16), 0};
    std::fill(text + 2, text + 2 + kLineLength, static_cast<std::uint8_t>(' '));
    std::copy(last.begin(), last.end(), text + 2);
    text[2 + kLineLength] = 0;
    owner_.Send(24, 0xD8, text, 3 + kLineLength);
    Delay(100);
  }
  first_ = false;
}

void TELV_BAT_Port::Wheel() {
  const bool reset = Pins[TELV_BAT::kReset]->GetLogic();
  // Sent on the falling edge, when the pin is released, so holding it high sends nothing.
  if (reset_ && !reset) owner_.Send(1, 0xF6);
  reset_ = reset;
}

// ---- driver ----

TELV_BAT::TELV_BAT() {
  Name = "ELV USB-BAT";
  ChosenDevice->VendorId = kVendor;
  ChosenDevice->ProductId = kProduct;
  OverlappedOpen = true;
  BaseAddress = 1;
  // The order must match TBatPortRole, because PortOf() uses the role as index into Ports.
  for (TBatPortRole r : {TBatPortRole::Beeper, TBatPortRole::Lcd, TBatPortRole::Buttons, TBatPortRole::Wheel})
    Ports.push_back(std::make_unique<TELV_BAT_Port>(*this, r));
  RebuildPinList();
  UpdatePorts();
}

TELV_BAT::~TELV_BAT() { thread_.reset(); }

// The position in this list is the action number that SimStop() switches on and SetStopAction()
// clamps to; new entries need both changed.
const std::vector<std::string>& TELV_BAT::StopActions() {
  static const std::vector<std::string> actions = {"---", "Clear Display", "Backlight Off",
                                                   "Clear Display & Backlight Off", "Reset Device"};
  return actions;
}

int TELV_BAT::StopAction() const { return PortOf(TBatPortRole::Buttons).Pins[kButtonA]->Extra[0]; }

void TELV_BAT::SetStopAction(int action) {
  PortOf(TBatPortRole::Buttons).Pins[kButtonA]->Extra[0] = std::clamp(action, 0, 4);
  RebuildPinList();
}

void TELV_BAT::Send(std::uint8_t length, std::uint8_t command, const std::uint8_t* params, int count) {
  IHidDevice* h = Handle();
  if (!h) return;
  // Every report is a full 64 bytes with the unused rest zero. The header takes 3, leaving room
  // for 61 parameters.
  std::uint8_t report[kReportSize] = {1, length, command};
  for (int k = 0; k < count && 3 + k < kReportSize; ++k) report[3 + k] = params[k];
  // The box takes a report at a time: the result is not used, a refused report is lost.
  h->Write(report, kReportSize);
  // Blocks the caller. Four changed display lines mean eight reports, so 400 ms of sleep besides
  // the delays between lines.
  Clock().Sleep(50);
}

void TELV_BAT::getKonfigData() {
  ListDevices(kVendor, kProduct);
  // Loaded before the early return, so DlgStop holds the stored action even without a dialog.
  DlgStop = StopAction();
  if (!KonfigDlg) return;
  AddDeviceRow();
  KonfigDlg->Rows().AddCombo("@Stop", DlgStop, StopActions(), 250);
  KonfigDlg->ShowPinBtn(true);
}

void TELV_BAT::setKonfigData() {
  TakeDevice(kVendor, kProduct);
  SetStopAction(DlgStop);
  TIOInterface::setKonfigData();
}

void TELV_BAT::SimStart() {
  // An old thread must end first, or it could write into the hand-over after it is cleared and
  // read from a device being reopened.
  thread_.reset();
  handOver_.Clear();
  upCount_ = downCount_ = 0;
  THIDInterface::SimStart();
  IHidDevice* h = Handle();
  if (!h) return;
  h->Flush();
  Send(1, 0xDC);
  thread_ = std::make_unique<TRecThread>(*h, handOver_);
}

void TELV_BAT::SimStop() {
  // Ended first, so no read runs while the base class stops below. The stop command has to go out
  // before that, while the handle is still there.
  thread_.reset();
  switch (StopAction()) {
    case 1: Send(1, 0xD9); break;
    case 2: {
      const std::uint8_t off = 1;
      Send(2, 0xF2, &off, 1);
      break;
    }
    case 3: {
      const std::uint8_t off = 1;
      Send(1, 0xD9);
      Send(2, 0xF2, &off, 1);
      break;
    }
    case 4: Send(1, 0xF8); break;
    default: break;
  }
  THIDInterface::SimStop();
}

void TELV_BAT::TakeHandOver() {
  TELV_BAT_Port& buttons = PortOf(TBatPortRole::Buttons);
  TELV_BAT_Port& wheel = PortOf(TBatPortRole::Wheel);
  // Ordered by bit number, so that index b below picks both the bit and its pin.
  TPin* const pins[3] = {wheel.Pins[kOk].get(), buttons.Pins[kButtonA].get(), buttons.Pins[kButtonB].get()};
  if (handOver_.LevelsNew.exchange(false, std::memory_order_acq_rel)) {
    const std::uint8_t levels = handOver_.Levels.load(std::memory_order_relaxed);
    for (int b = 0; b < 3; ++b) pins[b]->SetLogic((levels >> b) & 1);
  }
  // Applied after the levels, so a press known only from change bits is not overwritten by an
  // older state. This path never lowers a pin; a later report with a state does.
  const std::uint8_t raise = handOver_.Raise.exchange(0, std::memory_order_acq_rel);
  for (int b = 0; b < 3; ++b)
    if ((raise >> b) & 1) pins[b]->SetLogic(true);
  if (handOver_.CountNew.exchange(false, std::memory_order_acq_rel))
    wheel.Pins[kCount]->SetValue(handOver_.Count.load(std::memory_order_relaxed));
  if (handOver_.Up.exchange(false, std::memory_order_acq_rel)) wheel.Pins[kUp]->SetLogic(true);
  if (handOver_.Down.exchange(false, std::memory_order_acq_rel)) wheel.Pins[kDown]->SetLogic(true);
}

// A raised pin loads the counter with 10; each later cycle counts down, and the tenth lowers the
// pin. Steps arriving while the counter runs do not lengthen the pulse.
void TELV_BAT::Stretch(int pin, std::uint8_t& counter) {
  TPin& p = *PortOf(TBatPortRole::Wheel).Pins[static_cast<std::size_t>(pin)];
  if (counter > 0) {
    if (--counter == 0) p.SetLogic(false);
  } else if (p.GetLogic()) {
    counter = kPulseCycles;
  }
}

void TELV_BAT::MachEsJetzt() {
  // Must precede the base call, so that the ports run with the new input; the stretching comes
  // last, so a pulse is not shortened before they ran.
  TakeHandOver();
  TIOInterface::MachEsJetzt();
  Stretch(kUp, upCount_);
  Stretch(kDown, downCount_);
}
