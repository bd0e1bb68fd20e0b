// Whole projects with a SENDRA, ZIMTAK or HALVEK driver as the previous build
// saved them (the COM number as an Integer, 02 and the number, where this
// layout holds one byte), a FREQ module and a lamp with its panel element
// behind the driver: each opens whole and right, and a project of this layout
// reads back as written.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "PanelAppFixture.h"
#include "app/MainTexts.h"
#include "core/CircuitBuilder.h"
#include "frontpanel/bound/BT_LED.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/modules/IO_Orvik.h"
#include "hardware/modules/IO_Sendra.h"
#include "platform/Files.h"
#include "registry/Families.h"
#include "testsupport/hardware/HwFixtures.h"

namespace {

enum TKind { Sendra, Halvek, Zimtak };
const char* const kKindNames[] = {"SENDRA", "HALVEK", "ZIMTAK"};

struct TSettings {
  TKind Kind = Zimtak;
  int Com = 0;
  int Delay = 0;
  int Source = 2;
  int Vref = 1100;
  std::string Text() const {
    std::string t = std::string(kKindNames[Kind]) + " COM " + std::to_string(Com) + " delay " + std::to_string(Delay);
    if (Kind == Halvek) t += " source " + std::to_string(Source) + " VREF " + std::to_string(Vref);
    return t;
  }
};

std::unique_ptr<TSerialInterface> MakeDriver(const TSettings& s) {
  std::unique_ptr<TSerialInterface> d;
  switch (s.Kind) {
    case Sendra: {
      auto x = std::make_unique<TNelmor_SENDRA>();
      x->Link.RequestDelay = s.Delay;
      d = std::move(x);
      break;
    }
    case Halvek: {
      auto x = std::make_unique<TNelmor_Multi>();
      x->Link.RequestDelay = s.Delay;
      x->AdcSource = s.Source;
      x->Vref = s.Vref;
      d = std::move(x);
      break;
    }
    case Zimtak: {
      auto x = std::make_unique<TNelmor_Incr>();
      x->Link.RequestDelay = s.Delay;
      d = std::move(x);
      break;
    }
  }
  // As the dialog sets it.
  d->SetComPort(s.Com);
  return d;
}

// The driver's record as the previous build wrote it.
TBytes EarlierRecord(TSerialInterface& d) {
  return Written([&](TStream& stream, TWriter& w) {
    d.TIOInterface::writeToStream(stream, w);
    w.WriteInteger(d.ComNumber());
    if (auto* s = dynamic_cast<TNelmor_SENDRA*>(&d)) {
      w.WriteInteger(s->Link.RequestDelay);
      s->Config->WriteToStream(w);
      w.WriteBoolean(s->AutoUpload);
    } else if (auto* m = dynamic_cast<TNelmor_Multi*>(&d)) {
      w.WriteInteger(m->AdcSource);
      w.WriteInteger(m->Vref);
      w.WriteInteger(m->Link.RequestDelay);
    } else {
      w.WriteInteger(static_cast<TNelmor_Incr&>(d).Link.RequestDelay);
    }
  });
}

TSettings Found(const TSerialInterface& d) {
  TSettings s;
  s.Com = d.ComNumber();
  if (auto* x = dynamic_cast<const TNelmor_SENDRA*>(&d)) {
    s.Kind = Sendra;
    s.Delay = x->Link.RequestDelay;
  } else if (auto* m = dynamic_cast<const TNelmor_Multi*>(&d)) {
    s.Kind = Halvek;
    s.Delay = m->Link.RequestDelay;
    s.Source = m->AdcSource;
    s.Vref = m->Vref;
  } else if (auto* z = dynamic_cast<const TNelmor_Incr*>(&d)) {
    s.Kind = Zimtak;
    s.Delay = z->Link.RequestDelay;
  }
  return s;
}

// The grid of settings: each driver at COM 0 to 10 and 99 with twelve request
// delays, and HALVEK with its ADC sources and VREFs where its Integers lie
// close to the COM number's.
std::vector<TSettings> Grid() {
  std::vector<TSettings> grid;
  const int coms[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 99};
  const int delays[] = {0, 1, 2, 5, 8, 9, 10, 20, 258, 1000, 2048, 5300};
  for (TKind kind : {Sendra, Halvek, Zimtak})
    for (int com : coms)
      for (int delay : delays) grid.push_back({kind, com, delay});
  for (int com : {0, 2, 3, 4})
    for (int source : {0, 1, 2})
      for (int vref : {0, 2, 8, 9, 20, 1026, 2500, 5300}) grid.push_back({Halvek, com, 4, source, vref});
  return grid;
}

class EarlierComRecords : public PanelAppTest {
 protected:
  void SetUp() override {
    PanelAppTest::SetUp();
    InstallComponentFamilies();
  }

