/*
 * Gives connecting programs their client numbers and turns page and action requests into line
 * exchanges on their sockets. Serve runs for the life of a connection: it checks the secret,
 * registers the link in links_ and then polls it for closure, while Page and Act look the link up
 * by number. A link's Mutex covers one whole exchange; mutex_ covers the map, the stop flag and
 * the idle count. Where both are held, the link's Mutex is taken first, so mutex_ must be released
 * before a link is locked. A failed Page or Act ends in Drop, which closes the socket and frees
 * the number.
 */
#include "Links.h"

#include <Poco/Exception.h>
#include <Poco/Timespan.h>

#include <chrono>

#include "Request.h"
#include "Secret.h"

namespace kxweb {

namespace {
// How often an idle link is looked at for a program that went away.
constexpr auto kWatchPeriod = std::chrono::milliseconds(100);
}  // namespace

TLink::TLink(const Poco::Net::StreamSocket& socket, int timeoutMs) : socket_(socket), timeoutMs_(timeoutMs) {
  socket_.setNoDelay(true);
  socket_.setSendTimeout(Poco::Timespan(static_cast<long>(timeoutMs) * 1000));
}

// sendBytes may take only part of the bytes, so the loop goes on from sent. False means the link
// is broken, and the callers close or drop it.
bool TLink::Write(const std::string& bytes) {
  try {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const int n = socket_.sendBytes(bytes.data() + sent, static_cast<int>(bytes.size() - sent));
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  } catch (const Poco::Exception&) {
    return false;
  }
}

std::optional<std::string> TLink::ReadLine() {
  // One deadline covers the whole line, so bytes that trickle in do not extend the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs_);
  char buffer[65536];
  try {
    for (;;) {
      // Lines left over from an earlier read go out first: after one receive of "2\na\nb\n" the
      // next two calls return without touching the socket.
      if (auto line = splitter_.Next()) return line;
      if (splitter_.Overlong()) return std::nullopt;
      const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      if (!socket_.poll(Poco::Timespan(left.count()), Poco::Net::Socket::SELECT_READ)) return std::nullopt;
      const int n = socket_.receiveBytes(buffer, sizeof buffer);
      if (n <= 0) return std::nullopt;
      splitter_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
  } catch (const Poco::Exception&) {
    return std::nullopt;
  }
}

void TLink::Close() {
  try {
    socket_.close();
  } catch (const Poco::Exception&) {
  }
}

TLinks::TLinks(std::string dataDir, int timeoutMs, std::string secret)
    : dataDir_(std::move(dataDir)), timeoutMs_(timeoutMs), secret_(std::move(secret)) {}

// The caller holds mutex_, so the number stays free until it is entered in links_. A returning
// program keeps its old number if nobody has it; otherwise it gets the lowest free one, 3 when 1
// and 2 are taken.
int TLinks::FreeNumber(const std::string& oldNumber) const {
  const auto old = Digits(StripOneCr(oldNumber), 9, 999999999);
  if (old && *old >= 1 && links_.count(static_cast<int>(*old)) == 0) return static_cast<int>(*old);
  int number = 1;
  while (links_.count(number)) ++number;
  return number;
}

void TLinks::Serve(const Poco::Net::StreamSocket& socket) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++serving_;
  }
  // The destructor runs on every way out of Serve, early returns included, so serving_ stays
  // balanced and the idle time starts when the last connection ends.
  struct TServed {
    TLinks& links;
    ~TServed() {
      std::lock_guard<std::mutex> lock(links.mutex_);
      if (--links.serving_ == 0) links.idleSince_ = std::chrono::steady_clock::now();
    }
  } served{*this};
  auto link = std::make_shared<TLink>(socket, timeoutMs_);
  {
    // Requests wait on the link's lock until the program has its number: the
    // first line it reads after its old number must be the new one.
    std::lock_guard<std::mutex> exchange(link->Mutex);
    // Anyone on the machine may connect; only who can read the secret file is heard.
    const auto secret = link->ReadLine();
    if (!secret || secret_.empty() || !SameSecret(std::string(StripOneCr(*secret)), secret_)) return link->Close();
    if (!link->Write("Name?\n" + dataDir_ + "\n")) return link->Close();
    const auto caption = link->ReadLine();
    const auto old = caption ? link->ReadLine() : std::nullopt;
    if (!old) return link->Close();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Checked under the same lock as the insertion: a program is either in the map when ShutDown
      // copies it or refused here.
      if (stopping_) return link->Close();
      link->Number = FreeNumber(*old);
      link->Caption = CleanCaption(*caption);
      links_[link->Number] = link;
    }
    if (!link->Write(std::to_string(link->Number) + "\n")) Drop(link);
  }
  char buffer[4096];
  while (!link->Dropped) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait_for(lock, kWatchPeriod, [&] { return stopping_ || link->Dropped; });
      if (stopping_) break;
    }
    // Without this lock the poll below could swallow answer lines that a running Page is waiting
    // for.
    std::lock_guard<std::mutex> exchange(link->Mutex);
    if (link->Dropped) break;
    try {
      // Between exchanges a program says nothing: readable means it closed, or
      // it sent something no request asked for, which is dropped.
      if (link->socket_.poll(Poco::Timespan(0), Poco::Net::Socket::SELECT_READ) &&
          link->socket_.receiveBytes(buffer, sizeof buffer) <= 0)
        Drop(link);
    } catch (const Poco::Exception&) {
      Drop(link);
    }
  }
  // A dropped link is closed already; at a stop, ShutDown tells the program
  // first and closes the link after.
}

