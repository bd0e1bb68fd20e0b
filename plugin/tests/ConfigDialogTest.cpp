// The configuration dialog offscreen, from the plug-in's own code: it edits the
// working copy at once, Escape keeps the changes, the serial filter stays within
// its field; and the settings it leaves travel through a project.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QTest>

#include "PluginFixture.h"
#include "components/system/BT_DLL.h"
#include "plugin/ConfigDialog.h"
#include "plugin/Plugin.h"
#include "testsupport/classes/Records.h"
#include "testsupport/components/SystemFixtures.h"

using namespace simtest;

namespace {

class PluginDialog : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    block.Reset();
  }
  void TearDown() override {
    quilomid::RunDialog = [](QDialog& d) { return d.exec(); };
    SimTest::TearDown();
  }
  std::uint8_t bytes[quilomid::kBlockSize] = {};
  quilomid::Block block{bytes};
};

void Choose(QComboBox* combo, int index) {
  combo->setCurrentIndex(index);
  emit combo->activated(index);
}

}  // namespace

TEST_F(PluginDialog, LinesOfThePortsInTheMask) {
  block.SetIoMask(0x00F00000u);  // bits 20-23: beyond the four lines of DP-2
  quilomid::ConfigDialog dlg(bytes, {"Any Device"});
  EXPECT_EQ(dlg.windowTitle(), "Quilo Mid Configuration");
  dlg.Ports->setCurrentRow(1);
  dlg.Lines[7]->click();  // IO-0
  EXPECT_EQ(block.IoMask(), 0x00F00100u);
  EXPECT_EQ(dlg.Masks[1]->text(), "DP-1: 0000 0001");
  dlg.Lines[7]->click();
  EXPECT_EQ(block.IoMask(), 0x00F00000u);

  dlg.Ports->setCurrentRow(2);
  for (int box = 0; box < 8; ++box) {
    EXPECT_EQ(dlg.Lines[box]->isEnabled(), box >= 4) << box;
    EXPECT_EQ(dlg.Lines[box]->isChecked(), box < 4) << box;
  }
  EXPECT_EQ(dlg.Masks[2]->text(), "DP-2: 1111 0000");
}

// The label before the device list shows its whole text in the desktop's font and
// in larger ones, without running under the list.
TEST_F(PluginDialog, DeviceLabelShowsItsWholeText) {
  const QFont desktop = QApplication::font();
  struct FontBack {
    QFont font;
    ~FontBack() { QApplication::setFont(font); }
  } back{desktop};
  for (const int grow : {0, 3, 8}) {
    QFont font = desktop;
    font.setPointSizeF(desktop.pointSizeF() + grow);
    QApplication::setFont(font);
    {
      quilomid::ConfigDialog dlg(bytes, {"Any Device"});
      QLabel* label = nullptr;
      for (QLabel* l : dlg.findChildren<QLabel*>())
        if (l->text() == "Device:") label = l;
      ASSERT_NE(label, nullptr);
      EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text()))
          << font.toString().toStdString() << " label " << label->width();
      EXPECT_LT(label->geometry().right(), dlg.Device->x()) << font.toString().toStdString();
    }
  }
}

TEST_F(PluginDialog, PairsAndRanges) {
  block.SetInputRange(4, 1);
  block.SetInputRange(5, 2);
  block.SetPairRange(2, 3);
  quilomid::ConfigDialog dlg(bytes, {"Any Device"});
  dlg.Pairs->setCurrentRow(2);
  EXPECT_EQ(dlg.FirstRangeLabel->text(), "Range AI-4:");
  EXPECT_EQ(dlg.FirstRange->currentIndex(), 1);
  EXPECT_EQ(dlg.SecondRangeLabel->text(), "Range AI-5:");
  EXPECT_EQ(dlg.SecondRange->currentIndex(), 2);
  dlg.Combine->click();
  EXPECT_TRUE(block.Combined(2));
  EXPECT_EQ(dlg.FirstRangeLabel->text(), "Range:");
  EXPECT_EQ(dlg.FirstRange->currentIndex(), 3) << "the pair's own code";
  EXPECT_FALSE(dlg.SecondRange->isEnabled());
  EXPECT_EQ(dlg.SecondRange->currentIndex(), -1);
  Choose(dlg.FirstRange, 4);
  EXPECT_EQ(block.PairRange(2), 4);
  EXPECT_EQ(block.InputRange(4), 1);
  EXPECT_EQ(block.InputRange(5), 2);
  dlg.CounterEnabled->click();
  EXPECT_TRUE(block.CounterEnabled());
}

