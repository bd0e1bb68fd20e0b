// Registered test classes and a recording fake of the front panel, for
// streams that carry panel elements and macro blocks.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "RunFixtures.h"
#include "core/Makro.h"
#include "core/PanelServices.h"
#include "core/Registration.h"
#include "core/Text.h"
#include "platform/IniFiles.h"
#include "platform/ObjectStream.h"
#include "platform/Streams.h"

using TBytes = std::vector<std::uint8_t>;


// A panel-bound component: its element is created by the panel host.
class TStreamLed : public TGrundBT, public TBTFront {
 public:
  // PanelElementClass is what makes TFakePanelHost create an element when this component is read;
  // components that leave it empty get none.
  void Init() override {
    TGrundBT::Init();
    SetInputCount(1);
    Prefix = "LED";
    PanelElementClass = "TLed";
  }
  std::string GetTypeName() const override { return "LED"; }
};

// StreamTest calls this before each of its tests, so the same names are registered over and over
// in one process. A plain TEST that reads through a sheet has to call it itself.
inline void RegisterStreamTestClasses() {
  TClassRegistry& r = ClassRegistry();
  RegisterBaseClasses(r);
  RegisterCircuitClasses(r);
  // The test gate goes under the name "TBTAnd", so streams carry that name and a record named so
  // reads back as a TTestAnd.
  r.RegisterClass<TTestAnd>("TBTAnd");
  r.RegisterClass<TTestSource>("TTestSource");
  r.RegisterClass<TTestProbe>("TTestProbe");
  r.RegisterClass<TStateful>("TStateful");
  r.RegisterClass<TStreamLed>("TStreamLed");
}

// Takes the whole memory from its start, whatever the stream's position is. An empty stream gives
// an empty vector.
inline TBytes BytesOf(TMemoryStream& m) { return {m.Memory(), m.Memory() + m.Size()}; }

