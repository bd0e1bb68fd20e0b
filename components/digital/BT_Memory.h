// The byte-wide memories: a RAM written on the falling edge of "|R/W" and a ROM,
// 256 bytes to 64 KB by their number of address inputs. Their contents travel in
// the component record and can be reloaded from a data file at every start and
// stop; the data-file format (pairs of upper-case hexadecimal digits) is read and
// written here, the memory editor that shows them is DLG_HexEditor.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "components/digital/BT_Digital.h"

constexpr int kMinAddressBits = 8;
constexpr int kMaxAddressBits = 16;
constexpr int kMemoryCapacity = 1 << kMaxAddressBits;

// The first `size` bytes of `image` from data-file text: cleared, then every pair of
// hexadecimal digits ("0".."9", "A".."F"; lower case is no digit here) within a line
// is the next byte, until `size` bytes are taken. Returns the number taken.
int ParseDataFile(std::string_view text, std::uint8_t* image, int size);
// The same from the file a component names (through ResolveDataFile), read only as far
// as `size` bytes need; a file that cannot be read, or a pipe, device or folder, reads
// as empty.
int LoadDataFile(std::string_view storedName, std::uint8_t* image, int size);
// One byte per line as two upper-case hexadecimal digits, lines ending in CR LF.
std::string DataFileText(const std::uint8_t* image, int size);

enum class MemoryKind { RAM, ROM };

const TDigitalMember& MemoryMember(MemoryKind kind);

class TBTMemory : public TBTDigital {
 public:
  explicit TBTMemory(MemoryKind kind);
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  std::string GetHint() const override;
  // The memory editor, a window of its own in the family's dialog library.
  int EditProperties() override;
  int EditInWindow();
  // The memory image goes with a compiled program only when it is read at the start.
  std::vector<TNamedFile> NamedFiles() const override {
    if (!AutoLoad) return {};
    return {{DataFile, false}};
  }

  const MemoryKind Kind;
  // Always the largest size: only the first Size() bytes are used, stored and edited.
  std::vector<std::uint8_t> Memory;
  // 0 hexadecimal, 1 binary, 2 decimal: the editor's view; not stored.
  int DisplayFormat = 0;
  bool AutoLoad = false;
  std::string DataFile;
  // -1 at start, so that the first cycle writes the outputs.
  int LastOutput = -1;

  // 8 .. 16; the inputs that carry the address.
  virtual int AddressBits() const = 0;
  // Never beyond the buffer, whatever count the inputs were given.
  int Size() const { return 1 << std::clamp(AddressBits(), kMinAddressBits, kMaxAddressBits); }
  std::uint16_t MaxAddress() const { return static_cast<std::uint16_t>(Size() - 1); }
  // The input count for `bits` address inputs.
  virtual int InputsFor(int bits) const = 0;

 protected:
  int Address() const;
  void WriteByte(int value);
  void ReadMemory(TReader& reader);
};

class TBTRAM final : public TBTMemory {
 public:
  TBTRAM() : TBTMemory(MemoryKind::RAM) {}
  void NameInputs() override;
  void SimStart() override;
  void Calculate() override;
  int AddressBits() const override { return InputCount - 9; }
  int InputsFor(int bits) const override { return bits + 9; }

  bool PrevRW = false;

 protected:
  void WriteFields(TWriter& writer) override;
  void ReadFields(TReader& reader, std::uint8_t version) override;
};

class TBTROM final : public TBTMemory {
 public:
  TBTROM() : TBTMemory(MemoryKind::ROM) {}
  void NameInputs() override;
  void Calculate() override;
  int AddressBits() const override { return InputCount; }
  int InputsFor(int bits) const override { return bits; }

 protected:
  void WriteFields(TWriter& writer) override;
  void ReadFields(TReader& reader, std::uint8_t version) override;
};
