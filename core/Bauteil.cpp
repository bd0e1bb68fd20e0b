#include "core/Bauteil.h"

#include <algorithm>

#include "core/Format.h"
#include "core/Globals.h"
#include "core/Segment.h"
#include "core/Services.h"
#include "platform/ObjectStream.h"

// ---- TBauteil ----

void TBauteil::Paint(TCanvas&) {}

void TBauteil::SetSelected(bool value) { Selected = value; }

std::optional<TPoint> TBauteil::HitPinEnd(TPoint) const { return std::nullopt; }

bool TBauteil::HitPinStub(TPoint) const { return false; }

void TBauteil::MoveBy(TPoint) {}

void TBauteil::WriteToStream(TStream&, TWriter& writer) { writer.WriteInteger(Tag); }

void TBauteil::ReadFromStream(TStream&, TReader& reader, std::uint8_t) { Tag = reader.ReadInteger(); }

void TBauteil::SaveState(TIniFile&, const std::string&) {}

void TBauteil::LoadState(TIniFile&, const std::string&, int) {}

// ---- TBauteilPin ----

void TBauteilPin::SetText(const std::string& text) {
  FText = text;
  FTextValue = StrToLogicValue(text);
  Value = FTextValue;
}

// ---- TIOBauteil ----

TIOBauteil::~TIOBauteil() = default;

void TIOBauteil::Init() {
  TBauteil::Init();
  SetPanelElement(nullptr);
  LayoutPins();
  SetNumber(0);
  Caption = GetTypeName();
}

void TIOBauteil::SetSelected(bool value) {
  TBauteil::SetSelected(value);
  for (PinList* list : {&Inputs, &Outputs}) {
    for (auto& pin : *list) {
      if (!pin->Segment) continue;
      pin->Segment->Selected = value;
      services::NotifySegmentChanged(pin->Segment);
    }
  }
}

void TIOBauteil::MoveBy(TPoint offset) {
  X += offset.X;
  Y += offset.Y;
  LayoutPins();
}

bool TIOBauteil::ReplacePins(PinList& list, int& count, int n, const char* stem, bool inputs) {
  if (OnBeforePinsChange) OnBeforePinsChange(this);
  if (n < 0) n = 0;
  if (n == count) return false;
  if (OnPinsFreeing && !list.empty()) OnPinsFreeing(this, inputs);
  list.clear();
  list.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    auto pin = std::make_unique<TBauteilPin>();
    pin->Name = stem + std::to_string(i);
    list.push_back(std::move(pin));
  }
  count = n;
  return true;
}

void TIOBauteil::SetInputCount(int n) {
  if (!ReplacePins(Inputs, InputCount, n, "E", true)) return;
  NameInputs();
  LayoutPins();
  if (OnPinsChanged) OnPinsChanged(this);
}

void TIOBauteil::SetOutputCount(int n) {
  if (!ReplacePins(Outputs, OutputCount, n, "A", false)) return;
  NameOutputs();
  LayoutPins();
  if (OnPinsChanged) OnPinsChanged(this);
}

int TIOBauteil::GetBodyWidth() const {
  int m = std::max(InputCount, OutputCount);
  if (m < 5) return 100;
  if (m <= 8) return 140;
  return 160;
}

void TIOBauteil::SetCaption(const std::string& text) {
  Caption = text;
  std::replace(Caption.begin(), Caption.end(), '\r', ' ');
}

void TIOBauteil::SetMirrored(bool value) {
  Mirrored = value;
  LayoutPins();
}

namespace {

// Pins of one side, top to bottom, `c` units below the top and 40 apart.
void PlaceSide(TIOBauteil::PinList& pins, bool topFirst, int x, int top, int m, int unit) {
  const int n = static_cast<int>(pins.size());
  if (n == 0) return;
  const long double share = static_cast<long double>(2 * m + 2) / static_cast<long double>(n + 1);
  const int c = static_cast<int>(DelphiRound(share)) * unit;
  for (int k = 0; k < n; ++k) {
    TBauteilPin& pin = *pins[static_cast<std::size_t>(topFirst ? k : n - 1 - k)];
    pin.X = x;
    pin.Y = top + c + 40 * k;
  }
}

}  // namespace

