// A generated project of shift-register banks, read and written again by the
// main window, keeps every byte: the wire upkeep on opening leaves a project
// it wrote itself as it is, and puts bare pieces into a form that then stays.
#include <gtest/gtest.h>

#include "bench/LfsrCircuit.h"
#include "components/digital/Digital.h"
#include "platform/ObjectStream.h"
#include "platform/Streams.h"
#include "testsupport/app/AppFixture.h"

namespace {

class ProjectBytes : public AppTest, public ::testing::WithParamInterface<bool> {};

// The circuit enters the window as a paste brings it: its wire pieces as
// they were laid, or put in their normal form first.
void Generate(TForm1& form, int banks, bool normalised) {
  TLfsrCircuit c(banks, ClassRegistry());
  TMemoryStream m;
  {
    TWriter w(m);
    c.Sheet.WriteObjects(m, w, false);
    w.FlushBuffer();
  }
  m.SetPosition(0);
  TPlatine& sheet = *form.RootSheet;
  sheet.BeginUpdate();
  {
    TReader r(m);
    sheet.ReadObjects(m, r, kProjectFileVersion);
  }
  sheet.EndUpdate();
  if (normalised) sheet.NormalizeWires();
  sheet.SetAllSelected(false);
}

TEST_P(ProjectBytes, AGeneratedProjectReadAndWrittenAgainKeepsEveryByte) {
  const bool normalised = GetParam();
  RegisterDigitalClasses(ClassRegistry());
  TForm1& form = Make();
  Generate(form, 5, normalised);
  const auto written = Dir / "lfsr.prj";
  ASSERT_TRUE(form.SaveProjectFile(written.string()));

  const auto again = Dir / "again.prj";
  ASSERT_TRUE(form.OpenProjectFile(written.string()));
  ASSERT_TRUE(form.SaveProjectFile(again.string()));
  if (normalised) {
    EXPECT_EQ(FileBytes(again), FileBytes(written));
    return;
  }
  // Bare pieces are put in their normal form once; from then on nothing changes.
  const auto third = Dir / "third.prj";
  ASSERT_TRUE(form.OpenProjectFile(again.string()));
  ASSERT_TRUE(form.SaveProjectFile(third.string()));
  EXPECT_EQ(FileBytes(third), FileBytes(again));
}

INSTANTIATE_TEST_SUITE_P(WiresNormalised, ProjectBytes, ::testing::Values(true));
INSTANTIATE_TEST_SUITE_P(WiresAsLaid, ProjectBytes, ::testing::Values(false));

}  // namespace
