// Feeds arbitrary bytes to the sheet's object reader. The first byte chooses
// the format version, the second whether the stream counts as a file and
// whether a front panel takes panel parts; the rest is the stream. Only
// stream errors may come out, and what was read must write and read back to
// the same bytes.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Makro.h"
#include "core/PanelServices.h"
#include "core/Platine.h"
#include "core/Registration.h"
#include "platform/ObjectStream.h"

namespace {

class TFileLikeStream : public TMemoryStream {
 public:
  bool IsFileStream() const override { return true; }
};

// Panel parts as opaque blocks: left, top and a text.
class TFuzzElement : public TFP_Element {
 public:
  std::string Data;
};

void InstallPanel(TPlatine& sheet, std::vector<std::unique_ptr<TFuzzElement>>& elements) {
  sheet.OnReadPanelPart = [&elements](TPlatine*, TIOBauteil* c, std::uint8_t, TReader& r, TStream&) {
    if (!r.ReadBoolean()) return;
    auto e = std::make_unique<TFuzzElement>();
    e->Left = r.ReadInteger();
    e->Top = r.ReadInteger();
    e->Data = r.ReadString();
    c->SetPanelElement(e.get());
    elements.push_back(std::move(e));
  };
  sheet.OnWritePanelPart = [](TPlatine*, TIOBauteil* c, TWriter& w, TStream&) {
    auto* e = static_cast<TFuzzElement*>(c->PanelElement);
    w.WriteInteger(e->Left);
    w.WriteInteger(e->Top);
    w.WriteString(e->Data);
  };
}

std::vector<std::uint8_t> Write(TPlatine& sheet, bool file) {
  std::unique_ptr<TMemoryStream> m = file ? std::make_unique<TFileLikeStream>() : std::make_unique<TMemoryStream>();
  {
    TWriter w(*m);
    sheet.WriteObjects(*m, w, false);
  }
  return {m->Memory(), m->Memory() + m->Size()};
}

bool Read(TPlatine& sheet, const std::uint8_t* data, std::size_t size, bool file, std::uint8_t version) {
  std::unique_ptr<TMemoryStream> m = file ? std::make_unique<TFileLikeStream>() : std::make_unique<TMemoryStream>();
  m->WriteBuffer(data, static_cast<std::int64_t>(size));
  m->SetPosition(0);
  try {
    TReader r(*m);
    sheet.ReadObjects(*m, r, version);
    return true;
  } catch (const EStreamError&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = [] {
    RegisterBaseClasses(ClassRegistry());
    RegisterCircuitClasses(ClassRegistry());
    return true;
  }();
  (void)registered;
  if (size < 2) return 0;
  const std::uint8_t version = data[0];
  const bool file = data[1] & 1;
  const bool panel = data[1] & 2;

  std::vector<std::unique_ptr<TFuzzElement>> elements;
  TPlatine sheet;
  if (panel) InstallPanel(sheet, elements);
  if (!Read(sheet, data + 2, size - 2, file, version)) return 0;

  // Versions below 40 read no caption and files below 40 no trailer; the
  // written form is the newest, so the round trip reads it as such.
  const std::vector<std::uint8_t> first = Write(sheet, file);
  std::vector<std::unique_ptr<TFuzzElement>> elements2;
  TPlatine again;
  if (panel) InstallPanel(again, elements2);
  if (!Read(again, first.data(), first.size(), file, 44)) __builtin_trap();
  if (Write(again, file) != first) __builtin_trap();
  return 0;
}
