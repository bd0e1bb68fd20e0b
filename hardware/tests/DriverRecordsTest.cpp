// Every registered driver's project record against the layout laid down for its
// class, field by field: the kind and width of each of its own fields before and
// after the interface record (one raw byte, two raw bytes, Integer, Boolean,
// String, Float). A driver registered without a row here fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string_view>

#include "core/Registration.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/IO_Framework.h"
#include "platform/ObjectStream.h"
#include "testsupport/classes/EveryClass.h"
#include "testsupport/classes/Records.h"
#include "testsupport/hardware/HwFixtures.h"

namespace {

// A driver's own fields: those before the interface record, those after it.
// b one raw byte, h two raw bytes, i Integer, B Boolean, s String, f Float;
// n(...) the group n times; #(...) the group as often as the Integer before it.
struct TLayout {
  // Fields that the driver's writeToStream puts out ahead of the interface record, in order.
  // TSerRelais has "i" here and "i" in After, so one Integer stands on either side of that record.
  const char* Before;
  // Fields that follow the interface record. For TNelmor_SENDRA "bi16(iisffiiffsii)B" means one
  // raw byte, one Integer, sixteen groups of twelve fields and a Boolean, 195 fields in all. The
  // number belongs to the group after it, not to the letter before it.
  const char* After;
};

// Looked up by class name alone, so the order of the rows is free. If a name stood in two rows,
// the map would keep the first and ignore the second. A row whose class is not among the tested
// drivers is never looked up and so goes unnoticed.
const std::map<std::string_view, TLayout>& Layouts() {
  // Built once at the first call and shared by every test after that. The keys are views of string
  // literals, which outlive the map; a key taken from a temporary string would dangle.
  static const std::map<std::string_view, TLayout> layouts{
    {"TLPTInterface", {"", ""}},
    {"TTCP", {"", "isiii"}},
    {"TPureTCP", {"", "isiiisssi"}},
    {"TCW100", {"", "siiss"}},
    {"TCW110", {"", "siiss"}},
    {"TCW180", {"", "siiss"}},
    {"TCW121", {"", "siiss"}},
    {"TJoystick", {"", ""}},
    {"TGamePad", {"", ""}},
    {"TCOM_D", {"", ""}},
    {"TOPC_DA2_ReadClient", {"", "ssii"}},
    {"TOPC_DA2_WriteClient", {"", "ssii"}},
    {"TModbusTCP", {"", "isiiisssiii"}},
    {"TModbus_WriteSingleCoil", {"", "isiiisssiii"}},
    {"TModbus_ReadCoils", {"", "isiiisssiii"}},
    {"TModbus_ReadDiscreteInputs", {"", "isiiisssiii"}},
    {"TModbus_ReadInputRegs", {"", "isiiisssiii"}},
    {"TModbus_ReadRegs", {"", "isiiisssiii"}},
    {"TModbus_WriteSingleReg", {"", "isiiisssiii"}},
    {"TModbus_WriteRegs", {"", "isiiisssiii"}},
    {"TModbus_WriteCoils", {"", "isiiisssiii"}},
    {"TModbusRTU", {"", "iiiiiiii"}},
    {"TModbusRTU_WriteSingleCoil", {"", "iiiiiiii"}},
    {"TModbusRTU_ReadCoils", {"", "iiiiiiii"}},
    {"TModbusRTU_ReadDiscreteInputs", {"", "iiiiiiii"}},
    {"TModbusRTU_ReadInputRegs", {"", "iiiiiiii"}},
    {"TModbusRTU_ReadRegs", {"", "iiiiiiii"}},
    {"TModbusRTU_WriteSingleReg", {"", "iiiiiiii"}},
    {"TModbusRTU_WriteRegs", {"", "iiiiiiii"}},
    {"TModbusRTU_WriteCoils", {"", "iiiiiiii"}},
    {"TMIDIInterface", {"", "iiBB"}},
    {"TMIDIReceiveInterface", {"", "iiBB"}},
    {"TMIDIThruInterface", {"", "ii"}},
    {"TwPort", {"", ""}},
    {"TrPort", {"", ""}},
    {"TrPort16", {"", ""}},
    {"TwPort16", {"", ""}},
    {"TComByteSenden", {"i", "iiiiiss"}},
    {"TComBytefolgeSenden", {"i", "iiiiiss"}},
    {"TComZahlSenden", {"i", "iiiiiss"}},
    {"TComStringSenden", {"i", "iiiiiss"}},
    {"TComStringEmpfangen", {"i", "iiiiiss"}},
    {"TComByteEmpfangen", {"i", "iiiiiss"}},
    {"TComZahlEmpfangen", {"i", "iiiiiss"}},
    {"TComControl", {"i", "iiiiiss"}},
    {"TNetAVRTCP", {"", "isiiisssii"}},
    {"TDMMInterface", {"", "ii"}},
    {"THID_DMM", {"", "hh"}},
    {"TLCR4080", {"", "b"}},
    {"TAN80", {"", "b"}},
    {"THygrotecInterface", {"", "ii"}},
    {"THT_Feuchte", {"", "b"}},
    {"THT_Wetter", {"", "b"}},
    {"THT_Temp16", {"", "b"}},
    {"TWettersensor", {"i", "b"}},
    {"TSartoriusInterface", {"", "ii"}},
    {"TP500", {"", "b"}},
    {"TMotech_LPS305", {"", "b"}},
    {"TVoltcraft_MXG9810A", {"", "b"}},
    {"TVoltcraft_Digi35CPU", {"", "b"}},
    {"TRelaiskarte", {"", ""}},
    {"TSerRelais", {"i", "i"}},
    {"TLCD", {"", "i256(i#(iiisiiiBBBss))Bi"}},
    {"T8255Interface", {"", "i"}},
    {"TNelmorRelais", {"", "i"}},
    {"TNelmor_Brask", {"", ""}},
    {"TNelmorFreq", {"", "iBBBBiii"}},
    {"TNelmor_Multi", {"", "biii"}},
    {"TNelmor_Incr", {"", "bi"}},
    {"TDLP_IOR4", {"", "i"}},
    {"TUserInterface", {"", "iiiii"}},
    {"TPCEInterface", {"", "ii"}},
    {"TTrumeter", {"", "ii"}},
    {"TIR365RF", {"", "b"}},
    {"TCompuLab", {"", "b"}},
    {"TCompulab_USB", {"", "BB"}},
    {"TSios", {"", "b"}},
    {"TWR64", {"", "bii"}},
    {"TRD30", {"", "b"}},
    {"TRelInt", {"", "bi"}},
    {"TPIO32", {"", ""}},
    {"TELVAnalyser", {"", ""}},
    {"TELVInterface", {"", "b"}},
    {"TCSI7001", {"", ""}},
    {"TCSI7002", {"", "b"}},
    {"TIO88", {"", "b"}},
    {"TPARVO9", {"", ""}},
    {"TDLP_IO8", {"", "i"}},
    {"TIBP", {"", "b"}},
    {"TWatchdogRel", {"", ""}},
    {"TM232", {"", "bBBBBBBBB"}},
    {"TADS12", {"", ""}},
    {"TADS12_API", {"", "b"}},
    {"TADA8", {"", ""}},
    {"TADA162", {"", ""}},
    {"TLTC2400", {"", "b"}},
    {"TELV_SLA1", {"", "b"}},
    {"TSerai18", {"", ""}},
    {"TSerai18_API", {"", "b"}},
    {"TSerai610", {"", ""}},
    {"TSerai610_API", {"", "b"}},
    {"TSerai812", {"", ""}},
    {"TSerai812_API", {"", "b"}},
    {"TSerai812_USB", {"", "B"}},
    {"TAD210", {"", "bi"}},
    {"T8KanalInterface", {"", ""}},
    {"T8KanalInterface_API", {"", "b"}},
    {"THTronic_USB_Modul", {"", "b"}},
    {"THTronic_BT_Modul", {"", "b"}},
    {"THTronic_HB627", {"", "b"}},
    {"THTronic_HB628", {"", "bB"}},
    {"TChromoFlex", {"", "i"}},
    {"TAD12LC", {"", "i"}},
    {"TOpto3", {"", ""}},
    {"TDAC4", {"", ""}},
    {"TADGVT", {"", ""}},
    {"TPCIAnalogkarte", {"ii", ""}},
    {"TPCIDigitalkarte", {"i", ""}},
    {"TVModul", {"", ""}},
    {"TVModulUSB", {"", ""}},
    {"TVModulAD", {"i", ""}},
    {"TVModulADUSB", {"i", ""}},
    {"TCounter1", {"", "i"}},
    {"TDAC416", {"", ""}},
    {"TxcomUSB", {"", ""}},
    {"TMini_Counter", {"", "b"}},
    {"TMini_DAC", {"", "b"}},
    {"TMini_IO", {"", "b"}},
    {"TMini_Proto", {"", "b"}},
    {"TMini_AD", {"i", ""}},
    {"TOpto4Out", {"", "b"}},
    {"TOpto4In", {"", "b"}},
    {"TBK1856D", {"", "i"}},
    {"TNelmor_DAC", {"", ""}},
    {"TNelmor_ADC", {"", "ii"}},
    {"TNelmor_ADC_PT100", {"", "ii"}},
    {"TNelmor_SENDRA", {"", "bi16(iisffiiffsii)B"}},
    {"TK8056", {"i", "i"}},
    {"THT_USB_REL", {"", ""}},
    {"TQuancom_USBREL8", {"", ""}},
    {"TSuper4Rel", {"", ""}},
    {"TEasyBus", {"", "iii"}},
    {"TCH341A", {"", "i"}},
    {"TELV_BAT", {"", "hh"}},
    {"THID_OAK", {"", "hh"}},
    {"TOak_OptoIn", {"", "hh"}},
    {"TOak_Relais", {"", "hh"}},
    {"TOak_Pressure", {"", "hh"}},
    {"TOak_Feuchte", {"", "hh"}},
    {"TOak_Lux", {"", "hh"}},
    {"TOak_Distance", {"", "hh"}},
    {"TOak_Motion", {"", "hh"}},
    {"TOak_Tilt", {"", "hh"}},
    {"TOak_Acc", {"", "hh"}},
    {"TOak_MagR", {"", "hh"}},
    {"TOak_420mA", {"", "hh"}},
    {"TOak_10V", {"", "hh"}},
    {"TOak_DIO", {"", "hh"}},
    {"TELV_CSI8", {"", ""}},
    {"TTop16", {"", "ii"}},
    {"TUIO88", {"", "s"}},
    {"TBMCMEMPIO", {"", "i"}},
    {"TBMCUSBPIO", {"", "i"}},
    {"TWasco", {"", "ii"}},
    {"TRavar_USB_IO24", {"", "b"}},
    {"TWarrior", {"", ""}},
    {"TWarrior56", {"", ""}},
    {"THT_USB_32In32Out", {"", ""}},
    {"TPMD1024", {"", ""}},
    {"TME1000", {"", ""}},
    {"TFT_Intelligent", {"", "b"}},
    {"TFT_IntelligentExtension", {"", "b"}},
    {"TRoboInterface", {"", ""}},
    {"TQuancom_ReadDI", {"", "iiiii"}},
    {"TQuancom_WriteDO", {"", "iiiii"}},
    {"TDEDITEC_ReadDI", {"", "iiii"}},
    {"TDEDITEC_WriteDO", {"", "iiii"}},
    {"TDEDITEC_Timeout", {"", "iii"}},
    {"TOpenLayer_AD", {"", "isiii"}},
    {"TOpenLayer_DA", {"", "isiii"}},
    {"TOpenLayer_DOUT", {"", "isiiii"}},
    {"TOpenLayer_DIN", {"", "isiiii"}},
    {"TOpenLayer_CT", {"", "isiiiiiiiiii"}},
    {"TBMC_PC20", {"", "iBBBB"}},
    {"TBMCMEMADFO", {"", ""}},
    {"TBMC_AD25A", {"", "si"}},
    {"TBMC_LIBADX", {"", "siii"}},
    {"TAD16f", {"", "s"}},
    {"TUAD8", {"", ""}},
    {"TUDA7", {"", ""}},
    {"TVoltcraft_AD_USB3", {"", ""}},
    {"TVoltcraft_AD_USB4", {"", ""}},
    {"TLabJack_U12", {"", ""}},
    {"TLabJack_UE9", {"", "s"}},
    {"TLabJack_UE9_Timer_Counter", {"", "siiiiiiiiiBB"}},
    {"TLabJack_U3", {"", "siiiiiiBB"}},
    {"TLabJack_U6", {"", "siiiiiiiiBB"}},
    {"TK8000", {"", ""}},
    {"TK8000N", {"", ""}},
    {"TK8055", {"", ""}},
    {"TK8061", {"", ""}},
    {"THT_USB_8841", {"", "i"}},
    {"TPMD1008", {"B", ""}},
    {"TPMD1208LS", {"B", ""}},
    {"TPMD1208FS", {"B", ""}},
    {"TPMD1408FS", {"B", ""}},
    {"TPMD1608", {"", ""}},
    {"TPMD_Temp", {"", ""}},
    {"TPMD_RLTempAI", {"", ""}},
    {"TPMD_RL5201", {"", ""}},
    {"TPMD_RL5203", {"", ""}},
    {"TPMD_31xx", {"", ""}},
    {"TME94", {"", ""}},
    {"TME95", {"", ""}},
    {"TME96", {"", ""}},
    {"TME630", {"", ""}},
    {"TME1400", {"", ""}},
    {"TME8100", {"", ""}},
    {"TME8254", {"", "iiii"}},
    {"TME4600", {"", ""}},
    {"TBMCMEMADDA", {"", ""}},
    {"TBMC_USB_AD12", {"", ""}},
    {"TIDSInterface", {"iiiiiiiiiiiiiiii", ""}},
    {"TPhidgets_IFK", {"", ""}},
    {"TPhidgets_TEMP", {"", ""}},
    {"TPhidgets_ACCEL", {"", ""}},
    {"TPhidgets_RFID", {"", ""}},
    {"TPhidgets_Servo", {"", ""}},
    {"TPhidgets_Encoder", {"", ""}},
    {"TQuancom_WriteDA", {"", "iiiii"}},
    {"TQuancom_ReadAD", {"", "iiiii"}},
    {"TDEDITEC_WriteDA", {"", "iiiii"}},
    {"TDEDITEC_ReadAD", {"", "iiiii"}},
    {"TETDL_ReadDI", {"", "sii"}},
    {"TETDL_WriteDO", {"", "sii"}},
    {"TETDL_ReadAI", {"", "sii"}}
  };
  return layouts;
}

// Walks a layout string and the stream side by side, using up one field of the stream for each
// letter. It keeps no position of its own in the stream, so after Read the caller can ask the same
// TReader what is left over.
class TLayoutReader {
 public:
  explicit TLayoutReader(TReader& r) : r_(r) {}

