// The shipped library files against the manifest, and the manifest against the
// classes the program registers: a class of a new family that is not placed in
// a group fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include <map>
#include <set>

#include "TestPaths.h"
#include "app/LibraryFile.h"
#include "components/system/BT_Files.h"
#include "components/system/BT_Recorder.h"
#include "core/Globals.h"
#include "core/Registration.h"
#include "hardware/framework/IO_Framework.h"
#include "platform/FlagScope.h"
#include "platform/ObjectStream.h"
#include "platform/Streams.h"
#include "registry/Families.h"
#include "testsupport/app/AppFixture.h"

namespace {

// What the program registers, in a registry of its own (the tests add classes to the global one).
const TClassRegistry& ProgramClasses() {
  // The test mains take the hardware classes back after each test.
  InstallComponentFamilies();
  static TClassRegistry* registry = [] {
    InstallComponentFamilies();
    auto* r = new TClassRegistry();
    RegisterBaseClasses(*r);
    RegisterCircuitClasses(*r);
    RegisterComponentClasses(*r);
    return r;
  }();
  return *registry;
}

std::set<std::string> PlaceableClasses() {
  std::set<std::string> out;
  for (const std::string& name : ProgramClasses().Names())
    if (IsPlaceableClass(name, ProgramClasses())) out.insert(name);
  return out;
}

// What is wrong with the manifest for the classes of `registry`: a group of a
// file the table does not ship, a class that is not placeable, a class in two
// groups, a driver outside the hardware groups or a component inside them, a
// placeable class in none.
std::vector<std::string> ManifestProblems(const std::vector<TLibraryManifestGroup>& manifest,
                                          const TClassRegistry& registry) {
  std::map<std::string, TPaletteKind> kindOf;
  for (const TPaletteGroup& g : PaletteGroupTable()) kindOf.emplace(g.FileName, g.Kind);
  kindOf.erase(kUnshippedLibraryFile);
  std::set<std::string> placeable;
  for (const std::string& name : registry.Names())
    if (IsPlaceableClass(name, registry)) placeable.insert(name);

  std::vector<std::string> problems;
  std::map<std::string, std::string> groupOf;
  for (const TLibraryManifestGroup& group : manifest) {
    const auto kind = kindOf.find(group.FileName);
    if (kind == kindOf.end() && group.FileName != kNotPlacedGroup)
      problems.push_back(group.FileName + " is no shipped library file");
    for (const std::string& name : group.Classes) {
      if (!placeable.count(name)) {
        problems.push_back(name + " in " + group.FileName + " is no placeable registered class");
        continue;
      }
      if (const auto [it, added] = groupOf.emplace(name, group.FileName); !added)
        problems.push_back(name + " stands in " + it->second + " and in " + group.FileName);
      const bool driver = !dynamic_cast<TBauteil*>(registry.CreateObject(name).get());
      if (kind != kindOf.end() && driver != (kind->second == TPaletteKind::Hardware))
        problems.push_back(
            name + (driver ? " is a driver outside the hardware groups (" : " is a component in the hardware group ") +
            group.FileName + (driver ? ")" : ""));
    }
  }
  for (const std::string& name : placeable)
    if (!groupOf.count(name)) problems.push_back(name + " is registered but stands in no group of the manifest");
  return problems;
}

TEST(LibraryManifest, PlacesEveryPlaceableClassInExactlyOneShippedGroupOfItsKind) {
  const std::vector<TLibraryManifestGroup> manifest = ReadLibraryManifest(KORVIX_LIBRARY_MANIFEST);
  EXPECT_EQ(ManifestProblems(manifest, ProgramClasses()), std::vector<std::string>{});

  // Every hardware group of the table offers something.
  std::map<std::string, std::size_t> sizes;
  for (const TLibraryManifestGroup& g : manifest) sizes[g.FileName] += g.Classes.size();
  for (const TPaletteGroup& g : PaletteGroupTable())
    if (g.Kind == TPaletteKind::Hardware) {
      EXPECT_GT(sizes[g.FileName], 0u) << g.FileName << " is an empty hardware group";
    }
}

// A driver a family registers without giving it a group.
class TUngroupedDriver : public TIOInterface {
 public:
  const char* ClassName() const override { return "TUngroupedDriver"; }
};

TEST(LibraryManifest, NamesADriverRegisteredWithoutAGroupAndADriverInAComponentGroup) {
  TClassRegistry registry;
  InstallComponentFamilies();
  RegisterBaseClasses(registry);
  RegisterComponentClasses(registry);
  registry.RegisterClass<TUngroupedDriver>("TUngroupedDriver");
  std::vector<TLibraryManifestGroup> manifest = ReadLibraryManifest(KORVIX_LIBRARY_MANIFEST);
  EXPECT_EQ(ManifestProblems(manifest, registry),
            std::vector<std::string>{"TUngroupedDriver is registered but stands in no group of the manifest"});

  manifest.front().Classes.push_back("TUngroupedDriver");
  EXPECT_EQ(ManifestProblems(manifest, registry),
            std::vector<std::string>{"TUngroupedDriver is a driver outside the hardware groups (" +
                                     manifest.front().FileName + ")"});
}

TEST(LibraryManifest, PlaceableLeavesOutBasesLabelsMacrosAndUnknownNames) {
  const TClassRegistry& r = ProgramClasses();
  for (const char* name : {"TBauteil", "TIOBauteil", "TGrundBT", "TSegment", "TText", "TMakro", "TNoSuchClass"})
    EXPECT_FALSE(IsPlaceableClass(name, r)) << name;
  for (const char* name : {"TBTAnd", "TBTPin", "TDMMInterface", "TModbus_ReadRegs"})
    EXPECT_TRUE(IsPlaceableClass(name, r)) << name;
}

class LibraryFiles : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    InstallComponentFamilies();
  }
};

