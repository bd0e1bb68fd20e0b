// The Meilhaus ME-4600 board through its board library: analog inputs with a
// range, polarity and input mode per pin, four clamped analog outputs and four
// 8-bit digital ports with a direction each. Also what the Meilhaus board
// drivers share: the board row of their dialogs and the per-pin dialog.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hardware/framework/IO_Framework.h"

class IPropertySink;
class TPropRow;

namespace meilhaus {
constexpr int BoardCount = 32;
// "Karte #1".."Karte #32" (translated); the index is the board number.
const std::vector<std::string>& BoardItems();
// The board row of the dialogs, bound to `board` (kept within 0..31).
TPropRow* AddBoardRow(IPropertySink& sheet, int& board, int width = 130);
// "Eingang"/"Ausgang", translated.
std::vector<std::string> DirectionItems();
// A board number as a stored record or file may give it, kept to 0..31.
std::uint16_t ClampBoard(int board);
}  // namespace meilhaus

class TME4600AInPort : public TAInPort {
 public:
  static constexpr int MaxChannels = 32;
  // Pin settings in the free fields of the pin record.
  static int Range(const TPin& p) { return p.Extra[0] == 1 ? 1 : 0; }
  static bool Bipolar(const TPin& p) { return p.Mode2 != 0; }
  static bool Differential(const TPin& p) { return p.Mode1 != 0; }
  static std::int32_t RangeCode(const TPin& p);
  static std::int32_t ModeCode(const TPin& p);
  // "10 Volt, bipolar, differential".
  static std::string InfoLine(const TPin& p);

  TME4600AInPort();
  void SetChannelCount(int n);
  void MachEsJetzt() override;
  void SimStart() override;
};

class TME4600AOutPort : public TAOutPort {
 public:
  TME4600AOutPort();
  void MachEsJetzt() override;
  void SimStart() override;

 private:
  std::array<Extended, 4> memo_{};
};

class TME4600DPort : public TIOPort {
 public:
  explicit TME4600DPort(int number = 0);
  // 0 input, 1 output: caption and pin directions follow.
  void SetDirection(int direction);
  int Direction() const { return direction_; }
  void SetLetter(int number);
  int Number() const { return number_; }
  std::uint16_t LastWord() const { return lastWord_; }

  void MachEsJetzt() override;
  void SimStart() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;

 private:
  void Caption();
  int direction_ = 0;
  int number_ = 0;
  std::uint16_t lastWord_ = 0;
};

class TME4600 : public TIOInterface {
 public:
  enum : int { AIN, AOUT, PORT_A };
  TME4600();

  TME4600AInPort& AIn() const { return static_cast<TME4600AInPort&>(*Ports[AIN]); }
  TME4600DPort& DPort(int i) const { return static_cast<TME4600DPort&>(*Ports[static_cast<std::size_t>(PORT_A + i)]); }

  void SimStart() override;
  void setKonfigData() override;
  void getKonfigData() override;
  int ExecuteKonfigDialog() override;
  void readFromStream(TStream& stream, TReader& reader) override;
  std::string Praefix() const override { return "ME4600-"; }
  std::string BiboName() const override { return "Meilhaus\rME-4600"; }
  std::string Beschriftung() const override { return "ME-4600"; }
  std::vector<std::string> BaseClassNames() const override { return {"TIOInterface", "TIOPort"}; }

  // The pin dialog of an analog input pin; true on OK.
  static bool ConfigurePin(TPin& pin);

 private:
  void ApplyRows();
  int board_ = 0;
  int channels_ = 4;
  std::array<int, 4> directions_{};
  TPropRow* channelRow_ = nullptr;
  std::array<TPropRow*, 4> directionRows_{};
};
