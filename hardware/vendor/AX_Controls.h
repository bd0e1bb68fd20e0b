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

class TAD_USB2XX : public TVoltcraftControl {
 public:
  static const TVoltcraftIds Ids;
  static std::unique_ptr<TAD_USB2XX> Create(void* owner = nullptr);

 private:
  explicit TAD_USB2XX(std::unique_ptr<activex::IDispatchObject> d) : TVoltcraftControl(Ids, std::move(d)) {}
};

class TAD_USB : public TVoltcraftControl {
 public:
  static const TVoltcraftIds Ids;
  static std::unique_ptr<TAD_USB> Create(void* owner = nullptr);

 private:
  explicit TAD_USB(std::unique_ptr<activex::IDispatchObject> d) : TVoltcraftControl(Ids, std::move(d)) {}
};
