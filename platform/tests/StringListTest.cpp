/*
 * Pins down the string list's text forms and lookups: plain lines, comma text, name=value lines
 * and files. Most tests fill a list, then compare its whole contents through Lines, so order and
 * stray items count as well as the values asked for.
 */
#include <gtest/gtest.h>

#include "FileTestSupport.h"
#include "platform/StringList.h"

namespace {
std::vector<std::string> Lines(const TStringList& l) { return {l.begin(), l.end()}; }
}  // namespace

TEST(StringListTest, IndexOfIgnoresCase) {
  TStringList l;
  l.Add("Alpha");
  l.Add("beta");
  EXPECT_EQ(l.IndexOf("BETA"), 1);
  EXPECT_EQ(l.IndexOf("gamma"), -1);
  l.Insert(0, "Null");
  l.Delete(2);
  EXPECT_EQ(Lines(l), (std::vector<std::string>{"Null", "Alpha"}));
  EXPECT_THROW(l[2], EStringListError);
  EXPECT_THROW(l.Delete(-1), EStringListError);
}

TEST(StringListTest, SortedListsKeepOrderAndHandleDuplicates) {
  struct Row {
    TDuplicates dup;
    std::vector<std::string> expected;
  } rows[] = {
      {TDuplicates::dupIgnore, {"a", "B", "c"}},
      {TDuplicates::dupAccept, {"a", "B", "b", "c"}},
  };
  for (const auto& r : rows) {
    TStringList l;
    l.SetSorted(true);
    l.SetDuplicates(r.dup);
    // "b" meets "B" already in the list and counts as its duplicate, since case is ignored:
    // dupIgnore keeps the earlier "B", dupAccept places "b" after it.
    for (const char* s : {"c", "B", "a", "b"}) l.Add(s);
    EXPECT_EQ(Lines(l), r.expected);
    // "c" sorts last in both rows, so its index is the size less one: 2 or 3.
    EXPECT_EQ(l.IndexOf("C"), static_cast<int>(r.expected.size()) - 1);
    EXPECT_THROW(l.Insert(0, "x"), EStringListError);
  }
  TStringList strict;
  strict.SetSorted(true);
  strict.SetDuplicates(TDuplicates::dupError);
  strict.Add("x");
  EXPECT_THROW(strict.Add("X"), EStringListError);

  // Turning sorting on also reorders the lines that are already there.
  TStringList later;
  later.SetText("z\ny\nx");
  later.SetSorted(true);
  EXPECT_EQ(Lines(later), (std::vector<std::string>{"x", "y", "z"}));
}

TEST(StringListTest, TextSplitsAtEveryLineBreakAndJoinsWithCrLf) {
  // A break ends a line rather than separating two: "a\r\n" is one line, "\r\n" one empty line,
  // and "" none.
  struct Row {
    const char* text;
    std::vector<std::string> lines;
  } rows[] = {
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"a\r\n", {"a"}},
      {"a\n\nb", {"a", "", "b"}},
      {"\r\n", {""}},
      {"", {}},
  };
  for (const auto& r : rows) {
    TStringList l;
    l.SetText(r.text);
    EXPECT_EQ(Lines(l), r.lines) << r.text;
  }
  TStringList l;
  l.SetText("a\nb");
  EXPECT_EQ(l.Text(), "a\r\nb\r\n");
}

TEST(StringListTest, CommaTextQuotesWhatNeedsIt) {
  TStringList l;
  for (const char* s : {"a", "b c", "d\"e", "", "f,g"}) l.Add(s);
  EXPECT_EQ(l.CommaText(), "a,\"b c\",\"d\"\"e\",\"\",\"f,g\"");
  TStringList back;
  back.SetCommaText(l.CommaText());
  EXPECT_EQ(Lines(back), Lines(l));
  // Unquoted blanks separate items just as commas do, and a comma at the end adds an empty item.
  back.SetCommaText("x y, z,");
  EXPECT_EQ(Lines(back), (std::vector<std::string>{"x", "y", "z", ""}));
}

TEST(StringListTest, NameValueLines) {
  TStringList l;
  l.SetText("Name=Wert\nLeer=\nGleich=a=b\nohne");
  EXPECT_EQ(l.Names(0), "Name");
  EXPECT_EQ(l.Names(3), "");
  EXPECT_EQ(l.Values("GLEICH"), "a=b");
  EXPECT_EQ(l.Values("fehlt"), "");
  EXPECT_EQ(l.IndexOfName("leer"), 1);
  // An existing name is matched without case and its line rewritten in place with the new
  // spelling; an empty value deletes the line, and an unknown name is appended.
  l.SetValue("name", "neu");
  l.SetValue("Leer", "");
  l.SetValue("Dazu", "1");
  EXPECT_EQ(Lines(l), (std::vector<std::string>{"name=neu", "Gleich=a=b", "ohne", "Dazu=1"}));
}

using StringListFileTest = FileTest;

TEST_F(StringListFileTest, SavesCrLfLinesAndLoadsAnyLineBreak) {
  TStringList l;
  l.Add("Zeile 1");
  // A lone \xE4 is not valid UTF-8; the save must pass such bytes through unchanged.
  l.Add("K\xE4lte \xC3\xA4");
  l.SaveToFile(dir_ / "liste.txt");
  EXPECT_EQ(FileBytes(dir_ / "liste.txt"), "Zeile 1\r\nK\xE4lte \xC3\xA4\r\n");

  // The byte order mark must not end up in the first line, and the load below spells the name in
  // another case than the disk does.
  WriteBytes(dir_ / "Unix.TXT", "\xEF\xBB\xBFx\ny\n");
  TStringList back;
  back.LoadFromFile((dir_ / "UNIX.txt").string());
  EXPECT_EQ(Lines(back), (std::vector<std::string>{"x", "y"}));
  EXPECT_THROW(back.LoadFromFile(dir_ / "fehlt.txt"), files::EFileError);
}
