/*
 * Turns component prototypes into library files and back, and builds the set of shipped files from
 * a manifest. One layout binds both directions: five header bytes, a count, then a class name and
 * a record per object, so a change in LibraryFileBytes needs its counterpart in ReadLibraryHeader
 * and ReadLibraryPrototypes. WriteLibraryFiles checks the whole manifest, class by class through
 * IsPlaceableClass, before it builds and writes the files. The group table supplies the file names
 * and is addressed by row index. Drivers are not components themselves, so IsPlaceableClass and
 * PlacedClassName consult hardware::Classes for them where it is set.
 */
#include "app/LibraryFile.h"

#include <fstream>
#include <map>
#include <set>
#include <stdexcept>

#include "app/Main.h"
#include "core/Bauteil.h"
#include "core/Globals.h"
#include "core/Registration.h"
#include "core/Translate.h"
#include "platform/Files.h"
#include "platform/FlagScope.h"
#include "platform/ObjectStream.h"
#include "platform/ReadReasons.h"

namespace {

using K = TPaletteKind;

// The position of a row is its group number, so a row put in the middle renumbers the groups
// behind it, the special case 39 in PaletteGroupCaption included. Rows 17 and 27 both name
// digital.bib. A doubled ampersand is what Qt menu texts need to show a single one.
const std::array<TPaletteGroup, kPaletteGroupCount> kGroups{{
    {{"Bedienung digital", "Digital controls", "Commandes digitales"}, "bedien_d.bib", K::Panel},
    {{"Bedienung analog", "Analogue controls", "Commandes analogiques"}, "bedien_a.bib", K::Panel},
    {{"Gatter", "Gates", "Portes"}, "gatter.bib", K::Logic},
    {{"Flipflops", "Flip-flops", "Flip-flops"}, "flipflop.bib", K::Logic},
    {{"Zähler", "Counter", "Compteurs"}, "zaehler.bib", K::Logic},
    {{"Register", "Register", "Registres"}, "register.bib", K::Logic},
    {{"Schieberegister", "Shift register", "Reg. à décalage"}, "schieber.bib", K::Logic},
    {{"Multiplexer", "Multiplexer", "Multiplexeurs"}, "mux.bib", K::Logic},
    {{"Arithmetik", "Arithmetic", "Arithmétique"}, "arithm.bib", K::Logic},
    {{"Ram && Rom", "RAM && ROM", "RAM && ROM"}, "ramrom.bib", K::Logic},
    {{"Zeitgeber", "Timer", "Timers"}, "timer.bib", K::Logic},
    {{"Diverses", "Miscellaneous", "Divers"}, "diverses.bib", K::Miscellaneous},
    {{"Allgemein, PC", "Miscellaneous", "PC général"}, "hardware.bib", K::Hardware},
    {{"Berechnung", "Calculation", "Calcul"}, "Math.bib", K::Analog},
    {{"AD/DA-Wandler", "AD/DA", "AN/NA"}, "wandler.bib", K::Logic},
    {{"Sonstige", "Miscellaneous", "Divers"}, "analog.bib", K::Analog},
    {{"Anzeigen", "Displays", "Afficheurs"}, "anzeigen.bib", K::Panel},
    {{"Digitales", "Logic", "Logique"}, "digital.bib", K::Logic},
    {{"Kolter", "Kolter", "Kolter"}, "kolter.bib", K::Hardware},
    {{"ELV", "ELV", "ELV"}, "elv.bib", K::Hardware},
    {{"ModulBus", "ModulBus", "ModulBus"}, "modulbus.bib", K::Hardware},
    {{"RS-232", "RS-232", "RS-232"}, "com.bib", K::Hardware},
    {{"Uhren", "Clocks", "Horloges"}, "uhren.bib", K::Panel},
    {{"Dekoder", "Decoder", "Décodeur"}, "dekoder.bib", K::Logic},
    {{"Multimeter", "Multimeter", "Multimètres"}, "dmm.bib", K::Hardware},
    {{"Relaiskarten", "Relay cards", "Cartes Relais"}, "relais.bib", K::Hardware},
    {{"Portzugriffe", "Port access", "Port d´accès"}, "ports.bib", K::Hardware},
    {{"Digitales", "Logic", "Logique"}, "digital.bib", K::Logic},
    {{"BMC", "BMC", "BMC"}, "bmc.bib", K::Hardware},
    {{"Meilhaus", "Meilhaus", "Meilhaus"}, "meilhaus.bib", K::Hardware},
    {{"Phidgets", "Phidgets", "Phidgets"}, "phidgets.bib", K::Hardware},
    {{"LabJack", "LabJack", "LabJack"}, "labjack.bib", K::Hardware},
    {{"Hygrosens", "Hygrosens", "Hygrosens"}, "Hygrosens.bib", K::Hardware},
    {{"fischertechnik", "fischertechnik", "fischertechnik"}, "fischertechnik.bib", K::Hardware},
    {{"Regler", "Controllers", "Controlleurs"}, "Regler.bib", K::Analog},
    {{"Strings", "Strings", "Chaîne"}, "Strings.bib", K::Miscellaneous},
    {{"Schreiber", "Plots", "Plots"}, "Schreiber.bib", K::Panel},
    {{"Dateizugriff", "File access", "Fichers"}, "Files.bib", K::Miscellaneous},
    {{"DDE", "DDE", "DDE"}, "DDE.bib", K::Miscellaneous},
    {{"Hotkeys", "Hotkeys", "Raccourci"}, "Hotkeys.bib", K::Miscellaneous},
    {{"Conrad", "Conrad", "Conrad"}, "Conrad.bib", K::Hardware},
    {{"Velleman", "Velleman", "Velleman"}, "Velleman.bib", K::Hardware},
    {{"OPC", "OPC", "OPC"}, "OPC.bib", K::Hardware},
    {{"MIDI", "MIDI", "MIDI"}, "MIDI.bib", K::Hardware},
    {{"Vergleicher", "Comparators", "Comparateurs"}, "Vergleicher.bib", K::Analog},
    {{"Verstärker", "Amplifiers", "Amplificateurs"}, "Verstaerker.bib", K::Analog},
    {{"Multiplexer", "Multiplexer", "Multiplexeurs"}, "AMUX.bib", K::Analog},
    {{"Quellen", "Sources", "Sources"}, "Quellen.bib", K::Analog},
    {{"Plus,Masse,Test", "Vcc,Ground,Test", "Vcc,Ground,Test"}, "Masse.bib", K::Miscellaneous},
    {{"Andere Hersteller", "Other manufacturers", "Autres fabricants"}, "HW_Andere.bib", K::Hardware},
    {{"Data Translation", "Data Translation", "Data Translation"}, "DataTranslation.bib", K::Hardware},
    {{"Modbus/TCP", "Modbus/TCP", "Modbus/TCP"}, "ModbusTCP.bib", K::Hardware},
    {{"Modbus/RTU", "Modbus/RTU", "Modbus/RTU"}, "ModbusRTU.bib", K::Hardware},
    {{"Nelmor", "Nelmor", "Nelmor"}, "Nelmor.bib", K::Hardware},
    {{"Code Mercenaries", "Code Mercenaries", "Code Mercenaries"}, "CodeMercs.bib", K::Hardware},
    {{"Toradex", "Toradex", "Toradex"}, "Toradex.bib", K::Hardware},
    {{"H-TRONIC", "H-TRONIC", "H-TRONIC"}, "Htronic.bib", K::Hardware},
    {{"Quancom", "Quancom", "Quancom"}, "Quancom.bib", K::Hardware},
    {{"Deditec", "Deditec", "Deditec"}, "Deditec.bib", K::Hardware},
    {{"Teracom", "Teracom", "Teracom"}, "Teracom.bib", K::Hardware},
}};

// Carriage returns count as blanks, so a manifest with Windows line ends reads the same. Text of
// blanks alone gives an empty string; without that early return the substr below would start at
// npos and throw.
std::string Trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

const std::array<TPaletteGroup, kPaletteGroupCount>& PaletteGroupTable() { return kGroups; }

// A group outside the table gives an empty caption, and a language outside 0 to 2 falls back to
// German, so neither index can leave its array.
std::string PaletteGroupCaption(int group, int language) {
  if (group < 0 || group >= kPaletteGroupCount) return {};
  const TPaletteGroup& g = kGroups[static_cast<std::size_t>(group)];
  // Row 39 is the Hotkeys group. The test goes by position, so it has to move along if rows are
  // inserted before it.
  if (language == 0 && group == 39) return Translate(g.Caption[0]);
  return g.Caption[static_cast<std::size_t>(language >= 0 && language <= 2 ? language : 0)];
}

// Bytes 0 and 3 decide: the first must be 2 and the fourth no higher than kProjectFileVersion. The
// other three are read, which moves the reader on to the count, but not checked.
std::uint8_t ReadLibraryHeader(TReader& reader) {
  std::array<std::uint8_t, 5> header{};
  reader.Read(header.data(), header.size());
  if (header[0] != 2 || header[3] > kProjectFileVersion)
    throw EReadError(
        readreason::Text(readreason::kNoLibraryFile, {std::to_string(header[0]), std::to_string(header[3])}));
  return header[3];
}

// Appends to `out` without clearing it. An empty readHeader means that the stream starts directly
// with the count and that its records have the current format version.
void ReadLibraryPrototypes(TStream& stream, const std::function<std::uint8_t(TReader&)>& readHeader,
                           std::vector<std::unique_ptr<TBauteil>>& out) {
  stream.SetPosition(0);
  if (stream.Size() <= 1) return;
  TReader reader(stream, 2000);
  std::uint8_t version = kProjectFileVersion;
  if (readHeader) version = readHeader(reader);
  // A count of zero or less ends the call with `out` unchanged.
  const std::int32_t count = reader.ReadCount();
  for (std::int32_t i = 0; i < count; ++i) {
    const std::string name = reader.ReadString();
    std::unique_ptr<TBauteil> object;
    // The hardware lookup comes first, so a name it claims yields the object made by
    // CreateHardware; other names, and all names while hardware::Classes is null, go to
    // CreateObjectByName.
    if (hardware::Classes && hardware::Classes->IsHardwareClass(name))
      object = hardware::Classes->CreateHardware(name);
    else
      object = CreateObjectByName(name);
    {
      // The scope ends with each object, so LoadingLibrary gets its former value back before the
      // next class is created, and also when reading the record throws.
      TFlagScope library(globals::LoadingLibrary, true);
      object->ReadFromStream(stream, reader, version);
    }
    // The object is handed over only after its record was read. One whose record fails is
    // destroyed by its unique_ptr and does not reach the caller.
    out.push_back(std::move(object));
  }
}

// The objects are only borrowed. An empty list still gives a valid library: the header followed by
// a count of 0.
std::string LibraryFileBytes(const std::vector<TBauteil*>& objects) {
  TMemoryStream stream;
  {
    TWriter writer(stream);
    // Byte 3 carries the format version that ReadLibraryHeader returns and the records are read
    // with, so it has to match what WriteToStream writes.
    const std::array<std::uint8_t, 5> header{2, 0, 0, kProjectFileVersion, 0};
    writer.Write(header.data(), header.size());
    writer.WriteInteger(static_cast<std::int32_t>(objects.size()));
    for (TBauteil* o : objects) {
      writer.WriteString(o->ClassName());
      o->WriteToStream(stream, writer);
    }
    // The writer buffers its output. The flush must come before Memory and Size are taken, or the
    // end of the library would be absent from the result.
    writer.FlushBuffer();
  }
  return std::string(reinterpret_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.Size()));
}

