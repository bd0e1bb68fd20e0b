// An OPC server in memory for the OPC client tests: servers by ProgID with
// items of VT_R8 and VT_BSTR, a log of every call, and failures on demand.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Opc.h"

// Tests fill Servers, set the failure flags and later look through Log. A connection works on the
// live item map through references, so a value the test changes shows at the next read, and a
// client's write shows in Servers. This object, and the server's entry in Servers, must outlive
// the connections, whose destructor still writes to Log.
class TMemoryOpc : public IOpcBackend {
 public:
  struct TItem {
    std::uint16_t Type = kVtR8;
    std::string Value;
  };
  // ProgID → item ID → item.
  std::map<std::string, std::map<std::string, TItem>> Servers;
  std::vector<std::string> Log;
  bool FailGroup = false;
  bool FailRead = false;

  std::vector<std::string> ListServers(const std::string&) override {
    std::vector<std::string> ids;
    for (const auto& [id, items] : Servers) ids.push_back(id);
    return ids;
  }
  std::unique_ptr<IOpcServer> Connect(const std::string& host, const std::string& progId) override {
    Log.push_back("Connect " + host + " " + progId);
    // The check comes before the index below, which would otherwise create an empty server under
    // an unknown ProgID.
    if (!Servers.count(progId)) throw EOpcError("no such server");
    return std::make_unique<TServer>(*this, Servers[progId]);
  }
  int Count(const std::string& prefix) const {
    int n = 0;
    // A match counts only at the start of an entry, and "Read 1" also counts "Read 10".
    for (const std::string& l : Log) n += l.rfind(prefix, 0) == 0;
    return n;
  }

 private:
  class TServer final : public IOpcServer {
   public:
    TServer(TMemoryOpc& owner, std::map<std::string, TItem>& items) : owner_(owner), items_(items) {}
    ~TServer() override { owner_.Log.push_back("Release"); }
    std::vector<std::string> BrowseItems() override {
      std::vector<std::string> ids;
      for (const auto& [id, item] : items_) ids.push_back(id);
      return ids;
    }
    std::uint32_t AddGroup(const std::string& name, int rate) override {
      owner_.Log.push_back("AddGroup " + name + " " + std::to_string(rate));
      if (owner_.FailGroup) throw EOpcError("group refused");
      return 7;
    }
    bool AddItem(std::uint32_t, const std::string& itemId, std::uint32_t& handle, std::uint16_t& type) override {
      owner_.Log.push_back("AddItem " + itemId);
      const auto it = items_.find(itemId);
      if (it == items_.end()) return false;
      // The handle is the item's position in the sorted map, from 1, so 0 stays invalid. With
      // items A and C, C has handle 2; inserting B later moves it to 3, so the item set must stay
      // fixed while handles are in use.
      handle = static_cast<std::uint32_t>(std::distance(items_.begin(), it)) + 1;
      type = it->second.Type;
      return true;
    }
    bool Read(std::uint32_t, std::uint32_t handle, std::string& text, std::uint16_t& quality) override {
      owner_.Log.push_back("Read " + std::to_string(handle));
      TItem* item = ByHandle(handle);
      // The attempt is logged above even when it fails, and text and quality then keep the
      // caller's values.
      if (owner_.FailRead || !item) return false;
      text = item->Value;
      quality = 192;
      return true;
    }
    bool Write(std::uint32_t, std::uint32_t handle, const std::string& text) override {
      TItem* item = ByHandle(handle);
      if (!item) return false;
      owner_.Log.push_back("Write " + NameOf(handle) + " " + text);
      item->Value = text;
      return true;
    }
    void RemoveGroup(std::uint32_t group) override { owner_.Log.push_back("RemoveGroup " + std::to_string(group)); }

   private:
    TItem* ByHandle(std::uint32_t handle) {
      if (handle == 0 || handle > items_.size()) return nullptr;
      return &std::next(items_.begin(), handle - 1)->second;
    }
    // Has no range check of its own: call it only after ByHandle has found the item, as Write
    // does.
    std::string NameOf(std::uint32_t handle) { return std::next(items_.begin(), handle - 1)->first; }
    TMemoryOpc& owner_;
    std::map<std::string, TItem>& items_;
  };
};