  // A project with the driver, a FREQ module after it and a lamp with its panel
  // element, saved by this build; `earlier` puts the driver's record back as the
  // previous build wrote it.
  std::string SaveProject(const TSettings& settings, bool earlier, int storedCom = -1) {
    TForm1& form = *Form;
    form.NewProject();
    std::unique_ptr<TSerialInterface> driver = MakeDriver(settings);
    if (storedCom >= 0) driver->BaseAddress = static_cast<std::uint16_t>(storedCom);
    const TBytes now = Written([&](TStream& s, TWriter& w) { driver->writeToStream(s, w); });
    const TBytes before = EarlierRecord(*driver);
    auto host = TBTHardware::CreateNamed("TBTHardware");
    host->AssignDriver(std::move(driver));
    PlaceComponent(*form.RootSheet, std::move(host), 400, 400);
    auto freq = TBTHardware::CreateNamed("TBTHardware");
    freq->AssignDriver(std::make_unique<TNelmorFreq>());
    PlaceComponent(*form.RootSheet, std::move(freq), 1400, 400);
    PlaceByName("TBTLampe");
    form.RootSheet->SetAllSelected(false);
    const std::filesystem::path prj = Dir / "Projekt.prj";
    EXPECT_TRUE(form.SaveProjectFile(prj.string()));
    std::string bytes = files::ReadFileBytes(prj);
    if (earlier) {
      const std::string from(now.begin(), now.end());
      const std::size_t at = bytes.find(from);
      EXPECT_NE(at, std::string::npos);
      EXPECT_EQ(bytes.find(from, at + 1), std::string::npos);
      bytes.replace(at, from.size(), std::string(before.begin(), before.end()));
      files::AtomicWriteFile(prj, bytes);
    }
    return prj.string();
  }

  // What opening the project gave.
  enum TOutcome { Right, ReadError, Wrong };
  TOutcome Open(const std::string& prj, const TSettings& expected, std::string* shown = nullptr) {
    Form->NewProject();
    Dialogs.Requests.clear();
    const bool ok = Form->OpenProjectFile(prj);
    std::string texts;
    for (const TDialogRequest& r : Dialogs.Requests) texts += r.Text + "\n";
    if (shown) *shown = texts;
    const std::vector<TBTHardware*> hosts = All<TBTHardware>();
    if (!ok || hosts.size() != 2 || All<TBTLampe>().size() != 1 || !All<TBTLampe>()[0]->PanelElement ||
        !dynamic_cast<TNelmorFreq*>(hosts[1]->Driver.get()))
      return ReadError;
    const auto* d = dynamic_cast<const TSerialInterface*>(hosts[0]->Driver.get());
    if (!d) return ReadError;
    const TSettings got = Found(*d);
    const bool same = got.Kind == expected.Kind && got.Com == expected.Com && got.Delay == expected.Delay &&
                      (expected.Kind != Halvek || (got.Source == expected.Source && got.Vref == expected.Vref));
    return same ? Right : Wrong;
  }

