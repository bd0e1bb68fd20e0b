// Reaching outside the program: starting a program or opening a document through
// the shell's "execute" (platform/Shell.h) on a falling input, with stored
// settings or with everything from input pins, and sending remote-control
// messages to the companion audio generator's window whenever a value changes.
#pragma once

#include <cstdint>
#include <string>

#include "core/FamilyMember.h"

// "|E" in. Window mode 0 normal, 1 minimised, 2 maximised; any other starts
// nothing. The mode has no other effect on this system.
class TBTEXE final : public TBTFamily {
 public:
  TBTEXE();

  static constexpr int kRecordVersion = 6;

  std::string File;
  std::string Parameters;
  std::string Action;
  int WindowMode = 0;

  void Init() override;
  void NameInputs() override;
  void SimStart() override { previousInput_ = false; }
  void Calculate() override;
  int EditProperties() override;
  std::string GetHint() const override;
  void Paint(TCanvas& canvas) override;
  std::vector<TNamedFile> NamedFiles() const override;

  // The shell's show command of a window mode; -1 for a mode that starts nothing.
  static int ShowCommand(int windowMode);

 protected:
  void WriteFields(TWriter& writer) override;
  void ReadFields(TReader& reader, std::uint8_t version) override;

 private:
  bool previousInput_ = false;
};

// "$PRG", "$PAR", "$DIR", "$ACT", "WS" (show command, rounded), "|E" in.
class TBTEXEPARAM final : public TBTFamily {
 public:
  TBTEXEPARAM();

  void NameInputs() override;
  void SimStart() override { previousInput_ = false; }
  void Calculate() override;
  void Paint(TCanvas& canvas) override;

 private:
  bool previousInput_ = false;
};

// "E" in. WM_USER to the audio generator's window "TTonvela": wParam the function
// code, lParam the rounded input, once per change within +-65535.
class TBtSendMessage final : public TBTFamily {
 public:
  TBtSendMessage();

  static constexpr int kFunctionCodes = 54;
  std::uint16_t FunctionCode = 33;  // "Power On/Off"

  void NameInputs() override;
  void SimStart() override { previousValue_ = -30000; }
  void Calculate() override;
  int EditProperties() override;
  std::string GetHint() const override;
  void Paint(TCanvas& canvas) override;

  // "33 - Power On/Off" and so on, in the language in use.
  static std::vector<std::string> FunctionTexts();

 protected:
  void WriteFields(TWriter& writer) override;
  void ReadFields(TReader& reader, std::uint8_t version) override;
  void ValidateRecord() override;

 private:
  Extended previousValue_ = -30000;
};
