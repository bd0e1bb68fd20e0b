// The screen programs of the text LCD: each a list of inserts placed at a row
// and column (a fixed text, a channel's value in one of several formats, the
// time or the date), rendered into four rows of 50 characters. Rendered texts
// are Windows-1252 bytes, as the display controller takes them (0xFF is its
// full block). No Qt here: the driver renders every cycle.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Types.h"

class TReader;
class TWriter;

namespace lcd {

constexpr int RowLength = 50;
constexpr int RowCount = 4;
constexpr int ProgramCount = 256;
constexpr int TypeCount = 13;
constexpr int MaxDigits = 50;

// "1x8" .. "4x20".
const std::vector<std::string>& TypeItems();
// The item texts of the insert kinds, in kind order.
const std::vector<std::string>& KindItems();

}  // namespace lcd

int LcdTypeRows(int type);
int LcdTypeColumns(int type);
// The controller's display-memory address of row 1..4 of a display type.
std::uint8_t LcdRowAddress(int type, int row);

enum TInsertKind : std::uint8_t {
  ikText = 0,
  ikInt,
  ikFixed,
  ikFloat,
  ikExp,
  ikHex,
  ikBool,
  ikBin,
  ikBar,
  ikTime,
  ikDate,
  ikString,
};

// What an unbound insert shows: rendering writes a typical value of its kind
// here first, so the editor shows full-width samples.
Extended& LcdSampleValue();
std::string& LcdSampleText();

class TInsert {
 public:
  int Row = 1;
  int Column = 1;
  std::uint8_t Kind = ikText;
  // The bound channel's value and text while running; nullptr: the samples.
  const Extended* ValueSource = nullptr;
  const std::string* TextSource = nullptr;
  std::string Text = "ABC";
  int Channel = 0;
  int Digits = 5;
  bool ZeroFill = false;
  bool Sign = true;
  bool FlushRight = true;
  int Decimals = 2;
  std::string HighText = "HIGH";
  std::string LowText = "LOW";

  void Assign(const TInsert& source) { *this = source; }
  // The display text; RenderInto reuses the caller's buffer.
  std::string Render();
  void RenderInto(std::string& out);
  std::string Descriptor() const;
  void WriteRecord(TWriter& writer) const;
  // Sources come back unbound.
  void ReadRecord(TReader& reader);
  void Unbind() {
    ValueSource = nullptr;
    TextSource = nullptr;
  }
};

class TLCDScreen {
 public:
  // Empty rows and one default insert.
  TLCDScreen();
  TLCDScreen(const TLCDScreen&) = delete;
  TLCDScreen& operator=(const TLCDScreen&) = delete;

  std::array<std::string, lcd::RowCount> Rows;
  std::vector<std::unique_ptr<TInsert>> Inserts;

  void Assign(const TLCDScreen& source);
  void ClearInserts() { Inserts.clear(); }
  // Every row 50 blanks, then the inserts in list order, later ones on top.
  void BuildRows();
  void WriteInserts(TWriter& writer) const;
  void ReadInserts(TReader& reader);

 private:
  std::string scratch_;
};
