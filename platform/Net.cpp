/*
 * Reads take what the input buffer already holds and call Fill for more, looping until the request
 * is met. Fill and the sends work on their own reference to the socket and wait with the mutex
 * released, so another thread can shut the connection down meanwhile. On the server side one
 * thread accepts peers and starts a thread for each, which enters the peer in a copy of the list,
 * runs the handler and takes it out again. Stopping works in a fixed order: accepting ends first,
 * then the peers are told to end, then their threads are joined.
 */
#include "platform/Net.h"

#include <algorithm>
#include <cstring>

namespace {

INetBackend* gNetBackend = nullptr;

constexpr std::size_t kChunk = 16384;

}  // namespace

INetBackend& NetBackend() { return gNetBackend ? *gNetBackend : RealNetBackend(); }

INetBackend* SetNetBackend(INetBackend* backend) {
  INetBackend* previous = gNetBackend;
  gNetBackend = backend;
  return previous;
}

// ---- TNetConnection ----

TNetConnection::TNetConnection(std::string host, std::uint16_t port, int readTimeoutMs)
    : host_(std::move(host)), port_(port), readTimeout_(readTimeoutMs) {}

// Host stays empty and the port 0 here; a null socket gives a connection that is not connected.
TNetConnection::TNetConnection(std::unique_ptr<INetSocket> accepted) : socket_(std::move(accepted)) {
  connected_.store(socket_ != nullptr);
}

TNetConnection::~TNetConnection() { Disconnect(); }

// The caller gets its own reference, so a Disconnect on another thread cannot destroy the socket
// while it is in use.
std::shared_ptr<INetSocket> TNetConnection::Socket() const {
  const std::lock_guard<std::mutex> lock(socketMutex_);
  return socket_;
}

void TNetConnection::Connect(int timeoutMs) {
  Disconnect();
  // Connected through a local pointer: when this throws, the object stays disconnected and no lock
  // was held during the wait.
  std::shared_ptr<INetSocket> socket = NetBackend().NewSocket();
  socket->Connect(host_, port_, timeoutMs);
  {
    const std::lock_guard<std::mutex> lock(socketMutex_);
    socket_ = std::move(socket);
    in_.clear();
    inStart_ = 0;
  }
  connected_.store(true, std::memory_order_release);
}

// Buffered input is kept, so bytes already received can still be read. A second call finds no
// socket and does nothing more.
void TNetConnection::Disconnect() {
  std::shared_ptr<INetSocket> socket;
  {
    const std::lock_guard<std::mutex> lock(socketMutex_);
    socket = std::move(socket_);
    socket_.reset();
  }
  connected_.store(false, std::memory_order_release);
  // A reader that still holds the socket keeps it open until its read returns.
  if (socket) socket->Shutdown();
}

// Unlike Disconnect this leaves the socket in place, so threads using it get its error.
void TNetConnection::Shutdown() {
  connected_.store(false, std::memory_order_release);
  if (std::shared_ptr<INetSocket> socket = Socket()) socket->Shutdown();
}

void TNetConnection::Broken() {
  connected_.store(false, std::memory_order_release);
  if (std::shared_ptr<INetSocket> socket = Socket()) socket->Shutdown();
}

bool TNetConnection::Fill(int timeoutMs) {
  std::shared_ptr<INetSocket> socket = Socket();
  if (!socket || !Connected()) throw ENetError("Not connected.");
  std::uint8_t chunk[kChunk];
  std::size_t got = 0;
  try {
    got = socket->Receive(chunk, sizeof chunk, timeoutMs);
  } catch (const ENetError&) {
    Broken();
    throw;
  }
  if (got == 0) return false;
  const std::lock_guard<std::mutex> lock(socketMutex_);
  // Bytes of a connection that was replaced meanwhile belong to no one.
  if (socket_ != socket) throw ENetError("Not connected.");
  // Moves the rest to the front only when at least half is consumed, which keeps the copying
  // small: with 10 bytes held, a start of 5 compacts and a start of 4 does not.
  if (inStart_ > 0 && inStart_ >= in_.size() - inStart_) {
    in_.erase(0, inStart_);
    inStart_ = 0;
  }
  in_.append(reinterpret_cast<const char*>(chunk), got);
  return true;
}

