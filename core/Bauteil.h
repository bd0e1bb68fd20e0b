// Objects of a circuit sheet: the base of everything on a sheet, component
// pins with the signal rules, components with pins, and the standard symbol.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/ClassRegistry.h"
#include "platform/Numeric.h"
#include "platform/Types.h"

class TPlatine;
class TSegment;
class TBauteilPin;
class TCanvas;
class TIniFile;
class TFP_Element;
class TIOBauteil;
class TReader;
class TWriter;
class TStream;

// Everything that lies on a sheet: components, wire segments, text labels.
// Construction is two-phase: the constructor sets plain defaults, Init() does
// what needs the most-derived class (type name, pin names, pin counts). Create
// through MakeObject<T>() or the class registry, which call it.
class TBauteil : public TObject {
 public:
  TBauteil() = default;
  ~TBauteil() override = default;
  TBauteil(const TBauteil&) = delete;
  TBauteil& operator=(const TBauteil&) = delete;

  // Wire segments are most of a large sheet's objects and the wire upkeep asks
  // this of every object many times over: a flag answers it without a cast.
  bool IsSegment() const { return FIsSegment; }

 protected:
  struct TSegmentTag {};
  explicit TBauteil(TSegmentTag) : FIsSegment(true) {}

 private:
  friend class TIOBauteil;
  friend class TPlatine;
  // A component's, while a run links it: where its cells in the run's block
  // meet, input i's cell the (i+1)th before, output i's value the ith after.
  // Here, first of all members, it shares the cache line of the object's
  // virtual table pointer, which the call of Calculate reads anyway: a large
  // circuit's cycle is bound by the lines it fetches per component.
  std::byte* FRunCells = nullptr;
  // With it, how the cycle writes the first outputs: two bits each (see
  // TIOBauteil::RunOutput), so that an output's cell is its value alone.
  std::uint64_t FRunOutputs = 0;

 public:
  // A component's pin counts (segments and texts have none). Here, in the
  // first cache line, as a gate's cycle reads them.
  int InputCount = 0;
  int OutputCount = 0;

 protected:
  // A class's own state that its Calculate reads and writes every cycle, kept
  // in the first cache line too (see CycleState).
  static constexpr std::size_t kCycleStateBytes = 24;
  template <class T>
  T& CycleState() {
    static_assert(sizeof(T) <= kCycleStateBytes && alignof(T) <= 8 && std::is_trivially_copyable_v<T>);
    return *std::launder(reinterpret_cast<T*>(FCycleState));
  }
  template <class T>
  const T& CycleState() const {
    return const_cast<TBauteil*>(this)->CycleState<T>();
  }

 private:
  alignas(8) std::byte FCycleState[kCycleStateBytes] = {};
  bool FIsSegment = false;

 public:

  void AfterConstruction() final { Init(); }
  // Each class calls its parent's Init() first, then does its own part.
  virtual void Init() {}

  int X = 0;
  int Y = 0;
  // The owning sheet; for a macro instance its own inner sheet.
  TPlatine* Sheet = nullptr;
  bool Selected = false;
  // Written and read back as is; classes of other families keep their record version here.
  int Tag = 0;
  int PinUnit = 20;
  bool TimerService = false;
  bool HasProperties = false;
  bool ShowLineStates = false;
  bool ShowComponentStates = false;
  bool LineStatesDirty = false;
  bool Monochrome = false;
  int HelpContext = 0;

  virtual void Paint(TCanvas& canvas);
  virtual void SetSelected(bool value);
  virtual bool GetSelected() const { return Selected; }
  // A point in pixels of the canvas the sheet paints on.
  virtual bool HitTest(TPoint pixel, const TCanvas& canvas) const;
  // Sheet units: the pin end hit, if any.
  virtual std::optional<TPoint> HitPinEnd(TPoint p) const;
  virtual bool HitPinStub(TPoint p) const;
  virtual void MoveBy(TPoint offset);
  // Sheet units.
  virtual TRect GetBounds() const { return {}; }
  // The record: Tag, then what each class adds.
  virtual void WriteToStream(TStream& stream, TWriter& writer);
  virtual void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version);
  virtual void TimerTick() {}
  // Modal result, 1 = OK.
  virtual int EditProperties() { return 0; }
  virtual std::string GetHint() const { return {}; }
  virtual void SaveState(TIniFile& ini, const std::string& sheetName);
  virtual void LoadState(TIniFile& ini, const std::string& sheetName, int unused);
};

