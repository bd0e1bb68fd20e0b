#include "platform/Dde.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Application.h"
#include "platform/DdeLine.h"

namespace {

constexpr int kLinkWaitMs = 250;

std::string UnicodeLower(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toLower().toStdString();
}

void Send(QLocalSocket* socket, const std::string& line) {
  if (socket) socket->write(line.data(), static_cast<qint64>(line.size()));
}

// A socket is never deleted inside one of its own signals: it is cut off from its
// handlers at once and goes from the event loop (with the application at the latest).
void DropSocket(QLocalSocket* socket) {
  if (!socket) return;
  QObject::disconnect(socket, nullptr, nullptr, nullptr);
  socket->abort();
  socket->deleteLater();
}

// The other end of a connected socket runs as this user; anyone else is refused,
// whatever the folder's mode let through.
bool SameUser(const QLocalSocket& socket) {
  struct ucred cred {};
  socklen_t size = sizeof cred;
  const int fd = static_cast<int>(socket.socketDescriptor());
  return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && cred.uid == ::getuid();
}

// One connection to this program's listener: another instance's client conversation.
struct TPeer {
  std::uint64_t Id = 0;
  QPointer<QLocalSocket> Socket;
  TDdeServerConv* Server = nullptr;
  std::set<std::string> Advised;
  dde::TLineReader Reader;
};

struct TBus {
  std::string Service;
  std::vector<TDdeServerConv*> Servers;
  std::map<std::uint64_t, TDdeClientConv*> Clients;
  std::uint64_t NextId = 1;
  QPointer<QLocalServer> Listener;
  std::filesystem::path ListenPath;
  bool ListenTried = false;
  std::vector<std::unique_ptr<TPeer>> Peers;
};

// Never destroyed: conversations may outlive any static object, and the
// listener and sockets belong to the application, which removes them.
TBus& Bus() {
  static TBus* bus = new TBus;
  return *bus;
}

void ClosePeer(std::uint64_t id) {
  TBus& bus = Bus();
  auto it = std::find_if(bus.Peers.begin(), bus.Peers.end(), [id](const auto& p) { return p->Id == id; });
  if (it == bus.Peers.end()) return;
  DropSocket((*it)->Socket);
  bus.Peers.erase(it);
}

TPeer* FindPeer(std::uint64_t id) {
  for (auto& p : Bus().Peers)
    if (p->Id == id) return p.get();
  return nullptr;
}

// Carries out one request of a peer; false when the line ends the conversation.
bool PeerRequest(TPeer& peer, const dde::TLine& line) {
  const auto& f = line.Fields;
  if (line.Word == "LINK" && f.size() == 1) {
    peer.Server = nullptr;
    peer.Advised.clear();
    for (TDdeServerConv* s : Bus().Servers)
      if (dde::SameName(s->Name(), f[0])) peer.Server = s;
    Send(peer.Socket, peer.Server ? "ACK\n" : "NAK\n");
    return true;
  }
  // Whether the topic offers anything: another instance of this program asks before
  // it links, so that it finds the one that serves the items.
  if (line.Word == "SERVES" && f.size() == 1) {
    bool serves = false;
    for (TDdeServerConv* s : Bus().Servers)
      if (dde::SameName(s->Name(), f[0]) && !s->Items().empty()) serves = true;
    Send(peer.Socket, serves ? "ACK\n" : "NAK\n");
    return true;
  }
  if (line.Word == "ADVISE" && f.size() == 1) {
    if (!peer.Server) {
      Send(peer.Socket, "NAK\n");
      return true;
    }
    peer.Advised.insert(UnicodeLower(f[0]));
    Send(peer.Socket, "ACK\n");
    if (const TDdeServerItem* item = peer.Server->FindItem(f[0]))
      Send(peer.Socket, dde::MakeLine("DATA", {item->Name(), item->Text()}));
    return true;
  }
  if (line.Word == "UNADVISE" && f.size() == 1) {
    peer.Advised.erase(UnicodeLower(f[0]));
    return true;
  }
  if (line.Word == "POKE" && f.size() == 2) {
    TDdeServerItem* item = peer.Server ? peer.Server->FindItem(f[0]) : nullptr;
    // The answer goes first: the new text's DATA to this peer follows it.
    Send(peer.Socket, item ? "ACK\n" : "NAK\n");
    if (item) item->SetText(f[1]);
    return true;
  }
  return false;
}

void PeerReadyRead(std::uint64_t id) {
  TPeer* peer = FindPeer(id);
  if (!peer || !peer->Socket) return;
  const QByteArray bytes = peer->Socket->readAll();
  peer->Reader.Feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  while (std::optional<std::string> text = peer->Reader.Next()) {
    const std::optional<dde::TLine> line = dde::ParseLine(*text);
    if (!line || !PeerRequest(*peer, *line)) {
      ClosePeer(id);
      return;
    }
    // A poke's new text may have reached this peer's socket: the peer is still there.
    peer = FindPeer(id);
    if (!peer) return;
  }
  if (peer->Reader.Broken()) ClosePeer(id);
}

void AcceptPeers() {
  TBus& bus = Bus();
  if (!bus.Listener) return;
  while (QLocalSocket* socket = bus.Listener->nextPendingConnection()) {
    if (!SameUser(*socket)) {
      DropSocket(socket);
      continue;
    }
    auto peer = std::make_unique<TPeer>();
    peer->Id = bus.NextId++;
    peer->Socket = socket;
    const std::uint64_t id = peer->Id;
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [id] { PeerReadyRead(id); });
    QObject::connect(socket, &QLocalSocket::disconnected, socket, [id] { ClosePeer(id); });
    bus.Peers.push_back(std::move(peer));
    // Bytes that came with the connection.
    if (socket->bytesAvailable() > 0) PeerReadyRead(id);
  }
}

