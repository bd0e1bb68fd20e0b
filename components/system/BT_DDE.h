// DDE components: a server that publishes the texts of its inputs as items of
// the program's one server conversation "DDE", taking turns with the other
// servers at no more than one item per millisecond; a client that follows an
// item of a service on a text output; and a poke client that also sends a text
// to that item on a falling clock. The conversations are platform/Dde.h; the
// sheet links the clients' conversations through the backend installed here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/FamilyMember.h"
#include "core/Services.h"

class TDdeClientConv;
class TDdeClientItem;
class TDdeServerConv;
class TDdeServerItem;

// "S0" .. "S<n-1>" in, 1 to 16 inputs.
class TBT_DDE_Server final : public TBTFamily, public IDdeServerComponent {
 public:
  TBT_DDE_Server();
  ~TBT_DDE_Server() override;

  void NameInputs() override;
  void SimStart() override;
  void Calculate() override;
  int EditProperties() override;
  void Paint(TCanvas& canvas) override;
  void CreateItems() override;
  void ClearItems() override;

  const std::vector<std::unique_ptr<TDdeServerItem>>& Items() const { return items_; }
  // The program's server conversation, made by the first server.
  static TDdeServerConv& SharedConversation();
  // The server whose turn it is to publish; none after a start.
  static const TBT_DDE_Server* CurrentServer();

 private:
  std::vector<std::unique_ptr<TDdeServerItem>> items_;
  int roundRobin_ = 0;
  bool skipNext_ = false;
};

// "$" out: the text of the item it follows.
class TBT_DDE_Client : public TBTFamily, public IDdeClientComponent {
 public:
  TBT_DDE_Client();
  ~TBT_DDE_Client() override;

  std::string ItemName;

  void NameOutputs() override;
  void SimStart() override;
  void SimStop() override;
  void Calculate() override;
  int EditProperties() override;
  void Paint(TCanvas& canvas) override;
  void SetItemConversation(TDdeClientConversation* conv) override;

  const TDdeClientItem& ClientItem() const { return *clientItem_; }

 protected:
  explicit TBT_DDE_Client(const TFamilyMember& member);
  void WriteFields(TWriter& writer) override;
  void ReadFields(TReader& reader, std::uint8_t version) override;
  // The client's part of a cycle: a link attempt when due, else the item's text out.
  void ClientCalculate();

 private:
  std::unique_ptr<TDdeClientItem> clientItem_;
  std::string lastText_;
  // Tick count of the last link attempt; the start's link counts as one.
  std::uint32_t lastAttempt_ = 0;
};

// "$", "|CLK" in; "$" out. Sends the input's text to the item on a falling clock.
class TBT_DDE_Client_Poke final : public TBT_DDE_Client {
 public:
  TBT_DDE_Client_Poke();

  void NameInputs() override;
  void Calculate() override;

 private:
  bool lastClock_ = false;
};

// The DDE backend of the program over platform/Dde.h; the sheet's conversations
// map to the platform's client conversations one to one.
class TDdeBusBackend final : public IDdeBackend {
 public:
  TDdeBusBackend();
  ~TDdeBusBackend() override;
  bool OpenLink(TDdeClientConversation& conv, const std::string& service, const std::string& topic) override;
  void CloseLink(TDdeClientConversation& conv) override;
  void AddServerItem(const std::string& name, const std::string& text) override;
  void RemoveServerItem(const std::string& name) override;
  // The platform's conversation of a sheet's one; nullptr when it has none.
  TDdeClientConv* Conversation(const TDdeClientConversation* conv) const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

TDdeBusBackend& DdeBusBackend();
// Installs DdeBusBackend() as the program's DDE backend.
void InstallDdeBusBackend();

// A poke sends at most this many characters of its text.
constexpr std::size_t kMaxPokeCharacters = 1000;
// A client that is not linked tries again after this much simulation time.
constexpr std::uint32_t kRelinkMs = 3000;