  // A project of `drivers` hosts in a row, each followed by a counter, as the
  // previous build saved it; `storedCom` as in SaveProject. The file's bytes.
  std::string SaveEarlierProject(const std::vector<TSettings>& drivers, int storedCom = -1) {
    TForm1& form = *Form;
    form.NewProject();
    std::vector<std::pair<std::string, std::string>> records;
    int x = 400;
    for (const TSettings& settings : drivers) {
      std::unique_ptr<TSerialInterface> driver = MakeDriver(settings);
      if (storedCom >= 0) driver->BaseAddress = static_cast<std::uint16_t>(storedCom);
      const TBytes now = Written([&](TStream& s, TWriter& w) { driver->writeToStream(s, w); });
      const TBytes before = EarlierRecord(*driver);
      records.emplace_back(std::string(now.begin(), now.end()), std::string(before.begin(), before.end()));
      auto host = TBTHardware::CreateNamed("TBTHardware");
      host->AssignDriver(std::move(driver));
      PlaceComponent(*form.RootSheet, std::move(host), x, 400);
      Place<TTestCounter>(*form.RootSheet, x, 1400);
      x += 800;
    }
    form.RootSheet->SetAllSelected(false);
    const std::filesystem::path prj = Dir / "Projekt.prj";
    EXPECT_TRUE(form.SaveProjectFile(prj.string()));
    std::string bytes = files::ReadFileBytes(prj);
    std::size_t from = 0;
    for (const auto& [now, before] : records) {
      const std::size_t at = bytes.find(now, from);
      EXPECT_NE(at, std::string::npos);
      if (at == std::string::npos) break;
      bytes.replace(at, now.size(), before);
      from = at + before.size();
    }
    return bytes;
  }

  void RunGrid(bool earlier) {
    Make();
    int counts[3] = {};
    for (const TSettings& s : Grid()) {
      std::string shown;
      const TOutcome outcome = Open(SaveProject(s, earlier), s, &shown);
      ++counts[outcome];
      EXPECT_EQ(outcome, Right) << s.Text() << "\n" << shown;
      EXPECT_EQ(shown, "") << s.Text();
    }
    std::cout << (earlier ? "previous layout" : "this layout") << ": " << counts[Right] << " right, "
              << counts[ReadError] << " read error, " << counts[Wrong] << " wrong\n";
  }
};

TEST_F(EarlierComRecords, EveryProjectOfThePreviousLayoutOpensWholeAndRight) { RunGrid(true); }

TEST_F(EarlierComRecords, EveryProjectOfThisLayoutReadsBackAsWritten) { RunGrid(false); }

// Bytes that both layouts read through the whole project, with an address in the
// record that names neither number: the project opens whole, and the user is told
// which component to check.
TEST_F(EarlierComRecords, ARecordBothLayoutsReadWholeIsNamedToTheUser) {
  Make();
  struct TCase {
    TSettings Written;
    TSettings Read;
  } cases[] = {
      // 02 03 02 05: COM 3 and 5 ms as an Integer; COM 2 and 03 02 05 (1282 ms) as one byte.
      {{Zimtak, 3, 5}, {Zimtak, 2, 1282}},
      {{Sendra, 3, 20}, {Sendra, 2, 5122}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Written.Text());
    std::string shown;
    EXPECT_EQ(Open(SaveProject(c.Written, true, 7), c.Read, &shown), Right);
    EXPECT_NE(shown.find(ReadDoubtsText(0)), std::string::npos) << shown;
    EXPECT_NE(shown.find("Orvik 1"), std::string::npos) << shown;
    EXPECT_NE(shown.find("COM 3"), std::string::npos) << shown;
    EXPECT_EQ(shown.find(PartlyReadText(0)), std::string::npos) << shown;
  }
}

// ZIMTAK at COM 2 with a request delay of 8 ms: 02 02 02 08 reads to where the
// record ends in both layouts, and only the file after it shows that the record
// is of the previous one.
const TSettings kOtherWayFirst{Zimtak, 2, 8};

// A project of the previous layout damaged behind records that read the other way
// than the likeliest: the error names the damaged record's place, and every
// component before it stays, each with its settings.
TEST_F(EarlierComRecords, ADamagedProjectKeepsAllBeforeTheDamageAndNamesItsPlace) {
  Make();
  constexpr int kDrivers = 4;
  std::string bytes = SaveEarlierProject(std::vector<TSettings>(kDrivers, kOtherWayFirst));
  // The damage: a value of the last counter that no record holds.
  const std::size_t last = bytes.rfind("TTestCounter");
  ASSERT_NE(last, std::string::npos);
  const std::size_t damaged = last + std::string("TTestCounter").size();
  bytes[damaged] = '\x7f';
  const std::filesystem::path prj = Dir / "Beschaedigt.prj";
  files::AtomicWriteFile(prj, bytes);

  Form->NewProject();
  Dialogs.Requests.clear();
  EXPECT_FALSE(Form->OpenProjectFile(prj.string()));
  std::string shown;
  for (const TDialogRequest& r : Dialogs.Requests) shown += r.Text + "\n";
  EXPECT_NE(shown.find("Position " + std::to_string(damaged) + ":"), std::string::npos) << shown;
  EXPECT_NE(shown.find(PartlyReadText(0)), std::string::npos) << shown;
  const std::vector<TBTHardware*> hosts = All<TBTHardware>();
  std::cout << "kept: " << hosts.size() << " of " << kDrivers << " drivers, " << All<TTestCounter>().size() << " of "
            << kDrivers << " counters, " << Form->RootSheet->Objects.size() << " objects\n";
  ASSERT_EQ(hosts.size(), static_cast<std::size_t>(kDrivers));
  EXPECT_EQ(All<TTestCounter>().size(), static_cast<std::size_t>(kDrivers - 1));
  for (const TBTHardware* host : hosts) {
    const auto* d = dynamic_cast<const TSerialInterface*>(host->Driver.get());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Found(*d).Text(), kOtherWayFirst.Text());
  }
}