  // Reads the layout from `at` up to its end or the ")" closing the group.
  std::size_t Read(std::string_view layout, std::size_t at = 0) {
    // A ")" ends this call without being stepped over: the caller that opened the group gets its
    // index and goes on behind it. In "i2(b)s" the group call starts at index 3 and returns 4, and
    // the outer call resumes at 5, the "s".
    while (at < layout.size() && layout[at] != ')') {
      const char c = layout[at];
      if (c == '#' || (c >= '0' && c <= '9')) {
        // Copied before the group is read, because the Integers inside the group overwrite
        // lastInteger_. In TLCD's "i#(iiisiiiBBBss)" the count must stay that of the "i" before
        // the "#" through all rounds.
        int times = lastInteger_;
        if (c != '#') {
          // The digits are gathered as a decimal number: "256" gives 2, 25, 256. Afterwards `at`
          // is on the character behind the last digit, which must be the "(" of the group.
          times = 0;
          while (layout[at] >= '0' && layout[at] <= '9') times = times * 10 + (layout[at++] - '0');
        } else {
          // Steps from the "#" to the "(" that must follow it, so that both kinds of count leave
          // `at` in the same place.
          ++at;
        }
        std::size_t end = at + 1;
        // With no rounds to read, nothing would find the closing bracket, so it is searched for in
        // the text alone and the stream stays where it is. A negative count from the record is
        // treated like zero.
        if (times <= 0) end = Skip(layout, at + 1);
        // Each round starts again at the first letter of the group and returns the same closing
        // index, so the last result serves for all. Nested groups come about by this recursion.
        for (int k = 0; k < times; ++k) end = Read(layout, at + 1);
        at = end + 1;
        continue;
      }
      ReadField(c);
      ++at;
    }
    return at;
  }