// The folder is a directory of this user's that no one else may enter.
bool OwnFolder(const std::filesystem::path& dir) {
  struct stat st {};
  return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

// The folder exists, is ours and no one else's to enter; false otherwise.
bool PrepareFolder(const std::filesystem::path& dir) {
  ::mkdir(dir.c_str(), 0700);
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
  if ((st.st_mode & 0777) != 0700) ::chmod(dir.c_str(), 0700);
  return OwnFolder(dir);
}

// The listener of every running instance of a service: the first one's under the
// service's name, each further one's under the name, "@" and its process id. The
// first comes first, then the others in order of their names.
std::vector<std::filesystem::path> InstancePaths(const std::string& service) {
  const std::filesystem::path folder = dde::SocketFolder();
  const std::string name = UnicodeLower(service);
  std::vector<std::filesystem::path> paths;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string file = entry.path().filename().string();
    const bool instance = file.size() > name.size() + 1 && file.compare(0, name.size(), name) == 0 &&
                          file[name.size()] == '@' &&
                          file.find_first_not_of("0123456789", name.size() + 1) == std::string::npos;
    if (instance) paths.push_back(entry.path());
  }
  std::sort(paths.begin(), paths.end());
  paths.insert(paths.begin(), folder / name);
  return paths;
}

// A further instance's listener whose process is gone: nothing can answer there.
void RemoveDeadInstances(const std::string& service) {
  for (const std::filesystem::path& path : InstancePaths(service)) {
    const std::string file = path.filename().string();
    const std::size_t at = file.rfind('@');
    if (at == std::string::npos) continue;
    const long pid = std::strtol(file.c_str() + at + 1, nullptr, 10);
    if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
      std::error_code ec;
      std::filesystem::remove(path, ec);
    }
  }
}

void EnsureListening() {
  TBus& bus = Bus();
  if (bus.Listener || bus.ListenTried || !QCoreApplication::instance()) return;
  bus.ListenTried = true;
  if (!PrepareFolder(dde::SocketFolder())) return;
  const std::string service = dde::ServiceName();
  RemoveDeadInstances(service);
  std::filesystem::path path = dde::SocketPath(service);
  const QString first = QString::fromStdString(path.string());
  if (QFileInfo::exists(first)) {
    QLocalSocket probe;
    probe.connectToServer(first);
    if (probe.waitForConnected(kLinkWaitMs)) {
      probe.abort();
      // Another instance of that name serves it: this one serves beside it, under a
      // name that a dead process of the same id may have left.
      path = dde::SocketFolder() / (UnicodeLower(service) + "@" + std::to_string(::getpid()));
    }
    QLocalServer::removeServer(QString::fromStdString(path.string()));
  }
  const QString qpath = QString::fromStdString(path.string());
  auto* server = new QLocalServer(QCoreApplication::instance());
  server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server->listen(qpath)) {
    delete server;
    return;
  }
  QObject::connect(server, &QLocalServer::newConnection, server, [] { AcceptPeers(); });
  bus.Listener = server;
  bus.ListenPath = path;
}

