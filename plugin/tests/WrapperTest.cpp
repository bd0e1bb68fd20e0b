// The wrapper classes on a simulated QuiloMid: failed calls as exceptions by
// category, the description an open reads, frames of the device's full size.
#include <stdexcept>
#include <typeinfo>

#include "plugin/QuiloMsr.h"
#include "testsupport/deviceapi/SimFixture.h"

using namespace simtest;

namespace {

class Wrapper : public SimTest {};

// Turns what CheckError throws into a word the table can compare. The two derived types are caught
// before std::logic_error, their base, which would otherwise take both. std::bad_exception derives
// straight from std::exception, so its own text is returned; an exception of another type escapes
// and fails the test.
std::string Thrown(int code) {
  try {
    QuiloMsr::CheckError(code);
    return "none";
  } catch (const std::invalid_argument&) {
    return "invalid argument";
  } catch (const std::out_of_range&) {
    return "out of range";
  } catch (const std::logic_error&) {
    return "logic error";
  } catch (const std::runtime_error&) {
    return "runtime error";
  } catch (const std::bad_exception& e) {
    return e.what();
  }
}

}  // namespace

TEST_F(Wrapper, FailedCodesBecomeExceptionsByCategory) {
  // The top four bits select the category, and the final 1 keeps a code without one non-zero.
  // 0x30000001 sets both 0x20000000 and 0x10000000, so it counts as neither a logic error nor a
  // runtime error.
  const std::pair<unsigned, const char*> rows[] = {
      {0, "none"},
      {0x80000001u, "invalid argument"},
      {0x40000001u, "out of range"},
      {0x20000001u, "logic error"},
      {0x10000001u, "runtime error"},
      {0x30000001u, "bad exception"},  // two categories at once
      {0x00000001u, "bad exception"},  // none
  };
  for (auto [code, kind] : rows) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(Thrown(static_cast<int>(code)), kind) << std::hex << code;
    const std::string err = testing::internal::GetCapturedStderr();
    // Searching back from position 0 matches the text only as a prefix. Comparing the two truths
    // checks both ways: the line is printed for a bad exception and absent for the other rows.
    EXPECT_EQ(err.rfind("Internal error, this shouldn't be the case: ", 0) == 0,
              std::string(kind) == "bad exception")
        << err;
  }
  // A real failure carries the library's message, fetched once.
  int handle = 0;
  const int code = QuiloMsrOpen("b7-p7", &handle);
  ASSERT_NE(code, 0);
  try {
    QuiloMsr::CheckError(code);
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_STRNE(e.what(), "");
  }
}

TEST_F(Wrapper, DeviceTypesByIdentifier) {
  // Addresses are compared, so FromId has to return the static object itself, not an equal copy.
  for (const QuiloMsr::DeviceType* t : {&QuiloMsr::DeviceType::All, &QuiloMsr::DeviceType::Usb,
                                        &QuiloMsr::DeviceType::QuiloMid, &QuiloMsr::DeviceType::QuiloPen,
                                        &QuiloMsr::DeviceType::QuiloCORE})
    EXPECT_EQ(&QuiloMsr::DeviceType::FromId(t->Id), t);
  EXPECT_EQ(QuiloMsr::DeviceType::QuiloMid.Id, static_cast<int>(0xA7D10010u));
  // The inner handler checks the text, then rethrows so that EXPECT_THROW still sees the
  // exception.
  EXPECT_THROW(
      try { QuiloMsr::DeviceType::FromId(0x1234); } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Invalid id.");
        throw;
      },
      std::out_of_range);
}

TEST_F(Wrapper, OpenDescribesTheDeviceAndFramesHaveItsFullSize) {
  QuiloSim& sim = Usb().Add(Model::Mid, 1, {2});
  Usb().Add(Model::Pen, 1, {3});
  std::vector<QuiloMsr::Device> devices = QuiloMsr::Enumerate(QuiloMsr::DeviceType::QuiloMid);
  ASSERT_EQ(devices.size(), 1u);
  QuiloMsr::Device d = devices[0];
  EXPECT_EQ(d.Identifier, "b1-p0-p2");
  EXPECT_EQ(d.Type.Name, "QuiloMid");
  EXPECT_EQ(d.Handle, -1);
  d.Open();
  EXPECT_NE(d.Handle, -1);
  EXPECT_EQ(d.SingleEndedInputs.size() + d.DifferentialInputs.size(), 21u);
  EXPECT_EQ(d.DigitalPorts.size() + d.Counters.size() + d.Triggers.size(), 5u);
  EXPECT_EQ(d.AnalogOutputs.size(), 2u);
  EXPECT_EQ(d.SingleEndedInputs[0].Ranges.size(), 4u);
  EXPECT_EQ(d.SingleEndedInputs[0].Ranges[0].Max, 10.0f);
  EXPECT_EQ(d.DigitalPorts[2].IoCount, 4);
  EXPECT_EQ(d.DigitalPorts[0].IoNames.size(), 8u);
  EXPECT_GT(d.MaxSamplesPerTransfer, 0);

  // Only analog input 1 and port 0 are in the frame, yet two analog codes are set: 0xFFFF reads as
  // 10.0 on input 1, the maximum of its first range, while input 3 stays 0.0. The vectors keep the
  // device's size, so a channel's number is its index whatever the frame holds.
  d.SetupInputFrame({d.SingleEndedInputs[1], d.DigitalPorts[0]});
  sim.analogCodes[1] = 0xFFFF;
  sim.analogCodes[3] = 0xFFFF;
  sim.portInputs[0] = 0x5A;
  const QuiloMsr::InputFrame f = d.ReadFrame();
  EXPECT_EQ(f.SingleEnded.size() + f.Differential.size(), 21u);
  EXPECT_EQ(f.Ports.size() + f.Counters.size() + f.Triggers.size(), 5u);
  EXPECT_EQ(f.SingleEnded[1], 10.0f);
  EXPECT_EQ(f.SingleEnded[3], 0.0f) << "outside the frame";
  EXPECT_EQ(f.Ports[0], 0x5A);

  // A copy carries the handle; only Close closes.
  { QuiloMsr::Device copy = d; }
  EXPECT_EQ(Usb().OpenHandles(), 1);
  d.Close();
  EXPECT_EQ(d.Handle, -1);
  EXPECT_EQ(Usb().OpenHandles(), 0);
}