template <class T, class... Args>
std::unique_ptr<T> MakeObject(Args&&... args) {
  auto p = std::make_unique<T>(std::forward<Args>(args)...);
  p->AfterConstruction();
  return p;
}

// The outputs of one net, shared by every one of them: a net of k outputs
// keeps one list, not k copies of it. Reads as a list of pins; its size is
// kept beside the reference, where a cycle reads it.
class TDriverList {
 public:
  using value_type = TBauteilPin*;
  using const_iterator = std::vector<TBauteilPin*>::const_iterator;
  using iterator = const_iterator;

  TDriverList() = default;
  TDriverList(std::initializer_list<TBauteilPin*> pins) { *this = std::vector<TBauteilPin*>(pins); }
  TDriverList& operator=(std::vector<TBauteilPin*> pins) {
    FPins = std::make_shared<std::vector<TBauteilPin*>>(std::move(pins));
    FSize = FPins->size();
    return *this;
  }
  TDriverList& operator=(std::initializer_list<TBauteilPin*> pins) { return *this = std::vector<TBauteilPin*>(pins); }
  std::size_t size() const { return FSize; }
  bool empty() const { return FSize == 0; }
  const_iterator begin() const { return FPins ? FPins->cbegin() : Empty().cbegin(); }
  const_iterator end() const { return FPins ? FPins->cend() : Empty().cend(); }
  TBauteilPin* operator[](std::size_t i) const { return (*FPins)[i]; }
  // This pin leaves the list; the others keep it.
  void clear() {
    FPins.reset();
    FSize = 0;
  }
  // Removes pins from the list that every pin of the net shares; each pin of
  // the net is asked in turn, and each takes the new size.
  template <class Pred>
  void EraseIf(Pred pred) {
    if (!FPins) return;
    std::erase_if(*FPins, pred);
    FSize = FPins->size();
  }
  friend bool operator==(const TDriverList& a, const std::vector<TBauteilPin*>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  static const std::vector<TBauteilPin*>& Empty() {
    static const std::vector<TBauteilPin*> empty;
    return empty;
  }
  std::shared_ptr<std::vector<TBauteilPin*>> FPins;
  std::size_t FSize = 0;
};

// The value of a pin. The pin keeps it, except while a run links the pin:
// then it lives in the run's block of pin cells, where the cycle reads and
// writes it, and the pin reaches it there. Reads and writes as a number.
class TPinValue {
 public:
  TPinValue() = default;
  // A copy keeps its value in itself.
  TPinValue(const TPinValue& other) : FOwn(static_cast<Extended>(other)) {}
  TPinValue& operator=(const TPinValue& other) { return *this = static_cast<Extended>(other); }
  TPinValue& operator=(Extended v) {
    *FAt = v;
    return *this;
  }
  operator Extended() const { return *FAt; }
  const Extended* Address() const { return FAt; }
  // The value moves into a run's cell, and back into the pin.
  void MoveTo(Extended* cell) {
    *cell = *FAt;
    FAt = cell;
  }
  void Release() {
    FOwn = *FAt;
    FAt = &FOwn;
  }