// The filter takes a serial number exactly, empties for "Any Device", and keeps to its
// 32 bytes whatever the text: the device key and error fields behind it stay. A filter
// that spells no listed serial number whole shows no device, as the start opens none.
TEST_F(PluginDialog, DeviceChoiceSetsTheFilter) {
  const std::string longSerial = "QuiloMid@" + std::string(60, 'S');
  const std::vector<std::string> listed{"Any Device", "QuiloMid@A-1", "QuiloMid@B-2", longSerial};
  block.SetFilter("quilomid@b");
  EXPECT_EQ(quilomid::ConfigDialog(bytes, listed).Device->currentIndex(), -1) << "only begun, case apart";
  block.SetFilter("QuiloMid@B-2");
  block.SetDeviceKey(0x11223344);
  block.SetErrorText("kept");
  quilomid::ConfigDialog dlg(bytes, listed);
  EXPECT_EQ(dlg.Device->currentIndex(), 2);
  Choose(dlg.Device, 1);
  EXPECT_EQ(block.Filter(), "QuiloMid@A-1");
  Choose(dlg.Device, 3);
  EXPECT_EQ(block.Filter(), longSerial.substr(0, 31));
  EXPECT_EQ(bytes[38 + 31], 0);
  EXPECT_EQ(block.DeviceKey(), 0x11223344);
  EXPECT_EQ(block.ErrorText(), "kept");
  Choose(dlg.Device, 0);
  EXPECT_EQ(block.Filter(), "");
}

// Two devices whose serial numbers agree in the 31 characters the filter keeps, one of
// exactly that length, found in either order, and a third with a longer serial number
// of its own: what the dialog shows for the filter the user's choice left is the device
// the start opens, and a serial number chosen whole is that device. The longer twin's
// name, cut to the field, is the whole one's; with both attached, the whole one is used.
TEST_F(PluginDialog, TheDeviceShownIsTheDeviceTheStartOpens) {
  const std::string whole = std::string(22, 'T');  // "QuiloMid@" and 22: 31 characters
  const std::string longTwin = whole + "-LONGER";
  const std::string other = std::string(25, 'U') + "-01234";
  struct TCase {
    const char* Name;
    std::vector<std::string> Found;  // serial numbers in the order the devices are found
    std::string Chosen;
    std::string Used;
  };
  const TCase cases[] = {
      {"the whole one, found after its twin", {longTwin, whole, other}, whole, whole},
      {"the whole one, found first", {whole, longTwin, other}, whole, whole},
      {"the longer twin", {longTwin, whole, other}, longTwin, whole},
      {"the longer one without a twin", {longTwin, whole, other}, other, other},
      {"the longer twin, attached alone", {other, longTwin}, longTwin, longTwin},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Usb().Clear();
    std::vector<QuiloSim*> sims;
    for (std::size_t i = 0; i < c.Found.size(); ++i) {
      sims.push_back(&Usb().Add(Model::Mid, 1, {2 + static_cast<int>(i)}));
      sims.back()->serial = c.Found[i];
    }
    plugintest::THostArrays host;
    // The user picks the device in the dialog, then opens the dialog again to look.
    std::string shown;
    quilomid::RunDialog = [&](QDialog& d) {
      auto& dlg = static_cast<quilomid::ConfigDialog&>(d);
      const int at = dlg.Device->findText(QString::fromStdString("QuiloMid@" + c.Chosen), Qt::MatchExactly);
      EXPECT_GE(at, 1);
      Choose(dlg.Device, at);
      return 1;
    };
    quilomid::Configure(host.user.data());
    quilomid::RunDialog = [&](QDialog& d) {
      shown = static_cast<quilomid::ConfigDialog&>(d).Device->currentText().toStdString();
      return 1;
    };
    quilomid::Configure(host.user.data());

    quilomid::SimStart(host.in.data(), host.out.data(), host.user.data());
    EXPECT_EQ(host.Block().ErrorText(), "");
    std::string opened;
    for (std::size_t i = 0; i < sims.size(); ++i)
      if (!sims[i]->inputMask.empty()) opened += "QuiloMid@" + c.Found[i];
    EXPECT_EQ(opened, "QuiloMid@" + c.Used) << "the device the start opened";
    EXPECT_EQ(shown, opened) << "the device the dialog shows";
    quilomid::SimStop(host.in.data(), host.out.data(), host.user.data());
    EXPECT_EQ(Usb().OpenHandles(), 0);
  }
}

