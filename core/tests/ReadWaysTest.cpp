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

namespace {

// A file of records at positions 10, 20, 30, ... as a previous build left them:
// `Layout` holds each record's own way ('0' or '1'), or '=' for a record both ways
// read alike to its end, or 't' for one that nothing in it tells apart but whose
// other way misreads what follows. A record read the wrong way fails the read at
// once; `DamagedAt` (a position, 0 for none) fails it where the damage lies.
struct TLayoutFile {
  std::string Layout;
  std::int64_t DamagedAt = 0;
  std::vector<std::string> Tried;
  std::string Doubts;

  void Read(TReadWays& ways) {
    std::string taken;
    Doubts.clear();
    for (std::size_t i = 0; i < Layout.size(); ++i) {
      const std::int64_t at = 10 * static_cast<std::int64_t>(i + 1);
      if (DamagedAt != 0 && at >= DamagedAt) Fail(taken, "damaged at " + std::to_string(DamagedAt));
      const char own = Layout[i];
      bool doubtful = false;
      const int way = ways.Take(at, 2, own == '=' || own == 't', doubtful);
      taken += static_cast<char>('0' + way);
      Doubts += doubtful ? 'd' : '-';
      const bool right = own == '=' || (own == 't' ? way == 0 : way == own - '0');
      if (!right) Fail(taken, "misread at " + std::to_string(at));
      ways.Reach(at + 9);
    }
    Tried.push_back(taken);
  }
  void Fail(const std::string& taken, const std::string& what) {
    Tried.push_back(taken);
    throw std::runtime_error(what);
  }
};

// Many records whose likeliest way is not theirs, each found by one more read, and
// many that both ways read: the file opens whole, every such record named.
TEST(ReadWays, ManyRecordsOfThePreviousLayoutReadWholeAndEveryTieIsNamed) {
  struct TCase {
    const char* What;
    std::string Layout;
    std::string Doubts;
  } cases[] = {
      {"150 records the other way", std::string(150, '1'), std::string(150, '-')},
      {"150 records both ways read", std::string(150, '='), std::string(150, 'd')},
      {"ties, some of them misreading the other way", "=t=1=t0t==1=", "d-d-d---dd-d"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TLayoutFile file;
    file.Layout = c.Layout;
    TReadWays ways;
    EXPECT_NO_THROW(ways.Read([&] { file.Read(ways); }));
    std::string right;
    for (const char own : c.Layout) right += own == '1' ? '1' : '0';
    EXPECT_EQ(file.Tried.back(), right);
    EXPECT_EQ(file.Doubts, c.Doubts);
  }
}

// No way reads a damaged file: it is read the ways that came farthest, so the error
// is the damage's and every record before it is read its own way.
TEST(ReadWays, ADamagedFileIsReadTheWaysThatCameFarthest) {
  struct TCase {
    const char* What;
    std::string Layout;
    std::int64_t DamagedAt;
  } cases[] = {
      {"three records the other way before the damage", "0110100", 65},
      {"100 records the other way before the damage", std::string(100, '1') + "0000", 1025},
      {"damage before any record", "111", 5},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TLayoutFile file;
    file.Layout = c.Layout;
    file.DamagedAt = c.DamagedAt;
    TReadWays ways;
    std::string error;
    try {
      ways.Read([&] { file.Read(ways); });
    } catch (const std::runtime_error& e) {
      error = e.what();
    }
    EXPECT_EQ(error, "damaged at " + std::to_string(c.DamagedAt));
    const std::size_t before = static_cast<std::size_t>((c.DamagedAt - 1) / 10);
    EXPECT_EQ(file.Tried.back(), c.Layout.substr(0, before));
  }
}

}  // namespace
