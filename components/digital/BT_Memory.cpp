#include "components/digital/BT_Memory.h"

#include <cstdio>

#include "core/DataFiles.h"
#include "core/PropertySink.h"
#include "platform/Files.h"
#include "platform/Graphics.h"
#include "platform/ObjectStream.h"
#include "platform/ReadReasons.h"
#include "platform/Streams.h"

namespace {

constexpr int kDataInputs = 8;

const TDigitalMember kMemoryMembers[] = {
    {{"RAM", "RAM", "RAM"}, {"RAM", "RAM", "RAM"}, 17, 17, 25, 8, 18385, true, false},
    {{"ROM", "ROM", "ROM"}, {"ROM", "ROM", "ROM"}, 10, 8, 16, 8, 18390, true, false},
};

// Upper case only: the editor upper-cases what the user types, files are taken as written.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

const TDigitalMember& MemoryMember(MemoryKind kind) { return kMemoryMembers[static_cast<int>(kind)]; }

namespace {

// Takes pairs of hexadecimal digits within a line into the image, one character at a
// time, so that a file can come in pieces of any size.
class TDataFileScan {
 public:
  TDataFileScan(std::uint8_t* image, int size) : image_(image), size_(size) {
    std::fill(image, image + size, std::uint8_t{0});
  }
  void Feed(std::string_view text) {
    for (const char c : text) {
      if (Full()) return;
      // A pair never spans two lines.
      if (c == '\n') {
        pending_ = -1;
        continue;
      }
      const int digit = HexDigit(c);
      if (pending_ >= 0 && digit >= 0) {
        image_[taken_++] = static_cast<std::uint8_t>(pending_ * 16 + digit);
        pending_ = -1;
      } else {
        pending_ = digit;
      }
    }
  }
  bool Full() const { return taken_ >= size_; }
  int Taken() const { return taken_; }

 private:
  std::uint8_t* image_;
  int size_;
  int taken_ = 0;
  int pending_ = -1;  // a digit that waits for its partner
};

}  // namespace

int ParseDataFile(std::string_view text, std::uint8_t* image, int size) {
  TDataFileScan scan(image, size);
  scan.Feed(text);
  return scan.Taken();
}

// Read no further than the memory needs: the file may be far larger than the memory
// (or no file at all, but a pipe or a device that never ends).
int LoadDataFile(std::string_view storedName, std::uint8_t* image, int size) {
  TDataFileScan scan(image, size);
  const std::string path = ResolveDataFile(storedName);
  try {
    if (!path.empty() && !scan.Full())
      files::ReadFilePieces(path, [&scan](std::string_view piece) {
        scan.Feed(piece);
        return !scan.Full();
      });
  } catch (const files::EFileError&) {
    // A missing or unreadable file leaves the memory zero, without a message.
    return ParseDataFile({}, image, size);
  }
  return scan.Taken();
}

std::string DataFileText(const std::uint8_t* image, int size) {
  std::string text;
  text.reserve(static_cast<std::size_t>(size) * 4);
  for (int i = 0; i < size; ++i) {
    char line[5];
    std::snprintf(line, sizeof line, "%02X\r\n", image[i]);
    text += line;
  }
  return text;
}

// ---- TBTMemory ----

TBTMemory::TBTMemory(MemoryKind kind)
    : TBTDigital(MemoryMember(kind)), Kind(kind), Memory(static_cast<std::size_t>(kMemoryCapacity), 0) {}

void TBTMemory::NameOutputs() {
  const int n = static_cast<int>(Outputs.size());
  for (int i = 0; i < n; ++i) Outputs[static_cast<std::size_t>(i)]->Name = "D" + std::to_string(n - 1 - i);
}

void TBTMemory::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  DrawVerticalCaption(canvas, Kind == MemoryKind::RAM ? "RAM" : "ROM", clr::Black);
}

// At start and, through SimStop, at stop: with auto-load on, whatever a run wrote
// is replaced by the file's contents again.
void TBTMemory::SimStart() {
  LastOutput = -1;
  if (AutoLoad) LoadDataFile(DataFile, Memory.data(), Size());
}

