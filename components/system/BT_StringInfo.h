// One chosen item of system, program or processor information as text: the item's
// text on "$I", its name on "$N". System items come from platform/SystemInfo,
// the panel's caption and panel number from the front-panel window.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "components/system/BT_String.h"
#include "platform/SystemInfo.h"

class TBTStrInfo final : public TBTString {
 public:
  static constexpr int kItems = 80;
  static constexpr int kFirstLoad = 72;
  static constexpr int kLastLoad = 78;
  static constexpr int kCount = 79;
  // The item names in index order, as the dialog lists them.
  static const std::array<std::string, kItems>& InfoList();

  TBTStrInfo() : TBTString(StrKind::Info) {}
  // Outside 0..79 (only from a damaged record) both outputs stay empty.
  int InfoIndex = 0;
  // The time text of the last processor-load sample.
  std::string LastSampleTime;

  int EditProperties() override;
  void Calculate() override;
  // Every item is read again after a start; the first cycle samples the loads.
  void SimStart() override;

 protected:
  void WriteFields(TWriter& writer) override;
  void ReadFields(TReader& reader, std::uint8_t version) override;

 private:
  // The item's text into text_: items that may change are read again 250 ms after
  // their last read, the others once per start.
  void ReadItem(int item);
  // At most once per second, when the time text of the long time format changes.
  bool LoadSampleDue();
  void SampleLoads(int item);

  std::string text_;
  // The item text_ was made for: switched to at run time, another item makes its own.
  int textItem_ = -1;
  std::uint32_t readAt_ = 0;
  std::int64_t checkedSecond_ = 0;
  bool checked_ = false;
  // The second of the last look whether the companion web server runs.
  std::int64_t webCheckedSecond_ = -1;
  std::vector<sysinfo::TProcessorTimes> previous_, current_;
};
