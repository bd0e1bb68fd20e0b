// Macro and library files that a damaged disk or a hostile sender changed: every
// number, count and length of a file the program wrote, set in turn to the extremes,
// and the file cut short, read the way the program reads them. Each read ends with a
// message or with what it could read; nothing half-read stays, memory stays bounded.
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QTabBar>

#include <climits>
#include <string>
#include <vector>

#include "PanelAppFixture.h"
#include "app/Bibo.h"
#include "core/PanelServices.h"
#include "platform/ObjectStream.h"
#include "testsupport/app/LibraryFixture.h"
#include "testsupport/classes/Records.h"
#include "testsupport/platform/PeakMemory.h"

namespace {

struct THostileFile {
  std::string What;
  std::string Bytes;
};

// The program's files begin with five header bytes that no reader tests.
constexpr std::size_t kHeader = 5;

std::string TypedInteger(std::int32_t v) {
  TMemoryStream m;
  {
    TWriter w(m);
    w.WriteInteger(v);
  }
  return {reinterpret_cast<const char*>(m.Memory()), static_cast<std::size_t>(m.Size())};
}

// `file` with one field after the header at a time made hostile: an Integer at 0, -1,
// 70000 and the 32-bit limits; a String that claims 2^31-1 bytes; a raw block of all
// one bits or of the largest Integers. Then the file cut before every `cutEvery`-th
// field, inside the last byte and inside the header.
std::vector<THostileFile> HostileVariants(const std::string& file, std::size_t cutEvery) {
  const TBytes fields(file.begin() + kHeader, file.end());
  const std::string head = file.substr(0, kHeader);
  const auto with = [&](const TFieldShape& s, const std::string& middle) {
    return head + file.substr(kHeader, s.Offset) + middle + file.substr(kHeader + s.Offset + s.Size);
  };
  std::vector<THostileFile> out;
  const std::vector<TFieldShape> shapes = FieldShapes(fields);
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    const TFieldShape& s = shapes[i];
    const std::string field = "field " + std::to_string(i) + " at " + std::to_string(kHeader + s.Offset);
    switch (s.Kind) {
      case TFieldShape::TKind::Integer:
        for (std::int32_t v : {0, -1, 70000, INT_MAX, INT_MIN})
          out.push_back({field + " = " + std::to_string(v), with(s, TypedInteger(v))});
        break;
      case TFieldShape::TKind::String: {
        // What the string held follows its claim of 2^31-1 bytes.
        const std::size_t lengthBytes = fields[s.Offset] == vaString ? 1 : 4;
        const std::string text = file.substr(kHeader + s.Offset + 1 + lengthBytes, s.Size - 1 - lengthBytes);
        out.push_back({field + " a string of 2^31-1 bytes",
                       with(s, std::string{static_cast<char>(vaLString), '\xFF', '\xFF', '\xFF', '\x7F'} + text)});
        break;
      }
      case TFieldShape::TKind::Raw:
        out.push_back({field + " raw, one bits", with(s, std::string(s.Size, '\xFF'))});
        out.push_back({field + " raw, largest Integers", with(s, [&] {
                         std::string r(s.Size, '\xFF');
                         for (std::size_t b = 3; b < r.size(); b += 4) r[b] = '\x7F';
                         return r;
                       }())});
        break;
      default: break;
    }
    if (i % cutEvery == 0) out.push_back({"cut before " + field, file.substr(0, kHeader + s.Offset)});
  }
  out.push_back({"cut inside the last byte", file.substr(0, file.size() - 1)});
  out.push_back({"cut inside the header", file.substr(0, 3)});
  return out;
}

// The reads of a whole sweep together may not take more than this on top of what the
// program held before: only a read that sizes something from the file would.
constexpr std::size_t kSweepMemory = std::size_t{512} << 20;

class HostileMacroFiles : public PanelAppTest {};

