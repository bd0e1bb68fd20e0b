/*
 * Lets a circuit run a user library: BindLibrary loads the file, looks up its entry points, asks
 * for pin counts and names, and fetches initial values. At start, in each cycle and at stop the
 * input values are copied into arrays, the exported functions are called on them, and the results
 * go to the output pins. There are two families of functions, one on 10-byte extended values (Ext)
 * and one on doubles (Dbl). Ext holds the lasting user values; they are converted to Dbl before a
 * C function runs and back after it succeeds. Library calls go through Guard, and after one
 * exception it refuses further calls until BindLibrary resets Failed.
 */
#include "components/system/BT_DLL.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>

#include "core/DataFiles.h"
#include "core/Format.h"
#include "core/Globals.h"
#include "core/PropertySink.h"
#include "core/Services.h"
#include "platform/Cp1252.h"
#include "platform/Files.h"
#include "platform/Graphics.h"
#include "platform/Numeric.h"
#include "platform/ObjectStream.h"

namespace {

// The position is the key: Bind and DllEntryName index this table with the value of TDllEntry, so
// both lists have to keep the same order and length.
constexpr const char* kEntryNames[kDllEntryCount] = {
    "InitValues",   "InputName",     "OutputName",   "Configure",    "SimStart",  "SimStop",
    "Calculate",    "CalculateEx",   "NumInputsEx",  "NumOutputsEx", "CInitValues", "GetInputName",
    "GetOutputName", "CConfigure",   "CSimStart",    "CSimStop",     "CCalculate", "CCalculateEx",
    "CNumInputsEx", "CNumOutputsEx", "NumInputs",    "NumOutputs"};

const TFamilyMember kDllMember{{"DLL", "DLL", "DLL"}, {"DLL-Import", "DLL import", "Import DLL"},
                               0, 0, TBTDLL::kValues, 0, 18515, true, false, 0, TBTDLL::kValues};

constexpr std::size_t kNameChars = 10;
// One byte of each buffer is kept for the closing zero.
constexpr std::size_t kTextBytes = TBTDLL::kTextSize - 1;

// The first `chars` characters of a library's text, malformed bytes as "?".
std::string PinName(const char* text, std::size_t length) {
  // Repaired before it is cut, so that Utf8Advance counts characters in well-formed text.
  const std::string valid = ValidUtf8(std::string_view(text, length));
  return valid.substr(0, Utf8Advance(valid, 0, kNameChars));
}

// Where a text of `length` bytes is cut to fit a buffer: never inside a character.
std::size_t CutAt(const char* text, std::size_t length) {
  if (length <= kTextBytes) return length;
  // text[cut] is the first byte left out. If it is a continuation byte (10xxxxxx), the character
  // began earlier and must go as a whole: with "é" (C3 A9) lying across the limit, text[cut] is
  // A9, the loop steps back to C3 and stops, and both bytes are dropped.
  std::size_t cut = kTextBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

void CopyText(char* buffer, const char* text, std::size_t length) {
  // The buffer must have kTextSize bytes; n is at most kTextBytes, so the zero after it still
  // fits.
  const std::size_t n = CutAt(text, length);
  std::memcpy(buffer, text, n);
  buffer[n] = 0;
}

bool HasFolder(const std::string& path) { return path.find('/') != std::string::npos; }

// The references of removed components: their libraries stay loaded for the rest of
// the run, and the references stay reachable.
std::vector<HMODULE>& RetainedModules() {
  // Allocated once and never deleted, so a component destroyed late in the program's exit can
  // still add its handle.
  static auto* modules = new std::vector<HMODULE>;
  return *modules;
}

bool AnyCandidateExists(const std::string& path) {
  for (const std::string& c : DynLibCandidates(path))
    if (files::FileExists(c)) return true;
  return false;
}

}  // namespace

// TDllEntry::Count is not an entry and would index past the table.
const char* DllEntryName(TDllEntry e) { return kEntryNames[static_cast<int>(e)]; }

void TDllEntryPoints::Bind(HMODULE module) {
  // Every slot is written, with null for a name that is not exported. The form with "_" is tried
  // only when the plain name is missing, so "Calculate" wins over "_Calculate".
  for (int i = 0; i < kDllEntryCount; ++i) {
    const std::string name = kEntryNames[i];
    void* p = GetProcAddress(module, name.c_str());
    if (!p) p = GetProcAddress(module, ("_" + name).c_str());
    entries_[static_cast<std::size_t>(i)] = p;
  }
}

std::string dllimport::LibraryFile(const std::string& path) {
  if (path.empty()) return {};
  if (HasFolder(path) && AnyCandidateExists(path)) return path;
  // A path whose folder no longer holds the library falls back to its bare file name:
  // "/old/filter.so" is then looked for as "filter.so" in the project folder, in "Data" and in the
  // program folder, in that order.
  const std::string name = files::ExtractFileName(path);
  const std::filesystem::path program = globals::ProgramDir.empty() ? files::ProgramDir() : globals::ProgramDir;
  for (const std::filesystem::path& folder : {globals::ProjectDir, program / "Data", program}) {
    // An empty folder joined with the name would give a bare relative name, which would be looked
    // up in the current directory.
    if (folder.empty() || name.empty()) continue;
    const std::string candidate = (folder / name).string();
    if (AnyCandidateExists(candidate)) return candidate;
  }
  // A path with a folder goes back unchanged although nothing was found, and the loader then
  // decides. A bare name becomes empty, so LoadFor returns null without calling the loader.
  return HasFolder(path) ? path : std::string();
}

HMODULE dllimport::LoadFor(const std::string& path) {
  const std::string file = LibraryFile(path);
  if (file.empty() || !Load) return nullptr;
  return Load(file);
}

TBTDLL::TBTDLL() : TBTFamily(kDllMember) {
  // The pointers refer to buffers inside this very object, so a bytewise copy of a component would
  // still point into the original.
  for (int i = 0; i < kValues; ++i) PStrings[i] = StringBuffers[i];
}

TBTDLL::~TBTDLL() {
  if (ModuleHandle) RetainedModules().push_back(ModuleHandle);
}

void TBTDLL::Init() {
  TBTFamily::Init();
  // ReadFields takes a Tag of at least this value as the sign that user values follow the path in
  // the record.
  Tag = kRecordVersion;
}

void TBTDLL::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  const std::string file = files::ExtractFileName(LibraryPath);
  DrawVerticalCaption(canvas, files::ChangeFileExt(file, ""), clr::Black);
}

