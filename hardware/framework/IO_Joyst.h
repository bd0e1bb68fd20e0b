// Game controllers as component outputs: the joystick (three axes, four
// buttons) and the game pad (six axes, the point-of-view hat, a 32-bit button
// word). Each port opens the controller at start, polls it at most every
// 25 ms and is disabled for the run when the controller is missing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hardware/framework/IO_Framework.h"
#include "platform/Joystick.h"

// The dialogs' entries: "Kein", then every device that answers, as
// "Joystick #" and its number; a stored number whose device does not answer
// keeps an entry of its own, marked as not present. numbers: the joystick
// number of each entry.
void JoystickChoices(int stored, std::vector<std::string>& names, std::vector<int>& numbers);

// What every controller port does: open at start, poll when due.
class TJoystickPoller {
 public:
  // Disabled for the run when number is 0, above the device count, or the
  // device does not answer.
  void Start(int number);
  void Stop();
  bool Disabled() const { return !device_; }
  // True when a poll was due and the device answered; State then holds it.
  bool Poll();
  TJoystickState State;

 private:
  std::unique_ptr<IJoystickDevice> device_;
  std::uint32_t lastPoll_ = 0;
};

// A port of a controller: polls its own device and shows what it read.
template <class TBase>
class TControllerPort : public TBase {
 public:
  TJoystickPoller Poller;
  void SimStart() override {
    TBase::SimStart();
    Poller.Start(this->BaseAddress);
  }
  void SimStop() override {
    Poller.Stop();
    TBase::SimStop();
  }
  void MachEsJetzt() override {
    if (Poller.Poll()) Show(Poller.State);
  }
 protected:
  virtual void Show(const TJoystickState& state) = 0;
};

class TJoystickAInPort : public TControllerPort<TAInPort> {
 public:
  TJoystickAInPort();

 protected:
  void Show(const TJoystickState& state) override;
};

class TJoystickDInPort : public TControllerPort<TDInPort> {
 public:
  TJoystickDInPort();

 protected:
  void Show(const TJoystickState& state) override;
};

class TGamePadAchsenPort : public TControllerPort<TAInPort> {
 public:
  TGamePadAchsenPort();

 protected:
  void Show(const TJoystickState& state) override;
};

class TGamePadSteuerPort : public TControllerPort<TDInPort> {
 public:
  TGamePadSteuerPort();

 protected:
  void Show(const TJoystickState& state) override;
};

class TGamePadButtonPort : public TControllerPort<TDInPort> {
 public:
  TGamePadButtonPort();

 protected:
  void Show(const TJoystickState& state) override;
};

// The two drivers differ in their ports and names only.
class TJoystickDriverBase : public TIOInterface {
 public:
  void getKonfigData() override;
  void setKonfigData() override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void WriteSettings(TIniFile& ini, const std::string& section) override;
  void ReadSettings(TIniFile& ini, const std::string& section) override;
  std::string Praefix() const override { return "JS"; }

  // The dialog's entries and the joystick number each stands for.
  std::vector<std::string> JoystickNames;
  std::vector<int> JoystickNumbers;

 protected:
  virtual void BuildPorts() = 0;
  // The pins of each port, as BuildPorts makes them: a record that brings others is not taken.
  virtual std::vector<std::size_t> PinCounts() const = 0;
};

class TJoystick : public TJoystickDriverBase {
 public:
  TJoystick();
  std::string BiboName() const override { return "Joystick"; }
  std::string Beschriftung() const override { return "Joystick"; }

 protected:
  void BuildPorts() override;
  std::vector<std::size_t> PinCounts() const override;
};

class TGamePad : public TJoystickDriverBase {
 public:
  TGamePad();
  std::string BiboName() const override { return "GamePad"; }
  std::string Beschriftung() const override { return "GamePad"; }

 protected:
  void BuildPorts() override;
  std::vector<std::size_t> PinCounts() const override;
};