// More records than a search that never gets farther may read: records that read
// the other way than the likeliest each need one more read of the file, and every
// record both layouts read is named to the user.
TEST_F(EarlierComRecords, AProjectWithManyRecordsOfThePreviousLayoutOpensWhole) {
  Make();
  struct TCase {
    const char* What;
    TSettings Written;
    int StoredCom;
    TSettings Read;
    bool Doubtful;
  } cases[] = {
      {"records that read the other way", kOtherWayFirst, -1, kOtherWayFirst, false},
      // As in ARecordBothLayoutsReadWholeIsNamedToTheUser.
      {"records both layouts read", {Zimtak, 3, 5}, 7, {Zimtak, 2, 1282}, true},
  };
  constexpr std::size_t kDrivers = 70;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    files::AtomicWriteFile(Dir / "Viele.prj",
                           SaveEarlierProject(std::vector<TSettings>(kDrivers, c.Written), c.StoredCom));
    Form->NewProject();
    Dialogs.Requests.clear();
    EXPECT_TRUE(Form->OpenProjectFile((Dir / "Viele.prj").string()));
    std::string shown;
    for (const TDialogRequest& r : Dialogs.Requests) shown += r.Text + "\n";
    EXPECT_EQ(shown.find(PartlyReadText(0)), std::string::npos) << shown.substr(0, 400);
    const std::vector<TBTHardware*> hosts = All<TBTHardware>();
    std::size_t right = 0, named = 0;
    for (const TBTHardware* host : hosts)
      if (const auto* d = dynamic_cast<const TSerialInterface*>(host->Driver.get()); d && Found(*d).Text() == c.Read.Text())
        ++right;
    for (std::size_t at = shown.find("COM " + std::to_string(c.Written.Com)); at != std::string::npos;
         at = shown.find("COM " + std::to_string(c.Written.Com), at + 1))
      ++named;
    std::cout << c.What << ": " << right << " of " << kDrivers << " right, " << named << " named to check\n";
    EXPECT_EQ(hosts.size(), kDrivers);
    EXPECT_EQ(right, kDrivers);
    EXPECT_EQ(named, c.Doubtful ? kDrivers : 0u);
  }
}

}  // namespace
