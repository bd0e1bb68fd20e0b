#include "testsupport/platform/TestMain.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/DynLib.h"
#include "platform/DeviceIo.h"
#include "platform/Files.h"
#include "platform/Hid.h"
#include "platform/Joystick.h"
#include "platform/Locale.h"
#include "platform/Midi.h"
#include "platform/Net.h"
#include "platform/PortIo.h"
#include "platform/PrinterDevice.h"
#include "platform/Opc.h"
#include "platform/Serial.h"
#include "platform/Snmp.h"
#include "testsupport/MissingPeer.h"
#include "testsupport/platform/FakeDeviceIo.h"
#include "testsupport/platform/FakeDevices.h"
#include "testsupport/platform/FakeNet.h"
#include "testsupport/platform/FakeOpc.h"
#include "testsupport/platform/FakePortIo.h"
#include "testsupport/platform/FakeSerial.h"
#include "testsupport/platform/FakeSnmp.h"
#include "testsupport/platform/TestDialogs.h"

namespace {

QtMessageHandler gQtMessages = nullptr;

// The offscreen platform says at every window it shows that it cannot pass size
// hints on; that is no news, and it would bury what a failing test prints.
void FilterQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (text == QLatin1String("This plugin does not support propagateSizeHints()")) return;
  gQtMessages(type, context, text);
}

}  // namespace

TFakePortIo& TestPortIo() {
  // Room for the accesses of a card driver's cycles, so cycles that log them allocate nothing.
  static TFakePortIo io;
  static const bool roomy = (io.Log.reserve(1 << 21), true);
  (void)roomy;
  return io;
}
TFakePortGrant& TestPortGrant() {
  static TFakePortGrant grant;
  return grant;
}
TFakeNet& TestNet() {
  static TFakeNet net;
  return net;
}
TFakePortMap& TestPortMap() {
  static TFakePortMap map;
  return map;
}
TFakeSerialBackend& TestSerialBackend() {
  static TFakeSerialBackend backend;
  return backend;
}
TFakeOpc& TestOpc() {
  static TFakeOpc opc;
  return opc;
}
TFakeHid& TestHid() {
  static TFakeHid hid;
  return hid;
}
TFakeJoystick& TestJoystick() {
  static TFakeJoystick joystick;
  return joystick;
}
TFakeMidi& TestMidi() {
  static TFakeMidi midi;
  return midi;
}
TFakeDeviceIo& TestDeviceIo() {
  static TFakeDeviceIo io;
  return io;
}
TFakeSnmp& TestSnmp() {
  static TFakeSnmp snmp;
  return snmp;
}

std::unique_ptr<QGuiApplication> GuiTestApplication(int& argc, char** argv) {
  return std::make_unique<QGuiApplication>(argc, argv);
}

int RunQtTests(int argc, char** argv, TMakeApplication makeApplication, std::initializer_list<TAddHooks> layers) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // As the program: the media tests decode with Qt Multimedia's ffmpeg backend.
  setenv("QT_MEDIA_BACKEND", "ffmpeg", 0);
  // As the program does for the web-browser control: Chromium's sandbox refuses to start as root.
  if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  gQtMessages = qInstallMessageHandler(FilterQtMessages);
  ::testing::InitGoogleTest(&argc, argv);
  const std::unique_ptr<QGuiApplication> app = makeApplication(argc, argv);

  std::string pattern = (std::filesystem::temp_directory_path() / "korvix-test-XXXXXX").string();
  const char* dir = mkdtemp(pattern.data());
  if (!dir) return 2;
  files::SetProgramDirOverride(dir);
  // The web server's data folder: never the one of a companion the developer runs.
  setenv("XDG_DATA_HOME", (std::filesystem::path(dir) / "data").c_str(), 1);

  // A test that installs no handlers of its own still never waits for a user
  // nor opens anything on the desktop.
  TRecordingDialogs dialogs;
  TRecordingShell shell;
  // Emptied after every test below; the room stays, so a component that starts a
  // program on every falling edge allocates nothing in the every-class cycle test.
  shell.Executes.reserve(1024);
  shell.Calls.reserve(1024);
  // No test reaches the processor's ports, the system's grant or /dev/port.
  SetDirectPortIo(&TestPortIo());
  SetPortGrant(&TestPortGrant());
  SetPortMapDevice(&TestPortMap());
  portio::SetDevPortPath({});
  // Nor a serial device: a test that wants one makes a pseudo-terminal.
  SetSerialBackend(&TestSerialBackend());
  // Nor the network: a test that wants a loopback peer installs the real backend.
  SetNetBackend(&TestNet());
  // Nor SNMP: a test that wants a local agent installs the library's backend.
  SetSnmpBackend(&TestSnmp());
  // Nor an OPC server: a test that exchanges values installs the in-memory one.
  SetOpcBackend(&TestOpc());
  // Nor a local device: a test that wants the system's HID, joystick or MIDI installs it.
  SetHidBackend(&TestHid());
  SetJoystickBackend(&TestJoystick());
  SetMidiBackend(&TestMidi());
  // Nor a library installed on the machine: a library named without a folder is
  // looked for in the test's program folder only, where a test stages its fake.
  dynlib::SetProgramFolderOnly(true);
  // Nor a kernel device file.
  SetDeviceIo(&TestDeviceIo());
  // Nor a printer device: a test that wants one maps its LPT number to a FIFO.
  SetPrinterDevice(&NoPrinterDevice());
  // A program folder without a language file starts in German, as on the desktop of
  // most users, whatever the desktop the tests run under; a test of the desktop's
  // language clears this.
  userlocale::SetMessagesLocaleOverride("de_DE.UTF-8");

  THookList hooks;
  for (TAddHooks add : layers) add(hooks);
  hooks.Add([&shell] {
    shell.Executes.clear();
    shell.Calls.clear();
  });
  InstallIsolation(hooks);

  const int rc = RunTestsSkippingForMissingPeers();

  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return rc;
}
