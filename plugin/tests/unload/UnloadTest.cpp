// The device API and the plug-in as a host meets them: the built libraries on the
// system's libusb (not the tests' stand-in), loaded, called and unloaded round after
// round. Each round runs in a child process of its own, so that a crash is counted
// rather than ending the program, and the child checks that the unload left no
// thread behind: a thread whose code was unmapped with its library crashes the host
// whenever it next runs. On the stand-in, loaded ahead of the library so that it takes
// libusb's place, the unload is seen from libusb's side: the context ends after the
// last device handle is closed and the last device reference dropped.
#include <dirent.h>
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "TestPaths.h"
#include "components/system/include/korvix_dllimport.h"
#include "deviceapi/include/quilomsr.h"
#include "testsupport/Isolation.h"

namespace {

// What a child reports by its exit status.
constexpr int kClean = 0;
constexpr int kThreadLeft = 3;
constexpr int kLoadFailed = 4;
constexpr int kNotRealUsb = 5;
// Wall-clock deadline of one round, far above what a round takes: a hung unload
// ends as SIGALRM.
constexpr unsigned kRoundDeadlineSeconds = 60;

int Threads() {
  int n = 0;
  DIR* dir = opendir("/proc/self/task");
  if (!dir) return -1;
  while (const dirent* e = readdir(dir))
    if (e->d_name[0] != '.') ++n;
  closedir(dir);
  return n;
}

// A thread the unload joined has run its last code, but the kernel lists it a moment
// longer while it lets go of what it held, on a busy machine long enough to be counted;
// one left running stays listed through the whole second.
bool ThreadsBackTo(int before) {
  for (int i = 0; i < 1000; ++i) {
    if (Threads() <= before) return true;
    usleep(1000);
  }
  return Threads() <= before;
}

void* Load(const char* path) {
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "%s\n", dlerror());
    _exit(kLoadFailed);
  }
  return handle;
}

void Unload(void* handle) {
  if (dlclose(handle) != 0) _exit(kLoadFailed);
}

template <class F>
F Entry(void* handle, const char* name) {
  void* p = dlsym(handle, name);
  if (!p) _exit(kLoadFailed);
  return reinterpret_cast<F>(p);
}

// While a library is loaded: the libusb beside it is the system's.
void CheckRealUsb() {
  void* usb = dlopen("libusb-1.0.so.0", RTLD_NOW | RTLD_NOLOAD);
  const bool real = usb && !dlsym(usb, "quilosim_usb_standin");
  if (usb) dlclose(usb);
  if (!real) _exit(kNotRealUsb);
}

void ApiEnumerate() {
  void* api = Load(QUILOMSR_LIBRARY_PATH);
  int count = -1;
  Entry<decltype(&QuiloMsrBeginEnumerate)>(api, "QuiloMsrBeginEnumerate")(&count, QUILOMSR_DEVICE_CLASS_ALL);
  CheckRealUsb();
  Unload(api);
}

void ApiUntouched() {
  void* api = Load(QUILOMSR_LIBRARY_PATH);
  CheckRealUsb();
  Unload(api);
}

// The component's questions after every binding.
void AskPins(void* plugin, double* user) {
  char name[KORVIX_DLL_NAME_SIZE];
  const int inputs = Entry<KorvixCNumInputsEx>(plugin, "CNumInputsEx")(user) & 0xFF;
  for (int i = 0; i < inputs; ++i) Entry<KorvixGetInputName>(plugin, "GetInputName")(i, name);
  const int outputs = Entry<KorvixCNumOutputsEx>(plugin, "CNumOutputsEx")(user) & 0xFF;
  for (int i = 0; i < outputs; ++i) Entry<KorvixGetOutputName>(plugin, "GetOutputName")(i, name);
}

// A bound component, its dialog's own load, the library's configuration (which starts
// libusb to list the devices), the dialog listing again and closing, a rebinding that
// lets go before it loads again (as for another file), and at last the unload of the
// library's last reference.
void PluginConfigured() {
  double user[KORVIX_DLL_VALUES] = {};
  void* component = Load(QUILOMID_PLUGIN_PATH);
  AskPins(component, user);
  void* dialog = Load(QUILOMID_PLUGIN_PATH);
  Entry<KorvixCConfigure>(dialog, "CConfigure")(user);
  CheckRealUsb();
  Unload(dialog);
  dialog = Load(QUILOMID_PLUGIN_PATH);
  Unload(dialog);
  Unload(component);
  component = Load(QUILOMID_PLUGIN_PATH);
  AskPins(component, user);
  Unload(component);
}

