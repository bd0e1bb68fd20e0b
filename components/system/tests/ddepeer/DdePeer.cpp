// The second program instance of the DDE tests: it runs the DDE bus under the
// service name it is given, serves the topic "DDE" with the item "PEER_ITEM"
// (text "peer-initial", which pokes change), and follows the item named on its
// command line at the test's service, printing every text it receives as a line
// "GOT <text>" (the text encoded as a protocol field). "READY" once it serves.
// With "-" as the served item it serves the topic with no item, as a program does
// that has made server components but none with a number.
//   dde_peer <own service> <test service> <item to follow> [<served item>|-]
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/Dde.h"
#include "platform/DdeLine.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 4) return 2;
  const std::string testService = argv[2], followed = argv[3];
  dde::SetServiceName(argv[1]);
  TDdeServerConv server;
  server.SetName("DDE");
  const std::string served = argc > 4 ? argv[4] : "PEER_ITEM";
  std::unique_ptr<TDdeServerItem> item;
  if (served != "-") item = std::make_unique<TDdeServerItem>(server, served, "peer-initial");
  if (!dde::Listening()) return 3;
  std::printf("READY\n");
  std::fflush(stdout);

  TDdeClientConv client;
  TDdeClientItem follower;
  follower.SetDdeConv(&client);
  follower.SetDdeItem(followed);
  follower.OnChange = [&follower] {
    std::printf("GOT %s\n", dde::EncodeField(follower.Text()).c_str());
    std::fflush(stdout);
  };
  // The test's server may come later than this program: the link is tried until it stands.
  QTimer relink;
  QObject::connect(&relink, &QTimer::timeout, [&] {
    if (!client.Linked()) client.SetLink(testService, "DDE");
  });
  relink.start(50);
  return app.exec();
}