TEST_F(LibraryFiles, EveryShippedFileLoadsAndHoldsExactlyItsManifestGroup) {
  Make();
  std::map<std::string, std::vector<std::string>> expected;
  for (const TLibraryManifestGroup& g : ReadLibraryManifest(KORVIX_LIBRARY_MANIFEST)) expected[g.FileName] = g.Classes;
  const std::filesystem::path folder = KORVIX_LIBRARY_DIR;
  EXPECT_FALSE(std::filesystem::exists(folder / kUnshippedLibraryFile));
  for (const TPaletteGroup& g : PaletteGroupTable()) {
    if (std::string_view(g.FileName) == kUnshippedLibraryFile) continue;
    SCOPED_TRACE(g.FileName);
    ASSERT_TRUE(std::filesystem::exists(folder / g.FileName));
    TFileStream stream(folder / g.FileName, fmOpenRead);
    std::vector<std::unique_ptr<TBauteil>> prototypes;
    // As the palette reads them: driver ports keep their pins where the counts match.
    TFlagScope keep(globals::KeepPortPins, true);
    try {
      ReadLibraryPrototypes(stream, ReadLibraryHeader, prototypes);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what() << " after " << prototypes.size() << " prototypes";
    }
    std::vector<std::string> names;
    for (auto& p : prototypes) names.push_back(PlacedClassName(*p));
    EXPECT_EQ(names, expected[g.FileName]);
  }
}

TEST_F(LibraryFiles, DriversReadFromTheLibraryKeepThePinNamesOfTheUsersLanguage) {
  Make();
  const std::filesystem::path folder = KORVIX_LIBRARY_DIR;
  for (const int language : {1, 2}) {
    globals::LanguageIndex = language;
    for (const TPaletteGroup& g : PaletteGroupTable()) {
      if (g.Kind != TPaletteKind::Hardware) continue;
      TFileStream stream(folder / g.FileName, fmOpenRead);
      std::vector<std::unique_ptr<TBauteil>> prototypes;
      TFlagScope keep(globals::KeepPortPins, true);
      ReadLibraryPrototypes(stream, ReadLibraryHeader, prototypes);
      for (const auto& p : prototypes) {
        const std::string driver = PlacedClassName(*p);
        SCOPED_TRACE(driver + " in language " + std::to_string(language));
        const auto fresh = CreateObjectByName(driver, ProgramClasses());
        auto names = [](const TBauteil& o) {
          std::vector<std::string> out;
          const auto& c = dynamic_cast<const TIOBauteil&>(o);
          for (const auto& pin : c.Inputs) out.push_back(pin->Name);
          for (const auto& pin : c.Outputs) out.push_back(pin->Name);
          out.push_back(c.GetTypeName());
          return out;
        };
        EXPECT_EQ(names(*p), names(*fresh));
      }
    }
  }
  globals::LanguageIndex = 0;
}

