// The line client on the main loop against a loopback server in the same loop,
// and the check of a lock file's holder.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>

#include "platform/LineClient.h"
#include "testsupport/platform/TempDir.h"

namespace {

// Runs the event loop for up to 3 seconds. Client and server share this thread, so a blocking wait
// would stop both. The condition is tested once more at the end, so success in the last pass still
// counts.
template <class F>
bool Pump(F done) {
  QDeadlineTimer deadline(3000);
  while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return done();
}

class LineClient : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
    client_.OnLine = [this](const std::string& line) { Lines.push_back(line); };
    client_.Connect("127.0.0.1", server_.serverPort());
    // Both ends must be ready: nextPendingConnection returns null while no connection is waiting,
    // and Send would then use a null peer_.
    ASSERT_TRUE(Pump([&] { return server_.hasPendingConnections() && client_.Connected(); }));
    peer_ = server_.nextPendingConnection();
  }
  void Send(const std::string& bytes) { peer_->write(bytes.data(), static_cast<qint64>(bytes.size())); }

  QTcpServer server_;
  TLineClient client_;
  // Owned by server_, which deletes its sockets, so the fixture does not.
  QTcpSocket* peer_ = nullptr;
  std::vector<std::string> Lines;
};

TEST_F(LineClient, LinesEndAtLineFeedsAndLongOnesComeInPieces) {
  const std::string longLine(TLineClient::kMaxLine + 5, 'x');
  // The rows share one connection and depend on their order: "ab" has no line end and yields
  // nothing, then "c\n" completes it to "abc".
  const struct {
    const char* name;
    std::string sent;
    std::vector<std::string> lines;
  } rows[] = {
      {"CR LF", "a\r\nb\n", {"a", "b"}},
      {"CR inside kept", "a\rb\r\n", {"a\rb"}},
      {"empty lines", "\n\r\n", {"", ""}},
      {"split over writes", "ab", {}},
      {"rest of it", "c\n", {"abc"}},
      {"too long", longLine + "\n", {longLine.substr(0, TLineClient::kMaxLine), "xxxxx"}},
      {"UTF-8 as it is", "\xC3\xBC\n", {"\xC3\xBC"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Lines.clear();
    Send(row.sent);
    if (row.lines.empty()) {
      QCoreApplication::processEvents();
    } else {
      ASSERT_TRUE(Pump([&] { return Lines.size() >= row.lines.size(); }));
    }
    EXPECT_EQ(Lines, row.lines);
  }
}

TEST_F(LineClient, WritesCrLfTimesOutAndClosesFromInsideALine) {
  client_.WriteLine("Panel");
  ASSERT_TRUE(Pump([&] { return peer_->bytesAvailable() >= 7; }));
  EXPECT_EQ(peer_->readAll().toStdString(), "Panel\r\n");

  // Silence for 20 ms is reported as an empty line through OnLine, the same way as real lines.
  client_.SetReadTimeout(20);
  ASSERT_TRUE(Pump([&] { return !Lines.empty(); }));
  EXPECT_EQ(Lines, std::vector<std::string>{""});
  // A line that arrives in time ends the wait.
  client_.SetReadTimeout(200);
  Send("x\n");
  ASSERT_TRUE(Pump([&] { return Lines.size() == 2; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(Lines.back(), "x");

  // Both lines are sent in one write, so the second may already be buffered when the callback
  // closes the client. It must be dropped: Lines ends with three entries, the empty one, x and
  // first.
  client_.OnLine = [this](const std::string& line) {
    Lines.push_back(line);
    client_.Close();
  };
  Send("first\nsecond\n");
  ASSERT_TRUE(Pump([&] { return Lines.size() == 3; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(Lines.back(), "first");
  EXPECT_EQ(Lines.size(), 3u);
  EXPECT_FALSE(client_.Active());
}

TEST(LockHolder, RunsOnlyWhileAnotherHolderLocksTheFile) {
  TTempDir dir;
  const auto file = dir / "server.lock";
  std::uint16_t port = 1;
  EXPECT_FALSE(LockHolderRuns(file, &port));
  // The second field is the port. With 70000, above 65535, or 50x0 the holder still counts as
  // running, but port keeps its old value 1.
  const struct {
    const char* text;
    bool locked;
    std::uint16_t port;
  } rows[] = {
      {"42 5000 127.0.0.1:8080\n", false, 1},  {"42 5000 127.0.0.1:8080\n", true, 5000},
      {"42 70000 x\n", true, 1},               {"42 50x0 x\n", true, 1},
      {"", true, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    std::ofstream(file) << row.text;
    const int fd = ::open(file.c_str(), O_RDONLY);
    // A flock belongs to the open file, not to the process, so this lock also conflicts with a
    // separate open made by LockHolderRuns in the same process.
    if (row.locked) ::flock(fd, LOCK_EX);
    port = 1;
    EXPECT_EQ(LockHolderRuns(file, &port), row.locked);
    EXPECT_EQ(port, row.port);
    ::close(fd);
  }
  EXPECT_FALSE(LockHolderRuns(file));
}

}  // namespace
