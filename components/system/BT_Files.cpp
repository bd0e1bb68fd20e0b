/*
 * Reads bytes from a file, appends bytes to one, or picks lines out of one, on a shared base that
 * holds the file name. The byte components act only when the clock changes: one edge moves a byte,
 * the other samples the reset. SimStart finds the path, and later cycles look it up again only if
 * FileName has been changed; a path found by resolving replaces FileName when the first byte needs
 * it. The line component instead loads all lines in advance and only indexes them in a cycle.
 */
#include "components/system/BT_Files.h"

#include <limits>

#include "core/DataFiles.h"
#include "core/Globals.h"
#include "core/PropertySink.h"
#include "platform/ByteFiles.h"
#include "platform/Cp1252.h"
#include "platform/Files.h"
#include "platform/ObjectStream.h"

namespace {

constexpr TFamilyMember kRead = FixedMember(
    Untranslated("FileRead"), {"Datei\rBytes lesen", "File\rRead bytes", "Fichier\rLecture octets"}, 2, 9, 18585, true);
constexpr TFamilyMember kWrite =
    FixedMember(Untranslated("FileWrite"),
                {"Datei\rBytes schreiben", "File\rWrite bytes", "Ecriture octets\rdans fichier"}, 10, 0, 18590, true);
constexpr TFamilyMember kReadLine =
    FixedMember(Untranslated("RDLN"), {"Datei\rReadLine", "File\rReadLine", "Fichier\rReadLine"}, 2, 2, 18591, true);

std::string DataFileDefault(const char* name) { return (ProgramFolder() / "Data" / name).string(); }

// NextUtf8CodePoint moves pos on, which is why the loop has no step of its own. A single malformed
// sequence rejects the whole text, and an empty text counts as valid.
bool IsValidUtf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();)
    if (NextUtf8CodePoint(text, pos) == kMalformedUtf8) return false;
  return true;
}

const std::string kNoText;

}  // namespace

// The sign is kept as a bare pointer, so the text must outlive the component; the three derived
// classes pass string literals.
TBTFileComponent::TBTFileComponent(const TFamilyMember& member, std::string fileName, const char* sign, bool saveRow)
    : TBTFamily(member), FileName(std::move(fileName)), sign_(sign), saveRow_(saveRow) {}

int TBTFileComponent::EditProperties() {
  IPropertyDialog& dlg = PropertyDialog();
  dlg.SetCaption(GetCaption());
  dlg.SetHelpContext(HelpContext);
  IPropertySink& sheet = dlg.Rows();
  const std::string caption = Translate("Datei") + " [*.*]";
  const std::string filter = Translate("Datei") + " (*.*)|*.*";
  if (saveRow_) sheet.AddSaveFile(caption, FileName, 0, 250, filter, "");
  else sheet.AddFile(caption, FileName, 0, 250, filter, "");
  AddOptionRows(sheet, Caption, RuntimeEditable);
  return dlg.ShowModal();
}

std::string TBTFileComponent::GetHint() const {
  std::string hint = TGrundBT::GetHint();
  const std::string name = files::ExtractFileName(FileName);
  if (!name.empty()) hint += "\r" + name;
  return hint;
}

void TBTFileComponent::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  SignText(canvas, (Body.Left + Body.Right) / 2 - 20, (Body.Top + Body.Bottom) / 2 - 34, 40, sign_);
}

void TBTFileComponent::WriteFields(TWriter& writer) { writer.WriteString(FileName); }

// A fresh component holds its constructor's default here, which a library record
// made in another program folder gives way to.
void TBTFileComponent::ReadFields(TReader& reader, std::uint8_t) {
  FileName = LibraryDefaultFile(reader.ReadString(), FileName);
}

// ---------------------------------------------------------------------------------------------

TBTFileRead::TBTFileRead() : TBTFileComponent(kRead, DataFileDefault("Bytes.txt"), "RD", false) {}

void TBTFileRead::NameInputs() { NamePins(Inputs, {"|CLK", "/RST"}); }

void TBTFileRead::NameOutputs() { NamePins(Outputs, {"/EOF", "D7", "D6", "D5", "D4", "D3", "D2", "D1", "D0"}); }