std::string TBTDLL::GetHint() const {
  std::string hint = TIOBauteil::GetHint();
  const std::string file = files::ExtractFileName(LibraryPath);
  if (!file.empty()) hint += "\r" + file;
  return hint;
}

std::vector<TIOBauteil::TNamedFile> TBTDLL::NamedFiles() const {
  if (LibraryPath.empty()) return {};
  return {{LibraryPath, true}};
}

// ---- binding ----

void TBTDLL::BindLibrary(const std::string& path) {
  // The new reference is taken before the old one goes: binding the same file again
  // keeps the library loaded with its state, where unloading it and loading it afresh
  // would pull its code from under whatever it still runs.
  const HMODULE previous = ModuleHandle;
  ModuleHandle = nullptr;
  // The old addresses go before the load, so a load that fails leaves no entry that Has would
  // report.
  Entries.Clear();
  Failed = false;
  LibraryPath = path;
  ModuleHandle = dllimport::LoadFor(path);
  if (previous) FreeLibrary(previous);
  if (ModuleHandle) Entries.Bind(ModuleHandle);
  // Pins are asked for before the initial values, so the Ex count functions see the user values as
  // they stood before InitValues ran.
  QueryPins();
  if (Entries.Has(TDllEntry::InitValues))
    Guard(TDllEntry::InitValues,
          [&] { Entries.Get<KorvixInitValues>(TDllEntry::InitValues)(Ext.POutput, Ext.PUser); });
  if (Entries.Has(TDllEntry::CInitValues)) {
    // CInitValues starts from what InitValues has just written. Its user values are taken back
    // only if it returned normally; after an exception Ext keeps its own.
    UserToDouble();
    if (Guard(TDllEntry::CInitValues,
              [&] { Entries.Get<KorvixCInitValues>(TDllEntry::CInitValues)(Dbl.POutput, Dbl.PUser); }))
      UserToExtended();
  }
}

// The mask makes the result non-negative before the cap: 0x0103 counts as 3, and -1 becomes 255
// and then at most kValues.
int TBTDLL::Count(int result) const { return std::min(result & 0xFF, kValues); }

