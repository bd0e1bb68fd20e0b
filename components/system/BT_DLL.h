// The DLL-import component: a circuit hosts a user library through it. The
// library is loaded by path, its entry points bound by name, its pin counts and
// names asked, and it is called at start, every cycle and at stop with arrays
// the component owns (components/system/include/korvix_dllimport.h).
#pragma once

#include <array>
#include <functional>
#include <string>

#include "components/system/include/korvix_dllimport.h"
#include "core/FamilyMember.h"
#include "platform/DynLib.h"

// The 22 entry points in the order they are bound.
enum class TDllEntry {
  InitValues, InputName, OutputName, Configure, SimStart, SimStop, Calculate, CalculateEx, NumInputsEx,
  NumOutputsEx, CInitValues, GetInputName, GetOutputName, CConfigure, CSimStart, CSimStop, CCalculate,
  CCalculateEx, CNumInputsEx, CNumOutputsEx, NumInputs, NumOutputs, Count
};
constexpr int kDllEntryCount = static_cast<int>(TDllEntry::Count);
const char* DllEntryName(TDllEntry e);

// The bound addresses of a library's entry points, null where not exported.
class TDllEntryPoints {
 public:
  // Each name plainly, then with a leading "_"; only symbols the library itself defines.
  void Bind(HMODULE module);
  void Clear() { entries_.fill(nullptr); }
  bool Has(TDllEntry e) const { return entries_[static_cast<std::size_t>(e)] != nullptr; }
  template <class F>
  F Get(TDllEntry e) const {
    return reinterpret_cast<F>(entries_[static_cast<std::size_t>(e)]);
  }

 private:
  std::array<void*, kDllEntryCount> entries_{};
};

namespace dllimport {
// The loader the component and its dialog use; a test may watch it.
inline std::function<HMODULE(const std::string&)> Load = [](const std::string& path) { return LoadLibrary(path); };
// The file to load for a path as stored: none for an empty path; a path with a folder
// as it is; a bare name only from the project folder, the program's "Data" folder or the
// program folder (the first that holds it under one of its library names), never from
// the system's library path.
std::string LibraryFile(const std::string& path);
// Loads the library of a stored path (Load on LibraryFile); null when there is none.
HMODULE LoadFor(const std::string& path);
}  // namespace dllimport

template <class V>
struct TDllValues {
  V PInput[KORVIX_DLL_VALUES]{};
  V POutput[KORVIX_DLL_VALUES]{};
  V PUser[KORVIX_DLL_VALUES]{};
};

class TBTDLL final : public TBTFamily {
 public:
  static constexpr int kValues = KORVIX_DLL_VALUES;
  static constexpr int kTextSize = KORVIX_DLL_TEXT_SIZE;
  static constexpr int kNameSize = KORVIX_DLL_NAME_SIZE;
  static constexpr int kRecordVersion = 5;

  TBTDLL();
  // Keeps the library loaded: a removed component's library stays until the program ends.
  ~TBTDLL() override;

  void Init() override;
  void Paint(TCanvas& canvas) override;
  std::string GetHint() const override;
  // A window of its own in the family's dialog library.
  int EditProperties() override;
  int EditInWindow();
  void NameInputs() override;
  void NameOutputs() override;
  void SimStart() override;
  void SimStop() override;
  void Calculate() override;
  std::vector<TNamedFile> NamedFiles() const override;

  // Releases the library held, loads the one at `path` (stored as LibraryPath whether it
  // loads or not), binds its entry points, asks for the pins and the initial values.
  void BindLibrary(const std::string& path);
  void QueryPins();

  std::string LibraryPath;
  HMODULE ModuleHandle = nullptr;
  TDllEntryPoints Entries;
  // The plain set's arrays (10-byte extended values) and the C set's (doubles).
  TDllValues<Ext80> Ext;
  TDllValues<double> Dbl;
  char* PStrings[kValues]{};
  char StringBuffers[kValues][kTextSize]{};
  // A call into the library threw: it was reported and the library is not called again
  // until it is bound anew.
  bool Failed = false;

  // User values between the sets, bit for bit.
  void UserToDouble();
  void UserToExtended();

 protected:
  void WriteFields(TWriter& writer) override;
  void ReadFields(TReader& reader, std::uint8_t version) override;

 private:
  // Runs one call of the library; an exception that escapes it is reported once and
  // ends the calls into this library.
  template <class F>
  bool Guard(TDllEntry e, F&& call);
  void ReportFailure(TDllEntry e, const std::string& what);
  // Counts from the library, low byte, at most kValues.
  int Count(int result) const;
  void PrepareInputs(bool texts);
  void SetUserNumber();
  void ApplyOutputs(const Ext80* values);
  void ApplyOutputs(const double* values);
  void ApplyTexts();
  // The phases SimStart and SimStop share: the plain function, then the C one.
  void RunPhase(TDllEntry plain, TDllEntry c);
  // Library output i is the output pin n - 1 - i.
  int OutputPin(int libraryOutput) const { return OutputCount - 1 - libraryOutput; }
};