 private:
  Extended FOwn = 0;
  Extended* FAt = &FOwn;
};

// Logic levels of pin values, read and written through their bits where
// Extended is the 80-bit format: the x87 loads, stores and comparisons would
// otherwise cost more than the rest of a gate's work. The results are exactly
// those of `v >= 2.5L` and of storing 5 or 0.
namespace level {

inline constexpr bool kBits = std::numeric_limits<Extended>::digits == 64 && sizeof(Extended) == 16;

[[gnu::always_inline]] inline bool High(const Extended* v) {
  if constexpr (kBits) {
    std::uint64_t mantissa;
    std::uint16_t signExponent;
    std::memcpy(&mantissa, v, sizeof mantissa);
    std::memcpy(&signExponent, reinterpret_cast<const char*>(v) + 8, sizeof signExponent);
    // As one 80-bit number, sign and exponent above the mantissa, a value is
    // at least 2.5 (exponent 0x4000, mantissa 0xA000...) and at most infinity
    // (0x7FFF, 0x8000...); a negative value has the sign bit and so a larger
    // word. It also needs the integer bit: without it the FPU calls the operand
    // invalid and every comparison false. Compared without branches: levels
    // change at random from one read to the next, and a branch on them would
    // be mispredicted half the time.
    const auto word = (static_cast<unsigned __int128>(signExponent) << 64) | mantissa;
    constexpr auto kTwoAndAHalf = (static_cast<unsigned __int128>(0x4000) << 64) | 0xA000000000000000ULL;
    constexpr auto kInfinity = (static_cast<unsigned __int128>(0x7FFF) << 64) | 0x8000000000000000ULL;
    return static_cast<bool>(mantissa >> 63) & (word >= kTwoAndAHalf) & (word <= kInfinity);
  } else {
    return *v >= 2.5L;
  }
}

[[gnu::always_inline]] inline void Set(Extended* v, bool high) {
  if constexpr (kBits) {
    // 5.0 and 0.0 with the padding cleared, stored as two words, made with a
    // mask rather than chosen: the compiler would choose by a branch.
    const std::uint64_t all = 0 - static_cast<std::uint64_t>(high);
    const std::uint64_t words[2] = {all & 0xA000000000000000ULL, all & 0x4001};
    std::memcpy(v, words, sizeof words);
  } else {
    *v = high ? 5.0L : 0.0L;
  }
}

}  // namespace level

// What a cycle reads of an input, in the run's block of pin cells: where its
// value is (its source's value or text value; none when open) and whether the
// input is inverted, in one word (a value's address is even).
class TInputCell {
 public:
  const Extended* From() const { return reinterpret_cast<const Extended*>(FWord & ~std::uintptr_t{1}); }
  bool Inverted() const { return FWord & 1; }
  void Set(const Extended* from, bool inverted) {
    FWord = reinterpret_cast<std::uintptr_t>(from) | (inverted ? 1 : 0);
  }

 private:
  std::uintptr_t FWord = 0;
};

// One pin of a component. The fields a cycle touches come first and share
// one cache line (the pin is aligned to it): reading an input touches the
// input's Source, its link and Inverted, then the source's Value; writing an
// output touches its Inverted, Value and Drivers. The rest is for drawing,
// text pins and the network upkeep.
class alignas(64) TBauteilPin {
 public:
  // Pins come and go by the thousand when a project opens or closes; a pool
  // of their own spares the aligned allocator (a fifth of an open's time).
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size) noexcept;

  const std::string& GetText() const { return FText; }
  // Also sets Value to the text's logic value, as inputs fed by a "$" pin read it.
  void SetText(const std::string& text);

  TPinValue Value;
  // Inputs: the output this input reads; none when open.
  TBauteilPin* Source = nullptr;

 private:
  friend class TPlatine;
  const TBauteilPin* FLinked = nullptr;
  // Inputs of a component in a run's block: the cell the cycle reads.
  TInputCell* FCell = nullptr;
  // Counts links changed while in a run's block, so that the run's step table,
  // which knows who writes what each step reads, is built again.
  static inline std::uint64_t FCellLinkChanges = 0;

 public:
  // Outputs: every output of the pin's net, itself included; set at start.
  TDriverList Drivers;
  bool Inverted = false;
  bool Wired = false;

 private:
  bool FLinkedText = false;
  Extended FTextValue = 0;

 public:
  // "/" overbar, "|" edge arrow, "$" text output.
  std::string Name;
  // Outputs: this pin's own contribution to a net with several drivers.
  Extended DriverValue = 0;
  // Hidden zero-length segment at the pin end.
  TSegment* Segment = nullptr;
  // The levels the line-state and component-state displays last drew at this
  // pin: -1 none, 0 low, 1 high.
  std::int8_t LineShown = -1;
  std::int8_t ArrowShown = -1;
  // Pin end, where wires attach, outside the body.
  int X = 0;
  int Y = 0;
  int StubLength = 40;

  bool IsTextPin() const { return !Name.empty() && Name[0] == '$'; }
  // The value numeric getters read from this pin when it is a Source.
  Extended SourceValue() const { return IsTextPin() ? FTextValue : Value; }