void TNetConnection::ReadBytes(std::uint8_t* dest, std::size_t n, int timeoutMs) {
  for (;;) {
    {
      const std::lock_guard<std::mutex> lock(socketMutex_);
      // The buffer is checked before the connection, and nothing is consumed until all n bytes are
      // there.
      if (in_.size() - inStart_ >= n) {
        std::memcpy(dest, in_.data() + inStart_, n);
        inStart_ += n;
        return;
      }
    }
    if (!Fill(timeoutMs)) throw ENetTimeout("Read timed out.");
  }
}

std::string TNetConnection::ReadLn(char terminator, std::size_t maxLength, int timeoutMs) {
  std::size_t scanned = 0;
  for (;;) {
    {
      const std::lock_guard<std::mutex> lock(socketMutex_);
      const std::string_view held(in_.data() + inStart_, in_.size() - inStart_);
      // The search resumes where the last pass ended, so a long line arriving in pieces is not
      // scanned again from its start.
      const std::size_t at = held.find(terminator, scanned);
      if (at != std::string_view::npos && at <= maxLength) {
        std::string line(held.substr(0, at));
        inStart_ += at + 1;
        return line;
      }
      // With maxLength 4, "abcd" waits on, since the terminator may come next; "abcde" raises and
      // leaves "e" buffered.
      if (held.size() > maxLength) {
        inStart_ += maxLength;
        throw ENetError("Line longer than " + std::to_string(maxLength) + " bytes.");
      }
      scanned = held.size();
    }
    if (!Fill(timeoutMs)) throw ENetTimeout("Read timed out.");
  }
}

std::size_t TNetConnection::ReadSome(std::uint8_t* dest, std::size_t max, int timeoutMs) {
  // At most two passes: the buffer, one Fill, then the buffer again.
  for (bool filled = false;; filled = true) {
    {
      const std::lock_guard<std::mutex> lock(socketMutex_);
      if (in_.size() > inStart_) {
        const std::size_t n = std::min(max, in_.size() - inStart_);
        std::memcpy(dest, in_.data() + inStart_, n);
        inStart_ += n;
        return n;
      }
    }
    if (filled || !Fill(timeoutMs)) return 0;
  }
}

std::size_t TNetConnection::InputCount() {
  std::size_t n = 0;
  {
    // The lock must end before Socket() below, which takes the same non-recursive mutex.
    const std::lock_guard<std::mutex> lock(socketMutex_);
    n = in_.size() - inStart_;
  }
  if (std::shared_ptr<INetSocket> socket = Socket(); socket && Connected()) n += socket->Available();
  return n;
}

void TNetConnection::Send(std::string_view bytes) {
  std::shared_ptr<INetSocket> socket = Socket();
  if (!socket || !Connected()) throw ENetError("Not connected.");
  bool sent = false;
  try {
    // The backend takes 0 as not waiting at all, so a read time-out of 0 or less becomes 1 ms.
    sent = socket->Send(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                        std::max(ReadTimeout(), 1));
  } catch (const ENetError&) {
    Broken();
    throw;
  }
  // Part of the bytes may have gone out, so the stream cannot be continued.
  if (!sent) {
    Broken();
    throw ENetError("Send timed out.");
  }
}

void TNetConnection::WriteLn(std::string_view line) {
  std::string bytes(line);
  bytes += "\r\n";
  Send(bytes);
}

bool TNetConnection::TrySend(std::string_view bytes) {
  std::shared_ptr<INetSocket> socket = Socket();
  if (!socket || !Connected()) return false;
  bool sent = false;
  try {
    sent = socket->Send(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), 0);
  } catch (const ENetError&) {
    sent = false;
  }
  if (!sent) Broken();
  return sent;
}

// ---- TNetServer ----

TNetServer::TNetServer(std::uint16_t defaultPort)
    : defaultPort_(defaultPort), peers_(std::make_shared<const TNetPeerList>()) {}

TNetServer::~TNetServer() { SetActive(false); }

std::size_t TNetServer::ConnectedPeers() const {
  // A peer stays listed until its handler returns, even with its connection closed, hence the
  // count by state.
  const std::shared_ptr<const TNetPeerList> peers = Peers();
  return static_cast<std::size_t>(
      std::count_if(peers->begin(), peers->end(), [](const auto& p) { return p->Connection.Connected(); }));
}

