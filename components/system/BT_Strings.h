// The text operations: constant, text to number, concatenation, the substring
// operations, comparison, character codes, a multiplexer, a hold latch and a
// first-in first-out buffer of text. Results are built in buffers the component
// keeps, so a cycle with steady texts allocates nothing.
#pragma once

#include <string>
#include <vector>

#include "components/system/BT_String.h"

class TBT_Str_Fest final : public TBTString {
 public:
  TBT_Str_Fest() : TBTString(StrKind::Const) {}
  std::string ConstText;

  int EditProperties() override;
  std::string GetHint() const override;
  // The only time the output is set: a change while running shows at the next start.
  void SimStart() override;

 protected:
  void WriteFields(TWriter& writer) override;
  void ReadFields(TReader& reader, std::uint8_t version) override;
};

class TBT_Str_Value final : public TBTString {
 public:
  TBT_Str_Value() : TBTString(StrKind::Value) {}
  void Calculate() override;
};

class TBTStrPlus final : public TBTString {
 public:
  TBTStrPlus() : TBTString(StrKind::Plus) {}
  void NameInputs() override;
  int EditProperties() override;
  void Calculate() override;

 private:
  std::string out_;
};

class TBTStrCopy final : public TBTString {
 public:
  TBTStrCopy() : TBTString(StrKind::Copy) {}
  void Calculate() override;

 private:
  std::string out_;
};

class TBTStrReplace final : public TBTString {
 public:
  TBTStrReplace() : TBTString(StrKind::Replace) {}
  void Calculate() override;

 private:
  // A text as characters: the key each is compared by and where its bytes start
  // (one offset more: the end).
  struct TChars {
    std::vector<char32_t> Keys;
    std::vector<std::size_t> Offsets;
    void Split(const std::string& text, bool upperCase);
  };
  TChars text_, old_;
  std::string out_;
};

class TBTStrCompare final : public TBTString {
 public:
  TBTStrCompare() : TBTString(StrKind::Compare) {}
  void Calculate() override;
};

class TBTStrChr final : public TBTString {
 public:
  TBTStrChr() : TBTString(StrKind::Chr) {}
  void Calculate() override;

 private:
  std::string out_;
};

class TBTStrASCII final : public TBTString {
 public:
  TBTStrASCII() : TBTString(StrKind::Ascii) {}
  void Calculate() override;
};

class TBTStrInsert final : public TBTString {
 public:
  TBTStrInsert() : TBTString(StrKind::Insert) {}
  void Calculate() override;

 private:
  std::string out_;
};

class TBTStrLength final : public TBTString {
 public:
  TBTStrLength() : TBTString(StrKind::Length) {}
  void Calculate() override;
};

class TBTStrPos final : public TBTString {
 public:
  TBTStrPos() : TBTString(StrKind::Pos) {}
  void Calculate() override;
};

class TBTStrTrim final : public TBTString {
 public:
  TBTStrTrim() : TBTString(StrKind::Trim) {}
  void Calculate() override;

 private:
  std::string out_;
};

class TBTStrUpper final : public TBTString {
 public:
  TBTStrUpper() : TBTString(StrKind::Upper) {}
  void Calculate() override;

 private:
  std::string out_;
};

class TBTStrIndex final : public TBTString {
 public:
  TBTStrIndex() : TBTString(StrKind::Index) {}
  void Calculate() override;

 private:
  std::string out_;
};

class TBTStrDelete final : public TBTString {
 public:
  TBTStrDelete() : TBTString(StrKind::Delete) {}
  void Calculate() override;

 private:
  std::string out_;
};

// A text FIFO: falling edges of "|W" append the input, falling edges of "|R" move
// the first N characters to "$Data"; "/CLR" low empties everything.
class TBTStrBuffer final : public TBTString {
 public:
  TBTStrBuffer() : TBTString(StrKind::Buffer) {}
  std::string BufferText;
  std::string DataText;
  bool LastWrite = false;
  bool LastRead = false;

  void Calculate() override;
  void SimStart() override;
  void SaveState(TIniFile& ini, const std::string& sheetName) override;
  void LoadState(TIniFile& ini, const std::string& sheetName, int unused) override;
};

// 2, 4, 8 or 16 text channels by the code 0..3; "EN", the select inputs the code
// needs, then the data inputs.
class TBTStrMux final : public TBTString {
 public:
  TBTStrMux() : TBTString(StrKind::Mux) {}
  void NameInputs() override;
  int EditProperties() override;
  void Calculate() override;
  void SimStart() override;

  void SetChannelCode(int code);
  int GetChannelCode() const;

 protected:
  void ValidateRecord() override;
};

// Passes the input while "/Hld" is high and holds the last text while it is low.
class TBTStrHold final : public TBTString {
 public:
  TBTStrHold() : TBTString(StrKind::Hold) {}
  std::string HeldText;

  void Calculate() override;
  void SimStart() override;
  void SaveState(TIniFile& ini, const std::string& sheetName) override;
  void LoadState(TIniFile& ini, const std::string& sheetName, int unused) override;
};