  // Inputs: sets Source and takes its text mark now, so that a read in the
  // cycle need not look at the source's name. The run links through here and
  // takes the marks again at every SimStartAll; a Source set directly is
  // read by its name.
  void LinkSource(TBauteilPin* source) {
    Source = source;
    FLinked = source;
    FLinkedText = source && source->IsTextPin();
    if (FCell) {
      FCell->Set(LinkedAddress(), FCell->Inverted());
      ++FCellLinkChanges;
    }
  }
  // Where a linked input's reads find its value; none when open.
  const Extended* LinkedAddress() const {
    if (!FLinked) return nullptr;
    return FLinkedText ? &FLinked->FTextValue : FLinked->Value.Address();
  }
  // Inputs with a Source: what the numeric getters read.
  Extended ReadSource() const {
    if (Source == FLinked) return FLinkedText ? Source->FTextValue : Source->Value;
    return Source->SourceValue();
  }

 private:
  std::string FText;
};

// A component: owns input and output pins, lays them out, and gives its
// Calculate the signal rules through the pin getters and setters.
class TIOBauteil : public TBauteil {
 public:
  using PinList = std::vector<std::unique_ptr<TBauteilPin>>;
  using Event = std::function<void(TIOBauteil*)>;

  TIOBauteil() { HelpContext = 1000; X = 300; Y = 300; }
  ~TIOBauteil() override;
  // Components come from an arena of their own (see Bauteil.cpp), each at
  // the start of a cache line.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size) noexcept;
  void Init() override;

 private:
  friend class TPlatine;

 public:
  TFP_Element* PanelElement = nullptr;
  std::string Caption;
  TRect Body;
  PinList Inputs;
  PinList Outputs;
  std::string PanelElementClass;
  std::string Prefix;
  // Set by the last read of the record when the file leaves a setting in doubt:
  // what the user should check. The reader of the file shows it.
  std::string ReadDoubt;
  int Number = 0;
  Event OnPinsChanged;
  Event OnBeforePinsChange;
  // Fired before pins are freed (input side true/false), so whoever links
  // pins at run time can drop its references first.
  std::function<void(TIOBauteil*, bool inputs)> OnPinsFreeing;
  bool Mirrored = false;
  // Macro pins: the signal of the net outside the macro, for the line state.
  TBauteilPin* OuterSignal = nullptr;
  TColor CaptionColor = 0;
  bool RuntimeEditable = false;

  void SetSelected(bool value) override;
  void MoveBy(TPoint offset) override;
  TRect GetBounds() const override;
  bool HitTest(TPoint pixel, const TCanvas& canvas) const override;
  // ComponentRecord.
  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  std::string GetHint() const override;

