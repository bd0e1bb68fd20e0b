// Files the program saves, each one a private file of the user's (0600) reached through a
// link the user made in another folder: the save writes the file the link names, which
// stays private, and the link stays a link.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testsupport/app/AppFixture.h"

namespace {

namespace fs = std::filesystem;

std::string Octal(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return "none";
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  return text;
}

class SaveThroughLink : public AppTest {
 protected:
  // A private file under "Privat" with `bytes`, and the user's link `link` to it.
  fs::path PrivateBehind(const fs::path& link, const std::string& bytes) {
    const fs::path file = Dir / "Privat" / link.filename();
    fs::create_directories(file.parent_path());
    files::AtomicWriteFile(file, bytes);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directories(link.parent_path());
    fs::create_symlink(file, link);
    return file;
  }
};

TEST_F(SaveThroughLink, EverySaveWritesTheLinkedFileAndKeepsItPrivate) {
  TForm1& form = Make();
  const fs::path projects = Dir / "Projekte";
  struct TWriter {
    const char* What;
    fs::path Link;
    std::function<void()> Save;
  };
  // A project saved once as it is, opened through the link and changed.
  const auto openedThroughLink = [&](const fs::path& link) {
    form.NewProject();
    BuildCircuit(*form.RootSheet);
    ASSERT_TRUE(form.SaveProjectFile((Dir / "Vorlage.prj").string()));
    PrivateBehind(link, files::ReadFileBytes(Dir / "Vorlage.prj"));
    ASSERT_TRUE(form.OpenProjectFile(link.string()));
    Place<TTestCounter>(*form.RootSheet, 2000, 2000);
  };
  const std::vector<TWriter> writers = {
      {"the project, saved again", projects / "Anlage.prj",
       [&] {
         openedThroughLink(projects / "Anlage.prj");
         ASSERT_TRUE(form.Speichern1Click());
       }},
      {"the project's run-time state file, saved with it under a name", projects / "ANLAGE2_Default.set",
       [&] {
         openedThroughLink(projects / "Anlage2.prj");
         PrivateBehind(projects / "ANLAGE2_Default.set", "alt");
         Dialogs.AnswerValue((projects / "Anlage2.prj").string());
         ASSERT_TRUE(form.Speichernals1Click());
       }},
      {"a macro", projects / "Makro.mak",
       [&] {
         PrivateBehind(projects / "Makro.mak", "alt");
         MakeMacroFile(form, Dialogs, projects / "Makro.mak");
       }},
      {"the program's speed setting", Dir / "Settings" / "SPEED.INI",
       [&] {
         fs::remove(Dir / "Settings" / "SPEED.INI");
         PrivateBehind(Dir / "Settings" / "SPEED.INI", "[Speed]\r\nFast=0\r\n");
         form.cbSpeedChange(1);
       }},
  };
  for (const TWriter& w : writers) {
    SCOPED_TRACE(w.What);
    w.Save();
    if (HasFatalFailure()) return;
    const fs::path file = Dir / "Privat" / w.Link.filename();
    const std::string bytes = files::ReadFileBytes(file);
    EXPECT_TRUE(fs::is_symlink(w.Link)) << "the link was replaced";
    EXPECT_EQ(Octal(file), "0600") << "the file the link names";
    EXPECT_EQ(Octal(w.Link), "0600") << "the name saved";
    EXPECT_NE(bytes.size(), 0u);
    EXPECT_NE(bytes, "alt");
  }
  EXPECT_EQ(Messages(), 0u);
}

}  // namespace