void StopListening() {
  TBus& bus = Bus();
  delete bus.Listener.data();
  bus.Listener = nullptr;
  bus.ListenPath.clear();
  bus.ListenTried = false;
}

}  // namespace

// ---- names ----

namespace dde {

std::string ServiceName() {
  const TBus& bus = Bus();
  if (!bus.Service.empty()) return bus.Service;
  if (!QCoreApplication::instance()) return "korvix40";
  return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString();
}

void SetServiceName(const std::string& name) {
  TBus& bus = Bus();
  if (name == bus.Service) return;
  bus.Service = name;
  if (!bus.Listener && !bus.ListenTried) return;
  StopListening();
  if (!bus.Servers.empty()) EnsureListening();
}

std::filesystem::path SocketFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) return std::filesystem::path(runtime) / "korvix-dde";
  return std::filesystem::path("/tmp") / ("korvix-dde-" + std::to_string(::getuid()));
}

std::filesystem::path SocketPath(const std::string& service) { return SocketFolder() / UnicodeLower(service); }

bool Listening() {
  const TBus& bus = Bus();
  return bus.Listener && bus.Listener->isListening();
}

bool SameName(std::string_view a, std::string_view b) {
  return QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()))
             .compare(QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())), Qt::CaseInsensitive) == 0;
}

}  // namespace dde

// ---- links of client conversations ----

struct TDdeClientConv::TLink {
  std::uint64_t Generation = 0;
  // Within the program.
  TDdeServerConv* Server = nullptr;
  std::set<std::string> Advised;
  // To another instance.
  QPointer<QLocalSocket> Socket;
  dde::TLineReader Reader;

  ~TLink() { DropSocket(Socket); }
};

struct TDdeBusAccess {
  static TDdeClientConv* Find(std::uint64_t id, std::uint64_t generation) {
    TBus& bus = Bus();
    const auto it = bus.Clients.find(id);
    if (it == bus.Clients.end()) return nullptr;
    TDdeClientConv* conv = it->second;
    if (!conv->link_ || conv->link_->Generation != generation) return nullptr;
    return conv;
  }

  // Data for a client within the program, from the event loop.
  static void PostData(TDdeClientConv& conv, const std::string& item, const std::string& text) {
    PostToMainThread([id = conv.id_, generation = conv.link_->Generation, item, text] {
      if (TDdeClientConv* c = Find(id, generation)) c->Receive(item, text);
    });
  }

  static void Notify(const TDdeServerConv& server, const std::string& item, const std::string& text) {
    TBus& bus = Bus();
    const std::string key = UnicodeLower(item);
    for (const auto& [id, conv] : bus.Clients)
      if (conv->link_ && conv->link_->Server == &server && conv->link_->Advised.count(key)) PostData(*conv, item, text);
    for (const auto& peer : bus.Peers)
      if (peer->Server == &server && peer->Advised.count(key)) Send(peer->Socket, dde::MakeLine("DATA", {item, text}));
  }

  static void ServerGone(const TDdeServerConv& server) {
    TBus& bus = Bus();
    std::vector<TDdeClientConv*> ended;
    for (const auto& [id, conv] : bus.Clients)
      if (conv->link_ && conv->link_->Server == &server) ended.push_back(conv);
    for (TDdeClientConv* conv : ended) conv->LinkEnded();
    std::vector<std::uint64_t> peers;
    for (const auto& peer : bus.Peers)
      if (peer->Server == &server) peers.push_back(peer->Id);
    for (std::uint64_t id : peers) ClosePeer(id);
  }

  static void ReadyRead(std::uint64_t id, std::uint64_t generation) {
    TDdeClientConv* conv = Find(id, generation);
    if (!conv || !conv->link_->Socket) return;
    TDdeClientConv::TLink& link = *conv->link_;
    const QByteArray bytes = link.Socket->readAll();
    link.Reader.Feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    while (std::optional<std::string> text = link.Reader.Next()) {
      const std::optional<dde::TLine> line = dde::ParseLine(*text);
      const bool answer = line && (line->Word == "ACK" || line->Word == "NAK") && line->Fields.empty();
      const bool data = line && line->Word == "DATA" && line->Fields.size() == 2;
      if (!answer && !data) {
        conv->LinkEnded();
        return;
      }
      if (data) {
        conv->Receive(line->Fields[0], line->Fields[1]);
        // An owner may have ended the link or freed the conversation meanwhile.
        conv = Find(id, generation);
        if (!conv) return;
      }
    }
    if (conv->link_->Reader.Broken()) conv->LinkEnded();
  }