  virtual void Calculate() {}
  // What the cycle may know of a class's Calculate before it calls it, asked
  // when a run's step table is built.
  struct TCycleTraits {
    // Calculate reads nothing but the component's input cells and its own
    // state, and writes nothing but its outputs and its own state: no other
    // component, sheet, window, file or device, and it never steps the circuit.
    // A display may also show what it read on its own panel element, which no
    // step reads and whose setters only ask for a paint.
    bool OwnPinsOnly = false;
    // With OwnPinsOnly, an idle test: the call changes nothing while input
    // Clock reads the level kept in the byte ClockStateByte of the class's
    // cycle state (see CycleState) and each Hold input reads its Level. The
    // cycle then leaves the call out (a clocked component between its edges).
    int Clock = -1;
    std::size_t ClockStateByte = 0;
    struct THold {
      int Input = -1;
      bool Level = false;
    } Hold[2];
    // With OwnPinsOnly, a display: Calculate writes no output and shows what it
    // read on its own panel element. The cycle calls it before the other steps
    // of its stretch (none of them reads what it writes) and, while the sheet
    // shows values at frames (TPlatine::ShowValuesAtFrames), only once per frame
    // of the screen, unless EveryValue: what it shows depends on the values
    // between two frames as well (a peak held from them).
    bool Shows = false;
    bool EveryValue = false;
    // With Shows and no Clock, an idle test of a value: the call changes
    // nothing while input Watch holds the TKeptValue at byte WatchStateByte of
    // the cycle state, which Calculate alone writes. An open or inverted input
    // is not watched.
    int Watch = -1;
    std::size_t WatchStateByte = 0;
    // The class's Calculate as a plain function, so that the cycle calls it
    // from its table without first reading the component's virtual table. The
    // byte ClockStateByte changes in Calculate only. With an idle test the
    // cycle passes the level the Clock input reads when every Hold input reads
    // its Level, and kNoClockLevel otherwise (and always without a test): the
    // call then need not read those inputs again.
    void (*Calculate)(TIOBauteil&, unsigned clock) = nullptr;
  };
  virtual TCycleTraits CycleTraits() const { return {}; }
  // An input value as Calculate last read it, kept in the cycle state (aligned
  // to 8 only, hence bytes). NaN equals no value, so it asks for the next call.
  struct TKeptValue {
    alignas(8) std::byte Bytes[sizeof(Extended)];
    // Read and written in place as one number: a copy through a temporary stores
    // ten bytes and loads sixteen, which the processor cannot forward, and a
    // display that takes every value stalled on it for each one.
    typedef Extended TInPlace __attribute__((aligned(8), may_alias));
    Extended Get() const { return *reinterpret_cast<const TInPlace*>(Bytes); }
    void Set(Extended v) { *reinterpret_cast<TInPlace*>(Bytes) = v; }
  };
  // The component's panel element changed outside the cycle (a dialog while
  // running): what Calculate shows may differ now though no input changed.
  virtual void PanelElementChanged() {}
  static constexpr unsigned kNoClockLevel = 4;
  virtual void SimStart() {}
  virtual void SetInputCount(int n);
  virtual void SetOutputCount(int n);
  virtual void NameInputs() {}
  virtual void NameOutputs() {}
  virtual void SimStop() { SimStart(); }
  virtual void PrepareStart() {}
  virtual int GetBodyWidth() const;
  virtual void SetNumber(int n) { Number = n; }
  virtual std::string GetTypeName() const { return {}; }
  virtual std::string GetCaption() const { return Caption; }
  virtual void SetCaption(const std::string& text);
  virtual void SetPanelElement(TFP_Element* element) { PanelElement = element; }
  // A file the component names that a compiled program needs beside it.
  struct TNamedFile {
    // As stored; the compiler finds it as the component itself does (ResolveDataFile).
    std::string Name;
    // A shared library: the libraries it needs from its own folder go with it.
    bool Library = false;
  };
  // In the order they are copied; a name that is empty is still listed when the
  // component always needs a file, so that the compile reports it missing.
  virtual std::vector<TNamedFile> NamedFiles() const { return {}; }

  void LayoutPins();
  void SetMirrored(bool value);

  // Drawing helpers for the classes' Paint.
  void DrawVerticalCaption(TCanvas& canvas, const std::string& text, TColor color);
  void DrawRotatedText(TCanvas& canvas, int x, const std::string& text, int degrees, int y);
  // Prefix and number (at most 20 characters) centred in the body, top 30 above its bottom.
  void DrawDesignator(TCanvas& canvas, TColor color);

  // Signal rules. Pin indexes are the caller's responsibility. While a run
  // links the component, they read and write its cells in the run's block.
  [[gnu::always_inline]] bool GetInputBit(int i) const {
    if (FRunCells) return CellInputBit(i);
    return GetInputBitOnPin(i);
  }
  [[gnu::always_inline]] Extended GetInputValue(int i) const {
    if (FRunCells) {
      const TInputCell& c = InCell(i);
      const Extended v = c.From() ? *c.From() : 0.0L;
      return c.Inverted() ? -v : v;
    }
    return GetInputValueOnPin(i);
  }
  // Out of line, as SetOutputBitOnPin: the run's way above is then small
  // enough to go into every Calculate.
  [[gnu::noinline]] bool GetInputBitOnPin(int i) const {
    const TBauteilPin& p = In(i);
    if (!p.Source) return !p.Inverted;
    return (p.ReadSource() >= 2.5L) != p.Inverted;
  }
  [[gnu::noinline]] Extended GetInputValueOnPin(int i) const {
    const TBauteilPin& p = In(i);
    Extended v = p.Source ? p.ReadSource() : 0.0L;
    return p.Inverted ? -v : v;
  }
  std::uint16_t GetInputWord(int i) const {
    Extended v = GetInputValue(i);
    if (v > 65535.0L) v = 65535.0L;
    if (!(v >= 0.0L)) return 0;
    return static_cast<std::uint16_t>(DelphiRound(v));
  }
  Extended GetInputLogicValue(int i) const {
    const TInputCell* c = FRunCells ? &InCell(i) : nullptr;
    const TBauteilPin* p = c ? nullptr : &In(i);
    const bool inverted = c ? c->Inverted() : p->Inverted;
    if (c ? !c->From() : !p->Source) return inverted ? 0.0L : 5.0L;
    const Extended v = c ? *c->From() : p->ReadSource();
    if (!inverted) return v;
    return v > 2.5L ? 0.0L : 5.0L;
  }
  std::string GetInputString(int i) const;

