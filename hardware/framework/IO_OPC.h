// OPC DA clients: a read client offers server items as text outputs of its
// component, a write client writes its inputs to server items while its
// enable input is high. Both exchange at most once per update rate, keep the
// server and group only while the circuit runs, and never let a failing
// server stop the circuit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hardware/framework/IO_Framework.h"
#include "platform/Opc.h"

// The client's settings window: the server and host, the update rate and the
// items in use. The framework's dialog library makes it; without that library
// there is none and the settings dialog answers Cancel.
class IOpcClientWindow {
 public:
  virtual ~IOpcClientWindow() = default;
  virtual std::vector<std::string> UsedItems() const = 0;
  virtual void SetUsedItems(const std::vector<std::string>& items) = 0;
  virtual std::string ServerText() const = 0;
  virtual void SetServerText(const std::string& text) = 0;
  virtual std::string HostText() const = 0;
  virtual void SetHostText(const std::string& text) = 0;
  virtual int UpdateRate() const = 0;
  virtual void SetUpdateRate(int ms) = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  // Shown modally: the modal result.
  virtual int Execute() = 0;
};
void SetOpcClientWindows(std::function<std::unique_ptr<IOpcClientWindow>()> make);

struct TItemData {
  std::string ItemID;
  std::uint32_t ServerHandle = 0;
  std::uint16_t CanonicalType = 0;
  std::string ValueText;
  std::uint16_t Quality = 0;
};

class TItemList {
 public:
  std::vector<std::unique_ptr<TItemData>> Items;
  int Count() const { return static_cast<int>(Items.size()); }
  TItemData& operator[](int i) { return *Items[static_cast<std::size_t>(i)]; }
  void Add(const std::string& id) {
    Items.push_back(std::make_unique<TItemData>());
    Items.back()->ItemID = id;
  }
  void Clear() { Items.clear(); }
};

// What the driver stores after its ports: host, server, update rate and item IDs.
struct OpcClientRecord {
  std::string Host;
  std::string ProgID;
  int UpdateRate = 500;
  std::vector<std::string> ItemIDs;
  void Write(TWriter& writer) const;
  // The update rate is kept to what the dialog allows.
  void Read(TReader& reader);
};

class TOPC_DA2_Client_Port : public TIOPort {
 public:
  void BuildPins(int n, bool read);
};

class TOPC_DA2_Client : public TIOInterface {
 public:
  TOPC_DA2_Client();
  ~TOPC_DA2_Client() override;

  std::string Host;
  std::string Server;  // ProgID
  TItemList Items;
  int UpdateRate = 500;
  std::uint32_t LastUpdate = 0;

  std::string Praefix() const override { return IsRead() ? "OPCR-" : "OPCW-"; }
  std::string BiboName() const override {
    return IsRead() ? "OPC DA V2 Client\r(READ)" : "OPC DA V2 Client\r(WRITE)";
  }
  std::string Beschriftung() const override { return "OPC"; }
  std::vector<std::string> BaseClassNames() const override { return {"TOPC_DA2_Client", "TIOInterface", "TIOPort"}; }

  void MachEsJetzt() override;
  void setKonfigData() override;
  void getKonfigData() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SimStart() override;
  void SimStop() override;
  std::unique_ptr<IPropertyDialog> CreateKonfigDialog() override;
  int ExecuteKonfigDialog() override;

  TOPC_DA2_Client_Port* ItemPort() const;
  IOpcClientWindow* Dialog() const { return dialog_.get(); }
  bool Connected() const { return server_ != nullptr; }

 protected:
  virtual bool IsRead() const = 0;
  // The port, names and pins by class; called by the two classes' constructors.
  void Init();

 private:
  void ReleaseServer();
  void Exchange();

  std::unique_ptr<IOpcServer> server_;
  std::uint32_t group_ = 0;
  bool hasGroup_ = false;
  bool messageShown_ = false;
  std::unique_ptr<IOpcClientWindow> dialog_;
  // What the write client sent last, per item, and the enable level last seen.
  std::vector<Extended> lastValue_;
  std::vector<std::string> lastText_;
  bool lastEnable_ = false;
};

class TOPC_DA2_ReadClient : public TOPC_DA2_Client {
 public:
  TOPC_DA2_ReadClient() { Init(); }

 protected:
  bool IsRead() const override { return true; }
};

class TOPC_DA2_WriteClient : public TOPC_DA2_Client {
 public:
  TOPC_DA2_WriteClient() { Init(); }

 protected:
  bool IsRead() const override { return false; }
};
