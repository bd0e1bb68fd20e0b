// The maker's 12-channel SENDRA module: its channel configuration (stored in
// projects and "*.SENDRA" files), the upload of that configuration as 21-byte
// one-letter frames paced by the module's answer lines, the parser of its
// value line, and the driver that exchanges values with it every cycle.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "hardware/framework/IO_srial.h"
#include "hardware/modules/IO_Orvik.h"

class IPropertySink;

constexpr int kSendraChannels = 16;
constexpr int kSendraModes = 6;
constexpr int kSendraAlarmConditions = 48;
constexpr int kSendraFrameSize = 21;

class TChannelData {
 public:
  explicit TChannelData(int index = 0);

  // 0..5 B0..B5, 6..11 C0..C5, 12..15 the differential pairs.
  std::int32_t Index = 0;
  // 0 disabled, 1 DS18B20, 2 digital input, 3 digital output, 4 alarm output, 5 ADC.
  std::uint8_t Mode = 0;
  std::string Name;
  double High = 22.0;
  double Low = 0.0;
  std::uint8_t AlarmCondition = 0;
  std::uint8_t AlarmMode = 0;
  float Factor = 1.0f;
  float Offset = 0.0f;
  std::string Unit;
  // 0 external, 1 internal 1.1 V, 2 VCC.
  std::uint8_t VrefSource = 2;
  std::int32_t Vref = 5000;
  // The last value the module sent (not stored).
  std::string ValueText;

  double ToSensor(double u) const;
  double FromSensor(double s) const;
  // The module's raw limit: sixteenths of a degree or ADC counts, within 16 bits.
  std::int16_t ToRaw(double u) const;
  std::int16_t ToRawClamped(double u) const;
  std::string DefaultName() const;
  std::string DefaultUnit() const;
  double DefaultHigh() const;
  double DefaultLow() const;
  static bool SameSettings(const TChannelData& a, const TChannelData& b);
  static void CopySettings(TChannelData& dst, const TChannelData& src);

  void WriteRecord(TWriter& writer, std::int32_t index) const;
  // Refuses a record whose index or list values lie outside their ranges.
  void ReadRecord(TReader& reader);
};

class TSendraConfig {
 public:
  TSendraConfig();

  std::array<TChannelData, kSendraChannels> Channels;
  // Set by an answer line that did not come; stops frames and reads.
  bool Error = false;
  // Called with the configuration after each complete answer line.
  std::function<void(TSendraConfig&)> OnLine;
  // The last answer line (reused, so the exchange allocates nothing).
  std::string Line;

  // Uploads into RAM or, permanent, into the EEPROM; language is the module's
  // display language. False on a closed port or a missing answer line.
  bool Upload(TCate& port, bool permanent, int language);
  bool SendFrame(const std::uint8_t* frame, TCate& port);
  // Collects one answer line ending in a line feed within 2000 ms ("Timeout" else).
  const std::string& ReceiveLine(TCate& port);
  void ParseValues(std::string_view line);
  void UpdateDiffChannels();
  static std::string EncodeLcdText(std::string_view text);
  void WriteToStream(TWriter& writer) const;
  void ReadFromStream(TReader& reader);
  void Assign(const TSendraConfig& source);
};

// The file trailer besides the configuration.
struct TSendraFileSettings {
  int Com = 3;
  int Language = 0;
  int Memory = 0;
};
// A file that ends after the configuration gives the defaults; values are
// clamped to the form's lists. Raises EReadError on a bad configuration.
void ReadSendraFile(const std::filesystem::path& path, TSendraConfig& config, TSendraFileSettings& settings);
void ReadSendraStream(TStream& stream, TSendraConfig& config, TSendraFileSettings& settings);
void WriteSendraFile(const std::filesystem::path& path, const TSendraConfig& config,
                     const TSendraFileSettings& settings);

// The value a module text stands for: "EIN"/"ON" 5, "AUS"/"OFF" 0, "ERR" 1E12.
Extended SendraValue(std::string_view text);

class TNelmor_SENDRADigitalPort : public TSerialPort {
 public:
  // B, C: "Digital Out" ports; D, E: "Read" ports of B and C.
  explicit TNelmor_SENDRADigitalPort(char code);
};

class TNelmor_SENDRA : public TSerialInterface {
 public:
  TNelmor_SENDRA();
  ~TNelmor_SENDRA() override;

  TOrvikLink Link;
  bool AutoUpload = true;
  std::unique_ptr<TSendraConfig> Config;

  // The request of the current output pins.
  std::array<std::uint8_t, kSendraFrameSize> BuildRequest() const;

  void MachEsJetzt() override;
  void getKonfigData() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SimStart() override;
  void SetupComm() override;
  std::string Praefix() const override { return "Orvik"; }
  std::string BiboName() const override { return "Orvik / SENDRA"; }
  std::string Beschriftung() const override { return "Orvik / SENDRA"; }
  std::vector<std::string> BaseClassNames() const override {
    return {"TSerialInterface", "TIOInterface", "TIOPort"};
  }

  // What the configuration form closed with (its dialog row's variable).
  int FormResult = 0;
  // The configuration form's row in the driver's dialog, installed by the form.
  static inline std::function<void(TNelmor_SENDRA&, IPropertySink&)> FormRow;

  static constexpr int AnswerSize = 192;
  enum : std::size_t { ReadB, ReadC, OutB, OutC };

 private:
  void Exchange(TCate& comm);
};
