// TCP for the network drivers: a client connection (connect with a time-out,
// reads of n bytes or of a line with a time-out, sends) and a server that runs
// one thread per peer. The sockets sit behind a small backend interface: the
// program uses POCO Net, tests install a scripted fake or the real one.
// Drivers include only this header.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// Any failure of a connection: refused, closed by the peer, reset.
class ENetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// A read that found nothing within its time-out; the connection stays usable.
class ENetTimeout : public ENetError {
 public:
  using ENetError::ENetError;
};

// One socket of the backend. Shutdown may be called from any thread while
// another one waits in Receive or Send; every other call comes from one thread
// at a time.
class INetSocket {
 public:
  virtual ~INetSocket() = default;
  // Raises ENetError when no connection is made within the time-out.
  virtual void Connect(const std::string& host, std::uint16_t port, int timeoutMs) = 0;
  // Waits at most timeoutMs (< 0: no limit, 0: not at all) for bytes and reads
  // up to max of them; 0 means the time-out passed. Raises ENetError once the
  // connection is closed or broken.
  virtual std::size_t Receive(std::uint8_t* buffer, std::size_t max, int timeoutMs) = 0;
  // Bytes that a Receive would return without waiting.
  virtual std::size_t Available() = 0;
  // Sends all bytes, waiting at most timeoutMs (0: not at all) for room; false
  // when they did not all go out in time (the stream is then cut short and the
  // connection unusable). Never raises a signal; raises ENetError when broken.
  virtual bool Send(const std::uint8_t* data, std::size_t size, int timeoutMs) = 0;
  // Ends both directions; a Receive in progress returns with an error.
  virtual void Shutdown() = 0;
};

class INetListener {
 public:
  virtual ~INetListener() = default;
  // The port it listens on (the one chosen by the system for port 0).
  virtual std::uint16_t Port() const = 0;
  // Waits for the next peer; nullptr once the listener is closed.
  virtual std::unique_ptr<INetSocket> Accept() = 0;
  // Callable from any thread; ends a waiting Accept.
  virtual void Close() = 0;
};

class INetBackend {
 public:
  virtual ~INetBackend() = default;
  virtual std::unique_ptr<INetSocket> NewSocket() = 0;
  // Listens on every local address with address reuse, so a stop and a new
  // start listen again at once. Raises ENetError when the port is taken.
  virtual std::unique_ptr<INetListener> Listen(std::uint16_t port) = 0;
};

// POCO Net. Creating it makes the program ignore SIGPIPE.
INetBackend& RealNetBackend();
INetBackend& NetBackend();
// Installs a backend (nullptr: the real one) and returns the one it replaces.
INetBackend* SetNetBackend(INetBackend* backend);

// One TCP connection with its input buffer. A client connection connects and
// disconnects on the thread that owns it; a reader thread may read while that
// thread sends, and Shutdown is safe from anywhere.
class TNetConnection {
 public:
  TNetConnection(std::string host, std::uint16_t port, int readTimeoutMs);
  // A server's peer: connected already.
  explicit TNetConnection(std::unique_ptr<INetSocket> accepted);
  ~TNetConnection();
  TNetConnection(const TNetConnection&) = delete;
  TNetConnection& operator=(const TNetConnection&) = delete;

  const std::string& Host() const { return host_; }
  std::uint16_t Port() const { return port_; }
  int ReadTimeout() const { return readTimeout_.load(); }
  void SetReadTimeout(int ms) { readTimeout_.store(ms); }

  // Raises ENetError when the connection is not made; buffered bytes of an
  // earlier connection are dropped.
  void Connect(int timeoutMs);
  bool Connected() const { return connected_.load(std::memory_order_acquire); }
  void Disconnect();
  // Ends the connection from any thread: a read in progress returns with an
  // error and Connected turns false.
  void Shutdown();

  // Exactly n bytes; each wait for more lasts at most timeoutMs (0: the socket
  // is polled once). On a time-out (ENetTimeout) the bytes read so far stay
  // buffered for the next read.
  void ReadBytes(std::uint8_t* dest, std::size_t n, int timeoutMs);
  // The bytes up to the terminator, which is dropped. A line longer than
  // maxLength bytes raises ENetError and is dropped up to maxLength bytes.
  std::string ReadLn(char terminator, std::size_t maxLength, int timeoutMs);
  // Whatever the buffer and the socket hold, at most max bytes; 0 on a time-out.
  std::size_t ReadSome(std::uint8_t* dest, std::size_t max, int timeoutMs);
  // Bytes that can be read without waiting.
  std::size_t InputCount();

