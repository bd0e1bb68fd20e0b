/*
 * Polls USB multimeters through a HID device and shows their channels as input pins. A table row
 * per protocol holds the bridge setup, the framing and the length rules, and THIDFrameMeter
 * follows it. On each timer tick Request checks whether frames still arrive and asks the meter
 * where needed, then Receive unpacks reports into frames. Most frames go to the decoder of the
 * serial meter with the same protocol, while two protocols are decoded here. SimStart must set up
 * the bridge and flush its first answers before polling begins.
 */
#include "hardware/meters/IO_HidDmm.h"

#include <algorithm>

#include "core/Globals.h"
#include "core/PropertySink.h"
#include "core/Translate.h"
#include "hardware/meters/MM_SegmentFrames.h"
#include "platform/Clock.h"
#include "platform/ObjectStream.h"

namespace {

using F = THidFraming;
using H = THidHook;

// clang-format off
// Indexed by protocol type. The bridge's bytes 1..4 are its line speed, low byte first, then its line format.
const THidMeterRow kRows[] = {
  {"TMetexHID",   -1, 4, {},                                                  0, F::Own,     "",         17, 0,  false, false, 0,  H::Metex},
  {"TVC9x0USB",   21, 1, {0x00, 0x18, 0x09, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00}, 9, F::Counted, "\x0D",     10, 0,  true,  false, 20, H::None},
  {"TVC8x0USB",   14, 1, {0x00, 0x18, 0x09, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00}, 9, F::Counted, "\xE1\xE8", 13, 0,  false, false, 20, H::None},
  {"TVC1008",     -1, 1, {0x00, 0x80, 0x25, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00}, 9, F::Counted, "Z",        0,  0,  false, false, 20, H::Vc1008},
  {"TUT803USB",   27, 2, {0x00, 0x00, 0x4B, 0x00, 0x00, 0x02},                   6, F::Line,    "",         0,  9,  false, true,  30, H::None},
  {"TVC850USB",   31, 2, {0x00, 0x60, 0x09, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00}, 9, F::Line,    "",         10, 0,  false, false, 30, H::None},
  {"TVC850USB",   31, 2, {0x00, 0x60, 0x09, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00}, 9, F::Line,    "",         10, 0,  false, false, 30, H::None},
  {"TVC870USB",   30, 3, {0x00, 0x80, 0x25, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00}, 9, F::Line,    "",         20, 0,  false, false, 30, H::None},
  {"TUT803USBII", 32, 2, {0x00, 0x00, 0x4B, 0x00, 0x00, 0x03},                   6, F::Line,    "",         0,  9,  false, true,  30, H::None},
  {"TUT61EUSB",   33, 2, {0x00, 0x00, 0x4B, 0x00, 0x00, 0x02},                   6, F::Line,    "",         0,  14, false, true,  30, H::Ut61e},
};
// clang-format on

// The units of the self-speaking meter by byte 6: main, second and third display.
struct TMetexUnits {
  std::uint8_t Code;
  // The units also scale the values through UnitFactor: "kOhm" multiplies by 1000, while " " and
  // "hFE" leave the number as it is.
  const char* Main;
  const char* Second;
  const char* Third;
};
// clang-format off
constexpr TMetexUnits kMetexUnits[] = {
  {0, "mV", " ", "mV"},      {1, "V", " ", "V"},          {32, "Ohm", " ", "Ohm"},    {33, "kOhm", " ", "kOhm"},
  {34, "MOhm", " ", "MOhm"}, {48, "uA", " ", "uA"},       {49, "mA", " ", "mA"},      {64, "mA", " ", "mA"},
  {80, "A", " ", "A"},       {96, "uA", "uA", "kHz"},     {97, "mA", "mA", "kHz"},    {112, "mA", "mA", "kHz"},
  {128, "A", "A", "kHz"},    {144, "kHz", "kHz", "V"},    {145, "MHz", "MHz", "V"},   {160, "nF", " ", "nF"},
  {161, "uF", " ", "uF"},    {176, "Hz", " ", "V"},       {225, "mV", "mV", " "},     {226, "hFE", " ", "hFE"},
  {227, "\xB0" "C", "\xB0" "C", "\xB0" "F"},              {228, " ", " ", "V"},       {246, "V", "db", "kHz"},
};
// clang-format on

// Where each display of the self-speaking meter sits in its frame.
struct TMetexDisplay {
  std::size_t Digits;  // first of two BCD bytes
  int Minus, P, Q;     // bit numbers from the most significant bit of byte 0
};
// For the main display, bit 16 is the top bit of byte 2, just before its digits, and bits 14 and
// 15 are the two lowest bits of byte 1.
constexpr TMetexDisplay kMetexDisplays[] = {{3, 16, 14, 15}, {7, 48, 46, 47}, {12, 88, 86, 87}};

// Point positions count from 1, which leaves 0 free for "no point".
constexpr std::size_t kNoPoint = 0;

}  // namespace

