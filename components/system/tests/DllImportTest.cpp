// The DLL-import component over small user libraries of ours: binding by name,
// pin counts and names, the calls of each phase in order, user values kept bit
// for bit through the calls and a project, the bounds it puts on what a library
// reports, and its dialog.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QLabel>

#include <cstring>

#include "TestPaths.h"
#include "components/system/BT_DLL.h"
#include "components/system/DLG_DLL.h"
#include "core/Services.h"
#include "core/Translate.h"
#include "platform/Numeric.h"
#include "testsupport/classes/Records.h"
#include "testsupport/components/SystemFixtures.h"
#include "testsupport/platform/CanvasCalls.h"
#include "testsupport/platform/TestModal.h"

namespace {

std::string Lib(const std::string& flavour) { return std::string(KORVIX_DLLTEST_DIR) + "/libtest_" + flavour + ".so"; }

// The library's own steering and observing functions, from a reference of the test's.
struct TTestLib {
  explicit TTestLib(const std::string& flavour) : module(LoadLibrary(Lib(flavour))) {
    EXPECT_NE(module, nullptr) << DynLibError();
    Reset = Fn<void (*)(int, int)>("TestReset");
    ClearLog = Fn<void (*)()>("TestClearLog");
    Log = Fn<const char* (*)()>("TestLog");
    ThrowIn = Fn<void (*)(const char*)>("TestThrowIn");
    Unterminated = Fn<void (*)(int)>("TestUnterminated");
    SeenNumber = Fn<double (*)()>("TestSeenNumber");
    SeenInput = Fn<double (*)(int)>("TestSeenInput");
    SeenUser1 = Fn<double (*)()>("TestSeenUser1");
    SeenUser0 = Fn<std::uint64_t (*)()>("TestSeenUser0");
    SeenTextLength = Fn<int (*)()>("TestSeenTextLength");
    Reset(2, 3);
  }
  ~TTestLib() { FreeLibrary(module); }
  template <class F>
  F Fn(const char* name) {
    return reinterpret_cast<F>(GetProcAddress(module, name));
  }
  // The log since the last look.
  std::string Calls() {
    std::string log = Log();
    ClearLog();
    return log;
  }
  void Counts(int in, int out) { Reset(in, out); }

  HMODULE module;
  void (*Reset)(int, int);
  void (*ClearLog)();
  const char* (*Log)();
  void (*ThrowIn)(const char*);
  void (*Unterminated)(int);
  double (*SeenNumber)();
  double (*SeenInput)(int);
  double (*SeenUser1)();
  std::uint64_t (*SeenUser0)();
  int (*SeenTextLength)();
};

std::vector<std::string> Names(const TIOBauteil::PinList& pins) {
  std::vector<std::string> names;
  for (const auto& p : pins) names.push_back(p->Name);
  return names;
}

std::unique_ptr<TBTDLL> Bound(const std::string& path, int number = 1) {
  auto c = CreateAs<TBTDLL>("TBTDLL");
  c->SetNumber(number);
  c->BindLibrary(path);
  return c;
}

constexpr std::uint64_t kRawUser0 = 0xFFF0123456789ABCull;

std::uint64_t Bits(double d) {
  std::uint64_t b;
  std::memcpy(&b, &d, 8);
  return b;
}

class DllImport : public ::testing::Test {
 protected:
  void TearDown() override {
    services::StatusMessage = nullptr;
    globals::ProjectDir.clear();
  }
};

}  // namespace

