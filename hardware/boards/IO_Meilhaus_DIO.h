// The Meilhaus digital I/O boards through their board libraries: the ME-630
// relay and input board, the ME-94/95/96 port boards (one class, a table by
// board kind), and the single-port ME-1400, ME-8100 and ME-1000 whose port
// letter and direction are chosen in the dialog.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hardware/framework/IO_Framework.h"

class TPropRow;
class TVendorBinding;

// ---- ME-630 ----

class TME630Relais : public TDOutPort {
 public:
  TME630Relais();
  void MachEsJetzt() override;
};
class TME630TTLIn : public TDInPort {
 public:
  TME630TTLIn();
  void MachEsJetzt() override;
};
class TME630OptoIn : public TDInPort {
 public:
  TME630OptoIn();
  void MachEsJetzt() override;
};

class TME630 : public TIOInterface {
 public:
  TME630();
  void SimStart() override;
  void setKonfigData() override;
  void getKonfigData() override;
  int ExecuteKonfigDialog() override;
  void readFromStream(TStream& stream, TReader& reader) override;
  std::string Praefix() const override { return "ME630-"; }
  std::string BiboName() const override { return "Meilhaus\rME-630"; }
  std::string Beschriftung() const override { return "ME-630"; }

 private:
  int board_ = 0;
};

// ---- ME-94, ME-95, ME-96 ----

class TME9xDIOPort : public TIOPort {
 public:
  // The port's place on the boards: what it does is looked up by this and the kind.
  enum TRole : int { AIn, BIn, CIn, AOut, BOut, RoleCount };
  explicit TME9xDIOPort(TRole role);
  int Kind = 0;
  TRole Role() const { return role_; }
  void MachEsJetzt() override;
  void SimStart() override;

 private:
  TRole role_;
  std::int32_t lastWord_ = -1;
};
class TME9xAINPort : public TME9xDIOPort {
 public:
  TME9xAINPort() : TME9xDIOPort(AIn) {}
};
class TME9xBINPort : public TME9xDIOPort {
 public:
  TME9xBINPort() : TME9xDIOPort(BIn) {}
};
class TME9xCINPort : public TME9xDIOPort {
 public:
  TME9xCINPort() : TME9xDIOPort(CIn) {}
};
class TME9xAOutPort : public TME9xDIOPort {
 public:
  TME9xAOutPort() : TME9xDIOPort(AOut) {}
};
class TME9xBOutPort : public TME9xDIOPort {
 public:
  TME9xBOutPort() : TME9xDIOPort(BOut) {}
};

class TME9x : public TIOInterface {
 public:
  enum : int { ME94, ME95, ME96 };
  explicit TME9x(int kind);
  int Kind() const { return kind_; }
  void SimStart() override;
  void setKonfigData() override;
  void getKonfigData() override;
  int ExecuteKonfigDialog() override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void UpdatePorts() override;
  std::string Praefix() const override;
  std::string BiboName() const override;
  std::string Beschriftung() const override;

 private:
  void MakePorts();
  int kind_;
  int board_ = 0;
};
class TME94 : public TME9x {
 public:
  TME94() : TME9x(ME94) {}
};
class TME95 : public TME9x {
 public:
  TME95() : TME9x(ME95) {}
};
class TME96 : public TME9x {
 public:
  TME96() : TME9x(ME96) {}
};

// ---- the single-port boards ----

// A port whose letter and direction the dialog chooses.
class TMELetterPort : public TIOPort {
 public:
  int Letter() const { return letter_; }
  int Direction() const { return IsInput ? 0 : 1; }
  // Names the port and its pins for the letter; the new pins take the port's direction.
  virtual void Relabel(int letter);
  virtual int LetterCount() const = 0;
  virtual int BitCount() const = 0;
  virtual const char* Board() const = 0;
  void SetDirection(int direction);
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;

 protected:
  int letter_ = 0;
};