// A type outside the table gives null, and CreateMultimeter then falls back to the plain base
// object.
const THidMeterRow* HidMeterRow(int type) {
  return type >= 0 && type < static_cast<int>(std::size(kRows)) ? &kRows[type] : nullptr;
}

const std::vector<THidMeterModel>& HidDmmModels() {
  // The numbers are row indexes into kRows, so moving a row means changing them here. Several
  // models may share a row, as VC920, VC960 and VC940 do.
  static const std::vector<THidMeterModel> models = {
      {"Multimeter M-3890D USB", 0},
      {"VC920 (@USB via Voltcraft 121598)", 1},
      {"VC960 (@USB via Voltcraft 121598)", 1},
      {"VC820 (@USB via Voltcraft 121598)", 2},
      {"VC840 (@USB via Voltcraft 121598)", 2},
      {"VC940 (@USB via Voltcraft 121598)", 1},
      {"VC1008", 3},
      {"UNI-T UT803", 4},
      {"VC830 (@USB via Voltcraft 120317)", 5},
      {"VC850 (@USB via Voltcraft 120317)", 6},
      {"VC870 (@USB via Voltcraft 120317)", 7},
      {"UNI-T UT803-V2", 8},
      {"UNI-T UT61E", 9},
  };
  return models;
}

// ---- protocol base ----

THIDMultimeter::THIDMultimeter() {
  THIDMultimeter::SetKanalAnz(1);
  PollTimer.SetInterval(200);
  PollTimer.OnTimer = [this] { Poll(); };
  // TakeCountedByte appends before it trims, so a frame is briefly one byte over kMaxFrame. The
  // reserve keeps that from reallocating during a poll.
  Frame.reserve(THIDFrameMeter::kMaxFrame + 16);
}

THIDMultimeter::~THIDMultimeter() { PollTimer.SetEnabled(false); }

// Replaces the names the base has just made in the user's language with fixed ones, "Kanal 1" and
// "K1" onwards.
void THIDMultimeter::SetKanalAnz(int n) {
  TMultimeter::SetKanalAnz(n);
  for (std::size_t k = 0; k < ChannelNames.size(); ++k) {
    ChannelNames[k] = "Kanal " + std::to_string(k + 1);
    ChannelShortNames[k] = "K" + std::to_string(k + 1);
  }
}

// Request runs first and judges reception by the frames of earlier ticks, so a new frame shows in
// Reception one tick later, except where MetexDecode sets it directly.
void THIDMultimeter::Poll() {
  Request();
  Receive();
}

// ---- the rows ----

THIDFrameMeter::THIDFrameMeter(const THidMeterRow& row) : row_(row), twin_(FrameRow(row.SerialType)) {
  SetKanalAnz(row.Channels);
  OverrangeLast(*this);
  reports_.reserve(kReadSize + 16);
  line_.reserve(kReadSize);
}