void TBTDLL::QueryPins() {
  SetInputCount(0);
  SetOutputCount(0);
  // Both counts start at zero, so a component without a library, or with one that exports no count
  // function, ends up without pins.
  int inputs = 0;
  int outputs = 0;
  // A later answer replaces an earlier one: with NumInputs giving 2 and CNumInputsEx giving 4
  // there are 4 inputs. If a call throws, the count found so far stays and the remaining questions
  // are skipped by Guard.
  const auto ask = [&](TDllEntry e, int& count, auto&& call) {
    if (Entries.Has(e)) Guard(e, [&] { count = Count(call()); });
  };
  ask(TDllEntry::NumInputs, inputs, [&] { return Entries.Get<KorvixNumInputs>(TDllEntry::NumInputs)(); });
  ask(TDllEntry::NumOutputs, outputs, [&] { return Entries.Get<KorvixNumOutputs>(TDllEntry::NumOutputs)(); });
  ask(TDllEntry::NumInputsEx, inputs,
      [&] { return Entries.Get<KorvixNumInputsEx>(TDllEntry::NumInputsEx)(Ext.PUser); });
  ask(TDllEntry::NumOutputsEx, outputs,
      [&] { return Entries.Get<KorvixNumOutputsEx>(TDllEntry::NumOutputsEx)(Ext.PUser); });
  // Dbl.PUser is passed as it stands, with no conversion here; a caller that has changed Ext.PUser
  // must run UserToDouble first, as ReadFields does.
  ask(TDllEntry::CNumInputsEx, inputs,
      [&] { return Entries.Get<KorvixCNumInputsEx>(TDllEntry::CNumInputsEx)(Dbl.PUser); });
  ask(TDllEntry::CNumOutputsEx, outputs,
      [&] { return Entries.Get<KorvixCNumOutputsEx>(TDllEntry::CNumOutputsEx)(Dbl.PUser); });
  SetInputCount(inputs);
  SetOutputCount(outputs);
  // Naming loops over the counts and indexes the pins, so the counts must be set first.
  NameInputs();
  NameOutputs();
}

namespace {

// Names from both kinds of name function; the zero-terminated kind wins.
template <class Plain, class C, class Assign>
void NamePinsFrom(TBTDLL& dll, int count, TDllEntry plain, TDllEntry c, Assign&& assign, const auto& guard) {
  for (int pass = 0; pass < 2; ++pass) {
    const TDllEntry e = pass == 0 ? plain : c;
    if (!dll.Entries.Has(e)) continue;
    for (int i = 0; i < count; ++i) {
      // Zeroed anew for each pin, so a function that writes nothing yields an empty name and not
      // the previous pin's.
      char buffer[TBTDLL::kNameSize] = {};
      if (!guard(e, [&] {
            if (pass == 0) dll.Entries.Get<Plain>(e)(i, reinterpret_cast<unsigned char*>(buffer));
            else dll.Entries.Get<C>(e)(i, buffer);
          }))
        return;
      buffer[TBTDLL::kNameSize - 1] = 0;
      if (pass == 0) {
        // The plain kind puts the length in the first byte and the text after it: 3, 'C', 'L', 'K'
        // gives "CLK". The unsigned cast keeps lengths above 127 from turning negative.
        const std::size_t length = std::min<std::size_t>(static_cast<unsigned char>(buffer[0]), 255);
        assign(i, PinName(buffer + 1, length));
      } else {
        assign(i, PinName(buffer, std::strlen(buffer)));
      }
    }
  }
}

}  // namespace

void TBTDLL::NameInputs() {
  NamePinsFrom<KorvixInputName, KorvixGetInputName>(
      *this, InputCount, TDllEntry::InputName, TDllEntry::GetInputName,
      [&](int i, std::string name) { Inputs[static_cast<std::size_t>(i)]->Name = std::move(name); },
      [&](TDllEntry e, auto&& call) { return Guard(e, call); });
}

void TBTDLL::NameOutputs() {
  NamePinsFrom<KorvixOutputName, KorvixGetOutputName>(
      *this, OutputCount, TDllEntry::OutputName, TDllEntry::GetOutputName,
      [&](int i, std::string name) { Outputs[static_cast<std::size_t>(OutputPin(i))]->Name = std::move(name); },
      [&](TDllEntry e, auto&& call) { return Guard(e, call); });
}

// ---- calls ----

template <class F>
bool TBTDLL::Guard(TDllEntry e, F&& call) {
  // False tells the caller that the call did not complete, and callers then leave the result
  // arrays unused.
  if (Failed) return false;
  try {
    call();
    return true;
  } catch (const std::exception& x) {
    ReportFailure(e, x.what());
  } catch (...) {
    ReportFailure(e, ByLanguage("unbekannte Ausnahme", "unknown exception", "exception inconnue"));
  }
  return false;
}

