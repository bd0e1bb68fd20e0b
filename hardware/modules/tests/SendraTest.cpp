// The SENDRA configuration (channels, streams, files, upload frames) and the
// driver's value exchange against the fake serial device.
#include <functional>

#include "OrvikFixtures.h"
#include "core/Globals.h"
#include "platform/Files.h"
#include "testsupport/platform/TempDir.h"

namespace {

// Checks how a SENDRA configuration survives its stream, file and upload forms, and how the driver
// turns an answer into pin values. Configurations are mostly compared as the bytes ConfigBytes
// writes, so a difference in a written field shows up without a list of fields. The upload tests
// script the fake line with Answer first, because an upload waits for a line after each frame;
// then they cut the sent bytes into frames and look at the letters and payloads. The driver tests
// run whole cycles on the same fake line and its virtual clock.
std::vector<std::uint8_t> ConfigBytes(const TSendraConfig& c) {
  TMemoryStream s;
  {
    TWriter w(s);
    c.WriteToStream(w);
  }
  return {s.Memory(), s.Memory() + s.Size()};
}

TSendraConfig ReadConfig(const std::vector<std::uint8_t>& bytes) {
  TMemoryStream s;
  s.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  // Writing leaves the position behind the last byte, so it goes back to the start; the reader
  // would otherwise find nothing.
  s.SetPosition(0);
  TReader r(s);
  TSendraConfig c;
  c.ReadFromStream(r);
  return c;
}

// A configuration with something of every kind set.
TSendraConfig Sample() {
  // Channel 0 has a factor and an offset so that limits must be converted: 22.0 becomes (22.0 + 1)
  // / 2.5 = 9.2 before it is turned into a raw value.
  TSendraConfig c;
  TChannelData& t = c.Channels[0];
  t.Mode = 1;
  t.Name = "Temp";
  t.High = 22.0;
  t.Low = -5.5;
  t.AlarmCondition = 47;
  t.AlarmMode = 1;
  t.Factor = 2.5f;
  t.Offset = -1.0f;
  // The literal is split because C is a hex digit: written in one piece, the escape would swallow
  // it.
  t.Unit = "\xC2\xB0" "C";
  // Channels 6 and 7 get the same ADC settings on purpose. They are the pair behind differential
  // channel 12, which the update below therefore switches to mode 5.
  for (std::size_t i : {6u, 7u}) {
    TChannelData& a = c.Channels[i];
    a.Mode = 5;
    a.High = 2.5;
    a.Vref = 5000;
    a.VrefSource = 2;
    a.Unit = "V";
  }
  // Channel 10 stays disabled, so the pair 10 and 11 is unequal and differential channel 15 stays
  // off.
  c.Channels[11].Mode = 3;
  c.Channels[11].Name = "Pumpe";
  c.UpdateDiffChannels();
  return c;
}

TEST(SendraChannel, RawLimitsAndDefaults) {
  struct Row {
    const char* What;
    int Mode, Vref;
    float Factor, Offset;
    double Limit;
    int Raw;
  };
  // The DS18B20 rows count sixteenths of a degree: 22.0 * 16 = 352. The ADC rows scale to 1023 at
  // VREF: for the scaled one, (3.2 - 1) / 2 = 1.1 V at 1100 mV gives 1023. Results are held to
  // signed 16 bits, and a mode without an analog limit gives 0.
  const Row rows[] = {
      {"DS18B20 22.0", 1, 5000, 1, 0, 22.0, 352},   {"ADC 2.5 V at 5000 mV, 511.5 to even", 5, 5000, 1, 0, 2.5, 512},
      {"ADC scaled", 5, 1100, 2, 1, 3.2, 1023},      {"DS18B20 beyond 16 bits", 1, 5000, 1, 0, 1e6, 32767},
      {"DS18B20 far below", 1, 5000, 1, 0, -1e30, -32768}, {"digital input", 2, 5000, 1, 0, 22.0, 0},
  };
  for (const Row& r : rows) {
    TChannelData c(6);
    c.Mode = static_cast<std::uint8_t>(r.Mode);
    c.Vref = r.Vref;
    c.Factor = r.Factor;
    c.Offset = r.Offset;
    EXPECT_EQ(c.ToRawClamped(r.Limit), r.Raw) << r.What;
  }
  struct Names {
    int Index, Mode;
    const char* Name;
    const char* Unit;
    double High, Low;
  };
  // The index picks the pin part of the name, 0 to 5 for B and 6 to 11 for C, and the mode picks
  // the suffix. A differential channel carries its pin pair and a trailing blank instead of a
  // suffix. Limits depend on the mode too, so the mode is set before the defaults are asked for.
  for (const Names& n : {Names{0, 0, "B0-DIS", "", 10, 1}, Names{5, 1, "B5-TMP", "\xC2\xB0", 90, 2},
                         Names{6, 2, "C0-INP", "", 10, 1}, Names{9, 4, "C3-ALM", "", 10, 1},
                         Names{11, 5, "C5-ADC", "V", 4, 1}, Names{15, 3, "C4-C5 ", "", 10, 1}}) {
    TChannelData c(n.Index);
    c.Mode = static_cast<std::uint8_t>(n.Mode);
    EXPECT_EQ(c.DefaultName(), n.Name);
    EXPECT_EQ(c.DefaultUnit(), n.Unit) << n.Name;
    EXPECT_EQ(c.DefaultHigh(), n.High) << n.Name;
    EXPECT_EQ(c.DefaultLow(), n.Low) << n.Name;
  }
  // A new channel takes its default name but starts with a High of 22.0, not with the 10 that
  // DefaultHigh gives for mode 0.
  const TChannelData fresh(3);
  EXPECT_EQ(fresh.Name, "B3-DIS");
  EXPECT_EQ(fresh.High, 22.0);
}

TEST(SendraChannel, ValueTexts) {
  struct Row {
    const char* Text;
    Extended Value;
  };
  // Switch words become 5 or 0 and a text containing ERR becomes 1E12. Otherwise the leading
  // number counts, with blanks before it and text after it ignored, and no number gives 0. The
  // fractions are exact in binary, so plain equality is enough.
  for (const Row& r : {Row{"EIN", 5.0L}, Row{"AUS", 0}, Row{"ON", 5.0L}, Row{"OFF", 0}, Row{"xERRx", 1E12L},
                       Row{" 21.5", 21.5L}, Row{"-3.25 C", -3.25L}, Row{"abc", 0}, Row{"", 0}})
    EXPECT_EQ(SendraValue(r.Text), r.Value) << r.Text;
}

TEST(SendraConfig, DifferentialChannelsTakeEqualSettingsOfAnEnabledFirstChannel) {
  struct Row {
    const char* What;
    std::function<void(TSendraConfig&)> Prepare;
    int Mode;
  };
  // Each value differs from that of a new channel where the test looks for it on channel 15, so
  // finding it there means it was copied.
  const auto adc = [](TChannelData& c) {
    c.Mode = 5;
    c.Vref = 1100;
    c.VrefSource = 1;
    c.Unit = "V";
    c.Factor = 3;
  };
  // Channels 10 and 11 are the pair behind channel 15. One differing setting is enough to disable
  // it, but VREF counts only where the mode uses it: digital inputs with 5000 and 1 still match.
  const Row rows[] = {
      {"both disabled", [](TSendraConfig&) {}, 0},
      {"equal and enabled", [&](TSendraConfig& c) { adc(c.Channels[10]), adc(c.Channels[11]); }, 5},
      {"C5 differs in VREF", [&](TSendraConfig& c) {
         adc(c.Channels[10]), adc(c.Channels[11]);
         c.Channels[11].Vref = 5000;
       }, 0},
      {"C5 differs in unit", [&](TSendraConfig& c) {
         adc(c.Channels[10]), adc(c.Channels[11]);
         c.Channels[11].Unit = "mV";
       }, 0},
      {"digital inputs with other VREFs are equal", [](TSendraConfig& c) {
         c.Channels[10].Mode = c.Channels[11].Mode = 2;
         c.Channels[11].Vref = 1;
       }, 2},
  };
  for (const Row& r : rows) {
    TSendraConfig c;
    // Starts from a mode that none of the rows expects, so a result of 0 shows that the update
    // switched the channel off and did not just leave it alone.
    c.Channels[15].Mode = 3;
    r.Prepare(c);
    c.UpdateDiffChannels();
    const TChannelData& diff = c.Channels[15];
    EXPECT_EQ(diff.Mode, r.Mode) << r.What;
    if (r.Mode == 5) {
      EXPECT_EQ(diff.Vref, 1100);
      EXPECT_EQ(diff.VrefSource, 1);
      EXPECT_EQ(diff.Factor, 3.0f);
      EXPECT_EQ(diff.Unit, "V");
      EXPECT_EQ(diff.Name, "C4-C5 ") << "the name stays the channel's own";
    }
    for (std::size_t i = 12; i < 15; ++i) EXPECT_EQ(c.Channels[i].Mode, 0) << r.What;
  }
}

TEST(SendraConfig, StreamRoundTripAndAssign) {
  const TSendraConfig c = Sample();
  const std::vector<std::uint8_t> bytes = ConfigBytes(c);
  // Writing, reading and writing again must give the same bytes; this also covers fields that no
  // test names.
  EXPECT_EQ(ConfigBytes(ReadConfig(bytes)), bytes);
  TSendraConfig copy;
  copy.Assign(c);
  EXPECT_EQ(ConfigBytes(copy), bytes);
  EXPECT_EQ(copy.Channels[0].Unit, "\xC2\xB0" "C");
  EXPECT_EQ(copy.Channels[7].Vref, 5000);
  // The differential channels come first, each with index -1.
  TMemoryStream s;
  s.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  s.SetPosition(0);
  TReader r(s);
  EXPECT_EQ(r.ReadInteger(), -1);
}

TEST(SendraConfig, TwelveRecordStreamLoadsWithFreshDifferentialChannels) {
  const TSendraConfig c = Sample();
  TMemoryStream s;
  {
    TWriter w(s);
    // Writes only the twelve single channels, each under its own index, and leaves out the four
    // differential records that WriteToStream puts in front.
    for (std::size_t i = 0; i < 12; ++i) c.Channels[i].WriteRecord(w, static_cast<std::int32_t>(i));
  }
  std::vector<std::uint8_t> bytes(s.Memory(), s.Memory() + s.Size());
  const TSendraConfig old = ReadConfig(bytes);
  for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(old.Channels[i].Name, c.Channels[i].Name);
  for (std::size_t i = 12; i < 16; ++i) {
    EXPECT_EQ(old.Channels[i].Index, static_cast<int>(i));
    // The differential channels are worked out after loading: 6 and 7 are equal ADC channels, so
    // 12 gets mode 5. Its name and High stay those of a new channel, as the update takes over
    // neither.
    EXPECT_EQ(old.Channels[i].Mode, i == 12 ? 5 : 0) << "DIFF C0-C1 follows the equal C0 and C1";
    EXPECT_EQ(old.Channels[i].Name, TChannelData(static_cast<int>(i)).Name);
    EXPECT_EQ(old.Channels[i].High, 22.0);
  }
  EXPECT_EQ(old.Channels[0].AlarmCondition, 47);
}

TEST(SendraConfig, RecordsOutsideTheListsAreReadErrors) {
  struct Row {
    const char* What;
    std::function<void(TChannelData&, std::int32_t&)> Damage;
  };
  // Each row goes one step past an end of an accepted range: index -1 to 15, mode up to 5, alarm
  // condition up to 47, alarm mode up to 1 and VREF source up to 2.
  const Row rows[] = {
      {"index 16", [](TChannelData&, std::int32_t& index) { index = 16; }},
      {"index -2", [](TChannelData&, std::int32_t& index) { index = -2; }},
      {"mode beyond the list", [](TChannelData& c, std::int32_t&) { c.Mode = 6; }},
      {"alarm condition 48", [](TChannelData& c, std::int32_t&) { c.AlarmCondition = 48; }},
      {"alarm mode 2", [](TChannelData& c, std::int32_t&) { c.AlarmMode = 2; }},
      {"VREF source 3", [](TChannelData& c, std::int32_t&) { c.VrefSource = 3; }},
  };
  for (const Row& r : rows) {
    TSendraConfig c = Sample();
    TMemoryStream s;
    {
      TWriter w(s);
      // Builds the stream by hand in the normal order, differential records with index -1 first,
      // so that a single record can be damaged.
      for (std::size_t i = 12; i < 16; ++i) c.Channels[i].WriteRecord(w, -1);
      for (std::size_t i = 0; i < 12; ++i) {
        TChannelData ch = c.Channels[i];
        std::int32_t index = static_cast<std::int32_t>(i);
        // The damage sits in the ninth record, so the reader has already accepted eight good ones
        // when it throws. The index is a separate argument of WriteRecord and can be wrong while
        // the channel itself is intact.
        if (i == 4) r.Damage(ch, index);
        ch.WriteRecord(w, index);
      }
    }
    s.SetPosition(0);
    TReader reader(s);
    TSendraConfig target = Sample();
    // Taken before the failing read, as the reference for the promise that a read error changes
    // nothing.
    const std::vector<std::uint8_t> before = ConfigBytes(target);
    EXPECT_THROW(target.ReadFromStream(reader), EReadError) << r.What;
    EXPECT_EQ(ConfigBytes(target), before) << r.What << ": the configuration stays as it was";
  }
}

// Each test gets a directory of its own, so files of different tests cannot meet.
class SendraFiles : public ::testing::Test {
 protected:
  TTempDir dir_;
};

TEST_F(SendraFiles, TrailerDefaultsAndClamping) {
  const TSendraConfig c = Sample();
  const std::filesystem::path file = dir_.Path() / "a.SENDRA";
  struct Row {
    const char* What;
    std::vector<int> Trailer;
    TSendraFileSettings Expected;
  };
  // Three integers follow the configuration: COM number, language, memory. A file that ends before
  // them gives 3, 0, 0. Values out of range are moved to the nearest limit, so 500, 7, -1 reads as
  // 99, 1, 0.
  const Row rows[] = {
      {"saved settings", {7, 1, 1}, {7, 1, 1}},
      {"ends after the configuration", {}, {3, 0, 0}},
      {"language 7, memory -1, COM 500", {500, 7, -1}, {99, 1, 0}},
  };
  for (const Row& r : rows) {
    TMemoryStream s;
    {
      TWriter w(s);
      c.WriteToStream(w);
      for (int v : r.Trailer) w.WriteInteger(v);
    }
    s.SaveToFile(file);
    TSendraConfig got;
    // The 42s must all be replaced, even when the file holds no trailer; a setting the reader
    // skipped would still show 42.
    TSendraFileSettings settings{42, 42, 42};
    ReadSendraFile(file, got, settings);
    EXPECT_EQ(settings.Com, r.Expected.Com) << r.What;
    EXPECT_EQ(settings.Language, r.Expected.Language) << r.What;
    EXPECT_EQ(settings.Memory, r.Expected.Memory) << r.What;
    EXPECT_EQ(ConfigBytes(got), ConfigBytes(c)) << r.What;
  }
  // Writes over the file of the last row, so nothing of its trailer may remain.
  WriteSendraFile(file, c, {5, 1, 0});
  TSendraConfig got;
  TSendraFileSettings settings;
  ReadSendraFile(file, got, settings);
  EXPECT_EQ(settings.Com, 5);
  EXPECT_EQ(settings.Language, 1);
  EXPECT_EQ(ConfigBytes(got), ConfigBytes(c));
}

TEST(SendraConfig, LcdTextReplacementOrder) {
  struct Row {
    const char* Text;
    const char* Bytes;
  };
  // A degree sign with its letter must be replaced before the bare sign. In the other order "°C"
  // would become byte 2 and a C instead of byte 3. The match is case-sensitive, so "°c" does end
  // as byte 2 and a c.
  const Row rows[] = {
      {"\xC2\xB0" "C", "\x03"},
      {"\xC2\xB0" "F" "\xC2\xB0" "K", "\x04\x05"},
      {"\xC2\xB0", "\x02"},
      {"\xC2\xB5" "A", "\x01" "A"},
      {"5\xE2\x82\xAC", "5\x06"},
      {"\xC2\xB0" "c", "\x02" "c"},
      {"ABC", "ABC"},
  };
  for (const Row& r : rows) EXPECT_EQ(TSendraConfig::EncodeLcdText(r.Text), std::string(r.Bytes)) << r.Text;
}

TEST(SendraConfig, ParseValuesTakesEverySecondField) {
  TSendraConfig c;
  std::string line;
  // Builds "K0;0;K1;10;" and so on: a name, then its value, for each of the 16 channels.
  for (int i = 0; i < 16; ++i) line += "K" + std::to_string(i) + ";" + std::to_string(i * 10) + ";";
  c.ParseValues(line + "\r\n");
  for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(c.Channels[i].ValueText, std::to_string(i * 10));
  // A short line also clears what it does not reach: channel 1 held "10" and is empty afterwards,
  // since "b" is a name without a value.
  c.ParseValues("a;1;b");
  EXPECT_EQ(c.Channels[0].ValueText, "1");
  EXPECT_EQ(c.Channels[1].ValueText, "");
}

// ---- upload and exchange ----

class SendraModule : public OrvikRigTest {
 protected:
  // Answers each frame with a line, up to `lines` frames.
  static void Answer(TFakeSerialLine& line, int lines) {
    line.With([lines](TFakeSerialLine& l) {
      // The count lives in the responder itself and goes on after Answer has returned. Calling
      // Answer again installs a new responder with a full count; once it is used up, frames stay
      // unanswered.
      l.Responder = [left = lines](TFakeSerialLine& self, const std::uint8_t*, int) mutable {
        if (left-- <= 0) return;
        for (char ch : std::string("OK\r\n")) self.In.push_back(static_cast<std::uint8_t>(ch));
      };
      return 0;
    });
  }
  static std::vector<std::vector<std::uint8_t>> Frames(const std::vector<std::uint8_t>& out) {
    std::vector<std::vector<std::uint8_t>> frames;
    // Bytes at the end that do not fill a frame are left out.
    for (std::size_t p = 0; p + kSendraFrameSize <= out.size(); p += kSendraFrameSize)
      frames.emplace_back(out.begin() + static_cast<std::ptrdiff_t>(p),
                          out.begin() + static_cast<std::ptrdiff_t>(p + kSendraFrameSize));
    return frames;
  }
  static std::string Letters(const std::vector<std::vector<std::uint8_t>>& frames) {
    std::string s;
    for (const auto& f : frames) s += static_cast<char>(f[0]);
    return s;
  }
  // Skips the command letter in byte 0. The frame must hold at least n bytes after it.
  static std::vector<std::uint8_t> Payload(const std::vector<std::uint8_t>& frame, std::size_t n) {
    return {frame.begin() + 1, frame.begin() + 1 + static_cast<std::ptrdiff_t>(n)};
  }
};

TEST_F(SendraModule, UploadFrameSequenceAndPayloads) {
  // Fixes the local time that the clock frame carries: 05:06:07 on 4 March 2026 goes out as hour,
  // minute, second, day, month and year without the century, 1A being 26.
  TVirtualClockScope clock(1'000'000, {.WallClockMs = WallClockMsOfLocal(2026, 3, 4, 5, 6, 7)});
  TSendraConfig c = Sample();
  // The degree sign with its C shrinks to one byte before the cut, so "T°C_LONGER" still keeps
  // "_LON" within its 6 bytes.
  c.Channels[0].Name = "T\xC2\xB0" "C_LONGER";
  c.Channels[2].Name = "ABCDEFG";
  TFakeSerialLine& line = FakeCom(3);
  TCate port;
  port.SetPort(3);
  ASSERT_TRUE(port.Connected());
  SetupOrvikLine(port);
  for (bool permanent : {false, true}) {
    Answer(line, 100);
    // Throws away what was sent before, such as by the previous round, so that the first frame
    // found is the upload's own.
    line.TakeOut();
    int lines = 0;
    c.OnLine = [&](TSendraConfig&) { ++lines; };
    ASSERT_TRUE(c.Upload(port, permanent, 1));
    const auto frames = Frames(line.TakeOut());
    // The permanent upload differs only by a closing "_" frame, which carries the time again.
    const std::string expected = std::string("IANOCDEFGHPQRSTUVWXYZ[\\]^") + (permanent ? "_" : "");
    ASSERT_EQ(Letters(frames), expected);
    EXPECT_EQ(lines, static_cast<int>(expected.size()));
    EXPECT_EQ(Payload(frames[0], 6), HexBytes("05 06 07 04 03 1A"));
    EXPECT_EQ(Payload(frames[1], 17), HexBytes("01 00 00 00 00 00 05 05 00 00 00 03 05 00 00 00 01"))
        << "modes of the 16 channels (DIFF C0-C1 follows the equal C0, C1), then the language";
    // VREF goes out low byte first, 5000 being 0x1388, six times; the six VREF sources follow.
    EXPECT_EQ(Payload(frames[2], 18), HexBytes("88 13 88 13 88 13 88 13 88 13 88 13 02 02 02 02 02 02"));
    EXPECT_EQ(Payload(frames[3], 12), HexBytes("2F 00 00 00 00 00 00 00 00 00 00 00"));
    // 22.0 through factor 2.5 and offset -1: 9.2 * 16 = 147.2; 2.5 V at 5000 mV.
    EXPECT_EQ(Payload(frames[4], 4), HexBytes("93 00 00 00"));
    EXPECT_EQ(Payload(frames[5], 4), HexBytes("00 02 00 02"));
    EXPECT_EQ(Payload(frames[6], 2), HexBytes("95 11")) << "DIFF C0-C1 takes C0's ADC settings: 22.0 V";
    EXPECT_EQ(Payload(frames[7], 2), HexBytes("E3 FF")) << "-5.5: -1.8 * 16 = -28.8, rounded -29";
    EXPECT_EQ(Payload(frames[10], 12), HexBytes("01 00 00 00 00 00 00 00 00 00 00 00"));
    EXPECT_EQ(Payload(frames[11], 8), HexBytes("00 00 20 40 00 00 80 3F")) << "factors as IEEE singles";
    EXPECT_EQ(Payload(frames[15], 4), HexBytes("00 00 80 BF"));
    EXPECT_EQ(Payload(frames[19], 6), HexBytes("03 00 00 00 00 00")) << "unit of B0: \"°C\" is byte 3";
    EXPECT_EQ(Payload(frames[20], 3), HexBytes("56 00 00"));
    // Three names of 6 bytes with a terminator each would need 21 bytes, but only 20 remain after
    // the letter, so the last terminator falls away.
    EXPECT_EQ(Payload(frames[21], 20),
              HexBytes("54 03 5F 4C 4F 4E 00 42 31 2D 44 49 53 00 41 42 43 44 45 46"))
        << "names cut to 6 bytes, the third field without its terminator";
    EXPECT_EQ(frames[21][20], 0x46);
    if (permanent) {
      EXPECT_EQ(Payload(frames[25], 6), HexBytes("05 06 07 04 03 1A"));
    }
  }
  port.SetPort(0);
}

TEST_F(SendraModule, MissingAnswerLineEndsTheUploadWithTimeout) {
  TSendraConfig c;
  TFakeSerialLine& line = FakeCom(3);
  TCate port;
  port.SetPort(3);
  // Three answers for I, A and N. The O frame is still sent, its answer never comes, and no
  // further frame follows.
  Answer(line, 3);
  EXPECT_FALSE(c.Upload(port, false, 0));
  EXPECT_TRUE(c.Error);
  EXPECT_EQ(c.Line, "Timeout");
  EXPECT_EQ(Letters(Frames(line.TakeOut())), "IANO");
  EXPECT_EQ(c.ReceiveLine(port), "") << "nothing more is read while the error flag is set";
  Answer(line, 100);
  EXPECT_TRUE(c.Upload(port, false, 0)) << "the next upload clears the flag";
  // A port that was never opened makes the upload fail at once with false.
  TCate closed;
  EXPECT_FALSE(c.Upload(closed, false, 0));
  port.SetPort(0);
}

TEST_F(SendraModule, StartWithoutAutoUploadPauses600MsAndClearsTheErrorFlag) {
  TNelmor_SENDRA d;
  d.AutoUpload = false;
  d.Config->Error = true;
  // The pause is measured as time slept on the virtual clock, so the test does not really wait.
  const std::uint64_t slept = clock_->SleptMs();
  TFakeSerialLine& line = Start(d);
  EXPECT_EQ(clock_->SleptMs() - slept, 600u);
  EXPECT_FALSE(d.Config->Error);
  Cycle(d);
  EXPECT_EQ(line.TakeOut().size(), static_cast<std::size_t>(kSendraFrameSize));
}

TEST_F(SendraModule, StartWithAutoUploadUploadsInTheProgramLanguage) {
  // Set before the start, because the upload runs inside SimStart, and put back right after it,
  // since the index is global and other tests would see it.
  globals::LanguageIndex = 1;
  TNelmor_SENDRA d;
  TFakeSerialLine& line = FakeCom(3);
  Answer(line, 100);
  d.SetComPort(3);
  d.SimStart();
  globals::LanguageIndex = 0;
  const auto frames = Frames(line.TakeOut());
  ASSERT_EQ(Letters(frames), "IANOCDEFGHPQRSTUVWXYZ[\\]^");
  // Byte 0 is the letter and 1 to 16 are the channel modes, so the language is byte 17.
  EXPECT_EQ(frames[1][17], 1);
}

TEST_F(SendraModule, ValueExchange) {
  TNelmor_SENDRA d;
  d.AutoUpload = false;
  TFakeSerialLine& line = Start(d);
  Set(d, TNelmor_SENDRA::OutB, 0, 5);
  Set(d, TNelmor_SENDRA::OutC, 5, 5);
  Cycle(d);
  std::vector<std::uint8_t> request = line.TakeOut();
  ASSERT_EQ(request.size(), 21u);
  // B, then one digit for each of B0 to B5 and C0 to C5: the first 1 is B0, the last one C5.
  EXPECT_EQ(std::string(request.begin(), request.begin() + 13), "B100000000001");
  // Only twelve of the sixteen entries are given; the rest are null pointers, which the loop below
  // turns into empty values.
  const char* values[16] = {"EIN", "AUS", "xERRx", "21.5", "", "", "ON", "OFF", "abc", "-7", "", "3"};
  std::string answer;
  for (const char* v : values) answer += std::string("Kanal;") + (v ? v : "") + ";";
  // The fields take 138 bytes, so this pads and cuts nothing. With the line end it makes 201
  // bytes: the first push delivers 191, one short of the 192 the driver waits for, and the second
  // brings the rest.
  answer.resize(200, ' ');
  answer += "\n";
  line.Push(std::vector<std::uint8_t>(answer.begin(), answer.end() - 10));
  Cycle(d, 5);
  EXPECT_EQ(Get(d, TNelmor_SENDRA::ReadB, 0), 0) << "fewer than 192 bytes wait";
  line.Push(std::vector<std::uint8_t>(answer.end() - 10, answer.end()));
  Cycle(d);
  const Extended b[6] = {5.0L, 0, 1E12L, 21.5L, 0, 0};
  const Extended cc[6] = {5.0L, 0, 0, -7, 0, 3};
  for (std::size_t k = 0; k < 6; ++k) {
    EXPECT_EQ(Get(d, TNelmor_SENDRA::ReadB, k), b[k]) << "B" << k;
    EXPECT_EQ(Get(d, TNelmor_SENDRA::ReadC, k), cc[k]) << "C" << k;
  }
  Cycle(d);
  // Exactly one request since the last look: none went out while the answer was incomplete, and
  // the next one follows once it has been read.
  EXPECT_EQ(line.TakeOut().size(), 21u);
}

TEST_F(SendraModule, DriverRecordRoundTrip) {
  TNelmor_SENDRA d;
  d.SetComPort(7);
  d.Link.RequestDelay = 250;
  // Differs from the value of a new driver, which uploads at its start, so the check below cannot
  // pass by default.
  d.AutoUpload = false;
  d.Config->Assign(Sample());
  TMemoryStream s;
  {
    TWriter w(s);
    // The driver takes both the stream and a writer on it. The writer's scope ends before the
    // position is reset for reading.
    d.writeToStream(s, w);
  }
  s.SetPosition(0);
  TNelmor_SENDRA e;
  {
    TReader r(s);
    e.readFromStream(s, r);
  }
  EXPECT_EQ(e.ComNumber(), 7);
  EXPECT_EQ(e.Link.RequestDelay, 250);
  EXPECT_FALSE(e.AutoUpload);
  EXPECT_EQ(ConfigBytes(*e.Config), ConfigBytes(Sample()));
}

}  // namespace