  // Sends all bytes, waiting at most the read time-out for room; raises
  // ENetError (and shuts the connection down) when that fails.
  void Send(std::string_view bytes);
  // The text followed by carriage return and line feed.
  void WriteLn(std::string_view line);
  // Sends without waiting; false (connection shut down) when the bytes did not
  // all fit into the socket's buffer or the connection is broken.
  bool TrySend(std::string_view bytes);

 private:
  std::shared_ptr<INetSocket> Socket() const;
  // Fills the buffer from the socket; false on a time-out.
  bool Fill(int timeoutMs);
  void Broken();

  std::string host_;
  std::uint16_t port_ = 0;
  std::atomic<int> readTimeout_{1000};
  std::atomic<bool> connected_{false};
  mutable std::mutex socketMutex_;
  std::shared_ptr<INetSocket> socket_;
  // Consumed from inStart_ on; compacted when the consumed part outweighs the rest.
  std::string in_;
  std::size_t inStart_ = 0;
};

// One peer of a server, handed to the server's peer handler in its own thread.
class TNetPeer {
 public:
  explicit TNetPeer(std::unique_ptr<INetSocket> socket) : Connection(std::move(socket)) {}
  TNetConnection Connection;
  // Set when the server stops: the handler returns.
  bool Terminating() const { return terminating_.load(std::memory_order_acquire); }

 private:
  friend class TNetServer;
  std::atomic<bool> terminating_{false};
};

using TNetPeerList = std::vector<std::shared_ptr<TNetPeer>>;

// A listener on all local addresses with one thread per peer, at most MaxPeers
// of them; a further peer is closed at once. The peer list is a snapshot that
// the peer threads replace, so the main thread reads it without waiting.
class TNetServer {
 public:
  static constexpr std::size_t MaxPeers = 256;

  explicit TNetServer(std::uint16_t defaultPort);
  ~TNetServer();
  TNetServer(const TNetServer&) = delete;
  TNetServer& operator=(const TNetServer&) = delete;

  // The peer thread's body: runs once per peer; it returns when the peer is
  // gone or Terminating() is set. An error it raises ends the peer.
  std::function<void(TNetPeer&)> OnPeer;
  // Runs when the server stops, after every peer was told to end and before
  // the peer threads are joined: wakes handlers that wait on something else
  // than their connection.
  std::function<void()> OnStopping;

  std::uint16_t DefaultPort() const { return defaultPort_; }
  // The port listened on while active (the system's choice for port 0).
  std::uint16_t BoundPort() const { return boundPort_; }
  bool Active() const { return listener_ != nullptr; }
  // On: listens (raises ENetError when it cannot). Off: closes the listener,
  // shuts every peer down and joins all threads.
  void SetActive(bool on);
  std::shared_ptr<const TNetPeerList> Peers() const { return peers_.load(std::memory_order_acquire); }
  // Peers whose connection is open.
  std::size_t ConnectedPeers() const;
  // Sends to every connected peer without waiting: a peer that cannot take all
  // bytes at once is shut down and so dropped. Returns the peers that took them
  // and sets `dropped` when one was dropped.
  int SendToAll(std::string_view bytes, bool& dropped);

 private:
  struct TPeerThread {
    std::shared_ptr<TNetPeer> Peer;
    std::thread Thread;
    std::shared_ptr<std::atomic<bool>> Done;
  };
  void AcceptLoop();
  void RunPeer(const std::shared_ptr<TNetPeer>& peer);
  void ReapFinished();

  std::uint16_t defaultPort_;
  std::uint16_t boundPort_ = 0;
  std::unique_ptr<INetListener> listener_;
  std::thread acceptThread_;
  std::mutex threadsMutex_;
  std::vector<TPeerThread> threads_;
  std::mutex peersMutex_;
  std::atomic<std::shared_ptr<const TNetPeerList>> peers_;
};