// Counts and names from whichever functions a library exports: the later count
// function wins, the zero-terminated names win, names keep 10 characters, and
// library output 0 is the top output pin (the last of the list).
TEST_F(DllImport, PinsOfEachKindOfLibrary) {
  struct Row {
    const char* flavour;
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;  // list order: the top pin last
  };
  const Row rows[] = {
      {"c", {"C-In-0", "C-In-1"}, {"C-Out-2-lo", "C-Out-1-lo", "C-Out-0-lo"}},
      {"plain", {"P-In-0", "P-In-1", "P-In-2"}, {"P-Out-2-lo", "P-Out-1-lo", "P-Out-0-lo"}},
      // NumInputs 4, NumInputsEx 3, CNumInputsEx 2; InputName and GetInputName both.
      {"all", {"C-In-0", "C-In-1"}, {"C-Out-2-lo", "C-Out-1-lo", "C-Out-0-lo"}},
      // Only "_CNumOutputsEx" and "_CCalculate".
      {"underscore", {}, {"A0"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.flavour);
    TTestLib lib(r.flavour);
    auto c = Bound(Lib(r.flavour));
    EXPECT_EQ(Names(c->Inputs), r.inputs);
    EXPECT_EQ(Names(c->Outputs), r.outputs);
    c->Calculate();
    const int n = c->OutputCount;
    if (std::string(r.flavour) == "underscore") {
      EXPECT_TRUE(c->Entries.Has(TDllEntry::CCalculate));
      EXPECT_EQ(OutValue(*c, 0), 7.0L);
    } else {
      EXPECT_EQ(OutValue(*c, n - 1), 1.0L) << "library output 0 on the top pin";
      EXPECT_EQ(OutValue(*c, 0), static_cast<Extended>(n));
    }
  }
}

// Every bound function of a phase is called, the plain one first; user value 100 holds
// the component's number and open inputs arrive as 5.0 (inverted: 0).
TEST_F(DllImport, CallsOfEachPhaseInOrder) {
  TTestLib lib("all");
  auto c = Bound(Lib("all"), 3);
  EXPECT_EQ(lib.Calls(),
            "NumInputs NumOutputs NumInputsEx NumOutputsEx CNumInputsEx CNumOutputsEx InitValues CInitValues ");
  c->Inputs[1]->Inverted = true;
  c->SimStart();
  EXPECT_EQ(lib.Calls(), "SimStart CSimStart ");
  c->Calculate();
  EXPECT_EQ(lib.Calls(), "Calculate CCalculate CalculateEx CCalculateEx ");
  EXPECT_EQ(lib.SeenNumber(), 3.0);
  EXPECT_EQ(lib.SeenInput(0), 5.0);
  EXPECT_EQ(lib.SeenInput(1), 0.0);
  c->SimStop();
  EXPECT_EQ(lib.Calls(), "SimStop CSimStop ");
  EXPECT_EQ(lib.SeenNumber(), 3.0);
}

// The configuration a library keeps as raw bytes in its user values (here a signalling
// NaN pattern, F0 FF in bytes 6 and 7) comes back unchanged through every cycle and
// through the project, and values set in the dialog survive OK beside CInitValues.
TEST_F(DllImport, UserValuesSurviveBitForBit) {
  for (const char* flavour : {"c", "all"}) {
    SCOPED_TRACE(flavour);
    TTestLib lib(flavour);
    auto c = Bound(Lib(flavour), 3);
    TModalScript modal;
    modal.Then([](QDialog& d) {
      static_cast<TDLLDlg&>(d).DlgBtn->click();
      return mrOk;
    });
    ASSERT_EQ(c->EditProperties(), mrOk);
    lib.Calls();
    c->Calculate();
    c->Calculate();
    EXPECT_EQ(lib.SeenUser0(), kRawUser0);
    EXPECT_EQ(lib.SeenUser1(), 42.0);

    auto copy = CreateAs<TBTDLL>("TBTDLL");
    ReadInto(*copy, RecordOf(*c));
    EXPECT_EQ(copy->LibraryPath, Lib(flavour));
    EXPECT_EQ(std::memcmp(copy->Dbl.PUser, c->Dbl.PUser, sizeof c->Dbl.PUser), 0);
    EXPECT_EQ(Bits(copy->Dbl.PUser[0]), kRawUser0);
    copy->SetNumber(3);
    copy->Calculate();
    EXPECT_EQ(lib.SeenUser0(), kRawUser0);
  }
}

// OK in the dialog binds the file that the dialog loaded and configured without
// unloading it in between, for a component bound before as for a new one: the library
// keeps what it was told (here its counts) and whatever it runs. Nothing else in the
// tests loads this flavour, so an unload on the way would lose the counts.
TEST_F(DllImport, OkKeepsTheLibraryLoaded) {
  const std::string path = Lib("rebind");
  // Through a reference of the test's own, let go at once.
  const auto tell = [] { TTestLib("rebind").Counts(5, 4); };
  for (const bool boundBefore : {true, false}) {
    SCOPED_TRACE(boundBefore ? "bound before" : "new component");
    auto c = CreateAs<TBTDLL>("TBTDLL");
    c->SetNumber(1);
    if (boundBefore) {
      c->BindLibrary(path);
      tell();
    }
    TModalScript modal;
    modal.Then([&](QDialog& d) {
      auto& dlg = static_cast<TDLLDlg&>(d);
      if (!boundBefore) {
        dlg.Path = path;
        dlg.ListEntryPoints();
        tell();
      }
      dlg.DlgBtn->click();
      return mrOk;
    });
    ASSERT_EQ(c->EditProperties(), mrOk);
    EXPECT_EQ(c->InputCount, 5);
    EXPECT_EQ(c->OutputCount, 4);
    // Let go, so that a repetition starts from an unloaded library.
    c->BindLibrary("");
  }
}

// Older records carry no user values: they stay as binding left them.
TEST_F(DllImport, RecordBeforeVersionFiveHasNoUserValues) {
  TTestLib lib("c");
  auto c = Bound(Lib("c"));
  c->Dbl.PUser[5] = 17;
  c->UserToExtended();
  TBytes record = RecordOf(*c);
  // The Tag (an Integer: type byte 2 or 3 and its value) leads the record.
  ASSERT_EQ(record[0], 2);
  ASSERT_EQ(record[1], 5);
  record[1] = 4;
  record.resize(record.size() - 101 * 11);
  auto old = CreateAs<TBTDLL>("TBTDLL");
  ReadInto(*old, record);
  EXPECT_EQ(old->Dbl.PUser[5], 0.0);
  EXPECT_EQ(old->Tag, 5);
  EXPECT_EQ(old->OutputCount, 3);
}

// What a library reports is brought into the host's arrays and buffers.
TEST_F(DllImport, BoundsOnCountsNamesAndTexts) {
  struct Row {
    int inputs, outputs;
    int expectInputs, expectOutputs;
  };
  for (const Row& r : {Row{300, 200, 44, 101}, Row{101, 102, 101, 101}, Row{0, 255, 0, 101}}) {
    TTestLib lib("c");
    lib.Counts(r.inputs, r.outputs);
    auto c = Bound(Lib("c"));
    EXPECT_EQ(c->InputCount, r.expectInputs) << r.inputs;
    EXPECT_EQ(c->OutputCount, r.expectOutputs) << r.outputs;
    c->Calculate();
  }

  for (const char* flavour : {"c", "plain"}) {
    TTestLib lib(flavour);
    lib.Unterminated(1);
    auto c = Bound(Lib(flavour));
    const std::string expect(10, std::string(flavour) == "c" ? 'y' : 'x');
    EXPECT_EQ(c->Inputs[0]->Name, expect) << flavour;
    EXPECT_EQ(c->Outputs[0]->Name, expect) << flavour;
  }

  TTestLib lib("plain");
  auto c = Bound(Lib("plain"));
  TFeed feed(*c);
  feed.Set(0, T(std::string(999, 'a') + "\u00e9"));
  feed.Step();
  EXPECT_EQ(lib.SeenTextLength(), 999) << "cut before a character that does not fit";
  EXPECT_EQ(OutText(*c, c->OutputCount - 1), "in0=" + std::string(996, 'a'));
  feed.Set(0, T("Kessel"));
  feed.Step();
  EXPECT_EQ(OutText(*c, c->OutputCount - 1), "in0=Kessel");
  lib.Unterminated(1);
  feed.Step();
  EXPECT_EQ(OutText(*c, c->OutputCount - 1), std::string(1000, 'z'));
}

// No library without a path, and a bare name only from the project or program folders.
TEST_F(DllImport, WhereALibraryIsLookedFor) {
  // The library stays loaded between tests: its counts are set here, not left from before.
  TTestLib lib("c");
  std::vector<std::string> loads;
  auto saved = dllimport::Load;
  dllimport::Load = [&](const std::string& path) {
    loads.push_back(path);
    return saved(path);
  };
  struct Row {
    const char* path;
    const char* projectDir;
    std::vector<std::string> loads;
  };
  const Row rows[] = {
      {"", "", {}},
      {"libc.so.6", "", {}},
      {"libtest_c.so", KORVIX_DLLTEST_DIR, {std::string(KORVIX_DLLTEST_DIR) + "/libtest_c.so"}},
      {"TEST_C.DLL", KORVIX_DLLTEST_DIR, {std::string(KORVIX_DLLTEST_DIR) + "/TEST_C.DLL"}},
  };
  for (const Row& r : rows) {
    loads.clear();
    globals::ProjectDir = r.projectDir;
    auto c = Bound(r.path);
    EXPECT_EQ(loads, r.loads) << r.path;
    EXPECT_EQ(c->LibraryPath, r.path);
    EXPECT_EQ(c->ModuleHandle != nullptr, !r.loads.empty()) << r.path;
    EXPECT_EQ(c->OutputCount, r.loads.empty() ? 0 : 3) << r.path;
  }
  dllimport::Load = saved;
}

// An exception out of the library is reported once and ends the calls into it until
// the library is bound again.
TEST_F(DllImport, ExceptionStopsTheCallsAndIsReportedOnce) {
  std::vector<std::string> status;
  services::StatusMessage = [&](const std::string& text) { status.push_back(text); };
  TTestLib lib("c");
  auto c = Bound(Lib("c"), 2);
  lib.ThrowIn("CCalculate");
  lib.Calls();
  testing::internal::CaptureStderr();
  for (int i = 0; i < 3; ++i) c->Calculate();
  c->SimStop();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(lib.Calls(), "CCalculate ");
  ASSERT_EQ(status.size(), 1u);
  EXPECT_NE(status[0].find("CCalculate: fault in CCalculate"), std::string::npos) << status[0];
  EXPECT_NE(err.find(status[0]), std::string::npos);
  EXPECT_TRUE(c->Failed);

  lib.ThrowIn("");
  c->BindLibrary(Lib("c"));
  lib.Calls();
  c->Calculate();
  EXPECT_EQ(lib.Calls(), "CCalculate ");
}

// The dialog lists what its own load of the file exports; Cancel keeps the binding.
TEST_F(DllImport, DialogListsTheEntryPoints) {
  if (!TranslationTableExists()) BuildTranslationTable();
  struct Row {
    std::string path;
    std::string label;
    std::string lines;
    bool configure;
  };
  const Row rows[] = {
      {"", "Keine DLL-Datei geladen.", "Keine Funktionen importiert.", false},
      {Lib("c"), Lib("c"),
       "CNumInputsEx\nCNumOutputsEx\nGetInputName\nGetOutputName\nCSimStart\nCSimStop\nCCalculate\nCConfigure",
       true},
      {Lib("all"), Lib("all"),
       "NumInputs = 4\nNumOutputs = 4\nNumInputsEx\nNumOutputsEx\nCNumInputsEx\nCNumOutputsEx\nInputName\n"
       "GetInputName\nOutputName\nGetOutputName\nSimStart\nSimStop\nCSimStart\nCSimStop\nCalculate\nCCalculate\n"
       "CalculateEx\nCCalculateEx\nConfigure\nCConfigure",
       true},
  };
  for (const Row& r : rows) {
    auto c = Bound(Lib("plain"));
    TModalScript modal;
    modal.Then([&](QDialog& d) {
      auto& dlg = static_cast<TDLLDlg&>(d);
      EXPECT_EQ(dlg.windowTitle().toStdString(), "DLL-Import");
      dlg.Path = r.path;
      dlg.ListEntryPoints();
      EXPECT_EQ(dlg.Label1->text().toStdString(), r.label);
      EXPECT_EQ(dlg.Memo1->toPlainText().toStdString(), r.lines);
      EXPECT_EQ(dlg.DlgBtn->isEnabled(), r.configure);
      return mrCancel;
    });
    EXPECT_EQ(c->EditProperties(), mrCancel);
    EXPECT_EQ(c->LibraryPath, Lib("plain"));
    EXPECT_EQ(c->InputCount, 3);
  }
}

TEST_F(DllImport, SymbolHintAndNamedFileCarryTheLibrary) {
  TTestLib lib("c");
  lib.Counts(2, 20);
  auto c = Bound(Lib("c"));
  TRecordingCanvas canvas(400, 800);
  c->Paint(canvas);
  EXPECT_NE(TextCall(canvas.Calls(), "libtest_c"), nullptr) << "the file name without its extension";
  const std::string hint = c->GetHint();
  EXPECT_EQ(hint.substr(hint.size() - 13), "\rlibtest_c.so");
  ASSERT_EQ(c->NamedFiles().size(), 1u);
  EXPECT_TRUE(c->NamedFiles()[0].Library);
  EXPECT_TRUE(Bound("")->NamedFiles().empty());
}