void TBTDLL::ReportFailure(TDllEntry e, const std::string& what) {
  Failed = true;
  const std::string text =
      Prefix + std::to_string(Number) + " (" + files::ExtractFileName(LibraryPath) + "): " + DllEntryName(e) + ": " +
      what + " - " +
      ByLanguage("die DLL wird nicht mehr aufgerufen", "the library is no longer called", "la DLL n´est plus appelée");
  std::fprintf(stderr, "%s\n", text.c_str());
  services::ShowStatusMessage(text);
}

void TBTDLL::UserToDouble() {
  // A double has fewer significant bits than an extended, so user values that pass through a C
  // function and return by UserToExtended keep double precision only.
  for (int i = 0; i < kValues; ++i) {
    const std::uint64_t bits = Ext80ToDoubleBits(Ext.PUser[i].b);
    std::memcpy(&Dbl.PUser[i], &bits, sizeof bits);
  }
}

void TBTDLL::UserToExtended() {
  for (int i = 0; i < kValues; ++i) {
    std::uint64_t bits;
    std::memcpy(&bits, &Dbl.PUser[i], sizeof bits);
    DoubleBitsToExt80(bits, Ext.PUser[i].b);
  }
}

void TBTDLL::SetUserNumber() {
  // The last user value always carries the component's number into a call. Whatever the library
  // stores there is overwritten at the next start, cycle or stop. Only Ext is written, so
  // UserToDouble has to run afterwards for the C set to see it.
  const auto bytes = ExtendedToBytes(static_cast<Extended>(Number));
  std::memcpy(Ext.PUser[kValues - 1].b, bytes.data(), bytes.size());
}

void TBTDLL::PrepareInputs(bool texts) {
  for (int i = 0; i < InputCount; ++i) {
    const Extended v = GetInputLogicValue(i);
    const auto bytes = ExtendedToBytes(v);
    std::memcpy(Ext.PInput[i].b, bytes.data(), bytes.size());
    Dbl.PInput[i] = static_cast<double>(v);
    if (!texts) continue;
    // An unconnected input gives an empty text, a text pin its text, and a numeric pin its value
    // formatted. Buffers from InputCount upward are left alone and keep what the library last
    // wrote there.
    const TBauteilPin* source = In(i).Source;
    if (!source) {
      StringBuffers[i][0] = 0;
    } else if (source->IsTextPin()) {
      const std::string& text = source->GetText();
      CopyText(StringBuffers[i], text.data(), text.size());
    } else {
      const std::string text = ValueToStr(source->Value);
      CopyText(StringBuffers[i], text.data(), text.size());
    }
  }
  SetUserNumber();
}

void TBTDLL::ApplyOutputs(const Ext80* values) {
  // Library outputs run against the pin order: with three outputs, values[0] goes to pin 2 and
  // values[2] to pin 0.
  for (int i = 0; i < OutputCount; ++i) SetOutputValue(OutputPin(i), ExtendedFromBytes(values[i].b));
}

void TBTDLL::ApplyOutputs(const double* values) {
  for (int i = 0; i < OutputCount; ++i) SetOutputValue(OutputPin(i), static_cast<Extended>(values[i]));
}

void TBTDLL::ApplyTexts() {
  for (int i = 0; i < OutputCount; ++i) {
    // Texts are taken from the component's buffers, not through PStrings, so a pointer the library
    // replaced has no effect here. Inputs and outputs share the buffers: if the library leaves
    // buffer 0 untouched, output 0 shows the text of input 0.
    char* buffer = StringBuffers[i];
    // Bounds the text even if the library wrote no closing zero.
    buffer[kTextBytes] = 0;
    TBauteilPin& pin = Out(OutputPin(i));
    if (pin.GetText() != buffer) pin.SetText(ValidUtf8(buffer));
  }
}

void TBTDLL::RunPhase(TDllEntry plain, TDllEntry c) {
  if (!ModuleHandle || Failed) return;
  // Start and stop functions get no texts, so the buffers are not refilled. Both are called
  // through the KorvixSimStart and KorvixCSimStart types, so an entry point with other parameters
  // cannot be run from here.
  PrepareInputs(false);
  if (Entries.Has(plain) &&
      Guard(plain, [&] { Entries.Get<KorvixSimStart>(plain)(Ext.PInput, Ext.POutput, Ext.PUser); }))
    ApplyOutputs(Ext.POutput);
  if (Entries.Has(c)) {
    UserToDouble();
    if (Guard(c, [&] { Entries.Get<KorvixCSimStart>(c)(Dbl.PInput, Dbl.POutput, Dbl.PUser); })) {
      ApplyOutputs(Dbl.POutput);
      UserToExtended();
    }
  }
}

