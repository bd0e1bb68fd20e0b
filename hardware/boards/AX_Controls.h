// The vendors' device controls as the drivers see them: one operation per
// dispatch member used, the identifiers kept as data. A wrapper exists only
// with its control: Create answers none when the control cannot be made.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ActiveX.h"

class TOleControl {
 public:
  virtual ~TOleControl() = default;
  TOleControl(const TOleControl&) = delete;
  TOleControl& operator=(const TOleControl&) = delete;

  const std::string& ClassId() const { return classId_; }
  const std::string& InterfaceId() const { return interfaceId_; }
  activex::IDispatchObject& Dispatch() { return *dispatch_; }

 protected:
  TOleControl(std::string classId, std::string interfaceId, std::unique_ptr<activex::IDispatchObject> dispatch)
      : classId_(std::move(classId)), interfaceId_(std::move(interfaceId)), dispatch_(std::move(dispatch)) {}
  // Any failure of the creation leaves none and is not reported.
  static std::unique_ptr<activex::IDispatchObject> TryCreate(const std::string& classId, void* owner);

 private:
  std::string classId_;
  std::string interfaceId_;
  std::unique_ptr<activex::IDispatchObject> dispatch_;
};

// A wrapper class with the identifiers of its control: ClassIdText, or Ids
// with the class id among them. TSelf befriends this base, which makes it.
template <class TSelf, class TBase = TOleControl>
class TOleControlOf : public TBase {
 public:
  static std::unique_ptr<TSelf> Create(void* owner = nullptr) {
    auto d = TOleControl::TryCreate(ClassIdOf(), owner);
    return d ? std::unique_ptr<TSelf>(new TSelf(std::move(d))) : nullptr;
  }

 protected:
  using TBase::TBase;

 private:
  static const char* ClassIdOf() {
    if constexpr (requires { TSelf::Ids.ClassId; }) return TSelf::Ids.ClassId;
    else return TSelf::ClassIdText;
  }
};

// The two Voltcraft controls differ only in their identifiers and in whether
// the device is closed.
struct TVoltcraftIds {
  const char* ClassId;
  const char* InterfaceId;
  std::int32_t Open, Close, Analog, Digital;  // Close 0: not a member
};

class TVoltcraftControl : public TOleControl {
 public:
  bool Open(std::int16_t device);
  // Only where the control has the member.
  void Close();
  bool HasClose() const { return ids_.Close != 0; }
  double GetAnalog(std::int16_t device, std::int16_t channel);
  void SetAnalog(std::int16_t device, std::int16_t channel, double value);
  std::int16_t GetDigital(std::int16_t device);
  void SetDigital(std::int16_t device, std::int16_t value);

 protected:
  TVoltcraftControl(const TVoltcraftIds& ids, std::unique_ptr<activex::IDispatchObject> dispatch)
      : TOleControl(ids.ClassId, ids.InterfaceId, std::move(dispatch)), ids_(ids) {}

 private:
  const TVoltcraftIds& ids_;
};

class TAD_USB2XX : public TOleControlOf<TAD_USB2XX, TVoltcraftControl> {
 public:
  static const TVoltcraftIds Ids;

 private:
  friend TOleControlOf;
  explicit TAD_USB2XX(std::unique_ptr<activex::IDispatchObject> d) : TOleControlOf(Ids, std::move(d)) {}
};

class TAD_USB : public TOleControlOf<TAD_USB, TVoltcraftControl> {
 public:
  static const TVoltcraftIds Ids;

 private:
  friend TOleControlOf;
  explicit TAD_USB(std::unique_ptr<activex::IDispatchObject> d) : TOleControlOf(Ids, std::move(d)) {}
};

// The LabJack U12's control: a four-channel sample, the packing of four
// numbers, and the update of outputs, directions, states and counter.
class TLjackuwx : public TOleControlOf<TLjackuwx> {
 public:
  static constexpr const char* ClassIdText = "{E46BCC05-8469-11D5-B00B-00008654A834}";
  static constexpr const char* InterfaceIdText = "{E46BCC03-8469-11D5-B00B-00008654A834}";
  enum : std::int32_t { kSample = 1, kPack = 2, kUpdate = 6 };

  // The result is the control's error code, which the driver does not use.
  std::int32_t AISample(std::int32_t& localId, std::int32_t& ioState, std::int32_t led, std::int32_t channels,
                        std::int32_t gains, std::int32_t& overVoltage, float (&volts)[4]);
  std::int32_t Pack(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d);
  std::int32_t Update(std::int32_t& localId, std::int32_t dDirections, std::int32_t ioDirections, std::int32_t& dStates,
                      std::int32_t& ioStates, std::int32_t resetCounter, double& count, float out0, float out1);

 private:
  friend TOleControlOf;
  explicit TLjackuwx(std::unique_ptr<activex::IDispatchObject> d)
      : TOleControlOf(ClassIdText, InterfaceIdText, std::move(d)) {}
};

// The owner the BMC controls are created with: the main window, once the
// program has one (none before, and in tests).
void SetControlOwner(void* owner);
void* ControlOwner();

// The members the meM boards' controls share, each control under its own ids.
struct TmeMMembers {
  std::int32_t CardId, DisableErrors, Refresh, WritePort, ReadPort;
};

