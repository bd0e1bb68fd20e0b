// Every program-wide hook and global that a test can change, one line each.
// Before the next test, each is put back to what it was when the test program
// started (the test main's stand-ins, the defaults otherwise). A new global or
// installable hook gets its line here, in the section of its layer; each
// layer's test support library compiles only its own section.
#include "testsupport/Hooks.h"

#if defined(KORVIX_HOOKS_PLATFORM)

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QEvent>

#include <filesystem>
#include <memory>
#include <optional>

#include "platform/Application.h"
#include "platform/Audio.h"
#include "platform/Browser.h"
#include "platform/ClassRegistry.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/Dde.h"
#include "platform/DeviceIo.h"
#include "platform/Dialogs.h"
#include "platform/DynLib.h"
#include "platform/Files.h"
#include "platform/RegularFileRules.h"
#include "platform/Hid.h"
#include "platform/Joystick.h"
#include "platform/Mail.h"
#include "platform/Midi.h"
#include "platform/Locale.h"
#include "platform/Media.h"
#include "platform/Net.h"
#include "platform/Opc.h"
#include "platform/PortIo.h"
#include "platform/Serial.h"
#include "platform/ModalState.h"
#include "platform/Shell.h"
#include "platform/Snmp.h"
#include "platform/SystemInfo.h"
#include "platform/WindowMessages.h"
#include "testsupport/platform/FakeDeviceIo.h"
#include "testsupport/platform/FakeDevices.h"
#include "testsupport/platform/FakeNet.h"
#include "testsupport/platform/FakeOpc.h"
#include "testsupport/platform/FakePortIo.h"
#include "testsupport/platform/FakeSerial.h"
#include "testsupport/platform/FakeSnmp.h"

namespace {

void EmptyFolder(const std::filesystem::path& dir) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) std::filesystem::remove_all(entry.path(), ec);
}

}  // namespace

void AddPlatformHooks(THookList& h) {
  h.KeepInstalled(SetDialogService);        // message boxes, input, file and colour dialogs
  h.KeepInstalled(SetShellService);         // documents opened, programs started
  h.KeepInstalled(SetWindowMessages);       // messages to other programs' windows
  h.Add([] { dde::SetServiceName({}); });   // the DDE service: the program's own name
  h.KeepInstalled(SetClock);                // the simulation clock
  h.KeepInstalled(audio::SetAudioPlayer);   // sounds played
  h.KeepInstalled(audio::SetAudioCapture);  // audio input devices
  h.KeepInstalled(media::SetMediaBackendFactory);  // media players
  h.KeepInstalled(browser::SetBrowserFactory);     // web-browser controls
  h.KeepInstalled(sysinfo::SetSystemInfo);  // the system's information sources
  h.KeepInstalled(SetDirectPortIo);         // port I/O: the processor's instructions,
  h.KeepInstalled(SetPortGrant);            // the grant of ports,
  h.KeepInstalled(SetPortMapDevice);        // the port driver's map
  h.KeepInstalled(SetNetBackend);           // TCP connections and listeners
  h.Add([] { TestNet().Reset(); });
  h.Add([path = portio::DevPortPath()] { portio::SetDevPortPath(path); });  // and /dev/port
  h.Add([] {
    portio::ClearGranted();
    TestPortIo().Clear();
    TestPortGrant() = TFakePortGrant{};
    TestPortMap().Reset();
  });
  h.KeepInstalled(SetSerialBackend);  // serial devices: the fake, emptied
  h.Add([] { TestSerialBackend().Clear(); });
  h.KeepInstalled(SetSnmpBackend);  // SNMP sessions: the fake, emptied
  h.Add([] { TestSnmp().Reset(); });
  h.KeepInstalled(SetOpcBackend);  // OPC servers: the fake, emptied
  h.Add([] { TestOpc().Reset(); });
  h.KeepInstalled(SetHidBackend);  // HID, joystick and MIDI devices: the fakes, emptied
  h.Add([] { TestHid().Reset(); });
  h.KeepInstalled(SetJoystickBackend);
  h.Add([] { TestJoystick().Reset(); });
  h.KeepInstalled(SetMidiBackend);
  h.Add([] { TestMidi().Reset(); });
  h.KeepInstalled(SetDeviceIo);  // kernel device files: the fake, emptied
  h.Add([] { TestDeviceIo().Reset(); });
  h.Add([saved = std::make_shared<TClassRegistry>(ClassRegistry())] { ClassRegistry() = *saved; });
  h.Add([] { SetClipboard(nullptr); });
  h.Add([] { files::testing::SetAtomicSaveHook(nullptr); });
  h.Add([] { files::testing::SetOpenerPause(nullptr); });
  h.Add([] { dynlib::SetOpenHook(nullptr); });  // paths handed to the system's loader
  h.Add([] { mail::testing::SetExtraTrustedCertificate({}); });  // a test server's certificate
  h.Add([] { mail::testing::SetResolver(nullptr); });  // a test's name server
  h.Add([dir = files::ProgramDir()] {  // the process's own program folder, empty
    files::SetProgramDirOverride(dir);
    EmptyFolder(dir);
  });
  h.Add([cwd = std::filesystem::current_path()] {
    std::error_code ec;
    std::filesystem::current_path(cwd, ec);
  });
  h.Add([] { userlocale::SetOverride(std::nullopt); });
  h.Add([language = userlocale::MessagesLocaleOverride()] { userlocale::SetMessagesLocaleOverride(language); });
  h.Add([] { RemoveTerminationHandler(); });  // SIGTERM and SIGINT
  h.Add([] { AllowModalDialogs(); });  // dialogs ended by a close from outside (SIGTERM) open again
  h.Add([] { QCursor::setPos(-10000, -10000); });  // the pointer off every window: a move to where it is sends nothing
  // A compiled program names the application after its panel, which the window system then
  // appends to every window title.
  h.Add([] { QGuiApplication::setApplicationDisplayName(QString()); });
  h.Add([] {  // calls a test queued for the main thread never run in the next one
    QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  });
}

