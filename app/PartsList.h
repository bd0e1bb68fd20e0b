// The lines of the parts list: how many components of each palette entry a
// sheet holds, by palette group, gates and converters split by their pin
// counts, then the macros by name, each optionally with its own inner list.
#pragma once

#include <string>
#include <vector>

class TBauteil;
class TPlatine;

// One prototype of the palette as the parts list counts it.
struct TPartsListPrototype {
  std::string ClassName;
  // For a hardware component: its driver's class; empty otherwise.
  std::string DriverClass;
  std::string TypeName;  // on one line
};

// The prototypes of one library file under its group caption.
struct TPartsListGroup {
  std::string Caption;
  std::vector<TPartsListPrototype> Prototypes;
};

struct TPartsListOptions {
  bool Groups = false;  // group headlines
  bool Macros = false;  // macros listed with their inner sheets
  int Language = 0;
};

// The prototype as the parts list compares it with sheet objects.
TPartsListPrototype PartsListPrototypeOf(const TBauteil& prototype);

// Appends the lines of `sheet` (its own objects; macros' inner sheets only as
// their entries) to `lines`, every line indented by `indent` blanks.
void AppendPartsList(std::vector<std::string>& lines, const TPlatine& sheet, int indent,
                     const std::vector<TPartsListGroup>& catalogue, const TPartsListOptions& options);
