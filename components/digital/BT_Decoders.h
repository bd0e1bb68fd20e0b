// The word-level combinational components: the bus driver, the address decoder,
// full adders, cascadable magnitude comparators, the BCD-to-1-of-10 and the
// BCD-to-seven-segment decoder. Words are built from input bits with bit 0 on
// the lowest-numbered pin of a group.
#pragma once

#include <cstdint>

#include "components/digital/BT_Options.h"

enum class WordKind { Bustreiber, Adressdekoder, ADD2, ADD4, ADD8, VGL4, VGL8, BCDDekoder, Seg7Decoder };

const TDigitalMember& WordMember(WordKind kind);

// What the members share: their body text.
class TBTWord : public TBTOptionsDigital {
 public:
  explicit TBTWord(WordKind kind) : TBTOptionsDigital(WordMember(kind)), Kind(kind) {}
  void Paint(TCanvas& canvas) override;
  const WordKind Kind;
};

// 2, 4, 8 or 16 data bits and "EN"; a disabled driver releases the bus.
class TBTBustreiber final : public TBTWord {
 public:
  TBTBustreiber() : TBTWord(WordKind::Bustreiber) {}
  void NameInputs() override;
  void NameOutputs() override;
  void SimStart() override;
  void Calculate() override;
  int EditProperties() override;

  // 0..3 for 2, 4, 8 and 16 bits, derived from the input count.
  int WidthIndex() const;
  void SetWidth(int index);

 protected:
  void ValidateRecord() override;

 private:
  void Release();
};

// "CS" high while the address on 2, 4, 8 or 16 inputs lies in low..high.
class TBTAdressdekoder final : public TBTWord {
 public:
  static constexpr std::uint32_t kMaxAddress = 0xFFFF;
  TBTAdressdekoder() : TBTWord(WordKind::Adressdekoder) {}
  void NameInputs() override;
  void NameOutputs() override;
  void Calculate() override;
  int EditProperties() override;
  std::string GetHint() const override;

  int WidthIndex() const;
  void SetWidth(int index);

  std::uint32_t Low = 0;
  std::uint32_t High = 0;

 protected:
  // Both addresses as 4 raw little-endian bytes, no type tags.
  void WriteFields(TWriter& writer) override;
  void ReadFields(TReader& reader, std::uint8_t version) override;
  void ValidateRecord() override;
};

template <int M>
class TBTAdder final : public TBTWord {
 public:
  TBTAdder();
  void NameInputs() override;
  void NameOutputs() override;
  void SimStart() override;
  void Calculate() override;
};

template <int M>
class TBTComparator final : public TBTWord {
 public:
  TBTComparator();
  void NameInputs() override;
  void NameOutputs() override;
  void SimStart() override;
  void Calculate() override;
};

class TBTBCDDekoder final : public TBTWord {
 public:
  TBTBCDDekoder() : TBTWord(WordKind::BCDDekoder) {}
  void NameInputs() override;
  void NameOutputs() override;
  void SimStart() override;
  void Calculate() override;
};

class TBTSeg7Decoder final : public TBTWord {
 public:
  TBTSeg7Decoder() : TBTWord(WordKind::Seg7Decoder) {}
  void NameInputs() override;
  void NameOutputs() override;
  void SimStart() override;
  void Calculate() override;

  // The input value the segments show; -1 after start.
  int LastValue = -1;
};

using TBTADD2 = TBTAdder<2>;
using TBTADD4 = TBTAdder<4>;
using TBTADD8 = TBTAdder<8>;
using TBTVGL4 = TBTComparator<4>;
using TBTVGL8 = TBTComparator<8>;

extern template class TBTAdder<2>;
extern template class TBTAdder<4>;
extern template class TBTAdder<8>;
extern template class TBTComparator<4>;
extern template class TBTComparator<8>;