#elif defined(KORVIX_HOOKS_PLATFORM_UI)

#include "platform/ui/Beep.h"
#include "platform/ui/Modal.h"

void AddPlatformUiHooks(THookList& h) {
  h.KeepInstalled(SetModalHandler);  // modal windows
  h.Add([] { SetBeepHook(nullptr); });  // the warning sound
}

#elif defined(KORVIX_HOOKS_CORE)

#include "core/FP_Element.h"
#include "core/Globals.h"
#include "core/PanelServices.h"
#include "core/PropertySink.h"
#include "core/Registration.h"
#include "core/Services.h"
#include "core/SheetDialogs.h"
#include "core/Translate.h"

void AddCoreHooks(THookList& h) {
  h.Keep(globals::LanguageIndex);
  h.Keep(globals::RuntimeMode);
  h.Keep(globals::SimulationRunning);
  h.Keep(globals::FastMode);
  h.Keep(globals::CyclesPerSecond);
  h.Keep(globals::ProgramDir);
  h.Keep(globals::ProjectDir);
  h.Keep(globals::ProjectFileName);
  h.Keep(globals::ProjectModified);
  h.Keep(globals::LoadingLibrary);
  h.Keep(globals::UseGradients);
  h.Keep(globals::PerformanceFrequency);
  h.Keep(globals::KeepPortPins);
  h.Keep(globals::ColorFileDir);
  h.Keep(globals::FrontPanelColor);
  h.Keep(globals::WebServerProgramPath);
  h.Keep(globals::WebRefreshSeconds);
  h.Keep(globals::DdeConversations);
  h.Keep(globals::UndoSnapshotHook);
  h.Keep(services::SegmentChanged);
  h.Keep(services::StatusMessage);
  h.Add([] { services::SetProgress(nullptr); });
  h.Add([] { SetDdeBackend(nullptr); });
  h.KeepInstalled(SetPropertyDialogs);  // the property dialogs: the shared one of the dialog library
  h.Add([] { services::ClearDriverWaitQueue(); });
  h.Keep(panel::FrontPanel);
  h.Keep(panel::FrontPanelFactory);
  h.Keep(panel::SettingsLoadHook);
  h.Keep(panel::SetListLoading);
  h.Keep(panel::HotkeyReceivers);
  h.Keep(panel::ElementWiring);
  h.Keep(panel::WebClientNo);
  h.Keep(panel::WebDir);
  h.Keep(hardware::Classes);
  h.Keep(dialogs::EditName);  // the sheet's own property dialogs (InstallSheetDialogs)
  h.Keep(dialogs::EditText);
  // The families' registrations (InstallComponentFamilies and each family's installer).
  for (int g = 0; g < static_cast<int>(TClassGroup::Count); ++g) {
    const auto group = static_cast<TClassGroup>(g);
    const TGroupRegistration installed = SetGroupRegistration(group, nullptr);
    SetGroupRegistration(group, installed);
    h.Add([group, installed] { SetGroupRegistration(group, installed); });
  }
  h.Add([] {  // the vendor libraries' unloaders
    for (int i = 0; i < static_cast<int>(TVendorUnload::Count); ++i) SetVendorUnload(static_cast<TVendorUnload>(i), {});
  });
  h.Add([] { FreeTranslationTable(); });  // none until a test builds one
}

#elif defined(KORVIX_HOOKS_DEVICEAPI)

#include "deviceapi/ApiFrame.h"
#include "deviceapi/sim/UsbStandIn.h"

void AddDeviceApiHooks(THookList& h) {
  h.Add([] { quilomsr::ResetApiFrame(); });  // handles, message numbers, the device list
  h.Add([] { quilosim::StandIn::Get().Clear(); });  // the simulated bus and its devices
  h.Keep(quilosim::StandIn::Get().tickPerTransfer);
}

#endif