void TBTDLL::SimStart() {
  // The library receives PStrings itself and may have changed the pointers during the last run.
  for (int i = 0; i < kValues; ++i) PStrings[i] = StringBuffers[i];
  RunPhase(TDllEntry::SimStart, TDllEntry::CSimStart);
}

void TBTDLL::SimStop() { RunPhase(TDllEntry::SimStop, TDllEntry::CSimStop); }

void TBTDLL::Calculate() {
  if (!ModuleHandle || Failed) return;
  // Formatting and copying texts is skipped when neither function that takes them is exported.
  const bool withTexts = Entries.Has(TDllEntry::CalculateEx) || Entries.Has(TDllEntry::CCalculateEx);
  PrepareInputs(withTexts);
  // Up to four functions run in a fixed order, and each applies its outputs when it succeeds, so
  // the last one's numbers stand on the pins. User values pass from one to the next through the
  // two conversions.
  if (Entries.Has(TDllEntry::Calculate) && Guard(TDllEntry::Calculate, [&] {
        Entries.Get<KorvixCalculate>(TDllEntry::Calculate)(Ext.PInput, Ext.POutput, Ext.PUser);
      }))
    ApplyOutputs(Ext.POutput);
  if (Entries.Has(TDllEntry::CCalculate)) {
    UserToDouble();
    if (Guard(TDllEntry::CCalculate, [&] {
          Entries.Get<KorvixCCalculate>(TDllEntry::CCalculate)(Dbl.PInput, Dbl.POutput, Dbl.PUser);
        })) {
      ApplyOutputs(Dbl.POutput);
      UserToExtended();
    }
  }
  if (Entries.Has(TDllEntry::CalculateEx) && Guard(TDllEntry::CalculateEx, [&] {
        Entries.Get<KorvixCalculateEx>(TDllEntry::CalculateEx)(Ext.PInput, Ext.POutput, Ext.PUser, PStrings);
      })) {
    ApplyTexts();
    ApplyOutputs(Ext.POutput);
  }
  // If CalculateEx ran before, the shared buffers now hold its texts and no longer those of the
  // inputs.
  if (Entries.Has(TDllEntry::CCalculateEx)) {
    UserToDouble();
    if (Guard(TDllEntry::CCalculateEx, [&] {
          Entries.Get<KorvixCCalculateEx>(TDllEntry::CCalculateEx)(Dbl.PInput, Dbl.POutput, Dbl.PUser, PStrings);
        })) {
      ApplyTexts();
      ApplyOutputs(Dbl.POutput);
      UserToExtended();
    }
  }
}

// ---- record ----

void TBTDLL::WriteFields(TWriter& writer) {
  // The path comes first, then kValues user values, each a type marker followed by its raw bytes.
  // ReadFields depends on this order.
  writer.WriteString(LibraryPath);
  for (const Ext80& v : Ext.PUser) {
    writer.WriteValue(vaExtended);
    writer.Write(v.b, sizeof v.b);
  }
}

void TBTDLL::ReadFields(TReader& reader, std::uint8_t) {
  const std::string stored = reader.ReadString();
  // The library is bound before the user values are read, because its InitValues would otherwise
  // overwrite the stored ones.
  BindLibrary(stored.empty() ? stored : ResolveDataFile(stored));
  if (Tag >= kRecordVersion) {
    for (Ext80& v : Ext.PUser) {
      // A value with another marker is read as an ordinary float and converted to the 10-byte
      // form.
      if (reader.NextValue() == vaExtended) {
        reader.ReadValue();
        reader.Read(v.b, sizeof v.b);
      } else {
        const auto bytes = ExtendedToBytes(reader.ReadFloat());
        std::memcpy(v.b, bytes.data(), bytes.size());
      }
    }
  }
  // The pins are asked for again because the Ex count functions may answer according to the user
  // values just read, and the C ones read them from Dbl.
  UserToDouble();
  QueryPins();
  Tag = kRecordVersion;
}

int TBTDLL::EditProperties() { return dialogs::ShowOwnWindow(*this); }
