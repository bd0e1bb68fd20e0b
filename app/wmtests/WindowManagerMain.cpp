// The main of the tests that need a real X server with a window manager: it starts
// an Xvfb of its own and openbox on it, and the tests' windows go there (xcb)
// instead of offscreen. Without Xvfb or openbox every test skips and says why.
#include "WindowManager.h"

#include <QProcess>
#include <QStandardPaths>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/ui/DLG_Default.h"
#include "platform/Keys.h"
#include "testsupport/Hooks.h"
#include "testsupport/platform/TestMain.h"
#include "testsupport/platform/WaitCap.h"


namespace {

std::string gDisplay;
std::string gMissing = "not started";

// The server and the window manager end with the test program even when a time limit
// kills it, which leaves it no chance to end them: they are told by the kernel when the
// program's main thread, which starts them, is gone (SIGTERM, so that the server
// removes its socket and lock file).
pid_t Spawn(const std::vector<std::string>& args, int stdoutFd = -1) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (::getppid() != parent) ::_exit(127);
  if (stdoutFd >= 0) ::dup2(stdoutFd, 1);
  ::execvp(argv[0], argv.data());
  ::_exit(127);
}

void End(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  pid = -1;
}

// What the server wrote on the display fd up to its newline; empty when it ended or
// stayed silent for the cap.
std::string ReadLine(int fd, pid_t server) {
  std::string line;
  for (int waited = 0; waited < 30000 && line.find('\n') == std::string::npos; waited += 50) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) > 0) {
      char buffer[64];
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      line.append(buffer, static_cast<std::size_t>(n));
    }
    if (::waitpid(server, nullptr, WNOHANG) == server) break;
  }
  return line;
}

bool Succeeds(const std::vector<std::string>& args) {
  const pid_t pid = Spawn(args);
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// An X server on a display number of this process's own (test programs run side by
// side, and servers that all take the first free number have been seen sharing one).
pid_t StartXServer() {
  for (int attempt = 0; attempt < 20; ++attempt) {
    const int number = 1000 + (static_cast<int>(::getpid()) * 37 + attempt * 7919) % 60000;
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    // A held key repeats after 250 ms, every 10 ms: a test holding a key sees a hundred
    // repeats in about a second.
    pid_t server = Spawn({"Xvfb", ":" + std::to_string(number), "-displayfd", "1", "-screen", "0", "1280x1024x24",
                          "-nolisten", "tcp", "-noreset", "-ardelay", "250", "-arinterval", "10"},
                         fds[1]);
    ::close(fds[1]);
    const std::string written = server > 0 ? ReadLine(fds[0], server) : std::string();
    ::close(fds[0]);
    if (written == std::to_string(number) + "\n") {
      gDisplay = ":" + std::to_string(number);
      return server;
    }
    End(server);
  }
  return -1;
}

// Openbox on the server, once it has taken over (it names itself on the root window
// and gives its work area).
pid_t StartWindowManager() {
  pid_t wm = Spawn({"openbox", "--sm-disable"});
  if (wm <= 0) return -1;
  for (int waited = 0; waited < 30000; waited += 50) {
    if (::waitpid(wm, nullptr, WNOHANG) == wm) return -1;
    // Its work area comes a moment after its name; a test may read it first thing.
    if (Succeeds({"sh", "-c",
                  "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' && "
                  "xprop -root _NET_WORKAREA | grep -q '='"}))
      return wm;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  End(wm);
  return -1;
}

std::unique_ptr<QGuiApplication> PropertyDialogApplication(int& argc, char** argv) {
  auto app = WidgetTestApplication(argc, argv);
  InstallPropertyDialogs();
  return app;
}

}  // namespace

const std::string& WindowManagerDisplay() { return gDisplay; }
const std::string& WindowManagerMissing() { return gMissing; }

// A busy machine may hold xdotool long past a person's pace; the cap only ends a
// hung one.
void Xdotool(const QStringList& args) {
  QProcess p;
  p.start("xdotool", args);
  if (!p.waitForFinished(static_cast<int>(std::chrono::milliseconds(kWaitCap).count())))
    ADD_FAILURE() << "xdotool did not end: " << args.join(' ').toStdString();
}

int main(int argc, char** argv) {
  pid_t server = -1, wm = -1;
  std::string missing;
  for (const char* tool : {"Xvfb", "openbox", "xprop", "xdotool"})
    if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) missing += std::string(" ") + tool;
  if (!missing.empty()) {
    gMissing = "not installed:" + missing + " (scripts/bootstrap installs them)";
  } else if ((server = StartXServer()) <= 0) {
    gMissing = "no X server started";
  } else {
    ::setenv("DISPLAY", gDisplay.c_str(), 1);
    if ((wm = StartWindowManager()) <= 0) {
      gMissing = "openbox did not start on " + gDisplay;
    } else {
      gMissing.clear();
      ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
  }
  // As the program starts: the server repeats a held key as presses alone from before the
  // first key on, not from the first key the window reads, behind repeats already queued.
  const TMakeApplication application = [](int& count, char** args) {
    std::unique_ptr<QGuiApplication> app = PropertyDialogApplication(count, args);
    KeyRepeatsWithoutRelease();
    return app;
  };
  const int rc = RunQtTests(argc, argv, application, {AddPlatformHooks, AddPlatformUiHooks, AddCoreHooks});
  End(wm);
  End(server);
  return rc;
}