void TIOBauteil::LayoutPins() {
  const int m = std::max({InputCount, OutputCount, 1});
  Body = TRect(X, Y, X + GetBodyWidth(), Y + 20 * (2 * m + 2));
  const int left = Body.Left - 40;
  const int right = Body.Right + 40;
  if (!Mirrored) {
    PlaceSide(Inputs, true, left, Body.Top, m, PinUnit);
    PlaceSide(Outputs, false, right, Body.Top, m, PinUnit);
  } else {
    PlaceSide(Inputs, false, right, Body.Top, m, PinUnit);
    PlaceSide(Outputs, true, left, Body.Top, m, PinUnit);
  }
}

TRect TIOBauteil::GetBounds() const {
  TRect r(Body.Left - 8, Body.Top - 8, Body.Right + 8, Body.Bottom + 8);
  const bool leftPins = Mirrored ? OutputCount > 0 : InputCount > 0;
  const bool rightPins = Mirrored ? InputCount > 0 : OutputCount > 0;
  if (leftPins || (InputCount == 0 && OutputCount == 0)) r.Left -= 60;
  if (rightPins) r.Right += 60;
  return r;
}

void TIOBauteil::WriteToStream(TStream& stream, TWriter& writer) {
  TBauteil::WriteToStream(stream, writer);
  writer.WriteInteger(X);
  writer.WriteInteger(Y);
  writer.WriteInteger(InputCount);
  writer.WriteInteger(OutputCount);
  writer.WriteBoolean(Mirrored);
  for (auto& pin : Inputs) writer.WriteBoolean(pin->Inverted);
  for (auto& pin : Outputs) writer.WriteBoolean(pin->Inverted);
  writer.WriteBoolean(RuntimeEditable);
  writer.WriteString(Caption);
}

namespace {

// No class has pins by the thousand; a larger count is a damaged record and
// must not make us allocate pins for it.
constexpr int kMaxPinsPerSide = 4096;

int ReadPinCount(TReader& reader, const char* side) {
  const std::int64_t at = reader.Position();
  const int n = reader.ReadInteger();
  if (n < 0 || n > kMaxPinsPerSide)
    throw EReadError("Invalid " + std::string(side) + " count " + std::to_string(n) + " at position " +
                     std::to_string(at));
  return n;
}

}  // namespace

void TIOBauteil::ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) {
  TBauteil::ReadFromStream(stream, reader, version);
  X = reader.ReadInteger();
  Y = reader.ReadInteger();
  const int inputs = ReadPinCount(reader, "input");
  const int outputs = ReadPinCount(reader, "output");
  SetInputCount(inputs);
  SetOutputCount(outputs);
  SetMirrored(reader.ReadBoolean());
  for (PinList* list : {&Inputs, &Outputs})
    for (auto& pin : *list) pin->Inverted = version >= 3 ? reader.ReadBoolean() : false;
  if (version >= 40) {
    RuntimeEditable = reader.ReadBoolean();
    std::string caption = reader.ReadString();
    if (!globals::LoadingLibrary) Caption = std::move(caption);
  } else {
    RuntimeEditable = false;
    Caption = GetTypeName();
  }
  LayoutPins();
}

std::string TIOBauteil::GetHint() const {
  std::string hint;
  if (!Prefix.empty()) hint += Prefix + " " + std::to_string(Number) + "\r";
  const std::string type = GetTypeName();
  if (GetCaption() != type) hint += GetCaption() + "\r";
  return hint + type;
}

std::string TIOBauteil::GetInputString(int i) const {
  const TBauteilPin& p = In(i);
  if (!p.Source) return {};
  if (p.Source->IsTextPin()) return p.Source->GetText();
  return ValueToStr(p.Source->Value);
}
