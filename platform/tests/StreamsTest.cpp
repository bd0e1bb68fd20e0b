/*
 * Exercises the memory and file streams through their shared calls: writes move the position,
 * seeks and sizes are checked against it, and failures are told apart by exception type. Each test
 * gets its own temporary folder from the fixture, so the files of one test do not meet those of
 * another. The file tests write through one stream, close it by leaving its scope and check the
 * bytes through a fresh stream or straight from disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Files.h"
#include "platform/Streams.h"
#include "testsupport/platform/FileBytes.h"
#include "testsupport/platform/TempDir.h"

namespace {

namespace fs = std::filesystem;

class StreamsTest : public ::testing::Test {
 protected:
  TTempDir dir_;
};

TEST_F(StreamsTest, MemoryStreamReadWriteSeek) {
  TMemoryStream m;
  EXPECT_FALSE(m.IsFileStream());
  m.WriteBuffer("abcdef", 6);
  EXPECT_EQ(m.Size(), 6);
  EXPECT_EQ(m.Position(), 6);
  EXPECT_EQ(m.Seek(-2, soFromEnd), 4);
  char two[2];
  m.ReadBuffer(two, 2);
  EXPECT_EQ(std::string(two, 2), "ef");
  // At the end Read reports 0 bytes, while ReadBuffer demands the full count and throws.
  EXPECT_EQ(m.Read(two, 2), 0);
  EXPECT_THROW(m.ReadBuffer(two, 1), EReadError);
  EXPECT_THROW(m.Seek(-1, soFromBeginning), EStreamError);
  m.SetPosition(8);  // writing past the end fills the gap with zeros
  m.WriteBuffer("x", 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.Memory()), 9), std::string("abcdef\0\0x", 9));
  // Cutting below the position pulls it back, here from 9 to 3.
  m.SetSize(3);
  EXPECT_EQ(m.Position(), 3);
  m.Clear();
  EXPECT_EQ(m.Size(), 0);
  EXPECT_EQ(m.Position(), 0);
}

TEST_F(StreamsTest, CopyFromWholeStreamAndPart) {
  TMemoryStream src, dst;
  src.WriteBuffer("0123456789", 10);
  // A count of 0 means the whole source from its start: src stands at 10, its end, and still 10
  // bytes arrive.
  EXPECT_EQ(dst.CopyFrom(src, 0), 10);
  src.SetPosition(2);
  EXPECT_EQ(dst.CopyFrom(src, 3), 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(dst.Memory()), 13), "0123456789234");
  // From 8 only two of the ten bytes are left, so asking for 5 must throw.
  src.SetPosition(8);
  EXPECT_THROW(dst.CopyFrom(src, 5), EReadError);
}

TEST_F(StreamsTest, FileStreamModes) {
  const fs::path p = dir_ / "data.bin";
  {
    TFileStream f(p, fmCreate);
    EXPECT_TRUE(f.IsFileStream());
    f.WriteBuffer("hello", 5);
    EXPECT_EQ(f.Size(), 5);
  }
  {
    TFileStream f(p, fmOpenReadWrite);
    f.Seek(0, soFromEnd);
    f.WriteBuffer(" world", 6);
    // 5 + 6 bytes make 11; the cut to 8 leaves "hello wo".
    f.SetSize(8);
  }
  TFileStream f(p, fmOpenRead);
  EXPECT_EQ(f.Size(), 8);
  char buf[8];
  f.ReadBuffer(buf, 8);
  EXPECT_EQ(std::string(buf, 8), "hello wo");
  EXPECT_THROW(f.WriteBuffer("x", 1), EWriteError);
}

TEST_F(StreamsTest, OpenErrorsNameTheFile) {
  const fs::path missing = dir_ / "missing.kvx";
  try {
    TFileStream f(missing, fmOpenRead);
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_NE(std::string(e.what()).find(missing.string()), std::string::npos) << e.what();
  }
  EXPECT_THROW(TFileStream(dir_ / "no" / "folder.kvx", fmCreate), EFCreateError);
  EXPECT_THROW(TFileStream folder(dir_.Path(), fmOpenRead), EFOpenError);
}

TEST_F(StreamsTest, MemoryStreamFileRoundTrip) {
  TMemoryStream m;
  m.WriteBuffer("\x00\x01\xFF", 3);
  const fs::path p = dir_ / "mem.bin";
  m.SaveToFile(p);
  TMemoryStream back;
  back.LoadFromFile(p);
  EXPECT_EQ(back.Size(), 3);
  EXPECT_EQ(back.Memory()[2], 0xFF);
  EXPECT_EQ(back.Position(), 0);
}

TEST_F(StreamsTest, FailedSaveKeepsTheOldFileAndLeavesNoTemporary) {
  const fs::path p = dir_ / "project.kvx";
  {
    std::ofstream(p, std::ios::binary) << "old contents";
  }
  TMemoryStream m;
  m.WriteBuffer("new", 3);
  m.SaveToFile(p);
  EXPECT_EQ(FileBytes(p), "new");

  // A target that cannot be replaced: a folder with something in it.
  const fs::path blocked = dir_ / "blocked";
  fs::create_directories(blocked / "inner");
  EXPECT_THROW(m.SaveToFile(blocked), EStreamError);
  EXPECT_TRUE(fs::is_directory(blocked / "inner"));
  // The exact listing would show a temporary file left behind by either save, the good or the
  // failed one.
  EXPECT_EQ(dir_.Listing(), (std::vector<std::string>{"blocked", "project.kvx"}));
}

}  // namespace