// A macro with pins, a gate, panel-bound components and a nested macro, imported
// after each change as the palette and the import command import it.
TEST_F(HostileMacroFiles, EachImportEndsWithAMessageOrAMacroAndLeavesNothingHalfRead) {
  TForm1& form = Make();
  const auto inner = MakeMacroFile(form, Dialogs, Dir / "innen.mak");
  auto* in = Place<TBTPin>(*form.RootSheet, 200, 300);
  in->Name = "IN";
  auto* out = Place<TBTPin>(*form.RootSheet, 200, 700);
  out->Name = "OUT";
  Place<TTestAnd>(*form.RootSheet, 800, 400);
  ASSERT_NE(PlaceByName("TBTSchalter"), nullptr);
  ASSERT_NE(PlaceByName("TBTNumDisplay"), nullptr);
  form.ImportMacroFile(inner.string(), false, form.RootSheet.get());
  const auto good = Dir / "gut.mak";
  Dialogs.AnswerValue(good.string());
  form.MakroSpeichern1Click();
  const std::string whole = FileBytes(good);
  ASSERT_GT(whole.size(), 200u);

  form.NewProject();
  IPanelDesign& root = *form.FrontPanel->RootDesign();
  const int elementsBefore = root.ElementCount();
  const int tabsBefore = form.TabSet->count();
  // The file as written imports without a message.
  form.ImportMacroFile(good.string(), false, form.RootSheet.get());
  ASSERT_EQ(Messages(), 0u);
  ASSERT_EQ(All<TMakro>().size(), 1u);
  form.NewProject();

  const std::vector<THostileFile> variants = HostileVariants(whole, 3);
  ResetPeakMemory();
  const std::size_t memoryBefore = PeakMemoryBytes();
  const auto bad = Dir / "feind.mak";
  std::size_t refused = 0;
  for (const THostileFile& v : variants) {
    SCOPED_TRACE(v.What);
    WriteBytes(bad, v.Bytes);
    const std::size_t messages = Messages();
    form.ImportMacroFile(bad.string(), false, form.RootSheet.get());
    if (Messages() > messages) {
      ++refused;
      EXPECT_EQ(Messages(), messages + 1);
      EXPECT_EQ(Dialogs.Last().Text.rfind(bad.string() + ":\r", 0), 0u) << Dialogs.Last().Text;
      EXPECT_TRUE(form.RootSheet->Objects.empty()) << "nothing of a refused macro stays";
      EXPECT_EQ(root.ElementCount(), elementsBefore);
    } else {
      EXPECT_EQ(All<TMakro>().size(), 1u);
    }
    EXPECT_EQ(form.TabSet->count(), tabsBefore);
    form.NewProject();
    // Opened as a project, the same file gives a message or the project; a project
    // read in part keeps no name, so no save can write the part over the file.
    const std::size_t beforeOpen = Messages();
    if (form.OpenProjectFile(bad.string())) {
      EXPECT_EQ(Messages(), beforeOpen);
    } else {
      EXPECT_EQ(Messages(), beforeOpen + 1);
      EXPECT_EQ(globals::ProjectFileName, "");
    }
    EXPECT_LE(form.FrontPanel->TabCount(), 2) << "the macro's one panel, or none";
    form.NewProject();
  }
  EXPECT_GT(refused, 0u);
  EXPECT_LT(refused, variants.size()) << "some changes leave a macro that can be read";
  EXPECT_LT(PeakMemoryBytes(), memoryBefore + kSweepMemory);
}

class HostileLibraryFiles : public LibraryAppTest {};

// Shipped library files, changed, shown as their palette group: a message, or the
// prototypes that could be read, which the palette lays out and paints.
TEST_F(HostileLibraryFiles, EachGroupShowsWhatItCouldReadOrAMessage) {
  TForm1& form = Shown();
  struct TGroup {
    int index;
    const char* file;
  };
  // Gates; RAM and ROM with their memory blocks; digital panel controls.
  for (const TGroup group : {TGroup{2, "gatter.bib"}, TGroup{9, "ramrom.bib"}, TGroup{0, "bedien_d.bib"}}) {
    SCOPED_TRACE(group.file);
    const std::filesystem::path file = Dir / "TAV_BIBO" / group.file;
    const std::string whole = FileBytes(file);
    QAction* item = GroupItem(group.index);
    ASSERT_NE(item, nullptr);
    form.ShowPaletteGroup(item);
    const std::size_t shipped = form.Bibo->Prototypes.size();
    ASSERT_GT(shipped, 0u);
    ASSERT_EQ(Messages(), 0u);

    const std::vector<THostileFile> variants = HostileVariants(whole, 4);
    ResetPeakMemory();
    const std::size_t memoryBefore = PeakMemoryBytes();
    for (const THostileFile& v : variants) {
      SCOPED_TRACE(v.What);
      WriteBytes(file, v.Bytes);
      const std::size_t messages = Messages();
      form.ShowPaletteGroup(item);
      EXPECT_LE(Messages(), messages + 1);
      EXPECT_LE(form.Bibo->Prototypes.size(), shipped);
      EXPECT_EQ(form.Bibo->Positions.size(), form.Bibo->Prototypes.size());
      QImage picture(200, 400, QImage::Format_RGB32);
      form.Bibo->render(&picture);
    }
    EXPECT_LT(PeakMemoryBytes(), memoryBefore + kSweepMemory);
    WriteBytes(file, whole);
    Dialogs.Requests.clear();
  }
}

}  // namespace