TEST_F(LibraryFiles, QuickFindIndexCoversEveryPlaceableClass) {
  TForm1& form = Make();
  form.LibraryFolder = std::string(KORVIX_LIBRARY_DIR) + "/";
  form.BuildQuickFindIndex();
  // A driver's key is "Hardware" and its class name.
  std::set<std::string> keys;
  for (const std::string& key : form.QuickFindClasses())
    keys.insert(key.starts_with("Hardware") && ProgramClasses().GetClass(key.substr(8)) ? key.substr(8) : key);
  // What the groups offer: the placeable classes but those the manifest keeps out.
  std::set<std::string> placeable = PlaceableClasses();
  for (const TLibraryManifestGroup& g : ReadLibraryManifest(KORVIX_LIBRARY_MANIFEST))
    if (g.FileName == kNotPlacedGroup)
      for (const std::string& name : g.Classes) placeable.erase(name);
  std::vector<std::string> missing, extra;
  // Quick find lists each type name once: a class named like one already listed
  // (the DDE client that pokes, say) is found under that name.
  auto typeName = [](const std::string& cls) {
    const std::unique_ptr<TBauteil> o = CreateObjectByName(cls, ProgramClasses());
    const auto* c = dynamic_cast<const TIOBauteil*>(o.get());
    return c ? c->GetTypeName() : std::string();
  };
  std::set<std::string> names;
  for (const std::string& cls : keys) names.insert(typeName(cls));
  for (const std::string& cls : placeable)
    if (!keys.count(cls) && !names.count(typeName(cls))) missing.push_back(cls);
  std::set_difference(keys.begin(), keys.end(), placeable.begin(), placeable.end(), std::back_inserter(extra));
  EXPECT_TRUE(missing.empty()) << "not found by quick find: " << ::testing::PrintToString(missing);
  EXPECT_TRUE(extra.empty()) << "found but not placeable: " << ::testing::PrintToString(extra);
}

}  // namespace

namespace {

// The file each file component of `objects` names, by class.
std::map<std::string, std::vector<std::string>> NamedFiles(const std::vector<std::unique_ptr<TBauteil>>& objects) {
  std::map<std::string, std::vector<std::string>> out;
  for (const auto& o : objects) {
    if (auto* f = dynamic_cast<const TBTFileComponent*>(o.get())) out[o->ClassName()].push_back(f->FileName);
    if (auto* s = dynamic_cast<const TBTSampler*>(o.get())) out[o->ClassName()].push_back(s->SampleFile);
  }
  return out;
}

}  // namespace

// The library files are made in the build tree: a component placed from one names
// the program folder it runs in, as its constructor there does, not the build's.
TEST_F(LibraryFiles, FileComponentsPlacedFromTheShippedLibraryNameThisProgramsFolder) {
  Make();
  const std::filesystem::path program = globals::ProgramDir;
  TFileStream stream(std::filesystem::path(KORVIX_LIBRARY_DIR) / "Files.bib", fmOpenRead);
  std::vector<std::unique_ptr<TBauteil>> prototypes;
  ReadLibraryPrototypes(stream, ReadLibraryHeader, prototypes);
  const std::map<std::string, std::vector<std::string>> expected = {
      {"TBTFileRead", {(program / "Data" / "Bytes.txt").string()}},
      {"TBTFileReadLine", {(program / "Data" / "Lines.txt").string()}},
      {"TBTFileWrite", {"DATA\\BYTES.TXT"}},
      {"TBTSampler", {(program / "Data" / "SAMPLE.SMP").string()}}};
  EXPECT_EQ(NamedFiles(prototypes), expected);
}

// Only the default of another folder gives way, and only in a library: a user's own
// name in a library, and every name in a project, stay as written.
TEST_F(LibraryFiles, ALibraryKeepsAFileNameOfItsOwnAndAProjectEveryName) {
  Make();
  const std::string elsewhere = "C:\\Programme\\Korvix Bau\\Data\\Bytes.txt";
  const std::string own = "/home/nutzer/Messung Süd/Aufnahme.smp";
  TBTFileRead reader;
  reader.FileName = elsewhere;
  TBTSampler sampler;
  sampler.SampleFile = own;
  TBTSampler builtSampler;
  builtSampler.SampleFile = "/work/bau/tools/make-library/DATA/SAMPLE.SMP";
  const std::string bytes = LibraryFileBytes({&reader, &sampler, &builtSampler});

  TMemoryStream library;
  library.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  std::vector<std::unique_ptr<TBauteil>> fromLibrary;
  ReadLibraryPrototypes(library, ReadLibraryHeader, fromLibrary);
  const std::filesystem::path program = globals::ProgramDir;
  EXPECT_EQ(NamedFiles(fromLibrary), (std::map<std::string, std::vector<std::string>>{
                                         {"TBTFileRead", {(program / "Data" / "Bytes.txt").string()}},
                                         {"TBTSampler", {own, (program / "Data" / "SAMPLE.SMP").string()}}}));

  // The same records as a project holds them.
  library.SetPosition(0);
  TReader in(library);
  const std::uint8_t version = ReadLibraryHeader(in);
  std::vector<std::unique_ptr<TBauteil>> fromProject;
  for (std::int32_t n = in.ReadCount(); n > 0; --n) {
    fromProject.push_back(CreateObjectByName(in.ReadString()));
    fromProject.back()->ReadFromStream(library, in, version);
  }
  EXPECT_EQ(NamedFiles(fromProject),
            (std::map<std::string, std::vector<std::string>>{
                {"TBTFileRead", {elsewhere}},
                {"TBTSampler", {own, "/work/bau/tools/make-library/DATA/SAMPLE.SMP"}}}));
}
