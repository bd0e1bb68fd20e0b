// A file with records that read more than one way is read until it reads to its
// end; a record whose other way reads the file too stays doubtful.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/ReadWays.h"

namespace {

// A "file" of records at positions 10, 20, 30, ... each reading two ways; it
// reads to its end only with the ways `reads` lists (one string of '0'/'1' a
// combination). The ways each read took are kept.
struct TFile {
  int Records = 0;
  std::vector<std::string> Reads;
  std::vector<std::string> Tried;
  std::vector<bool> Tied;
  std::string Doubts;

  void Read(TReadWays& ways) {
    std::string taken;
    Doubts.clear();
    for (int i = 0; i < Records; ++i) {
      bool doubtful = false;
      const bool tied = i < static_cast<int>(Tied.size()) && Tied[static_cast<std::size_t>(i)];
      taken += static_cast<char>('0' + ways.Take(10 * (i + 1), 2, tied, doubtful));
      Doubts += doubtful ? 'd' : '-';
    }
    Tried.push_back(taken);
    for (const std::string& r : Reads)
      if (r == taken) return;
    throw std::runtime_error("read error after " + taken);
  }
};

TEST(ReadWays, TheFileIsReadTheWayItReadsToItsEnd) {
  struct TCase {
    const char* What;
    int Records;
    std::vector<std::string> Reads;
    std::vector<bool> Tied;
    std::string Last;     // the ways of the last read, which the program keeps
    std::string Doubts;   // of the last read
    bool Fails;
  } cases[] = {
      {"the likeliest ways read", 2, {"00"}, {}, "00", "--", false},
      {"the last record the other way", 2, {"01"}, {}, "01", "--", false},
      {"the first record the other way", 3, {"100"}, {}, "100", "---", false},
      {"both other ways", 2, {"11"}, {}, "11", "--", false},
      {"a tie the file decides", 2, {"10"}, {true, false}, "10", "--", false},
      {"a tie both ways read", 2, {"00", "10"}, {true, false}, "00", "d-", false},
      {"no way reads: the likeliest, with its error", 2, {}, {}, "00", "--", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TFile file{c.Records, c.Reads, {}, c.Tied, {}};
    TReadWays ways;
    bool failed = false;
    try {
      ways.Read([&] { file.Read(ways); });
    } catch (const std::runtime_error&) {
      failed = true;
    }
    EXPECT_EQ(failed, c.Fails);
    ASSERT_FALSE(file.Tried.empty());
    EXPECT_EQ(file.Tried.back(), c.Last);
    EXPECT_EQ(file.Doubts, c.Doubts);
  }
}

}  // namespace