// Blank and comment lines are skipped but counted, so the number in an error is the one an editor
// shows. A group may stay empty, and file names are not checked here; WriteLibraryFiles does that.
std::vector<TLibraryManifestGroup> ReadLibraryManifest(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error(path.string() + ": cannot be read");
  std::vector<TLibraryManifestGroup> groups;
  int lineNumber = 0;
  for (std::string raw; std::getline(in, raw);) {
    ++lineNumber;
    const std::string line = Trimmed(raw);
    if (line.empty() || line[0] == '#') continue;
    // A lone bracket cannot pass both tests, so the line has at least two characters and the
    // length below stays at zero or more. "[ gatter.bib ]" gives "gatter.bib".
    if (line.front() == '[' && line.back() == ']') {
      groups.push_back({Trimmed(line.substr(1, line.size() - 2)), {}});
    } else if (groups.empty()) {
      throw std::runtime_error(path.string() + ":" + std::to_string(lineNumber) + ": class " + line +
                               " stands before the first [file]");
    } else {
      groups.back().Classes.push_back(line);
    }
  }
  return groups;
}

// Decides by creating a trial object, as the registry entry alone does not show whether the class
// is a component or a driver. The object is destroyed again before the call returns.
bool IsPlaceableClass(const std::string& name, const TClassRegistry& registry) {
  for (const char* excluded : {"TBauteil", "TIOBauteil", "TGrundBT", "TSegment", "TText", "TMakro"})
    if (name == excluded) return false;
  if (!registry.GetClass(name)) return false;
  std::unique_ptr<TObject> object = registry.CreateObject(name);
  if (dynamic_cast<TIOBauteil*>(object.get())) return true;
  // A driver reaches the sheet inside a hardware component.
  if (dynamic_cast<TBauteil*>(object.get()) || !hardware::Classes) return false;
  // Ownership of the trial object moves into the wrapper. An EReadError from it means "not
  // placeable"; other exceptions pass on to the caller.
  try {
    return hardware::Classes->WrapDriver(std::move(object)) != nullptr;
  } catch (const EReadError&) {
    return false;
  }
}