  static void Lost(std::uint64_t id, std::uint64_t generation) {
    if (TDdeClientConv* conv = Find(id, generation)) conv->LinkEnded();
  }

  // Another instance's server at its listener: LINK, and its ACK within the wait. With
  // `withItems` the instance is first asked whether its topic offers any item.
  static std::unique_ptr<TDdeClientConv::TLink> LinkRemote(const std::filesystem::path& path, const std::string& topic,
                                                           bool withItems) {
    if (!QCoreApplication::instance()) return nullptr;
    auto* socket = new QLocalSocket(QCoreApplication::instance());
    auto link = std::make_unique<TDdeClientConv::TLink>();
    link->Socket = socket;
    socket->connectToServer(QString::fromStdString(path.string()));
    if (!socket->waitForConnected(kLinkWaitMs) || !SameUser(*socket)) return nullptr;
    QElapsedTimer waited;
    waited.start();
    const auto answer = [&]() -> std::optional<std::string> {
      std::optional<std::string> line;
      while (!(line = link->Reader.Next())) {
        if (link->Reader.Broken()) return std::nullopt;
        if (socket->bytesAvailable() == 0) {
          const qint64 left = kLinkWaitMs - waited.elapsed();
          if (left <= 0 || !socket->waitForReadyRead(static_cast<int>(left))) return std::nullopt;
        }
        const QByteArray bytes = socket->readAll();
        link->Reader.Feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
      }
      return line;
    };
    if (withItems) {
      Send(socket, dde::MakeLine("SERVES", {topic}));
      socket->flush();
      if (answer() != "ACK") return nullptr;
    }
    Send(socket, dde::MakeLine("LINK", {topic}));
    socket->flush();
    if (answer() != "ACK") return nullptr;
    return link;
  }

  // The first instance of the service that links, this program's own listener left out.
  static std::unique_ptr<TDdeClientConv::TLink> LinkAnyInstance(const std::string& service, const std::string& topic,
                                                                bool withItems) {
    const TBus& bus = Bus();
    if (!OwnFolder(dde::SocketFolder())) return nullptr;
    for (const std::filesystem::path& path : InstancePaths(service)) {
      if (!bus.ListenPath.empty() && path == bus.ListenPath) continue;
      if (!QFileInfo::exists(QString::fromStdString(path.string()))) continue;
      if (auto link = LinkRemote(path, topic, withItems)) return link;
    }
    return nullptr;
  }
};

// ---- server conversation and items ----

TDdeServerConv::TDdeServerConv() {
  Bus().Servers.push_back(this);
  EnsureListening();
}

TDdeServerConv::~TDdeServerConv() {
  std::erase(Bus().Servers, this);
  TDdeBusAccess::ServerGone(*this);
}

TDdeServerItem* TDdeServerConv::FindItem(std::string_view name) const {
  for (TDdeServerItem* item : items_)
    if (dde::SameName(item->Name(), name)) return item;
  return nullptr;
}

TDdeServerItem::TDdeServerItem(TDdeServerConv& conv, std::string name, std::string text)
    : conv_(conv), name_(std::move(name)), text_(std::move(text)) {
  conv_.items_.push_back(this);
  TDdeBusAccess::Notify(conv_, name_, text_);
}

TDdeServerItem::~TDdeServerItem() { std::erase(conv_.items_, this); }

void TDdeServerItem::SetText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  TDdeBusAccess::Notify(conv_, name_, text_);
}

// ---- client conversation ----

TDdeClientConv::TDdeClientConv() : id_(Bus().NextId++) { Bus().Clients[id_] = this; }

TDdeClientConv::~TDdeClientConv() {
  CloseLink();
  for (TDdeClientItem* item : items_) item->conv_ = nullptr;
  Bus().Clients.erase(id_);
}

bool TDdeClientConv::Linked() const { return link_ != nullptr; }