void TBTFileRead::SimStart() {
  for (int k = 0; k < 8; ++k) SetOutputBit(8 - k, false);
  previousClock_ = false;
  // The reset is taken as high before the start, so one that is low at the first rising edge
  // counts as a fall.
  resetLevel_ = previousReset_ = true;
  position_ = 0;
  // Resolved here, where time and memory may be spent; the cycle only compares.
  resolved_ = ResolveDataFile(FileName);
  resolvedFrom_ = FileName;
  // Makes room now, so that copying the resolved path into FileName during a cycle need not
  // allocate.
  FileName.reserve(resolved_.size());
}

const std::string& TBTFileRead::ResolvedName() {
  // A name given in the dialog while running is resolved at its first byte.
  if (FileName != resolvedFrom_ && FileName != resolved_) {
    resolved_ = ResolveDataFile(FileName);
    resolvedFrom_ = FileName;
  }
  // The comparison limits the copy to the first byte after a resolution; later bytes find both
  // names equal.
  if (FileName != resolved_) FileName = resolved_;
  return resolved_;
}

void TBTFileRead::Calculate() {
  const bool clock = GetInputBit(0);
  if (clock == previousClock_) return;
  previousClock_ = clock;
  if (clock) {
    resetLevel_ = GetInputBit(1);
    // Only the change to low rewinds; a reset that stays low does nothing more at later rising
    // edges.
    if (resetLevel_ != previousReset_) {
      if (!resetLevel_) {
        for (int k = 0; k < 8; ++k) SetOutputBit(8 - k, false);
        position_ = 0;
      }
      previousReset_ = resetLevel_;
    }
    return;
  }
  const std::string& path = ResolvedName();
  // In a file of two bytes the first two falling edges set "/EOF" high and deliver a byte each;
  // the third finds position 2 not below size 2, sets it low and puts 0 on the data pins.
  const files::TByteRead read = files::ReadByteAt(path.c_str(), position_, resetLevel_);
  // The state before this read: high while a byte remains.
  SetOutputBit(0, read.Opened && static_cast<std::int64_t>(position_) < read.Size);
  // During a reset "/EOF" is still brought up to date, but no byte is consumed and the data pins
  // stay at 0.
  if (!resetLevel_) return;
  const int byte = read.Byte < 0 ? 0 : read.Byte;
  // Without a byte the position stays, so if the file grows, reading goes on at the first new
  // byte.
  if (read.Byte >= 0) ++position_;
  // Bit k belongs to output 8 - k, as output 0 is "/EOF": byte 0x41 sets outputs 2 (D6) and 8
  // (D0).
  for (int k = 0; k < 8; ++k) SetOutputBit(8 - k, (byte >> k) & 1);
}

// ---------------------------------------------------------------------------------------------

TBTFileWrite::TBTFileWrite() : TBTFileComponent(kWrite, "DATA\\BYTES.TXT", "WR", true) {}

