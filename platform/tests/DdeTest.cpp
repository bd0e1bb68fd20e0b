// The DDE bus: its lines, conversations within the program, and a peer on the
// socket speaking the lines by hand. Data reaches clients only from the event loop.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/Application.h"
#include "platform/Dde.h"
#include "platform/DdeLine.h"

namespace {

// Percent, space, CR and LF are escaped, other bytes pass unchanged. As the percent sign is
// escaped too, a text that already reads "%20" becomes "%2520" and comes back as it was.
TEST(DdeLines, FieldsEncodeTheFourSpecialCharacters) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},       {"a b", "a%20b"},         {"100%", "100%25"},
      {"\r\n", "%0D%0A"},       {"\u00e4 %20", "\u00e4%20%2520"}, {"", ""},
  };
  for (const auto& [text, field] : cases) {
    EXPECT_EQ(dde::EncodeField(text), field);
    EXPECT_EQ(dde::DecodeField(field), text);
  }
  // "%41" is proper hex but still refused: an escape that EncodeField would not write does not
  // decode.
  for (const char* bad : {"%", "%2", "%41", "a%zz"}) EXPECT_FALSE(dde::DecodeField(bad)) << bad;
  // The empty last field leaves its space before the line end, which is how it differs from no
  // field at all.
  EXPECT_EQ(dde::MakeLine("POKE", {"I 1", ""}), "POKE I%201 \n");
  const auto line = dde::ParseLine("DATA I%201 a%0Ab");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->Word, "DATA");
  EXPECT_EQ(line->Fields, (std::vector<std::string>{"I 1", "a\nb"}));
  EXPECT_FALSE(dde::ParseLine(""));
}

TEST(DdeLines, ReaderSplitsLinesAndBreaksOnALineTooLong) {
  dde::TLineReader reader;
  // The tail "DA" has no line end yet, so the reader keeps it until the next Feed completes it.
  reader.Feed("ACK\nDA");
  EXPECT_EQ(reader.Next(), "ACK");
  EXPECT_FALSE(reader.Next());
  reader.Feed("TA x y\n");
  EXPECT_EQ(reader.Next(), "DATA x y");
  // No line end comes with these bytes, so they stay in the reader as an open line; one byte more
  // breaks it.
  reader.Feed(std::string(dde::kMaxLineBytes, 'a'));
  EXPECT_FALSE(reader.Next());
  EXPECT_FALSE(reader.Broken()) << "exactly the limit is still a line";
  reader.Feed("b");
  EXPECT_FALSE(reader.Next());
  EXPECT_TRUE(reader.Broken());
  reader.Feed("\nACK\n");
  EXPECT_FALSE(reader.Next()) << "broken stays broken";
}

// Runs the event loop until done() holds or 30 seconds are over. done() is asked once more for the
// result, so it must bear being called again after it was true.
bool WaitFor(const std::function<bool()>& done) {
  QElapsedTimer waited;
  waited.start();
  while (!done() && waited.elapsed() < 30000) ProcessEvents();
  return done();
}

class DdeBus : public ::testing::Test {
 protected:
  // The process id in the name keeps test programs running at the same time off each other's
  // socket.
  void SetUp() override { dde::SetServiceName("korvixbus" + std::to_string(QCoreApplication::applicationPid())); }
};

TEST_F(DdeBus, OwnServiceIsServedInProcessAndDataComesFromTheEventLoop) {
  TDdeServerConv server;
  server.SetName("Topic");
  TDdeClientConv client;
  EXPECT_FALSE(client.SetLink(dde::ServiceName(), "Topic")) << "a topic that offers nothing yet";
  // With this item the topic offers something and can be linked; the client's next failure is due
  // to the topic name alone.
  TDdeServerItem offered(server, "offered", "");
  EXPECT_FALSE(client.SetLink(dde::ServiceName(), "Other"));
  ASSERT_TRUE(client.SetLink("KORVIXBUS" + std::to_string(QCoreApplication::applicationPid()), "TOPIC"))
      << "service and topic compare ignoring case";
  TDdeClientItem follower;
  follower.SetDdeConv(&client);
  follower.SetDdeItem("later");
  int changes = 0;
  follower.OnChange = [&] { ++changes; };
  {
    // Advised on a name that does not exist yet: the item's text arrives once it does.
    TDdeServerItem item(server, "LATER", "first");
    EXPECT_EQ(follower.Text(), "") << "not inside the call that made it";
    ProcessEvents();
    EXPECT_EQ(follower.Text(), "first");
    item.SetText("second");
    item.SetText("second");
    ProcessEvents();
    EXPECT_EQ(follower.Text(), "second");
    EXPECT_EQ(changes, 2) << "the same text again sends nothing";
    // A poke takes effect within the call, unlike data for the client: the server item has the
    // text before any events run.
    EXPECT_TRUE(client.PokeData("later", "poked"));
    EXPECT_EQ(item.Text(), "poked");
    EXPECT_FALSE(client.PokeData("missing", "x"));
  }
  // Made again under the same name, as a naming pass does.
  TDdeServerItem again(server, "later", "third");
  // The first item went with its block, but link and advice outlived it, so the new item's text
  // finds the follower without another SetDdeItem.
  ProcessEvents();
  EXPECT_EQ(follower.Text(), "third");
}