void THIDFrameMeter::InitBridge() {
  // Reloaded even without a device, so a full wait passes before the next change of the bridge
  // code.
  if (row_.Hook == H::Ut61e) retry_ = 30;
  if (!Handle || row_.BridgeLength == 0) return;
  // A copy, because the table row is constant and byte 5 may be replaced below. BridgeLength
  // decides how many of the nine bytes are sent.
  std::array<std::uint8_t, 9> report = row_.Bridge;
  if (row_.Hook == H::Ut61e) report[5] = static_cast<std::uint8_t>(bridgeCode_);
  Handle->SetFeature(report.data(), row_.BridgeLength);
}

void THIDFrameMeter::Request() {
  if (row_.Hook == H::Metex) {
    MetexRequest();
    return;
  }
  // Each good frame reloads the countdown. From 20, the next 20 ticks still report reception and
  // the 21st does not, which is about 4 s at 200 ms per tick.
  Reception = countdown_ > 0;
  if (countdown_ > 0) {
    --countdown_;
    if (row_.Hook == H::Ut61e) retry_ = 30;
  } else {
    // Runs on each tick without reception, so old readings do not stay on the pins.
    ZeroValues();
    if (row_.Hook == H::Ut61e) Ut61eRetry();
  }
  // This meter is asked on every tick, whether or not it answered the last time.
  if (row_.Hook == H::Vc1008 && Handle) {
    static constexpr std::uint8_t kAsk[9] = {0x00, 0x02, 0x5A, 0, 0, 0, 0, 0, 0};
    Handle->Write(kAsk, 9);
  }
}

void THIDFrameMeter::Ut61eRetry() {
  // From 30, the 30th silent tick gets past both tests, about 6 s after the countdown ran out. The
  // bridge code then switches between 2 and 3, and InitBridge reloads the wait, so both settings
  // are tried in turn until frames arrive.
  if (retry_ > 0) --retry_;
  if (retry_ > 0) return;
  bridgeCode_ = bridgeCode_ == 2 ? 3 : 2;
  InitBridge();
}

void THIDFrameMeter::Receive() {
  if (!Handle) return;
  switch (row_.Framing) {
    case F::Counted: ReceiveCounted(); break;
    case F::Line: ReceiveLine(); break;
    case F::Own: ReceiveOwn(); break;
  }
}

void THIDFrameMeter::ReceiveCounted() {
  const int n = Handle->ReadQueued(read_.data(), kReadSize);
  if (n > 0) reports_.append(reinterpret_cast<const char*>(read_.data()), static_cast<std::size_t>(n));
  // A report that is complete is still kept while it is the last one buffered:
  // taken only once more bytes follow it.
  std::size_t at = 0;
  // With 27 bytes buffered, the reports at 0 and 9 are taken and the one at 18 waits, because
  // exactly nine bytes are left.
  while (reports_.size() - at > 9) {
    const auto* r = reinterpret_cast<const std::uint8_t*>(reports_.data() + at);
    at += 9;
    if (r[1] == 0xF0) continue;
    // The low four bits of byte 1 give the number of data bytes, so 0xF3 means three. The limit of
    // 7 keeps the loop inside the nine-byte report, as data starts at byte 2.
    const int count = std::min(r[1] & 0x0F, 7);
    for (int k = 0; k < count; ++k) TakeCountedByte(r[2 + k]);
  }
  // What was not taken stays for the next tick, so reports may be split across reads.
  reports_.erase(0, at);
}

