#include "testsupport/classes/EveryClass.h"

#include <QImage>
#include <QWidget>
#include <algorithm>
#include <filesystem>

#include "core/FamilyMember.h"
#include "core/Registration.h"
#include "frontpanel/FP_Element.h"
#include "platform/Clock.h"
#include "platform/Graphics.h"
#include "platform/IniFiles.h"
#include "platform/ObjectStream.h"
#include "registry/Families.h"
#include "testsupport/classes/Records.h"
#include "testsupport/platform/PeakMemory.h"
#include "testsupport/platform/TempDir.h"
#include "testsupport/platform/ThreadTime.h"

namespace {

// Checks, when it goes, that what happened while it lived kept within the time
// and memory one record may take. Time is the thread's processor time: the suites
// run the circuit on a virtual clock, and the wall clock runs on under load.
class TRecordLimits {
 public:
  ~TRecordLimits() {
    EXPECT_LE(time_.Seconds(), kRecordTimeSeconds) << "processor seconds for one record";
    EXPECT_LE(memory_.GrowthBytes(), kRecordMemoryBytes) << "bytes for one record";
  }

 private:
  TPeakMemoryScope memory_;
  TThreadTimer time_;
};

void ExpectWithinThePins(const TIOBauteil& c) {
  EXPECT_EQ(c.Inputs.size(), static_cast<std::size_t>(c.InputCount));
  EXPECT_EQ(c.Outputs.size(), static_cast<std::size_t>(c.OutputCount));
  if (const auto* member = dynamic_cast<const TBTFamily*>(&c)) {
    EXPECT_GE(c.InputCount, member->Member.MinInputs);
    EXPECT_LE(c.InputCount, member->Member.MaxInputs);
    EXPECT_GE(c.OutputCount, member->Member.LowestOutputs());
    EXPECT_LE(c.OutputCount, member->Member.HighestOutputs());
  }
}

// Ten cycles with timer ticks, the run-time state saved and loaded, painted
// running and stopped.
void RunSaveAndPaint(TClassRig& rig, const std::filesystem::path& stateFile) {
  rig.Sheet.StartSimulation();
  for (int cycle = 0; cycle < 10; ++cycle) {
    rig.Step(cycle);
    rig.Sheet.TimerService();
  }
  {
    TIniFile ini(stateFile);
    rig.Sheet.SaveStates(ini);
    rig.Sheet.LoadStates(ini, 0);
  }
  TRecordingCanvas canvas(400, 400);
  rig.Component->Paint(canvas);
  if (auto* g = dynamic_cast<TGrundBT*>(rig.Component)) {
    g->PaintLineStates(canvas);
    g->PaintComponentStates(canvas);
  }
  rig.Component->GetHint();
  rig.Sheet.StopSimulation();
  rig.Component->Paint(canvas);
}


}  // namespace

TClassRig::TClassRig(std::unique_ptr<TIOBauteil> c) {
  Source->WriteAs = TTestSource::Kind::Bit;
  c->X = 1200;
  c->Y = 500;
  c->LayoutPins();
  Component = Sheet.Add(std::move(c));
  if (Component->InputCount > 0) Connect(Sheet, End(*Source->Outputs[0]), End(*Component->Inputs[0]), 700);
  if (Component->OutputCount > 0) Connect(Sheet, End(*Component->Outputs[0]), End(*Probe->Inputs[0]), 1900);
  Sheet.SetAllSelected(false);
}

void TClassRig::Step(int cycle) {
  Source->Bit = cycle % 2 == 1;
  Sheet.SimulationStep();
}

std::vector<std::string> EveryComponentClass() {
  InstallComponentFamilies();
  TClassRegistry& program = ClassRegistry();
  RegisterBaseClasses(program);
  RegisterComponentClasses(program);
  TClassRegistry sheetClasses;
  RegisterBaseClasses(sheetClasses);
  RegisterCircuitClasses(sheetClasses);
  std::vector<std::string> names;
  for (const std::string& name : program.RegistrationOrder())
    if (!sheetClasses.GetClass(name) && dynamic_cast<TIOBauteil*>(CreateObjectByName(name, program).get()))
      names.push_back(name);
  return names;
}