bool TDdeClientConv::SetLink(const std::string& service, const std::string& topic) {
  if (link_ && dde::SameName(service, service_) && dde::SameName(topic, topic_)) return true;
  CloseLink();
  service_ = service;
  topic_ = topic;
  static std::uint64_t generations = 0;
  if (dde::SameName(service, dde::ServiceName())) {
    // The program's own name: its own topic when that offers items, else the other
    // instances of the program, the first whose topic does. Every instance has the
    // topic once it has made a server component, items or not, so the topic alone
    // would keep a second instance to itself.
    TDdeServerConv* server = nullptr;
    for (TDdeServerConv* s : Bus().Servers)
      if (dde::SameName(s->Name(), topic) && !s->Items().empty()) server = s;
    if (server) {
      link_ = std::make_unique<TLink>();
      link_->Server = server;
    } else {
      link_ = TDdeBusAccess::LinkAnyInstance(service, topic, true);
      if (!link_) return false;
    }
  } else {
    link_ = TDdeBusAccess::LinkAnyInstance(service, topic, false);
    if (!link_) return false;
  }
  link_->Generation = ++generations;
  if (QLocalSocket* socket = link_->Socket) {
    const std::uint64_t id = id_, generation = link_->Generation;
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [id, generation] { TDdeBusAccess::ReadyRead(id, generation); });
    QObject::connect(socket, &QLocalSocket::disconnected, socket, [id, generation] { TDdeBusAccess::Lost(id, generation); });
    // What the server sent with its answer to the link waits in the reader, and no
    // further bytes may come to announce it.
    PostToMainThread([id, generation] { TDdeBusAccess::ReadyRead(id, generation); });
  }
  // Items that already name what they follow keep following it over the new link.
  for (TDdeClientItem* item : items_)
    if (!item->item_.empty()) Advise(item->item_);
  return true;
}

void TDdeClientConv::CloseLink() { link_.reset(); }

void TDdeClientConv::LinkEnded() {
  if (!link_) return;
  link_.reset();
  // The notice comes from the event loop, and not at all once the conversation was
  // linked again or freed in between.
  PostToMainThread([id = id_] {
    TBus& bus = Bus();
    const auto it = bus.Clients.find(id);
    if (it == bus.Clients.end()) return;
    TDdeClientConv* conv = it->second;
    if (conv->link_) return;
    if (conv->OnClose) conv->OnClose();
  });
}

void TDdeClientConv::Advise(const std::string& item) {
  if (!link_ || item.empty()) return;
  const std::string key = UnicodeLower(item);
  if (link_->Server) {
    link_->Advised.insert(key);
    if (const TDdeServerItem* it = link_->Server->FindItem(item)) TDdeBusAccess::PostData(*this, it->Name(), it->Text());
    return;
  }
  if (!link_->Advised.insert(key).second) return;
  Send(link_->Socket, dde::MakeLine("ADVISE", {item}));
}

void TDdeClientConv::Unadvise(const std::string& item) {
  if (!link_ || item.empty()) return;
  for (const TDdeClientItem* other : items_)
    if (dde::SameName(other->item_, item)) return;  // another item still follows it
  if (link_->Advised.erase(UnicodeLower(item)) && link_->Socket) Send(link_->Socket, dde::MakeLine("UNADVISE", {item}));
}

void TDdeClientConv::Receive(const std::string& item, const std::string& text) {
  const std::vector<TDdeClientItem*> items = items_;
  for (TDdeClientItem* i : items) {
    if (std::find(items_.begin(), items_.end(), i) == items_.end() || !dde::SameName(i->item_, item)) continue;
    i->text_ = text;
    if (i->OnChange) i->OnChange();
  }
}

bool TDdeClientConv::PokeData(const std::string& item, const std::string& text) {
  if (!link_) return false;
  if (link_->Server) {
    TDdeServerItem* target = link_->Server->FindItem(item);
    if (!target) return false;
    target->SetText(text);
    return true;
  }
  Send(link_->Socket, dde::MakeLine("POKE", {item, text}));
  return true;
}

// ---- client item ----

TDdeClientItem::~TDdeClientItem() { SetDdeConv(nullptr); }

void TDdeClientItem::SetDdeConv(TDdeClientConv* conv) {
  if (conv == conv_) return;
  if (conv_) {
    std::erase(conv_->items_, this);
    conv_->Unadvise(item_);
  }
  conv_ = conv;
  if (conv_) {
    conv_->items_.push_back(this);
    conv_->Advise(item_);
  }
}

void TDdeClientItem::SetDdeItem(const std::string& item) {
  if (!conv_) {
    item_ = item;
    return;
  }
  const std::string old = item_;
  item_ = item;
  if (!dde::SameName(old, item)) conv_->Unadvise(old);
  conv_->Advise(item_);
}