// Configure lists the attached devices, gives unconfigured user values a block, and
// keeps what was changed when the dialog ends with Escape; the project keeps it all.
TEST_F(PluginDialog, EscapeKeepsTheChangesAndTheProjectCarriesThem) {
  Usb().Add(Model::Mid, 1, {2}).serial = "A-1";
  auto c = CreateAs<TBTDLL>("TBTDLL");
  c->BindLibrary(QUILOMID_PLUGIN_PATH);
  std::vector<std::string> listed;
  quilomid::RunDialog = [&](QDialog& d) {
    auto& dlg = static_cast<quilomid::ConfigDialog&>(d);
    for (int i = 0; i < dlg.Device->count(); ++i) listed.push_back(dlg.Device->itemText(i).toStdString());
    dlg.show();
    dlg.CounterEnabled->click();
    Choose(dlg.Device, 1);
    QTest::keyClick(&dlg, Qt::Key_Escape);
    return dlg.result();
  };
  EXPECT_EQ(quilomid::Configure(c->Dbl.PUser), 2);
  EXPECT_EQ(listed, (std::vector<std::string>{"Any Device", "QuiloMid@A-1"}));
  EXPECT_EQ(Usb().OpenHandles(), 0);
  const quilomid::Block configured(reinterpret_cast<std::uint8_t*>(c->Dbl.PUser));
  ASSERT_TRUE(quilomid::Block::HasMagic(c->Dbl.PUser));
  EXPECT_TRUE(configured.CounterEnabled());
  EXPECT_EQ(configured.Filter(), "QuiloMid@A-1");

  // As the host takes the values over on OK and binds again.
  c->UserToExtended();
  c->BindLibrary(c->LibraryPath);
  EXPECT_EQ(c->Inputs[0]->Name, "CNT-RST");
  auto copy = CreateAs<TBTDLL>("TBTDLL");
  ReadInto(*copy, RecordOf(*c));
  EXPECT_EQ(std::memcmp(copy->Dbl.PUser, c->Dbl.PUser, quilomid::kBlockSize), 0);
  EXPECT_EQ(copy->Inputs[0]->Name, "CNT-RST");
  EXPECT_EQ(copy->OutputCount, c->OutputCount);
}

// Without a device: IO-n follows bit 5 + n of the tick count, the analog outputs a sine
// around 1.5 V, the counter the whole seconds.
TEST_F(PluginDialog, TestSignalsFollowTheTickCount) {
  std::uint32_t tick = 0;
  const auto saved = quilomid::TickCount;
  quilomid::TickCount = [&] { return tick; };
  plugintest::THostArrays host;
  host.Configure([](quilomid::Block b) { b.SetCounterEnabled(true); });
  quilomid::SimStart(host.in.data(), host.out.data(), host.user.data());
  struct Row {
    std::uint32_t t;
    double io0, cnt;
  };
  const Row rows[] = {{0, 5.0, 0},  {31, 5.0, 0},   {32, 0.0, 0},           {63, 0.0, 0},
                      {64, 5.0, 0}, {1999, 5.0, 1}, {18492160, 5.0, 18492}, {0xFFFFFFFFu, 0.0, 4294967}};
  for (const Row& row : rows) {
    tick = row.t;
    quilomid::Calculate(host.in.data(), host.out.data(), host.user.data());
    EXPECT_EQ(host.out[0], 5.0);
    EXPECT_EQ(host.out[1], row.cnt) << row.t;  // CNT
    EXPECT_EQ(host.out[3], row.io0) << row.t;  // IO-0 after ERROR, CNT, TRG
  }
  tick = 0;
  quilomid::Calculate(host.in.data(), host.out.data(), host.user.data());
  EXPECT_EQ(host.out[4], 5.0);   // IO-1: bit 6
  EXPECT_EQ(host.out[23], 1.5);  // AI-0
  quilomid::SimStop(host.in.data(), host.out.data(), host.user.data());
  quilomid::TickCount = saved;
}