std::vector<std::string> EveryDriverClass() {
  std::vector<std::string> drivers;
  for (const std::string& name : EveryComponentClass())
    if (IsHardwareComponent(*CreateObjectByName(name))) drivers.push_back(name);
  return drivers;
}

std::vector<std::string> EveryComponentClassAmong(std::span<const char* const> names) {
  std::vector<std::string> among;
  for (const std::string& name : EveryComponentClass())
    if (std::find(names.begin(), names.end(), name) != names.end()) among.push_back(name);
  return among;
}

std::vector<std::string> EveryPanelElementClass() {
  InstallComponentFamilies();
  // The element classes are those the panel's registration adds to an empty
  // registry; the program's is put back as it was.
  TClassRegistry& program = ClassRegistry();
  const TClassRegistry saved = program;
  program = TClassRegistry();
  panel::RegisterPanelElementClasses();
  std::vector<std::string> names = program.RegistrationOrder();
  program = saved;
  return names;
}

std::string ClassTestName(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

void ExpectOwnRecordReadsBack(const std::string& name, const TClassRegistry& registry) {
  const TBytes stored = RecordOf(*CreateComponent(name, registry));
  std::unique_ptr<TIOBauteil> back = CreateComponent(name, registry);
  ReadInto(*back, stored);
  EXPECT_EQ(RecordOf(*back), stored) << name;
}

void ExpectDamagedRecordsStayWithinThePins(const std::string& name, const TClassRegistry& registry) {
  TVirtualClockScope clock(1'000'000);
  TTempDir folder;
  std::unique_ptr<TIOBauteil> sample = CreateComponent(name, registry);
  const TBytes own = OwnFieldsOf(*sample);
  const std::pair<int, int> ownPins{sample->InputCount, sample->OutputCount};

  // A damaged field and the header's pin counts are read independently, so each
  // damaged tail goes with one of the three pin sets in turn: a field of three or
  // more damaged forms (every kind but a boolean) meets all three. The tails are
  // read in place, never built, so records of hundreds of fields (the hardware
  // interfaces with their ports) stay within a few seconds.
  const std::pair<int, int> pinSets[] = {ownPins, {0, 0}, {40, 40}};
  const TBytes heads[] = {ComponentRecord(ownPins.first, ownPins.second, {}), ComponentRecord(0, 0, {}),
                          ComponentRecord(40, 40, {})};
  std::vector<std::pair<int, int>> ownFieldPins{ownPins};
  for (int inputs : {0, 1, 40})
    for (int outputs : {0, 1, 40}) ownFieldPins.push_back({inputs, outputs});
  std::size_t hostileCount = 0;
  ForEachHostileSplice(own, [&](const THostileSplice&) { ++hostileCount; });

  // Every case is read and checked, but running, saving and painting a sheet
  // costs several times the read: a driver with dozens of ports has tens of
  // thousands of cases, so beyond kRunAll of them an evenly spread share runs.
  // The stride is never a multiple of three, so the runs meet all pin sets.
  constexpr std::size_t kRunAll = 1000;
  std::size_t stride = (ownFieldPins.size() + hostileCount + kRunAll - 1) / kRunAll;
  if (stride > 1 && stride % 3 == 0) ++stride;
  std::size_t i = 0;
  const auto check = [&](const std::string& what, std::pair<int, int> pins, bool isOwn, auto&& read) {
    const std::size_t index = i++;
    SCOPED_TRACE(name + ", " + what + ", pins " + std::to_string(pins.first) + "/" + std::to_string(pins.second));
    const TRecordLimits limits;
    std::unique_ptr<TIOBauteil> component = CreateComponent(name, registry);
    try {
      read(*component);
    } catch (const EStreamError& e) {
      if (isOwn && pins == ownPins) ADD_FAILURE() << "its own record is rejected: " << e.what();
      return;
    }
    ExpectWithinThePins(*component);
    // The own record with every pin set always runs (the first ten cases).
    if (index >= ownFieldPins.size() && index % stride != 0) return;
    TClassRig rig(std::move(component));
    RunSaveAndPaint(rig, folder / "Project_Default.set");
  };
  for (const auto& pins : ownFieldPins)
    check("own fields", pins, true,
          [&](TIOBauteil& c) { ReadInto(c, ComponentRecord(pins.first, pins.second, own)); });
  std::size_t k = 0;
  ForEachHostileSplice(own, [&](const THostileSplice& s) {
    const std::size_t set = k++ % 3;
    // A stand-in equal to the stored value (an Integer 0 where 0 was stored) gives
    // the own record, read above with every pin set.
    const auto stored = own.begin() + static_cast<std::ptrdiff_t>(s.Offset);
    if (s.Middle && s.Middle->size() == s.ResumeAt - s.Offset && std::equal(s.Middle->begin(), s.Middle->end(), stored)) {
      ++i;
      return;
    }
    check(s.What, pinSets[set], false, [&](TIOBauteil& c) {
      TSplicedStream stream(heads[set], own, s);
      ReadInto(c, stream);
    });
  });
}

namespace {

std::unique_ptr<TFP_Element> CreateElement(const std::string& name) {
  std::unique_ptr<TObject> made = ClassRegistry().CreateObject(name);
  auto* element = dynamic_cast<TFP_Element*>(made.get());
  if (!element) return nullptr;
  made.release();
  return std::unique_ptr<TFP_Element>(element);
}

TBytes ElementRecordOf(TFP_Element& e) {
  TMemoryStream m;
  {
    TWriter w(m);
    e.WriteToStream(m, w);
  }
  return {m.Memory(), m.Memory() + m.Size()};
}

}  // namespace

void ExpectDamagedElementRecordsStayWithinLimits(const std::string& name) {
  panel::RegisterPanelClasses();
  TTempDir folder;
  std::unique_ptr<TFP_Element> sample = CreateElement(name);
  ASSERT_NE(sample, nullptr) << name << " is no panel element";
  const TBytes own = ElementRecordOf(*sample);
  const TBytes noHead;
  // The panel a screen would show: whatever size an element claims, only this
  // much of it is painted.
  QWidget panel;
  panel.resize(400, 300);
  QImage shot(panel.size(), QImage::Format_RGB32);

  const auto check = [&](const std::string& what, bool isOwn, TStream& stream) {
    SCOPED_TRACE(name + ", " + what);
    const TRecordLimits limits;
    std::unique_ptr<TFP_Element> element = CreateElement(name);
    element->SetParent(&panel);
    if (QWidget* widget = panel::WidgetOf(element.get())) widget->show();
    try {
      stream.Seek(0, soFromBeginning);
      TReader r(stream);
      element->ReadFromStream(stream, r, kRecordVersion);
    } catch (const EStreamError& e) {
      if (isOwn) ADD_FAILURE() << "its own record is rejected: " << e.what();
      return;
    }
    panel.render(&shot);
    {
      TIniFile ini(folder / "Project_Default.set");
      element->SaveState(ini, "MainModul");
      element->LoadState(ini, "MainModul", false);
    }
    ElementRecordOf(*element);
  };
  {
    TMemoryStream m;
    m.Write(own.data(), static_cast<std::int64_t>(own.size()));
    check("own record", true, m);
  }
  ForEachHostileSplice(own, [&](const THostileSplice& s) {
    TSplicedStream stream(noHead, own, s);
    check(s.What, false, stream);
  });
}