class TME1400DIOPort : public TMELetterPort {
 public:
  TME1400DIOPort();
  // The library's port number of the letter: A..F are 0, 1, 2, 8, 9, 10.
  int LibraryPort() const;
  int LetterCount() const override { return 6; }
  int BitCount() const override { return 8; }
  const char* Board() const override { return "ME-1400"; }
  void MachEsJetzt() override;
  void SimStart() override;

 private:
  std::int32_t lastWord_ = -1;
};

class TME8100DIOPort : public TMELetterPort {
 public:
  TME8100DIOPort();
  int DriverMode = 0;  // 0 sink, 1 source
  void Relabel(int letter) override;
  int LetterCount() const override { return 2; }
  int BitCount() const override { return 16; }
  const char* Board() const override { return "ME-8100"; }
  void MachEsJetzt() override;
  void SimStart() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;

 private:
  std::int32_t lastWord_ = -1;
  // Not reset by a start: an enable low from the first start releases nothing.
  int lastEnable_ = 0;
};

class TME1000DIOPort : public TMELetterPort {
 public:
  TME1000DIOPort();
  int LetterCount() const override { return 4; }
  int BitCount() const override { return 32; }
  const char* Board() const override { return "ME-1000"; }
  void MachEsJetzt() override;
  void SimStart() override;

 private:
  // Not reset by a start: a port all low at the first start is not written.
  std::uint32_t lastValue_ = 0;
};

// The driver of one such port: board, "Port" and "Richtung" rows.
class TMESinglePortBoard : public TIOInterface {
 public:
  TMELetterPort& Port() const { return static_cast<TMELetterPort&>(*Ports[0]); }
  void SimStart() override;
  void setKonfigData() override;
  void getKonfigData() override;
  int ExecuteKonfigDialog() override;
  void readFromStream(TStream& stream, TReader& reader) override;

 protected:
  TMESinglePortBoard(std::unique_ptr<TMELetterPort> port, const char* name);
  virtual TVendorBinding& Library() const = 0;
  // The dialog's change event: the pins follow the chosen letter at once.
  virtual void RowsChanged();
  // ME-1400 relabels before it sets the direction; the others the other way round.
  virtual void ApplyPort();

  int board_ = 0;
  int letter_ = 0;
  int direction_ = 1;
  TPropRow* letterRow_ = nullptr;
  TPropRow* directionRow_ = nullptr;
};

class TME1400 : public TMESinglePortBoard {
 public:
  TME1400();
  std::string Praefix() const override { return "ME1400-"; }
  std::string BiboName() const override { return "Meilhaus\rME-1400 Port"; }
  std::string Beschriftung() const override { return "ME-1400"; }

 protected:
  TVendorBinding& Library() const override;
  void ApplyPort() override;
};

class TME8100 : public TMESinglePortBoard {
 public:
  TME8100();
  TME8100DIOPort& Port8100() const { return static_cast<TME8100DIOPort&>(*Ports[0]); }
  void getKonfigData() override;
  void setKonfigData() override;
  int ExecuteKonfigDialog() override;
  std::string Praefix() const override { return "ME8100-"; }
  std::string BiboName() const override { return "Meilhaus\rME-8100 Port"; }
  std::string Beschriftung() const override { return "ME-8100"; }

 protected:
  TVendorBinding& Library() const override;
  void RowsChanged() override;

 private:
  int mode_ = 0;
  TPropRow* modeRow_ = nullptr;
};

class TME1000 : public TMESinglePortBoard {
 public:
  TME1000();
  void WriteSettings(TIniFile& ini, const std::string& section) override;
  void ReadSettings(TIniFile& ini, const std::string& section) override;
  std::string Praefix() const override { return "ME1000-"; }
  std::string BiboName() const override { return "Meilhaus\rME-1000 Port"; }
  std::string Beschriftung() const override { return "ME-1000"; }

 protected:
  TVendorBinding& Library() const override;
};