void TLinks::Drop(const std::shared_ptr<TLink>& link) {
  link->Dropped = true;
  link->Close();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = links_.find(link->Number);
    // Drop may run twice for one link, and an unregistered link has number 0, so only an entry
    // that still holds this very link is erased.
    if (it != links_.end() && it->second == link) links_.erase(it);
  }
  changed_.notify_all();
}

std::shared_ptr<TLink> TLinks::Find(int client) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = links_.find(client);
  return it == links_.end() ? nullptr : it->second;
}

bool TLinks::Known(int client) { return Find(client) != nullptr; }

std::vector<std::pair<int, std::string>> TLinks::List() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::pair<int, std::string>> out;
  for (const auto& [number, link] : links_) out.emplace_back(number, link->Caption);
  return out;
}

TLinks::TAnswer TLinks::Page(int client, int panel, const std::string& webName) {
  const auto link = Find(client);
  if (!link) return {404, {}};
  std::lock_guard<std::mutex> exchange(link->Mutex);
  if (link->Dropped) return {404, {}};
  if (!link->Write("FPL=" + std::to_string(panel) + "\n" + webName + "\n")) {
    Drop(link);
    return {502, {}};
  }
  TPageReader reader;
  for (;;) {
    // Each line has its own time-out. A count of 0 is Done at once, so the closing token is still
    // sent before the 404.
    const auto line = link->ReadLine();
    const TPageReader::TState state = line ? reader.Line(*line) : TPageReader::TState::Bad;
    if (state == TPageReader::TState::Bad) {
      Drop(link);
      return {502, {}};
    }
    if (state == TPageReader::TState::Done) break;
  }
  if (!link->Write(std::string(kKeepAliveToken) + "\n")) Drop(link);
  if (reader.Count() == 0) return {404, {}};
  return {200, reader.Body()};
}

TLinks::TAnswer TLinks::Act(int client, const std::string& query, int code) {
  const auto link = Find(client);
  if (!link) return {404, {}};
  std::lock_guard<std::mutex> exchange(link->Mutex);
  if (link->Dropped) return {404, {}};
  if (!link->Write("Action!\n" + query + "\n" + std::to_string(code) + "\n")) {
    Drop(link);
    return {502, {}};
  }
  // Success means that the three lines were written; no answer is read.
  return {200, {}};
}

bool TLinks::IdleFor(std::chrono::steady_clock::duration period) {
  std::lock_guard<std::mutex> lock(mutex_);
  return serving_ == 0 && std::chrono::steady_clock::now() - idleSince_ >= period;
}

void TLinks::ShutDown() {
  std::vector<std::shared_ptr<TLink>> all;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    // Copied so that the links are locked after mutex_ is released; Drop takes mutex_ itself and
    // would otherwise deadlock.
    for (const auto& entry : links_) all.push_back(entry.second);
  }
  changed_.notify_all();
  for (const auto& link : all) {
    std::lock_guard<std::mutex> exchange(link->Mutex);
    if (!link->Dropped) link->Write("ShutDown!\n");
    Drop(link);
  }
}

}  // namespace kxweb
