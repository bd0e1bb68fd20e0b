// A stand-in for the system's information sources in tests: each item gives the
// text the test set, the processor times are the test's, and every read is
// counted. Constructing one installs it; destroying it puts back what was there.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/SystemInfo.h"

class TFakeSystemInfo final : public sysinfo::ISystemInfo {
 public:
  TFakeSystemInfo() : previous_(sysinfo::SetSystemInfo(this)) {}
  ~TFakeSystemInfo() override { sysinfo::SetSystemInfo(previous_); }
  TFakeSystemInfo(const TFakeSystemInfo&) = delete;
  TFakeSystemInfo& operator=(const TFakeSystemInfo&) = delete;

  std::string ItemText(int item) override {
    ++ItemReads[item];
    const auto it = Items.find(item);
    return it == Items.end() ? std::string() : it->second;
  }
  void ProcessorTimes(std::vector<sysinfo::TProcessorTimes>& out) override {
    ++TimeReads;
    out = Times;
  }

  std::map<int, std::string> Items;
  std::vector<sysinfo::TProcessorTimes> Times;
  std::map<int, int> ItemReads;
  int TimeReads = 0;

 private:
  sysinfo::ISystemInfo* previous_;
};