void TBTFileWrite::NameInputs() { NamePins(Inputs, {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7", "|CLK", "/RST"}); }

void TBTFileWrite::SimStart() {
  previousClock_ = false;
  // The first clock change after the start is a rising edge, before any reset was sampled; the
  // assumed high level lets that byte through.
  resetLevel_ = previousReset_ = true;
  ChoosePath();
}

void TBTFileWrite::ChoosePath() {
  pathFrom_ = FileName;
  // An empty path means there is nowhere to write, and Calculate tests for it before it touches a
  // file.
  path_.clear();
  renamed_ = false;
  if (FileName.empty()) return;
  const std::filesystem::path stored = StoredFilePath(FileName);
  // The folder decides and not the file, which may not exist before the first byte.
  if (files::DirectoryExists(stored.parent_path())) {
    path_ = stored.string();
  } else {
    path_ = ResolveDataFile(FileName);
    renamed_ = true;
    FileName.reserve(path_.size());
  }
}

const std::string& TBTFileWrite::WritePath() {
  // A name given in the dialog while running is taken at its first byte.
  if (FileName != pathFrom_ && !(renamed_ && FileName == path_)) ChoosePath();
  if (renamed_ && FileName != path_) FileName = path_;
  return path_;
}

void TBTFileWrite::Calculate() {
  const bool clock = GetInputBit(8);
  if (clock == previousClock_) return;
  previousClock_ = clock;
  if (clock) {
    if (!resetLevel_) return;
    char byte = 0;
    for (int k = 0; k < 8; ++k)
      if (GetInputBit(k)) byte = static_cast<char>(byte | (1 << k));
    const std::string& path = WritePath();
    // The explicit length of 1 lets a zero byte be written like any other.
    if (!path.empty()) files::AppendToFile(path.c_str(), std::string_view(&byte, 1), true);
    return;
  }
  // Sampled only here, so a reset that drops after this edge does not hold back the byte of the
  // next rising edge.
  resetLevel_ = GetInputBit(9);
  if (resetLevel_ != previousReset_) {
    if (!resetLevel_) {
      const std::string& path = WritePath();
      if (!path.empty()) files::EmptyFile(path.c_str());
    }
    previousReset_ = resetLevel_;
  }
}

// ---------------------------------------------------------------------------------------------

std::vector<std::string> SplitTextLines(const std::string& bytes) {
  std::string_view text(bytes);
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  // The choice holds for the whole text: one malformed sequence makes all of it Windows-1252.
  const std::string utf8 = IsValidUtf8(text) ? std::string(text) : Cp1252ToUtf8(text);
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] != '\r' && utf8[i] != '\n') continue;
    lines.emplace_back(utf8, start, i - start);
    // Takes CR LF as one end. "a\r\nb\n\nc" gives "a", "b", an empty line and "c".
    if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < utf8.size()) lines.emplace_back(utf8, start);
  return lines;
}

TBTFileReadLine::TBTFileReadLine() : TBTFileComponent(kReadLine, DataFileDefault("Lines.txt"), "RD", false) {}

void TBTFileReadLine::NameInputs() { NamePins(Inputs, {"i", "|RST"}); }

void TBTFileReadLine::NameOutputs() { NamePins(Outputs, {"/EOF", "$LN"}); }

void TBTFileReadLine::Load() {
  lines_.clear();
  // Forgets the index, so that an unchanged index of 0 or more is looked up again in the new
  // lines.
  lastIndex_ = -1;
  const std::string path = ResolveDataFile(FileName);
  if (path.empty() || !files::FileExists(path)) return;
  try {
    lines_ = SplitTextLines(files::ReadFileBytes(path));
  } catch (const files::EFileError&) {
    // A file that cannot be read gives no lines, as a missing one.
  }
}

void TBTFileReadLine::SimStart() { Load(); }

void TBTFileReadLine::Calculate() {
  const Extended value = GetInputValue(0);
  const bool reset = GetInputBit(1);
  if (reset != previousReset_) {
    previousReset_ = reset;
    // Loads before the index is evaluated, so the new line appears in the same cycle.
    if (!reset) Load();
  }
  // An index that is no number or beyond 32 bits names no line (and never equals -1,
  // the index of a fresh start).
  constexpr std::int64_t kNoLine = std::numeric_limits<std::int64_t>::min();
  // Checked before rounding: a NaN fails both comparisons, and huge values never reach
  // DelphiRound. The half lets 2147483647.4 through, and 64 bits hold any rounded result.
  const bool inRange = value >= std::numeric_limits<std::int32_t>::min() - 0.5L &&
                       value <= std::numeric_limits<std::int32_t>::max() + 0.5L;
  const std::int64_t index = inRange ? DelphiRound(value) : kNoLine;
  // With the same index nothing is output, so a changed file shows only after a reset or a new
  // start.
  if (index == lastIndex_) return;
  lastIndex_ = index;
  // With three lines, 0 to 2 give a text, while 3, -2 and kNoLine end here.
  if (index < 0 || index >= static_cast<std::int64_t>(lines_.size())) {
    SetOutputBit(0, true);
    SetOutputString(1, kNoText);
  } else {
    SetOutputBit(0, false);
    SetOutputString(1, lines_[static_cast<std::size_t>(index)]);
  }
}