int TNetServer::SendToAll(std::string_view bytes, bool& dropped) {
  const std::shared_ptr<const TNetPeerList> peers = Peers();
  int sent = 0;
  dropped = false;
  for (const auto& peer : *peers) {
    if (!peer->Connection.Connected()) continue;
    if (peer->Connection.TrySend(bytes))
      ++sent;
    else
      dropped = true;
  }
  return sent;
}

void TNetServer::SetActive(bool on) {
  if (on) {
    if (listener_) return;
    listener_ = NetBackend().Listen(defaultPort_);
    boundPort_ = listener_->Port();
    acceptThread_ = std::thread([this] { AcceptLoop(); });
    return;
  }
  if (!listener_) return;
  listener_->Close();
  // Joined before the threads are collected, so no new peer thread can appear, and before the
  // listener it uses is destroyed.
  if (acceptThread_.joinable()) acceptThread_.join();
  std::vector<TPeerThread> threads;
  {
    const std::lock_guard<std::mutex> lock(threadsMutex_);
    threads.swap(threads_);
  }
  for (TPeerThread& t : threads) {
    // Set before the shutdown, so a handler woken by a read error already sees Terminating().
    t.Peer->terminating_.store(true, std::memory_order_release);
    t.Peer->Connection.Shutdown();
  }
  if (OnStopping) OnStopping();
  for (TPeerThread& t : threads)
    if (t.Thread.joinable()) t.Thread.join();
  listener_.reset();
  boundPort_ = 0;
  peers_.store(std::make_shared<const TNetPeerList>(), std::memory_order_release);
}

void TNetServer::ReapFinished() {
  std::vector<TPeerThread> finished;
  {
    const std::lock_guard<std::mutex> lock(threadsMutex_);
    // Running threads move to the front and finished ones to the back, to be joined outside the
    // lock. Done is set as a thread's last step, so these joins are short.
    auto done = std::stable_partition(threads_.begin(), threads_.end(),
                                      [](const TPeerThread& t) { return !t.Done->load(std::memory_order_acquire); });
    std::move(done, threads_.end(), std::back_inserter(finished));
    threads_.erase(done, threads_.end());
  }
  for (TPeerThread& t : finished)
    if (t.Thread.joinable()) t.Thread.join();
}

void TNetServer::AcceptLoop() {
  for (;;) {
    std::unique_ptr<INetSocket> socket = listener_->Accept();
    if (!socket) return;
    // Takes threadsMutex_ itself, so it must run before the lock below; it also frees places
    // before the limit is checked.
    ReapFinished();
    const std::lock_guard<std::mutex> lock(threadsMutex_);
    if (threads_.size() >= MaxPeers) {
      socket->Shutdown();
      continue;
    }
    auto peer = std::make_shared<TNetPeer>(std::move(socket));
    // Shared by the thread and its entry, so the flag stays valid when the entry moves within the
    // vector.
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([this, peer, done] {
      RunPeer(peer);
      done->store(true, std::memory_order_release);
    });
    threads_.push_back({peer, std::move(thread), done});
  }
}

void TNetServer::RunPeer(const std::shared_ptr<TNetPeer>& peer) {
  {
    // Serialises the writers: two threads copying the same empty list would store [A] and [B], and
    // one peer would be lost. Readers keep their old snapshot.
    const std::lock_guard<std::mutex> lock(peersMutex_);
    auto next = std::make_shared<TNetPeerList>(*Peers());
    next->push_back(peer);
    peers_.store(std::move(next), std::memory_order_release);
  }
  try {
    // The server may have stopped before this thread got here; the handler is then skipped.
    if (OnPeer && !peer->Terminating()) OnPeer(*peer);
  } catch (const std::exception&) {
    // The peer's error ends the peer, never the program.
  }
  // Snapshots may keep the peer alive after its removal; it then shows as not connected.
  peer->Connection.Shutdown();
  const std::lock_guard<std::mutex> lock(peersMutex_);
  auto next = std::make_shared<TNetPeerList>(*Peers());
  std::erase(*next, peer);
  peers_.store(std::move(next), std::memory_order_release);
}