  [[gnu::always_inline]] void SetOutputBit(int i, bool bit) {
    if (FRunCells) {
      const unsigned how = RunOutput(i);
      if (!(how & kRunOutputShared)) {
        level::Set(OutCell(i), bit != ((how & kRunOutputInverted) != 0));
        return;
      }
    }
    SetOutputBitOnPin(i, bit);
  }
  // As SetOutputBit where `write` holds, else nothing. An output that is the
  // only one of its net is written without a branch on `write` (a level that
  // changes at random would mispredict it): the value goes to a cell nobody
  // reads when it is not to be written.
  [[gnu::always_inline]] void SetOutputBitWhere(int i, bool bit, bool write) {
    if (FRunCells) return CellOutputBitWhere(i, bit, write);
    if (write) SetOutputBitOnPin(i, bit);
  }
  // GetInputBit and SetOutputBitWhere for a class's cycle function (see
  // TCycleTraits::Calculate), which the cycle calls only while the
  // component's cells are in place: without the test for them.
  [[gnu::always_inline]] bool CellInputBit(int i) const {
    const TInputCell& c = InCell(i);
    if (!c.From()) return !c.Inverted();
    return level::High(c.From()) != c.Inverted();
  }
  [[gnu::always_inline]] void CellOutputBitWhere(int i, bool bit, bool write) {
    if (!(RunOutput(i) & kRunOutputShared)) return OwnCellOutputBitWhere(i, bit, write);
    if (write) SetOutputBitOnPin(i, bit);
  }
  // Whether the outputs below `count` are each the only one of its net,
  // and so written by OwnCellOutputBitWhere (a cycle function's path without
  // calls, see CellInputBit).
  bool CellOutputsOwn(int count) const {
    const std::uint64_t shared = 0xAAAA'AAAA'AAAA'AAAAULL >> (64 - 2 * std::clamp(count, 1, kRunOutputsInWord));
    return count <= 0 || (count <= kRunOutputsInWord && !(FRunOutputs & shared));
  }
  [[gnu::always_inline]] void OwnCellOutputBitWhere(int i, bool bit, bool write) {
    // The cell by a mask, not a choice, for the reason level::Set gives.
    const auto cell = reinterpret_cast<std::uintptr_t>(OutCell(i));
    const auto unread = reinterpret_cast<std::uintptr_t>(&FUnreadCell);
    const std::uintptr_t to = unread ^ ((cell ^ unread) & (0 - static_cast<std::uintptr_t>(write)));
    level::Set(reinterpret_cast<Extended*>(to), bit != ((RunOutput(i) & kRunOutputInverted) != 0));
  }
  // Out of line, so that the cycle's path above is small enough to inline.
  [[gnu::noinline]] void SetOutputBitOnPin(int i, bool bit) {
    TBauteilPin& p = Out(i);
    Extended level = (bit != p.Inverted) ? 5.0L : 0.0L;
    if (p.Drivers.size() <= 1) {
      p.Value = level;
      return;
    }
    p.DriverValue = level;
    bool high = false;
    for (const TBauteilPin* d : p.Drivers) high = high || d->DriverValue > 2.5L;
    Extended net = high ? 5.0L : 0.0L;
    for (TBauteilPin* d : p.Drivers) d->Value = net;
  }
  [[gnu::always_inline]] void SetOutputValue(int i, Extended v) {
    if (FRunCells) {
      const unsigned how = RunOutput(i);
      if (!(how & kRunOutputShared)) {
        *OutCell(i) = (how & kRunOutputInverted) ? -v : v;
        return;
      }
    }
    SetOutputValueOnPin(i, v);
  }
  [[gnu::noinline]] void SetOutputValueOnPin(int i, Extended v) {
    TBauteilPin& p = Out(i);
    WriteSum(p, p.Inverted ? -v : v);
  }
  void SetOutputLogicValue(int i, Extended v) {
    if (FRunCells) {
      const unsigned how = RunOutput(i);
      if (!(how & kRunOutputShared)) {
        if (how & kRunOutputInverted) v = v == 5.0L ? 0.0L : v == 0.0L ? 5.0L : -v;
        *OutCell(i) = v;
        return;
      }
    }
    TBauteilPin& p = Out(i);
    if (p.Inverted) v = v == 5.0L ? 0.0L : v == 0.0L ? 5.0L : -v;
    WriteSum(p, v);
  }
  void SetOutputString(int i, const std::string& text) { Out(i).SetText(text); }