void PluginUntouched() {
  void* plugin = Load(QUILOMID_PLUGIN_PATH);
  CheckRealUsb();
  Unload(plugin);
}

// Enumerates the simulated devices on the stand-in, opens as many as asked and unloads
// the library without closing them; exits with the stand-in's report packed as
// exits * 100 + handles open at the exit * 10 + references still held at the exit.
void StandInUnload(int opened) {
  setenv("QUILOSIM", "mid@1:2 mid@1:3", 1);
  void* usb = Load(QUILOSIM_USB_PATH);
  void* api = Load(QUILOMSR_LIBRARY_PATH);
  int count = 0;
  if (opened >= 0 &&
      Entry<decltype(&QuiloMsrBeginEnumerate)>(api, "QuiloMsrBeginEnumerate")(&count, QUILOMSR_DEVICE_CLASS_ALL) != 0)
    _exit(kLoadFailed);
  for (int i = 0; i < opened && i < count; ++i) {
    char ident[QUILOMSR_TEXT_SIZE] = {};
    char version[QUILOMSR_TEXT_SIZE] = {};
    int type = 0;
    int handle = 0;
    if (Entry<decltype(&QuiloMsrGetIdentifier)>(api, "QuiloMsrGetIdentifier")(i, ident, &type, version) != 0 ||
        Entry<decltype(&QuiloMsrOpen)>(api, "QuiloMsrOpen")(ident, &handle) != 0)
      _exit(kLoadFailed);
  }
  Unload(api);
  int exits = 0, handles = 0, references = 0;
  Entry<void (*)(int*, int*, int*)>(usb, "quilosim_usb_exit_report")(&exits, &handles, &references);
  _exit(exits * 100 + handles * 10 + references);
}

struct Tally {
  int crashed = 0;
  int threadLeft = 0;
  int other = 0;
  std::string detail;
};

Tally RunRounds(void (*round)(), int rounds) {
  Tally tally;
  for (int r = 0; r < rounds; ++r) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      alarm(kRoundDeadlineSeconds);
      const int before = Threads();
      round();
      _exit(ThreadsBackTo(before) ? kClean : kThreadLeft);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) {
      ++tally.other;
      tally.detail += " fork/wait failed;";
      continue;
    }
    if (WIFSIGNALED(status)) {
      ++tally.crashed;
      tally.detail += " signal " + std::to_string(WTERMSIG(status)) + ";";
    } else if (WEXITSTATUS(status) == kThreadLeft) {
      ++tally.threadLeft;
    } else if (WEXITSTATUS(status) != kClean) {
      ++tally.other;
      tally.detail += " exit " + std::to_string(WEXITSTATUS(status)) + ";";
    }
  }
  return tally;
}

}  // namespace

TEST(UnloadRounds, LibrariesLeaveNothingRunningWhenUnloaded) {
  constexpr int kRounds = 100;
  const struct {
    const char* name;
    void (*round)();
  } rows[] = {
      {"device API: enumerate, unload", ApiEnumerate},
      {"device API: unload untouched", ApiUntouched},
      {"plug-in: the host's configure and rebind, unload", PluginConfigured},
      {"plug-in: unload untouched", PluginUntouched},
  };
  for (const auto& row : rows) {
    const Tally t = RunRounds(row.round, kRounds);
    std::printf("%s: %d of %d rounds crashed, %d left a thread\n", row.name, t.crashed, kRounds, t.threadLeft);
    EXPECT_EQ(t.crashed, 0) << row.name << ":" << t.detail;
    EXPECT_EQ(t.threadLeft, 0) << row.name;
    EXPECT_EQ(t.other, 0) << row.name << ":" << t.detail;
  }
}

// The report of one unload on the stand-in: libusb is ended once, when the library goes,
// and by then nothing of it is held; a library that never enumerated never started it.
TEST(UnloadRounds, UsbEndsAfterEveryDeviceHandleIsClosed) {
  const struct {
    int opened;  // -1: no call at all
    int report;
  } rows[] = {{-1, 0}, {0, 100}, {1, 100}, {2, 100}};
  for (const auto& row : rows) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      alarm(kRoundDeadlineSeconds);
      StandInUnload(row.opened);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "opened " << row.opened << ": signal " << WTERMSIG(status);
    const int report = WEXITSTATUS(status);
    EXPECT_EQ(report, row.report) << "opened " << row.opened;
  }
}

// No hooks to put back (each round is a child process of its own), but the run's
// repeat count and the failing order's seed, as in every other test program.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  static const THookList kNoHooks;
  InstallIsolation(kNoHooks);
  return RUN_ALL_TESTS();
}