TEST_F(DdeBus, TheServerGoingEndsTheLinkWithANoticeFromTheEventLoop) {
  // Held by pointer so that the test can end them midway, the item first because it was made on
  // the server.
  auto server = std::make_unique<TDdeServerConv>();
  server->SetName("T");
  auto item = std::make_unique<TDdeServerItem>(*server, "I", "");
  TDdeClientConv client;
  int closes = 0;
  client.OnClose = [&] { ++closes; };
  ASSERT_TRUE(client.SetLink(dde::ServiceName(), "T"));
  item.reset();
  server.reset();
  // The link counts as ended at once, while OnClose waits for the event loop: closes is 0 here and
  // 1 after ProcessEvents.
  EXPECT_FALSE(client.Linked());
  EXPECT_EQ(closes, 0);
  ProcessEvents();
  EXPECT_EQ(closes, 1);
}

// A peer on the socket, speaking the lines by hand.
class TRawPeer {
 public:
  explicit TRawPeer(const std::string& service) {
    socket_.connectToServer(QString::fromStdString(dde::SocketPath(service).string()));
    // EXPECT, because the ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(socket_.waitForConnected(1000));
  }
  void Send(const std::string& line) {
    socket_.write(line.data(), static_cast<qint64>(line.size()));
    socket_.flush();
  }
  // The next line the server sends, events running meanwhile.
  std::string Line() {
    WaitFor([this] { return Take(); });
    return Take() ? *std::exchange(next_, std::nullopt) : "<none>";
  }
  bool Closed() {
    return WaitFor([this] {
      socket_.waitForReadyRead(10);
      return socket_.state() == QLocalSocket::UnconnectedState;
    });
  }

 private:
  // Takes at most one line and holds it in next_. One read can bring several lines; the rest wait
  // in reader_ for later calls.
  bool Take() {
    if (next_) return true;
    socket_.waitForReadyRead(10);
    reader_.Feed(socket_.readAll().toStdString());
    next_ = reader_.Next();
    return next_.has_value();
  }
  QLocalSocket socket_;
  dde::TLineReader reader_;
  std::optional<std::string> next_;
};

TEST_F(DdeBus, APeerLinksAdvisesAndPokesInLines) {
  TDdeServerConv server;
  server.SetName("DDE");
  TDdeServerItem item(server, "A b", "x y%");
  ASSERT_TRUE(dde::Listening());
  TRawPeer peer(dde::ServiceName());
  // Two requests in one write: the server must split them and answer in order.
  peer.Send("SERVES nope\nSERVES dde\n");
  EXPECT_EQ(peer.Line(), "NAK");
  EXPECT_EQ(peer.Line(), "ACK") << "a topic with an item";
  peer.Send("LINK nope\n");
  EXPECT_EQ(peer.Line(), "NAK");
  peer.Send("LINK dde\nADVISE a%20B\n");
  EXPECT_EQ(peer.Line(), "ACK");
  EXPECT_EQ(peer.Line(), "ACK");
  // DATA carries the item's own spelling "A b", not the "a B" the peer asked for.
  EXPECT_EQ(peer.Line(), "DATA A%20b x%20y%25");
  peer.Send("POKE a%20b new%0Dtext\nPOKE none z\n");
  EXPECT_EQ(peer.Line(), "ACK");
  // The peer still follows the item, so its own poke comes back to it as DATA after the ACK.
  EXPECT_EQ(peer.Line(), "DATA A%20b new%0Dtext");
  EXPECT_EQ(peer.Line(), "NAK");
  EXPECT_EQ(item.Text(), "new\rtext");
  // UNADVISE has no answer of its own. The poke to an unknown item serves as a marker, since its
  // NAK comes only after the line before it was handled.
  peer.Send("UNADVISE A%20B\nPOKE none z\n");
  EXPECT_EQ(peer.Line(), "NAK") << "the server has read the UNADVISE";
  item.SetText("quiet");
  // The marker again: a DATA line sent for "quiet" would arrive before this NAK, and Line() would
  // return it instead.
  peer.Send("POKE none z\n");
  EXPECT_EQ(peer.Line(), "NAK") << "no DATA after UNADVISE";
}