 protected:
  const TBauteilPin& In(int i) const {
    assert(i >= 0 && i < static_cast<int>(Inputs.size()) && "input index out of range");
    return *Inputs[static_cast<std::size_t>(i)];
  }
  TBauteilPin& Out(int i) {
    assert(i >= 0 && i < static_cast<int>(Outputs.size()) && "output index out of range");
    return *Outputs[static_cast<std::size_t>(i)];
  }

 private:
  friend class TPlatine;
  const TInputCell& InCell(int i) const {
    assert(i >= 0 && i < static_cast<int>(Inputs.size()) && "input index out of range");
    return reinterpret_cast<const TInputCell*>(FRunCells)[-1 - i];
  }
  Extended* OutCell(int i) {
    assert(i >= 0 && i < static_cast<int>(Outputs.size()) && "output index out of range");
    return reinterpret_cast<Extended*>(FRunCells) + i;
  }
  // How a run writes output i: inverted, and shared with other outputs of its
  // net (then through the pins, which combine them). Outputs past those the
  // word holds always take the pins' way.
  static constexpr unsigned kRunOutputInverted = 1, kRunOutputShared = 2;
  static inline Extended FUnreadCell = 0;
  static constexpr int kRunOutputsInWord = 32;
  unsigned RunOutput(int i) const {
    return i < kRunOutputsInWord ? static_cast<unsigned>(FRunOutputs >> (2 * i)) & 3u : kRunOutputShared;
  }
  static void WriteSum(TBauteilPin& p, Extended v) {
    if (p.Drivers.size() <= 1) {
      p.Value = v;
      return;
    }
    p.DriverValue = v;
    Extended sum = 0;
    for (const TBauteilPin* d : p.Drivers) sum += d->DriverValue;
    for (TBauteilPin* d : p.Drivers) d->Value = sum;
  }
  bool ReplacePins(PinList& list, int& count, int n, const char* stem, bool inputs);
};

// Every simulation component except the macro instance: draws the standard symbol.
class TGrundBT : public TIOBauteil {
 public:
  TGrundBT() = default;
  TColor BodyColor1 = 0xFAFAFA;
  TColor BodyColor2 = 0xE0E0E0;

  void Paint(TCanvas& canvas) override;
  virtual void DrawPin(TCanvas& canvas, TBauteilPin& pin, bool isInput);
  virtual void DrawInversionCircle(TCanvas& canvas, int index, bool isInput);
  virtual void DrawPinStateLine(TCanvas& canvas, TBauteilPin& pin, bool isInput, bool high);
  virtual void PaintComponentStates(TCanvas& canvas);
  virtual void DrawPinStateArrow(TCanvas& canvas, TBauteilPin& pin, bool isInput, bool high);

  void DrawClockMark(TCanvas& canvas, int input);
  void PaintLineStates(TCanvas& canvas);
  // Set while the sheet's state displays refresh a picture they keep: the pin
  // lines and arrows that already show their pin's level are left as they are.
  static inline bool RefreshingStates = false;
  // "/" draws an overbar, "|" an edge arrow; the mark itself is not drawn.
  void DrawPinName(TCanvas& canvas, int x, const std::string& name, int y);

 protected:
  // Inputs lie on the left unless mirrored, outputs on the right.
  bool OnLeft(bool isInput) const { return isInput != Mirrored; }
  bool InputHigh(const TBauteilPin& pin) const;
};