 private:
  // Finds the ")" that closes a group whose "(" lies just before `at`. In "i#(i#(s))B" it starts
  // at 3, the inner "(" raises depth to 1, the ")" at 7 lowers it to 0, and the one at 8 ends the
  // search.
  static std::size_t Skip(std::string_view layout, std::size_t at) {
    for (int depth = 0; at < layout.size(); ++at) {
      if (layout[at] == '(') ++depth;
      if (layout[at] == ')' && depth-- == 0) break;
    }
    return at;
  }
  // Checks the type mark of the next value before it is read, so that a wrong kind is reported
  // with its position and not converted or misread by the reader.
  void Expect(std::initializer_list<TValueType> types, const char* what) {
    const TValueType t = r_.NextValue();
    if (std::find(types.begin(), types.end(), t) == types.end())
      throw std::runtime_error(std::string(what) + " expected at " + std::to_string(r_.Position()) + ", found type " +
                       std::to_string(static_cast<int>(t)));
  }
  void ReadField(char c) {
    switch (c) {
      // Raw bytes carry no type mark, so b and h accept whatever stands there. A wrong width shows
      // only later, at the next marked field or as bytes left over.
      case 'b': r_.ReadRawUInt8(); break;
      case 'h': r_.ReadRawUInt16(); break;
      case 'i':
        // An Integer is stored in the smallest width that holds its value, so one field may be
        // one, two or four bytes wide from record to record. All three marks count as the same
        // kind.
        Expect({vaInt8, vaInt16, vaInt32}, "Integer");
        lastInteger_ = r_.ReadInteger();
        break;
      // The comma operator runs the check before the read; the other marked kinds keep the same
      // order.
      case 'B': Expect({vaFalse, vaTrue}, "Boolean"), r_.ReadBoolean(); break;
      case 's': Expect({vaString, vaLString, vaUTF8String}, "String"), r_.ReadString(); break;
      case 'f': Expect({vaExtended}, "Float"), r_.ReadFloat(); break;
      // Also reached by a "(" with no count before it, so a mistyped layout fails the test.
      default: throw std::runtime_error(std::string("no field kind ") + c);
    }
  }
  TReader& r_;
  // The Integer read last, at whatever depth, which a following "#" takes as its count. It starts
  // at 0, so a "#" before any Integer gives an empty group.
  std::int32_t lastInteger_ = 0;
};

// Empty when the bytes are the layout exactly, else what departs.
std::string Departure(const TBytes& bytes, std::string_view layout) {
  try {
    TMemoryStream s;
    s.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    // Writing leaves the position at the end; the reader has to start at the first byte.
    s.SetPosition(0);
    TReader r(s);
    TLayoutReader(r).Read(layout);
    // A layout that is too short throws nothing, so the rest must be asked for. An empty layout
    // therefore still checks something: that the driver adds no bytes of its own.
    if (r.BytesLeft() > 0) return std::to_string(r.BytesLeft()) + " bytes beyond the layout";
  } catch (const std::exception& e) {
    // The text thrown by Expect or ReadField becomes the result, so the test prints it as the
    // difference from "".
    return e.what();
  }
  return {};
}

class DriverRecordLayout : public ::testing::TestWithParam<std::string> {};

TEST_P(DriverRecordLayout, OwnFieldsAreThoseOfTheLayout) {
  const auto row = Layouts().find(GetParam());
  // Has to be an ASSERT, since row is dereferenced below.
  ASSERT_NE(row, Layouts().end()) << "no layout for " << GetParam();
  std::unique_ptr<TIOBauteil> c = CreateComponent(GetParam());
  TIOInterface& d = *static_cast<TBTHardware&>(*c).Driver;
  const TBytes full = Written([&](TStream& s, TWriter& w) { d.writeToStream(s, w); });
  // The qualified name bypasses the driver's override and writes the interface part alone. Driver
  // and values are the same as for full, so these bytes should turn up in it unchanged.
  const TBytes base = Written([&](TStream& s, TWriter& w) { d.TIOInterface::writeToStream(s, w); });
  // The interface record must lie in full in one piece. Its first occurrence divides the record:
  // what precedes it is held against Before, what follows its last byte against After.
  const auto at = std::search(full.begin(), full.end(), base.begin(), base.end());
  ASSERT_NE(at, full.end()) << "the record holds no interface record";
  EXPECT_EQ(Departure(TBytes(full.begin(), at), row->second.Before), "") << "before the interface record";
  EXPECT_EQ(Departure(TBytes(at + static_cast<std::ptrdiff_t>(base.size()), full.end()), row->second.After), "")
      << "after the interface record";
}

INSTANTIATE_TEST_SUITE_P(EveryDriver, DriverRecordLayout, ::testing::ValuesIn(EveryDriverClass()), ClassTestName);

}  // namespace