class TmeMControl : public TOleControl {
 public:
  void SetCardId(std::int32_t id);
  void SetDisableErrors(bool disable);
  void WritePort(std::int16_t port, std::int32_t value);
  std::int32_t ReadPort(std::int16_t port);
  void Refresh();

 protected:
  TmeMControl(const char* classId, const char* interfaceId, const TmeMMembers& members,
              std::unique_ptr<activex::IDispatchObject> d)
      : TOleControl(classId, interfaceId, std::move(d)), members_(members) {}

 private:
  TmeMMembers members_;
};

// The meM-PIO's control (three 8255-style ports).
class TmeMPIO : public TOleControlOf<TmeMPIO, TmeMControl> {
 public:
  static constexpr const char* ClassIdText = "{EF954698-F5A8-11D3-8314-00105A3831C1}";
  static constexpr const char* InterfaceIdText = "{EF954696-F5A8-11D3-8314-00105A3831C1}";
  static const TmeMMembers Members;
  enum : std::int32_t { kDirPort1 = 5, kDirPort2 = 6, kDirPort3L = 7, kDirPort3H = 8 };

  // dispid one of kDirPort1 .. kDirPort3H; 0 input, 1 output.
  void SetDirection(std::int32_t dispid, std::int32_t output);

 private:
  friend TOleControlOf;
  explicit TmeMPIO(std::unique_ptr<activex::IDispatchObject> d)
      : TOleControlOf(ClassIdText, InterfaceIdText, Members, std::move(d)) {}
};

// The meM-ADDA's and meM-ADfo's controls: the same members under their own identifiers.
struct TmeMADIds {
  const char* ClassId;
  const char* InterfaceId;
};

class TmeMADControl : public TmeMControl {
 public:
  static const TmeMMembers Members;
  enum : std::int32_t { kReadAnalog = 9, kWriteAnalog = 10 };
  float ReadAnalog(std::int16_t channel);
  void WriteAnalog(std::int16_t channel, float value);

 protected:
  TmeMADControl(const TmeMADIds& ids, std::unique_ptr<activex::IDispatchObject> d)
      : TmeMControl(ids.ClassId, ids.InterfaceId, Members, std::move(d)) {}
};

class TmeMADDA : public TOleControlOf<TmeMADDA, TmeMADControl> {
 public:
  static const TmeMADIds Ids;

 private:
  friend TOleControlOf;
  explicit TmeMADDA(std::unique_ptr<activex::IDispatchObject> d) : TOleControlOf(Ids, std::move(d)) {}
};

class TmeMADfo : public TOleControlOf<TmeMADfo, TmeMADControl> {
 public:
  static const TmeMADIds Ids;

 private:
  friend TOleControlOf;
  explicit TmeMADfo(std::unique_ptr<activex::IDispatchObject> d) : TOleControlOf(Ids, std::move(d)) {}
};

// The PC16/PC20's control.
class TPC20 : public TOleControlOf<TPC20> {
 public:
  static constexpr const char* ClassIdText = "{E827D883-C8F2-11CF-BC1A-0080489D4CB5}";
  static constexpr const char* InterfaceIdText = "{E827D881-C8F2-11CF-BC1A-0080489D4CB5}";
  enum : std::int32_t {
    kCardId = 2,
    kReadAnalog = 3,
    kWriteAnalog = 4,
    kDigitalLine = 5,
    kDirPin01to08 = 6,
    kAnalogInRange = 10
  };

  void SetCardId(std::int32_t id);
  // group 0..3: lines 1..8 .. 25..32; 0 input, 1 output.
  void SetDirection(int group, std::int32_t output);
  void SetAnalogInRange(std::int32_t range);
  double ReadAnalog(std::int32_t channel);
  void WriteAnalog(std::int32_t channel, double value);
  std::int32_t GetLine(std::int32_t line);
  void SetLine(std::int32_t line, std::int32_t value);

 private:
  friend TOleControlOf;
  explicit TPC20(std::unique_ptr<activex::IDispatchObject> d)
      : TOleControlOf(ClassIdText, InterfaceIdText, std::move(d)) {}
};

// The generic LibadX control: a device opened by a text name.
class TLIBADX : public TOleControlOf<TLIBADX> {
 public:
  static constexpr const char* ClassIdText = "{85D570E9-3167-46DC-B6DE-116150A92B8D}";
  static constexpr const char* InterfaceIdText = "{FBC4D7BD-9812-4A8C-A9F5-2F8C40964256}";
  enum : std::int32_t {
    kOpen = 1,
    kClose = 2,
    kAnalogIn = 15,
    kAnalogOut = 16,
    kDigitalIn = 17,
    kDigitalOut = 18,
    kLineIn = 19,
    kLineOut = 20,
    kDirection = 21
  };

  bool Open(const std::string& name);
  void Close();
  float AnalogIn(std::int32_t index, std::int32_t range);
  void AnalogOut(std::int32_t index, std::int32_t range, float value);
  std::int32_t DigitalIn(std::int32_t index);
  void DigitalOut(std::int32_t index, std::int32_t value);
  bool LineIn(std::int32_t index, std::int32_t line);
  void LineOut(std::int32_t index, std::int32_t line, bool value);
  void Direction(std::int32_t index, std::int32_t value);

 private:
  friend TOleControlOf;
  explicit TLIBADX(std::unique_ptr<activex::IDispatchObject> d)
      : TOleControlOf(ClassIdText, InterfaceIdText, std::move(d)) {}
};