TEST_F(DdeBus, AnUnknownLineOrOneTooLongEndsTheConversation) {
  TDdeServerConv server;
  server.SetName("DDE");
  // An unknown word, a LINK without its topic, and a line past the limit that never ends. Each
  // needs a new peer, as the server closes the connection.
  for (const std::string& bad : {std::string("HELLO\n"), std::string("LINK\n"), std::string(dde::kMaxLineBytes + 1, 'L')}) {
    TRawPeer peer(dde::ServiceName());
    peer.Send(bad);
    EXPECT_TRUE(peer.Closed()) << bad.substr(0, 10);
  }
}

// Another program's server on its own thread, whose answer to the link brings the
// item's text in the same write: the client shows it without waiting for more.
TEST_F(DdeBus, DataThatComesWithTheAnswerToTheLinkReachesTheItem) {
  // Not the fixture's own service name, so the link has to go through the socket and not within
  // the process.
  const std::string service = "korvixpeer" + std::to_string(QCoreApplication::applicationPid());
  const std::filesystem::path path = dde::SocketPath(service);
  // The folder as the program makes it: no one else's to enter.
  ::mkdir(path.parent_path().c_str(), 0700);
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  ::unlink(path.c_str());
  // bind fails on a path that exists, hence the unlink before it.
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Listening starts before the thread does, so a client that connects before accept runs is
  // queued and not refused.
  ASSERT_EQ(::listen(listener, 1), 0);
  std::promise<void> done;
  // The future keeps the peer's socket open until the test has seen the text, or for 30 seconds;
  // closing it earlier would mix the end of the link into the result.
  std::thread server([listener, finished = done.get_future()]() mutable {
    const int peer = ::accept(listener, nullptr, nullptr);
    if (peer < 0) return;
    dde::TLineReader reader;
    std::optional<std::string> line;
    char bytes[256];
    // The request may come in pieces, so it reads until a line is whole. If the client closes
    // first, line stays empty and no answer is sent.
    while (!(line = reader.Next())) {
      const ssize_t n = ::read(peer, bytes, sizeof bytes);
      if (n <= 0) break;
      reader.Feed(std::string_view(bytes, static_cast<std::size_t>(n)));
    }
    if (line == "LINK T") {
      const std::string answer = "ACK\nDATA Wert%201 55\n";
      (void)::write(peer, answer.data(), answer.size());
    }
    finished.wait_for(std::chrono::seconds(30));
    ::close(peer);
  });
  TDdeClientConv client;
  TDdeClientItem follower;
  // The item is set up before the link, because its data arrives together with the ACK.
  follower.SetDdeConv(&client);
  follower.SetDdeItem("Wert 1");
  const bool linked = client.SetLink(service, "T");
  // EXPECT, not ASSERT: returning here would destroy a thread not yet joined, which ends the whole
  // program.
  EXPECT_TRUE(linked);
  EXPECT_TRUE(WaitFor([&] { return follower.Text() == "55"; })) << "follower: \"" << follower.Text() << "\"";
  done.set_value();
  // Ends a wait for a client that never came.
  ::shutdown(listener, SHUT_RDWR);
  // Joined before the listener is closed, as the thread may still be using that descriptor.
  server.join();
  ::close(listener);
  ::unlink(path.c_str());
}

TEST_F(DdeBus, AStalePathIsTakenALiveOneLeftAlone) {
  TDdeServerConv server;
  const std::string stale = "korvixstale" + std::to_string(QCoreApplication::applicationPid());
  // A plain file at the socket path with no one listening behind it: the service must still come
  // up there.
  std::ofstream(dde::SocketPath(stale)) << "";
  dde::SetServiceName(stale);
  EXPECT_TRUE(dde::Listening());

  const std::string live = "korvixlive" + std::to_string(QCoreApplication::applicationPid());
  QLocalServer other;
  // This server holds the path for real, so the program has to listen beside it, at the same path
  // with "@" and its process id added.
  ASSERT_TRUE(other.listen(QString::fromStdString(dde::SocketPath(live).string())));
  dde::SetServiceName(live);
  EXPECT_TRUE(dde::Listening()) << "beside the live one";
  EXPECT_TRUE(std::filesystem::exists(dde::SocketPath(live).string() + "@" +
                                      std::to_string(QCoreApplication::applicationPid())));
  EXPECT_TRUE(other.isListening());
  TDdeClientConv client;
  server.SetName("OWN");
  TDdeServerItem item(server, "I", "");
  // The other server never answers a line, so this link can succeed only within the process.
  EXPECT_TRUE(client.SetLink(live, "own")) << "its own service is still served in-process";
}

}  // namespace