// The result is the name a manifest would list: for a hardware component the driver inside it,
// otherwise the prototype's own class. Without hardware::Classes a hardware component also reports
// its own class.
std::string PlacedClassName(const TBauteil& prototype) {
  const auto* c = dynamic_cast<const TIOBauteil*>(&prototype);
  if (c && IsHardwareComponent(*c) && hardware::Classes) return hardware::Classes->DriverClassName(*c);
  return prototype.ClassName();
}

void WriteLibraryFiles(const std::filesystem::path& folder, const std::vector<TLibraryManifestGroup>& manifest) {
  // A set, so that each file is written once even if several rows name it; the files are then
  // written in name order, not in table order.
  std::set<std::string> shipped;
  for (const TPaletteGroup& g : PaletteGroupTable())
    if (std::string_view(g.FileName) != kUnshippedLibraryFile) shipped.insert(g.FileName);
  // Points into `manifest`, which must stay unchanged until the files are written.
  std::map<std::string, const TLibraryManifestGroup*> byFile;
  std::set<std::string> seen;
  for (const TLibraryManifestGroup& group : manifest) {
    if (!shipped.count(group.FileName) && group.FileName != kNotPlacedGroup)
      throw std::runtime_error(group.FileName + " is no shipped library file");
    if (!byFile.emplace(group.FileName, &group).second)
      throw std::runtime_error(group.FileName + " has two groups");
    // The classes of the "-" group pass the same checks, so a class listed there and under a file
    // as well counts as standing twice.
    for (const std::string& name : group.Classes) {
      if (!IsPlaceableClass(name, ClassRegistry()))
        throw std::runtime_error(group.FileName + ": " + name + " is no placeable registered class");
      if (!seen.insert(name).second) throw std::runtime_error(group.FileName + ": " + name + " stands twice");
    }
  }
  files::ForceDirectories(folder);
  // Walks the shipped files rather than the manifest: a file without a group is still written,
  // with a count of 0, and the "-" group never becomes a file.
  for (const std::string& file : shipped) {
    std::vector<std::unique_ptr<TBauteil>> objects;
    std::vector<TBauteil*> raw;
    if (const auto it = byFile.find(file); it != byFile.end())
      for (const std::string& name : it->second->Classes) {
        // `objects` owns the new prototypes and `raw` lends them to LibraryFileBytes in manifest
        // order; both live until the bytes are made.
        objects.push_back(CreateObjectByName(name));
        raw.push_back(objects.back().get());
      }
    files::AtomicWriteFile(folder / file, LibraryFileBytes(raw));
  }
}