void THIDFrameMeter::TakeCountedByte(std::uint8_t b) {
  Frame.push_back(static_cast<char>(b));
  // Ends is a set of bytes, and any one of them may close a frame.
  if (row_.Ends.find(static_cast<char>(b)) != std::string_view::npos) {
    if (row_.Hook == H::Vc1008) {
      Vc1008Frame();
      // The countdown is reloaded even if Vc1008Frame dropped the frame, since the frame still
      // shows that the meter is sending.
      countdown_ = row_.Countdown;
      Frame.clear();
      return;
    }
    if (row_.Marker) {
      // The frame must begin with 0x8A, which is not passed to the decoder. Anything else is
      // thrown away up to the end byte, so the next frame starts cleanly after a lost byte.
      if (Frame.size() > row_.MoreThan && static_cast<std::uint8_t>(Frame[0]) == 0x8A) {
        DecodeTwin(std::string_view(Frame).substr(1));
        countdown_ = row_.Countdown;
      }
      Frame.clear();
      return;
    }
    // Without a marker, an end byte that comes too early is kept as data. With MoreThan at 13, a
    // frame can close at its 14th byte at the earliest.
    if (Frame.size() > row_.MoreThan) {
      DecodeTwin(Frame);
      countdown_ = row_.Countdown;
      Frame.clear();
      return;
    }
  }
  // A meter that never ends its frame cannot grow it without end.
  if (Frame.size() > kMaxFrame) Frame.erase(0, Frame.size() - kMaxFrame);
}

void THIDFrameMeter::ReceiveLine() {
  const int n = Handle->ReadQueued(read_.data(), kReadSize);
  if (n <= 0) return;
  // Each read stands alone: a line split across two ticks is not joined, and both parts are
  // dropped.
  line_.clear();
  int i = 0;
  while (i < n) {
    std::uint8_t b = read_[static_cast<std::size_t>(i++)];
    if (row_.SixBits) b &= 0x3F;
    // A zero where a count is expected is filler and is skipped one byte at a time.
    if (b == 0) continue;
    // The low four bits count the data bytes that follow. The test on i stops at the end of the
    // read when a report is cut short.
    for (int k = 0, count = b & 0x0F; k < count && i < n; ++k) {
      std::uint8_t d = read_[static_cast<std::size_t>(i++)];
      if (row_.SixBits) d &= 0x3F;
      line_.push_back(static_cast<char>(d));
    }
  }
  const std::size_t end = line_.find("\r\n");
  if (end == std::string::npos) return;
  // A nonzero Exactly demands that very length before the line end; otherwise the line must be
  // longer than MoreThan. Only the first line of a read is looked at.
  const bool fits = row_.Exactly ? end == row_.Exactly : end > row_.MoreThan;
  if (!fits) return;
  DecodeTwin(std::string_view(line_).substr(0, end));
  countdown_ = row_.Countdown;
}

void THIDFrameMeter::DecodeTwin(std::string_view frame) {
  // twin_ is the row of the serial meter with the same frames, and without one the frame is
  // dropped. state_ is handed to the decoder with each frame.
  if (twin_) Apply(DecodeFrame(*twin_, frame, state_));
}

// Channels and text the frame did not carry keep their last content.
void THIDFrameMeter::Apply(const TFrameReading& r) {
  for (int ch = 1; ch <= 3; ++ch)
    if (r.Written[static_cast<std::size_t>(ch - 1)]) SetValue(ch, r.Value[static_cast<std::size_t>(ch - 1)]);
  if (r.HasText) DisplayText.Set(r.Text);
}

// The meter's text frame ends in "Z": the number in characters 21..26, the unit in 27..29.
void THIDFrameMeter::Vc1008Frame() {
  std::string_view number = Chars(Frame, 21, 26);
  if (number.find('L') != std::string_view::npos) {
    // A few "L" frames come while the meter changes range: only a lasting one is an overload.
    if (++lCount_ <= 3) return;
    // The text has no leading digit, so channel 1 becomes 0, and the "O.L" in the display text
    // raises the "Error" pin.
    number = " O.L";
  } else {
    lCount_ = 0;
  }
  const std::size_t dot = number.find('.');
  const std::size_t point = dot == std::string_view::npos ? kNoPoint : dot + 1;
  // A moved decimal point means a new range. This frame and the next five are dropped, so the
  // seventh is the first one shown. The point in " O.L" counts as a position too, so an overload
  // can start the same wait.
  if (point != point_) {
    point_ = point;
    settle_ = 5;
    return;
  }
  if (settle_ > 0) {
    --settle_;
    return;
  }
  std::string unit;
  for (char c : Chars(Frame, 27, 29)) {
    // The meter sends "?" for the ohm sign, so "k?" becomes "kOhm" and scales by 1000.
    if (c == '?') {
      unit += "Ohm";
    } else if (c == 'u') {
      // The micro sign in Windows-1252, which suits both UnitFactor and the display text.
      unit += '\xB5';
    } else {
      unit += c;
    }
  }
  SetValue(1, MeterNumber(number) * UnitFactor(unit));
  std::string text(number);
  text += ' ';
  text += unit;
  DisplayText.Set(text);
}

