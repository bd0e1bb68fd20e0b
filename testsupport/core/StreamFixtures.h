// Registered test classes, byte builders and sheets written to and read from
// streams and files, for the stream tests.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/BT_Front.h"
#include "core/Makro.h"
#include "core/PanelServices.h"
#include "core/Registration.h"
#include "core/Text.h"
#include "platform/IniFiles.h"
#include "platform/ObjectStream.h"
#include "platform/Streams.h"
#include "testsupport/core/Circuit.h"
#include "testsupport/core/PanelFakes.h"
#include "testsupport/core/ServiceFakes.h"
#include "testsupport/core/TestComponents.h"
#include "testsupport/platform/FieldLength.h"
#include "testsupport/platform/FileBytes.h"
#include "testsupport/platform/TempDir.h"

using TBytes = std::vector<std::uint8_t>;

// A panel-bound component: its element is created by the panel host.
class TStreamLed : public TBTFront {
 public:
  void Init() override {
    // The inherited Init runs first, so the pin count, prefix and element class set after it are
    // the ones that remain.
    TBTFront::Init();
    SetInputCount(1);
    Prefix = "LED";
    PanelElementClass = "TLed";
  }
  std::string GetTypeName() const override { return "LED"; }
};

inline void RegisterStreamTestClasses() {
  TClassRegistry& r = ClassRegistry();
  RegisterBaseClasses(r);
  RegisterCircuitClasses(r);
  // Registered under a name other than its C++ class name: a lookup of TBTAnd finds TTestAnd.
  r.RegisterClass<TTestAnd>("TBTAnd");
  r.RegisterClass<TTestSource>("TTestSource");
  r.RegisterClass<TTestProbe>("TTestProbe");
  r.RegisterClass<TStateful>("TStateful");
  r.RegisterClass<TStreamLed>("TStreamLed");
}

// The two pointers select the vector's range constructor, so the result is a copy that outlives
// the stream.
inline TBytes BytesOf(TMemoryStream& m) { return {m.Memory(), m.Memory() + m.Size()}; }

// The object's record as its own writer writes it.
inline TBytes RecordOf(TBauteil& o) {
  TMemoryStream m;
  {
    // The inner block destroys the writer before BytesOf runs, so anything its destructor still
    // writes is in the stream by then.
    TWriter w(m);
    o.WriteToStream(m, w);
  }
  return BytesOf(m);
}

inline TBytes Concat(std::initializer_list<TBytes> parts) {
  TBytes out;
  for (const TBytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Class name as a short typed String.
inline TBytes NameBytes(const std::string& name) {
  // A type tag, then one length byte, which is why 255 is the limit, then the characters without a
  // terminator: "TLed" becomes 06 04 54 4C 65 64.
  TBytes b = {0x06, FieldLength(name, 255)};
  b.insert(b.end(), name.begin(), name.end());
  return b;
}

inline const TBytes kDefaultPrintSettings = {0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x78, 0x05,
                                             0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xFE, 0x3F, 0x06,
                                             0x00, 0x09, 0x09, 0x08, 0x02, 0xFF, 0x02, 0x00, 0x02, 0x00};

// A file in a fresh folder of its own, removed with it.
class TTempFile {
 public:
  std::filesystem::path Path() const { return dir_ / "sheet.prj"; }
  TBytes Bytes() const {
    // Held in a local because both iterators must come from the same string; two FileBytes calls
    // would give a range across two strings.
    const std::string bytes = FileBytes(Path());
    return {bytes.begin(), bytes.end()};
  }
  void Store(const TBytes& bytes) const {
    // The length goes along with the pointer, so zero bytes inside the data don't end it.
    WriteBytes(Path(), {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  }

 private:
  TTempDir dir_;
};

inline TBytes WriteSheet(TPlatine& sheet, bool selectedOnly = false) {
  TMemoryStream m;
  {
    TWriter w(m);
    sheet.WriteObjects(m, w, selectedOnly);
  }
  return BytesOf(m);
}

inline TBytes WriteSheetToFile(TPlatine& sheet, const TTempFile& file) {
  {
    // Declared before the writer and so destroyed after it. The block also closes the file before
    // Bytes() opens it again.
    TFileStream f(file.Path(), fmCreate);
    TWriter w(f);
    sheet.WriteObjects(f, w, false);
    w.FlushBuffer();
  }
  return file.Bytes();
}

inline void ReadSheet(TPlatine& sheet, const TBytes& bytes, std::uint8_t version = 44) {
  TMemoryStream m;
  m.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  // Writing leaves the position behind the last byte; without the rewind the reader would start at
  // the end.
  m.SetPosition(0);
  TReader r(m);
  sheet.ReadObjects(m, r, version);
}

inline void ReadSheetFromFile(TPlatine& sheet, const TTempFile& file, std::uint8_t version = 44) {
  TFileStream f(file.Path(), fmOpenRead);
  TReader r(f);
  sheet.ReadObjects(f, r, version);
}
