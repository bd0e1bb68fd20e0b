/*
 * Writes the parts of a sheet as text lines. The objects are first tallied by class name and
 * driver class; the catalogue then decides which tallies are printed and in what order, and the
 * macros follow, with their inner sheets listed by recursion. PartsListPrototypeOf builds
 * catalogue entries with the same key as the tally, so both have to keep using DriverClassOf or
 * entries stop matching.
 */
#include "app/PartsList.h"

#include <array>
#include <map>
#include <string_view>
#include <unordered_map>

#include "app/Bibo.h"
#include "core/Bauteil.h"
#include "core/Makro.h"
#include "core/Platine.h"
#include "core/Registration.h"

namespace {

// Gates and the D/A converter are listed per input count, the A/D converter per output count.
enum class TSplit { None, ByInputs, ByOutputs };

// The match is on the exact class name; a class not named here gets a single line with its total.
TSplit SplitOf(std::string_view className) {
  for (const char* c : {"TBTAnd", "TBTNand", "TBTOr", "TBTNor", "TBTExor", "TBTDAC"})
    if (className == c) return TSplit::ByInputs;
  return className == "TBTADC" ? TSplit::ByOutputs : TSplit::None;
}

constexpr int kMinSplitPins = 2;
// Also sizes the arrays in TCount, where the pin count itself is the index, hence the extra
// element for 0.
constexpr int kMaxSplitPins = 16;

struct TCount {
  int Total = 0;
  std::array<int, kMaxSplitPins + 1> ByInputs{};
  std::array<int, kMaxSplitPins + 1> ByOutputs{};
};

std::string DriverClassOf(const TBauteil& o) {
  const auto* c = dynamic_cast<const TIOBauteil*>(&o);
  // An empty result is a normal part of the key: it stands for objects without a driver, and also
  // for hardware components while no class registry is set.
  if (!c || !IsHardwareComponent(*c) || !hardware::Classes) return {};
  return hardware::Classes->DriverClassName(*c);
}

// One pass over the sheet's objects, so a large sheet costs no more per prototype.
std::map<std::pair<std::string, std::string>, TCount> CountObjects(const TPlatine& sheet) {
  std::map<std::pair<std::string, std::string>, TCount> counts;
  for (const TBauteil* o : sheet.Objects) {
    // A new key starts with all counts at zero, because operator[] value-initialises the entry.
    TCount& n = counts[{o->ClassName(), DriverClassOf(*o)}];
    ++n.Total;
    if (const auto* c = dynamic_cast<const TIOBauteil*>(o)) {
      const int in = c->InputCount, out = c->OutputCount;
      // The range check keeps the index inside the array; an object with more pins still counts in
      // Total.
      if (in >= 0 && in <= kMaxSplitPins) ++n.ByInputs[static_cast<std::size_t>(in)];
      if (out >= 0 && out <= kMaxSplitPins) ++n.ByOutputs[static_cast<std::size_t>(out)];
    }
  }
  return counts;
}

const char* MacroHeader(int language) { return language == 0 ? "--- Makros ---" : "--- Macros ---"; }

}  // namespace

TPartsListPrototype PartsListPrototypeOf(const TBauteil& prototype) {
  TPartsListPrototype p;
  p.ClassName = prototype.ClassName();
  p.DriverClass = DriverClassOf(prototype);
  if (const auto* c = dynamic_cast<const TIOBauteil*>(&prototype)) p.TypeName = OneLineTypeName(*c);
  return p;
}

void AppendPartsList(std::vector<std::string>& lines, const TPlatine& sheet, int indent,
                     const std::vector<TPartsListGroup>& catalogue, const TPartsListOptions& options) {
  const std::string pad(static_cast<std::size_t>(indent), ' ');
  const auto counts = CountObjects(sheet);
  // No list can reach this size, so the check at the end cannot match before a header is written.
  std::size_t afterHeader = static_cast<std::size_t>(-1);
  auto header = [&](const std::string& text) {
    lines.emplace_back();
    lines.push_back(pad + text);
    afterHeader = lines.size();
  };

  for (const TPartsListGroup& group : catalogue) {
    bool headerDone = false;
    for (const TPartsListPrototype& p : group.Prototypes) {
      const auto it = counts.find({p.ClassName, p.DriverClass});
      if (it == counts.end() || it->second.Total == 0) continue;
      // The headline waits for the first part found, so a group without parts leaves no trace.
      if (options.Groups && !headerDone) {
        header("--- " + group.Caption + " ---");
        headerDone = true;
      }
      const TCount& n = it->second;
      const TSplit split = SplitOf(p.ClassName);
      if (split == TSplit::None) {
        lines.push_back(pad + std::to_string(n.Total) + "x " + p.TypeName);
        continue;
      }
      // These words stay German in every language.
      const auto& byPins = split == TSplit::ByInputs ? n.ByInputs : n.ByOutputs;
      const char* word = split == TSplit::ByInputs ? " Eingänge" : " Ausgänge";
      // Two gates with 2 inputs and one with 4 give a "2x" line ending in "2 Eingänge" and a "1x"
      // line ending in "4 Eingänge".
      for (int j = kMinSplitPins; j <= kMaxSplitPins; ++j)
        if (const int m = byPins[static_cast<std::size_t>(j)]; m > 0)
          lines.push_back(pad + std::to_string(m) + "x " + p.TypeName + ", " + std::to_string(j) + word);
    }
  }

  if (options.Groups) header(MacroHeader(options.Language));
  // Macros by name in the order of their first instance; only that one is expanded.
  std::vector<std::pair<const TMakro*, int>> byName;
  // Maps a name to its position in byName, which stays right when the vector reallocates.
  // Instances A, B, A give A with 2 and B with 1.
  std::unordered_map<std::string, std::size_t> index;
  for (const TBauteil* o : sheet.Objects) {
    const auto* m = dynamic_cast<const TMakro*>(o);
    if (!m) continue;
    const std::string& name = m->Name;
    const auto [at, added] = index.try_emplace(name, byName.size());
    if (added)
      byName.emplace_back(m, 1);
    else
      ++byName[at->second].second;
  }
  for (const auto& [macro, count] : byName) {
    lines.push_back(pad + std::to_string(count) + "x " + macro->Name);
    if (!options.Macros) continue;
    // The inner list describes one instance and is not multiplied: a macro used 3 times with 2
    // gates inside still shows 2 gates.
    if (macro->InnerSheet) AppendPartsList(lines, *macro->InnerSheet, indent + 3, catalogue, options);
    lines.emplace_back();
  }
  // A headline with nothing under it goes again, with its empty line.
  if (options.Groups && lines.size() == afterHeader) lines.resize(lines.size() - 2);
}