void THIDFrameMeter::MetexRequest() {
  if (!Handle) return;
  static constexpr std::uint8_t kAsk[3] = {0x00, 0x41, 0x41};
  // This protocol does not use the countdown: a failed write ends reception, and MetexDecode turns
  // it on again.
  if (Handle->Write(kAsk, 3) < 0) {
    Reception = false;
    ZeroValues();
  }
}

void THIDFrameMeter::ReceiveOwn() {
  const int n = Handle->Read(read_.data(), 9, 0);
  if (n <= 0) return;
  // A short report is filled up with zeros, so bytes left from the previous read cannot pass as
  // data or as the end mark.
  std::fill(read_.begin() + std::min(n, 9), read_.begin() + 9, std::uint8_t{0});
  Frame.append(reinterpret_cast<const char*>(read_.data()), 9);
  // A frame is two reports of nine bytes. A third without an end mark makes 27, which shows that
  // the start was missed, so everything is dropped.
  if (Frame.size() > 20) Frame.clear();
  if (read_[8] == 0xFA) {
    MetexDecode();
    Frame.clear();
  }
}

void THIDFrameMeter::MetexDecode() {
  // An end mark after only one report gives nine bytes, too few for the digits up to byte 13.
  if (Frame.size() < 18) return;
  const std::string_view b = Frame;
  const auto code = static_cast<std::uint8_t>(b[6]);
  // Stays null for an unknown code: the numbers are then shown without a unit and are not scaled.
  const TMetexUnits* units = nullptr;
  for (const TMetexUnits& u : kMetexUnits)
    if (u.Code == code) units = &u;
  std::array<char, 12> main{};
  std::size_t mainLength = 0;
  for (std::size_t d = 0; d < std::size(kMetexDisplays); ++d) {
    const TMetexDisplay& at = kMetexDisplays[d];
    const bool p = MsbBit(b, at.P), q = MsbBit(b, at.Q);
    const auto hi = static_cast<std::uint8_t>(b[at.Digits]), lo = static_cast<std::uint8_t>(b[at.Digits + 1]);
    // Each half byte becomes one character, so 0x12 gives "1" and "2". A half byte of 15 becomes
    // "?", which marks an overrange further down.
    const char digits[4] = {static_cast<char>((hi >> 4) + 0x30), static_cast<char>((hi & 0x0F) + 0x30),
                            static_cast<char>((lo >> 4) + 0x30), static_cast<char>((lo & 0x0F) + 0x30)};
    std::array<char, 12> text{};
    std::size_t len = 0;
    if (MsbBit(b, at.Minus)) text[len++] = '-';
    text[len++] = digits[0];
    // The two bits place the point. For the digits 1234, both set give "1.234", p alone "12.34", q
    // alone "123.4", and neither "1234".
    if (p && q) text[len++] = '.';
    text[len++] = digits[1];
    if (p && !q) text[len++] = '.';
    text[len++] = digits[2];
    if (!p && q) text[len++] = '.';
    text[len++] = digits[3];
    const char* unit = !units ? "" : d == 0 ? units->Main : d == 1 ? units->Second : units->Third;
    const std::string_view number(text.data(), len);
    SetValue(static_cast<int>(d) + 1, MeterNumber(number) * UnitFactor(unit));
    if (d == 0) {
      main = text;
      mainLength = len;
    }
  }
  const std::string_view mainNumber(main.data(), mainLength);
  // Channel 4 is a level, not a measurement: 5 while the main display has a "?" in it, otherwise
  // 0.
  SetValue(4, mainNumber.find('?') != std::string_view::npos ? 5.0 : 0.0);
  const char* mainUnit = units ? units->Main : "";
  // The longest text is a sign, four digits, a point, a blank and a four-letter unit, 11
  // characters in all.
  std::array<char, 24> shown{};
  std::size_t n = 0;
  for (char c : mainNumber) shown[n++] = c;
  shown[n++] = ' ';
  for (const char* c = mainUnit; *c; ++c) shown[n++] = *c;
  DisplayText.Set(std::string_view(shown.data(), n));
  // Set last, so the "Error" pin does not drop before the new values and text are in place.
  Reception = true;
}