// The object's record as its own writer writes it.
inline TBytes RecordOf(TBauteil& o) {
  TMemoryStream m;
  {
    // The writer lives in an inner block so that it is gone before BytesOf copies the stream;
    // bytes still in its buffer would be missing from the copy.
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
  // Type byte 06, one length byte, then the characters: "TBTAnd" gives 06 06 54 42 54 41 6E 64.
  // The length is cast to one byte, so a name may have at most 255 characters.
  TBytes b = {0x06, static_cast<std::uint8_t>(name.size())};
  b.insert(b.end(), name.begin(), name.end());
  return b;
}

// What a sheet with untouched PrintSettings writes behind its objects in a file. The last two
// bytes are the count of the empty comment list; the HugeCommentCount corruption cuts them off and
// puts a large count in their place.
inline const TBytes kDefaultPrintSettings = {0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x78, 0x05,
                                             0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xFE, 0x3F, 0x06,
                                             0x00, 0x09, 0x09, 0x08, 0x02, 0xFF, 0x02, 0x00, 0x02, 0x00};

// A file in a fresh temporary folder, removed with the fixture.
class TTempFile {
 public:
  // The process id keeps test processes running side by side apart, and the counter does so for
  // several files within one process.
  TTempFile() {
    dir_ = std::filesystem::temp_directory_path() / ("korvix-stream-" + std::to_string(::getpid()) + "-" +
                                                      std::to_string(counter_++));
    std::filesystem::create_directories(dir_);
  }
  ~TTempFile() {
    // With an error_code a failed removal is ignored; the other overload could throw out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // Only a name: the file itself does not exist until Store or WriteSheetToFile creates it.
  std::filesystem::path Path() const { return dir_ / "sheet.prj"; }
  // A file that cannot be opened reads as an empty vector, not as an error.
  TBytes Bytes() const {
    std::ifstream in(Path(), std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(in), {});
  }
  void Store(const TBytes& bytes) const {
    std::ofstream out(Path(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

 private:
  static inline int counter_ = 0;
  std::filesystem::path dir_;
};

// With selectedOnly just the selected objects are written, which lets a test compare a pasted
// selection with the bytes that were copied.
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
    // The writer is declared after the stream and so is destroyed first. Both are gone before
    // Bytes() opens the same path through a stream of its own.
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
  // Writing left the position at the end; without going back the reader would find no bytes.
  m.SetPosition(0);
  TReader r(m);
  sheet.ReadObjects(m, r, version);
}

// The version decides whether print settings are expected behind the objects: 44 reads them, 39
// does not.
inline void ReadSheetFromFile(TPlatine& sheet, const TTempFile& file, std::uint8_t version = 44) {
  TFileStream f(file.Path(), fmOpenRead);
  TReader r(f);
  sheet.ReadObjects(f, r, version);
}

// ---- the fake front panel ----

class TFakeDesign;

class TFakeElement : public TFP_Element {
 public:
  std::string ClassName;
  std::string Data;
};

// Records every call; its block is a count, then per element its class and data.
class TFakeDesign : public IPanelDesign {
 public:
  explicit TFakeDesign(std::vector<std::string>* log = nullptr) : Log(log) {}
  std::vector<std::string>* Log;
  // Owns the elements. Components, Selection and callers of Add hold bare pointers, which stay
  // valid while the vector grows because only the unique_ptrs move.
  std::vector<std::unique_ptr<TFP_Element>> Elements;
  std::vector<const TFP_Element*> Selection;

  void Note(const std::string& s) {
    if (Log) Log->push_back(s);
  }
  template <class T>
  T* Add(std::unique_ptr<T> e) {
    T* raw = e.get();
    e->ParentDesign = this;
    Elements.push_back(std::move(e));
    return raw;
  }
  // The call is logged even for an index out of range, which then selects nothing.
  void SelectElement(int index) override {
    Note("SelectElement " + std::to_string(index));
    if (index >= 0 && index < static_cast<int>(Elements.size())) Selection.push_back(Elements[index].get());
  }
  // Gives -1 for an element this design does not hold; that is how "Deselect -1" can come about.
  int IndexOfElement(const TFP_Element* e) const override {
    for (std::size_t i = 0; i < Elements.size(); ++i)
      if (Elements[i].get() == e) return static_cast<int>(i);
    return -1;
  }
  bool IsSelected(const TFP_Element* e) const override {
    return std::find(Selection.begin(), Selection.end(), e) != Selection.end();
  }
  // A negative index clears the whole selection. Any other index is only logged and leaves
  // Selection as it is.
  void Deselect(int index) override {
    Note("Deselect " + std::to_string(index));
    if (index < 0) Selection.clear();
  }
  void DeselectElement(TFP_Element* e) override {
    Note("DeselectElement");
    std::erase(Selection, e);
  }
  void RenumberElements() override {
    Note("RenumberElements");
    // Ids start at 1 and follow the order in Elements, so the element at index 0 gets Id 1.
    for (std::size_t i = 0; i < Elements.size(); ++i) Elements[i]->Id = static_cast<int>(i + 1);
  }
  void RestoreZOrder() override { Note("RestoreZOrder"); }
  void RefreshTransparentElements() override { Note("RefreshTransparentElements"); }
  void WriteToStream(TStream&, TWriter& w) override {
    w.WriteInteger(static_cast<std::int32_t>(Elements.size()));
    for (auto& e : Elements) {
      // An element that is not a TFakeElement is written as "TDesign" with empty data, so each
      // element still takes two strings and ReadFromStream stays in step.
      auto* f = dynamic_cast<TFakeElement*>(e.get());
      w.WriteString(f ? f->ClassName : "TDesign");
      w.WriteString(f ? f->Data : "");
    }
  }
  // Appends to the elements already there, and makes a TFakeElement whatever class name was
  // stored.
  void ReadFromStream(TStream&, TReader& r, std::uint8_t) override {
    const int n = r.ReadCount();
    for (int i = 0; i < n; ++i) {
      auto e = std::make_unique<TFakeElement>();
      e->ClassName = r.ReadString();
      e->Data = r.ReadString();
      Add(std::move(e));
    }
  }
};

// What the main window installs on its sheets: panel elements of components
// and the macros' inner sheets with their panel areas.
class TFakePanelHost {
 public:
  // Only the address of Log is taken here, as Log is constructed after Root.
  TFakeDesign Root{&Log};
  std::vector<std::string> Log;
  std::vector<std::unique_ptr<TFakeDesign>> Areas;

  // The handlers capture this, so the host must stay where it is and outlive its use by the sheet.
  // The tests declare the host before the sheet for that reason.
  void Install(TPlatine& sheet) {
    sheet.OnWritePanelPart = [this](TPlatine*, TIOBauteil* c, TWriter& w, TStream&) {
      // Needs a component whose element is a TFakeElement; neither a null pointer nor another type
      // is checked for.
      auto* e = static_cast<TFakeElement*>(c->PanelElement);
      w.WriteInteger(e->Left);
      w.WriteInteger(e->Top);
      w.WriteString(e->Data);
    };
    sheet.OnReadPanelPart = [this](TPlatine*, TIOBauteil* c, std::uint8_t, TReader& r, TStream&) {
      Log.push_back("ReadPanelPart " + c->Prefix + std::to_string(c->Number));
      TFakeElement* e = nullptr;
      // The element is made before the flag is read, so a component whose flag is false still gets
      // one, with its position and data left at their defaults.
      if (!c->PanelElementClass.empty()) {
        auto made = std::make_unique<TFakeElement>();
        made->ClassName = c->PanelElementClass;
        made->Component = c;
        e = Root.Add(std::move(made));
        c->SetPanelElement(e);
      }
      // ReadBoolean stands on the left so that the flag is consumed even when there is no element.
      if (!r.ReadBoolean() || !e) return;
      e->Left = r.ReadInteger();
      e->Top = r.ReadInteger();
      e->Data = r.ReadString();
    };
    sheet.OnReadMacroSheet = [this](TMakro* m, TStream& s, TPlatine* parent, TReader& r, std::uint8_t version) {
      Log.push_back("ReadMacroSheet");
      // The area is set before the contents are read, so the macro already has its PanelArea and
      // ParentPanel by then. Areas keeps the design alive, as the macro holds a bare pointer.
      auto area = std::make_unique<TFakeDesign>(&Log);
      m->PanelArea = area.get();
      m->ParentPanel = &Root;
      Areas.push_back(std::move(area));
      ReadMacroSheetContents(*m, *parent, s, r, version);
    };
  }

  // A panel area for a macro built in code.
  void GiveArea(TMakro& m) {
    auto area = std::make_unique<TFakeDesign>(&Log);
    m.PanelArea = area.get();
    m.ParentPanel = &Root;
    Areas.push_back(std::move(area));
  }

  // Links both ways: the element knows its component and the component its element, while Add sets
  // the design. Left and Top are left to the caller.
  TFakeElement* AttachElement(TIOBauteil& c, const std::string& data) {
    auto e = std::make_unique<TFakeElement>();
    e->ClassName = c.PanelElementClass;
    e->Data = data;
    e->Component = &c;
    TFakeElement* raw = Root.Add(std::move(e));
    c.SetPanelElement(raw);
    return raw;
  }
};

// A macro on `sheet` with its inner sheet, built as the main window builds one.
inline TMakro* PlaceMacro(TPlatine& sheet, int x, int y, const std::string& name = {}) {
  TMakro* m = Place<TMakro>(sheet, x, y);
  m->Name = name;
  CreateMacroSheet(*m, sheet);
  // The sheet's own name stays the same; the call comes after CreateMacroSheet so that the inner
  // sheet exists when it runs.
  sheet.SetSheetName(sheet.Name);
  return m;
}

// After macro pins were placed on its inner sheet.
inline void FinishMacro(TMakro& m) {
  // Needs a macro that has an inner sheet with a parent. The selection is cleared on both sheets
  // last, so nothing stays selected from building.
  UpdateMacroPins(m);
  m.Sheet->ParentSheet->SetAllSelected(false);
  m.Sheet->SetAllSelected(false);
}
