// A number as text in a number format, and a text split at a separator
// character into 2 to 16 parts, the rest of the text to the last.
#pragma once

#include <string>
#include <vector>

#include "components/system/BT_String.h"
#include "core/Format.h"

class TBTStrFormat final : public TBTString {
 public:
  TBTStrFormat() : TBTString(StrKind::Format) {}
  TFormat Format;

  int EditProperties() override;
  void Calculate() override;
  void SimStart() override;

 protected:
  void WriteFields(TWriter& writer) override;
  void ReadFields(TReader& reader, std::uint8_t version) override;

 private:
  // The text is made again only when the value or the format changed.
  bool formatted_ = false;
  Extended value_ = 0;
  TFormat used_;
  std::string text_;
};

class TBTStrParts final : public TBTString {
 public:
  static constexpr int kDefaultSeparator = ';';
  TBTStrParts() : TBTString(StrKind::Parts) {}
  // A Windows-1252 code, 0..255.
  int Separator = kDefaultSeparator;

  // "$1" is the last output of the list, so it is drawn at the top.
  void NameOutputs() override;
  int EditProperties() override;
  void Calculate() override;

 protected:
  void WriteFields(TWriter& writer) override;
  void ReadFields(TReader& reader, std::uint8_t version) override;
  void ValidateRecord() override;

 private:
  std::string separator_;
  std::vector<std::string> parts_;
};
