// Random answers of the IDS driver-system library, given by its fake as one
// model record: device and subdevice counts, types, capability bits, channel
// counts, range tables and the values requests read. They pass through the
// generic IDS driver's lists, dialog rows, pin building, start configuration,
// pin dialog and cycles; nothing may index outside a pin list or a table.
#include <QApplication>

#include <cstdint>
#include <cstring>
#include <memory>

#include "FuzzInput.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "hardware/boards/DLL_meIDS.h"
#include "hardware/boards/IO_Meilhaus_IDS.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/ui/Modal.h"
#include "testsupport/core/DialogWidgets.h"
#include "testsupport/fakevendor/FakeMeIDSModel.h"
#include "testsupport/fakevendor/FakeVendor.h"

namespace {

struct TRig {
  TRig() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_ids_answers";
    static char* argv[] = {name, nullptr};
    // Kept to the end of the process: Qt's teardown at exit is not ours to run.
    new QApplication(argc, argv);
    // The driver's dialogs are the program's sheet, as the program installs it.
    InstallPropertyDialogs();
    UseFreshProgramDir();
    StageFakeVendor(FAKE_MEIDS);
    LoadMeIDSLibrary();
    Fake = std::make_unique<TFakeVendor>(meids::Binding().Module());
    // Every dialog (the pin dialog) answers OK at once.
    SetModalHandler([](QDialog&) { return mrOk; });
    if (!TranslationTableExists()) BuildTranslationTable();
  }
  std::unique_ptr<TFakeVendor> Fake;
  TVirtualClockScope Clock;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TRig rig;
  if (size < 4) return 0;
  const std::uint8_t device = data[0], sub = data[1], pick = data[2], cycles = data[3] % 4;
  data += 4;
  size -= 4;
  rig.Fake->Reset();
  rig.Fake->Script("model", data, static_cast<int>(std::min(size, sizeof(fakeids::TModel))));
  TIDSInterface d;
  d.KonfigDlg = d.CreateKonfigDialog();
  d.getKonfigData();
  // The rows as a user would choose: a device, then a subdevice of its list.
  auto& sheet = DialogSheet(*d.KonfigDlg);
  if (sheet.RowCount() >= 2) {
    auto& devices = static_cast<TComboPropEditor&>(*sheet.Row(0)->Editor);
    if (devices.ItemCount() > 0) devices.SetItemIndex(device % devices.ItemCount());
    auto& subs = static_cast<TComboPropEditor&>(*sheet.Row(1)->Editor);
    if (subs.ItemCount() > 0) subs.SetItemIndex(sub % subs.ItemCount());
  }
  if (!d.Port().Pins.empty()) d.ConfigurePin(*d.Port().Pins[pick % d.Port().Pins.size()]);
  d.setKonfigData();
  d.KonfigDlg.reset();
  d.SimStart();
  for (auto& p : d.Port().Pins) p->SetValue(pick);
  for (int i = 0; i < cycles + 1; ++i) d.MachEsJetzt();
  d.SimStop();
  // The dialog's widgets go with the deferred deletes an event loop would run.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return 0;
}