// ---- port ----

THIDDMMInPort::THIDDMMInPort() {
  Name = ByLanguage("DMM-Kanäle", "DMM channels", "Canaux DMM");
  AddPin(ByLanguage("DMM-Kanal", "DMM channel", "Canal DMM"), "Kx", 0, 5.0L, true);
  SetIsInput(true);
}

void THIDDMMInPort::SetHandle(IHidDevice* handle) {
  THIDPort::SetHandle(handle);
  // The protocol object keeps its own handle, which has to follow the port's. There may be no
  // object yet.
  if (Meter) Meter->SetHandle(handle);
}

bool THIDDMMInPort::ErrorHigh() const { return MeterErrorHigh(Meter); }

Extended THIDDMMInPort::GetInputValue(int i) { return MeterPinValue(Meter, i); }

std::int64_t THIDDMMInPort::GetInputTime(int) { return Clock().PerformanceCounter(); }

void THIDDMMInPort::setKanalPins() { SetMeterPins(*this, Meter); }

// ---- driver ----

THID_DMM::THID_DMM() {
  // The port goes in first, because ReplaceMeter names it and gives it the new meter.
  Ports.push_back(std::make_unique<THIDDMMInPort>());
  ListModels(models_);
  Name = "Multimeter M-3890D USB";
  HelpContext = 36000;
  ReplaceMeter();
  UpdatePorts();
}

THID_DMM::~THID_DMM() {
  // The tick calls the subclass's Request and Receive, so polling ends while the whole object
  // still exists. The port then drops its pointer before the object is deleted.
  if (meter_) meter_->PollTimer.SetEnabled(false);
  DmmPort()->Meter = nullptr;
  meter_.reset();
}

int THID_DMM::ModelType(const std::string& name) { return ModelTypeIn(HidDmmModels(), name); }

void THID_DMM::ListModels(std::vector<std::string>& list) { ListModelNames(HidDmmModels(), list); }

std::unique_ptr<THIDMultimeter> THID_DMM::CreateMultimeter(int type) {
  if (const THidMeterRow* row = HidMeterRow(type)) return std::make_unique<THIDFrameMeter>(*row);
  return std::make_unique<THIDMultimeter>();
}

void THID_DMM::ReplaceMeter() {
  // Noted before the exchange, because a new object starts with its timer off and a running
  // circuit must go on being read.
  const bool polling = meter_ && meter_->PollTimer.Enabled();
  DmmPort()->Name = ByLanguage("DMM-Kanäle", "DMM channels", "Canaux DMM");
  // The new object gets the open device before the pins are rebuilt.
  SwitchMeterModel(*this, meter_, type_, [this](THIDMultimeter& m) { m.SetHandle(Handle()); });
  if (polling) {
    try {
      meter_->PollTimer.SetEnabled(true);
    } catch (const EMMTimer&) {
      // Without its timer the meter is not read: "Error" stays up.
    }
  }
}