std::string TBTMemory::GetHint() const {
  std::string hint = TBTDigital::GetHint() + "\r" + std::to_string(Size()) + " Bytes";
  const std::string name = files::ExtractFileName(DataFile);
  if (AutoLoad && !name.empty()) hint += "\r" + name;
  return hint;
}

int TBTMemory::Address() const { return static_cast<int>(ReadWord(0, AddressBits())); }

// Output 0 is bit 7, output 7 bit 0.
void TBTMemory::WriteByte(int value) {
  WriteWord(0, kDataInputs, static_cast<std::uint32_t>(value));
  LastOutput = value;
}

// The record's memory block is as long as the address inputs say: a count that gives
// no valid size, or a block longer than what is left, cannot be read on.
void TBTMemory::ReadMemory(TReader& reader) {
  const int bits = AddressBits();
  if (bits < kMinAddressBits || bits > kMaxAddressBits)
    throw EReadError(readreason::Text(readreason::kMemorySize, {GetTypeName(), std::to_string(InputCount)}));
  const int size = 1 << bits;
  if (reader.BytesLeft() < size)
    throw EReadError(readreason::Text(readreason::kMemoryBeyondStream,
                                      {GetTypeName(), std::to_string(size), std::to_string(reader.BytesLeft())}));
  reader.Read(Memory.data(), static_cast<std::size_t>(size));
}

// ---- TBTRAM ----

void TBTRAM::NameInputs() {
  const int n = static_cast<int>(Inputs.size());
  const int addressBits = n - 1 - kDataInputs;
  for (int i = 0; i < n; ++i) {
    auto& name = Inputs[static_cast<std::size_t>(i)]->Name;
    if (i == n - 1) name = "|R/W";
    else if (i < addressBits) name = "A" + std::to_string(i);
    else name = "Di" + std::to_string(i - addressBits);
  }
}

void TBTRAM::SimStart() {
  TBTMemory::SimStart();
  PrevRW = false;
}

void TBTRAM::Calculate() {
  const bool rw = GetInputBit(InputCount - 1);
  int value = LastOutput;
  if (rw) {
    value = Memory[static_cast<std::size_t>(Address())];
  } else if (PrevRW) {
    Memory[static_cast<std::size_t>(Address())] = static_cast<std::uint8_t>(ReadWord(AddressBits(), kDataInputs));
  }
  if (value != LastOutput) WriteByte(value);
  PrevRW = rw;
}

void TBTRAM::WriteFields(TWriter& writer) {
  writer.WriteBoolean(AutoLoad);
  writer.WriteString(DataFile);
  writer.Write(Memory.data(), static_cast<std::size_t>(Size()));
}

// Before version 2 the record ends with the component record.
void TBTRAM::ReadFields(TReader& reader, std::uint8_t version) {
  if (version < 2) return;
  AutoLoad = reader.ReadBoolean();
  DataFile = reader.ReadString();
  ReadMemory(reader);
}

// ---- TBTROM ----

void TBTROM::NameInputs() {
  for (std::size_t i = 0; i < Inputs.size(); ++i) Inputs[i]->Name = "A" + std::to_string(i);
}

void TBTROM::Calculate() {
  const int value = Memory[static_cast<std::size_t>(Address())];
  if (value != LastOutput) WriteByte(value);
}

// The contents come first here, unlike the RAM's record.
void TBTROM::WriteFields(TWriter& writer) {
  writer.Write(Memory.data(), static_cast<std::size_t>(Size()));
  writer.WriteBoolean(AutoLoad);
  writer.WriteString(DataFile);
}

void TBTROM::ReadFields(TReader& reader, std::uint8_t version) {
  ReadMemory(reader);
  if (version < 2) return;
  AutoLoad = reader.ReadBoolean();
  DataFile = reader.ReadString();
}

int TBTMemory::EditProperties() { return dialogs::ShowOwnWindow(*this); }
