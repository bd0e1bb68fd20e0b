// DDE between circuits: the program's server conversation offers items under a
// topic, client conversations follow and poke the items of a service. Within
// the program the conversations meet in a registry; other instances of the
// program are reached over Unix-domain sockets named after their service, in a
// folder of the user's that no one else may enter, in the lines of
// platform/DdeLine.h; a peer that runs as another user is refused either way.
// Everything runs on the main thread, and what a server sends (data, the end of
// a link) reaches the client's owners only through the event loop, never inside
// the call that caused it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TDdeServerItem;
class TDdeClientItem;

namespace dde {

// The program's service: its executable file's name without extension.
std::string ServiceName();
// Another service name (a test, the peer program); an open listener moves to it.
void SetServiceName(const std::string& name);
// The listeners' folder ($XDG_RUNTIME_DIR/korvix-dde, else /tmp/korvix-dde-<uid>) and
// a service's listener in it (the name in lower case). A further instance of the
// same name listens beside it under the name, "@" and its process id.
std::filesystem::path SocketFolder();
std::filesystem::path SocketPath(const std::string& service);
// Whether this program serves its socket (its own, or the further instance's one).
bool Listening();
// Service, topic and item names compare ignoring case.
bool SameName(std::string_view a, std::string_view b);

}  // namespace dde

// A topic the program serves; its items are TDdeServerItem.
class TDdeServerConv {
 public:
  TDdeServerConv();
  // Ends every link to it.
  ~TDdeServerConv();
  TDdeServerConv(const TDdeServerConv&) = delete;
  TDdeServerConv& operator=(const TDdeServerConv&) = delete;

  const std::string& Name() const { return name_; }
  void SetName(const std::string& topic) { name_ = topic; }
  // Nullptr when it has no item of that name.
  TDdeServerItem* FindItem(std::string_view name) const;
  const std::vector<TDdeServerItem*>& Items() const { return items_; }

 private:
  friend class TDdeServerItem;
  std::string name_;
  std::vector<TDdeServerItem*> items_;
};

// An item of a server conversation; it must go before its conversation.
class TDdeServerItem {
 public:
  // Clients advised on the name, before it existed too, receive its text at once.
  TDdeServerItem(TDdeServerConv& conv, std::string name, std::string text);
  ~TDdeServerItem();
  TDdeServerItem(const TDdeServerItem&) = delete;
  TDdeServerItem& operator=(const TDdeServerItem&) = delete;

  TDdeServerConv& ServerConv() const { return conv_; }
  const std::string& Name() const { return name_; }
  const std::string& Text() const { return text_; }
  // A new text goes to every client advised on the name; the same text nowhere.
  void SetText(const std::string& text);

 private:
  TDdeServerConv& conv_;
  std::string name_;
  std::string text_;
};

class TDdeClientConv {
 public:
  TDdeClientConv();
  ~TDdeClientConv();
  TDdeClientConv(const TDdeClientConv&) = delete;
  TDdeClientConv& operator=(const TDdeClientConv&) = delete;

  // True when linked; a link that stands to the same service and topic is kept with
  // its advise links, another one is ended first. The program's own service is
  // served in-process when its topic offers items, else by the first other instance
  // of the program whose topic does. Waits at most 250 ms for each instance's answer.
  bool SetLink(const std::string& service, const std::string& topic);
  // Ends the link without OnClose.
  void CloseLink();
  bool Linked() const;
  const std::string& DdeService() const { return service_; }
  const std::string& DdeTopic() const { return topic_; }
  // Sends the text to the item. False when not linked, or when the program's own
  // server has no such item; another instance's answer is not waited for.
  bool PokeData(const std::string& item, const std::string& text);
  // The server ended the link; called from the event loop.
  std::function<void()> OnClose;

  struct TLink;

 private:
  friend class TDdeClientItem;
  friend struct TDdeBusAccess;
  void Advise(const std::string& item);
  void Unadvise(const std::string& item);
  // Item texts for this conversation, from the event loop.
  void Receive(const std::string& item, const std::string& text);
  void LinkEnded();

  std::uint64_t id_;
  std::string service_;
  std::string topic_;
  std::vector<TDdeClientItem*> items_;
  std::unique_ptr<TLink> link_;
};

// One item a client follows: its text is the server's, kept up to date by the advise link.
class TDdeClientItem {
 public:
  TDdeClientItem() = default;
  ~TDdeClientItem();
  TDdeClientItem(const TDdeClientItem&) = delete;
  TDdeClientItem& operator=(const TDdeClientItem&) = delete;

  TDdeClientConv* DdeConv() const { return conv_; }
  // Leaves the old conversation (and its advise link there).
  void SetDdeConv(TDdeClientConv* conv);
  const std::string& DdeItem() const { return item_; }
  // Starts the advise link for the name on the conversation.
  void SetDdeItem(const std::string& item);
  const std::string& Text() const { return text_; }
  // A new text arrived; from the event loop.
  std::function<void()> OnChange;

 private:
  friend class TDdeClientConv;
  TDdeClientConv* conv_ = nullptr;
  std::string item_;
  std::string text_;
};
