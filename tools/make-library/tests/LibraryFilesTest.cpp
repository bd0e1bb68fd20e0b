// The shipped library files against the manifest, and the manifest against the
// classes the program registers: a class of a new family that is not placed in
// a group fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include <map>
#include <set>

#include "TestPaths.h"
#include "AppFixture.h"
#include "app/LibraryFile.h"
#include "components/Families.h"
#include "core/Registration.h"

namespace {

// What the program registers, in a registry of its own (the tests add classes to the global one).
const TClassRegistry& ProgramClasses() {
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

TEST(LibraryManifest, PlacesEveryPlaceableClassInExactlyOneShippedGroup) {
  const std::vector<TLibraryManifestGroup> manifest = ReadLibraryManifest(KORVIX_LIBRARY_MANIFEST);
  std::set<std::string> shipped;
  for (const TPaletteGroup& g : PaletteGroupTable()) shipped.insert(g.FileName);
  shipped.erase(kUnshippedLibraryFile);

  const std::set<std::string> placeable = PlaceableClasses();
  ASSERT_FALSE(placeable.empty());
  std::map<std::string, std::string> groupOf;
  for (const TLibraryManifestGroup& group : manifest) {
    EXPECT_TRUE(shipped.count(group.FileName)) << group.FileName << " is no shipped library file";
    for (const std::string& name : group.Classes) {
      EXPECT_TRUE(placeable.count(name)) << name << " in " << group.FileName << " is no placeable registered class";
      const auto [it, added] = groupOf.emplace(name, group.FileName);
      EXPECT_TRUE(added) << name << " stands in " << it->second << " and in " << group.FileName;
    }
  }
  for (const std::string& name : placeable)
    EXPECT_TRUE(groupOf.count(name)) << name << " is registered but stands in no group of the manifest";
}

TEST(LibraryManifest, PlaceableLeavesOutBasesLabelsMacrosAndUnknownNames) {
  const TClassRegistry& r = ProgramClasses();
  for (const char* name : {"TBauteil", "TIOBauteil", "TGrundBT", "TSegment", "TText", "TMakro", "TNoSuchClass"})
    EXPECT_FALSE(IsPlaceableClass(name, r)) << name;
  for (const char* name : {"TBTAnd", "TBTPin"}) EXPECT_TRUE(IsPlaceableClass(name, r)) << name;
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
    ASSERT_NO_THROW(ReadLibraryPrototypes(stream, ReadLibraryHeader, prototypes));
    std::vector<std::string> names;
    for (auto& p : prototypes) names.push_back(p->ClassName());
    EXPECT_EQ(names, expected[g.FileName]);
  }
}

TEST_F(LibraryFiles, QuickFindIndexCoversEveryPlaceableClass) {
  TForm1& form = Make();
  form.LibraryFolder = std::string(KORVIX_LIBRARY_DIR) + "/";
  form.BuildQuickFindIndex();
  const std::set<std::string> keys(form.QuickFindClasses.begin(), form.QuickFindClasses.end());
  const std::set<std::string> placeable = PlaceableClasses();
  std::vector<std::string> missing, extra;
  // Quick find lists each type name once: a class named like one already listed
  // (the DDE client that pokes, say) is found under that name.
  auto typeName = [](const std::string& cls) {
    const std::unique_ptr<TBauteil> o = CreateObjectByName(cls);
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