void THID_DMM::SetType(int type) {
  type_ = type & 0xFF;
  ReplaceMeter();
}

std::string THID_DMM::BiboName() const {
  return ByLanguage("Multimeter\r(USB)", "Multimeter\r(USB)", "Multimètre\r(USB)");
}

void THID_DMM::getKonfigData() {
  TIOInterface::getKonfigData();
  EnumerateDevices(DeviceList, 0, 0);
  if (KonfigDlg) {
    KonfigDlg->SetCaption("DMM (USB)");
    KonfigDlg->ShowPinBtn(false);
  }
  SetPinPanelPorts(Ports);
  // A copy, so that an entry added by ShownModel does not widen models_, whose size is the limit
  // in setKonfigData.
  modelItems_ = models_;
  // Set even when no dialog is open, so that setKonfigData then finds nothing changed.
  DlgModel = shownModel_ = ShownModel(modelItems_, Name);
  DeviceNames.clear();
  for (const auto& d : DeviceList) DeviceNames.push_back(d->DisplayName);
  // A chosen device this machine does not show stays chosen.
  DlgDevice = shownDevice_ =
      ShownDevice(DeviceNames, FindDevice(*ChosenDevice), ChosenDevice->VendorId, ChosenDevice->ProductId);
  if (!KonfigDlg) return;
  if (!InRuntimeMode && !InSimulation) KonfigDlg->Rows().AddCombo(Translate("Gerät"), DlgModel, modelItems_, 250);
  KonfigDlg->Rows().AddCombo(Translate("Treiber") + " [HID]", DlgDevice, DeviceNames, 250);
}

void THID_DMM::setKonfigData() {
  // The device is chosen before ReplaceMeter, which passes Handle() to the new object.
  if (DlgDevice != shownDevice_) ChooseDevice(DlgDevice);
  // With 13 models, an entry added for an unknown name has index 13 and is refused here, so the
  // old name and type stay.
  if (!InRuntimeMode && !InSimulation && DlgModel != shownModel_ && DlgModel >= 0 &&
      DlgModel < static_cast<int>(models_.size())) {
    Name = models_[static_cast<std::size_t>(DlgModel)];
    type_ = ModelType(Name) & 0xFF;
  }
  ReplaceMeter();
  TIOInterface::setKonfigData();
}

void THID_DMM::writeToStream(TStream& stream, TWriter& writer) { WriteDeviceRecord(stream, writer); }

void THID_DMM::readFromStream(TStream& stream, TReader& reader) {
  ReadDeviceRecord(stream, reader);
  // The type follows from the name, and a name not in the list gives type 0.
  SetType(ModelType(Name));
}

void THID_DMM::SimStart() {
  THIDInterface::SimStart();
  THIDMultimeter& m = *meter_;
  // The handle is fetched after the base has started. The bridge needs it for its settings, which
  // must be sent before the first request.
  m.SetHandle(Handle());
  m.ZeroValues();
  m.InitBridge();
  m.Reception = false;
  m.Request();
  // The cable's first answers to the new line settings are not a reading.
  Clock().Sleep(200);
  // Polling starts only after this, so no tick can read the bytes that are thrown away here.
  if (m.Handle) m.Handle->Flush();
  try {
    m.PollTimer.SetEnabled(true);
  } catch (const EMMTimer&) {
    // Without its timer the meter is not read: "Error" stays up.
  }
}

void THID_DMM::SimStop() {
  // Polling ends first, so no tick uses the device while the base class stops.
  meter_->PollTimer.SetEnabled(false);
  THIDInterface::SimStop();
}

void THID_DMM::UpdatePorts() {
  TIOInterface::UpdatePorts();
  if (!meter_) return;
  // Passes the port's meter and the current device on again, as either may have changed since the
  // last call.
  DmmPort()->Meter = meter_.get();
  meter_->SetHandle(Handle());
}
