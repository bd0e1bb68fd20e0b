/*
 * Turns down element blocks that a component cannot take, puts off panel-number checks while reads
 * are nested, and builds state file names and analyser captions. The batch constructor, its
 * destructor and CheckPanelNumbersAfterRead share one depth counter and one pending pointer.
 */
#include "core/PanelServices.h"

#include <utility>

#include "core/Globals.h"
#include "core/Translate.h"
#include "platform/Files.h"
#include "platform/ObjectStream.h"
#include "platform/ReadReasons.h"

void ReadNoPanelElement(TReader& reader, const readreason::TReason& why) {
  // Taken before the Boolean is read, so the error gives where the flag starts, not what follows
  // it.
  const std::int64_t at = reader.Position();
  if (reader.ReadBoolean())
    throw EReadError(readreason::AtPosition(at, readreason::Text(readreason::kElementFollows, {why})));
}

namespace panel {
namespace {
int gTabBatchDepth = 0;
IPanelDesignEditing* gTabCheckPending = nullptr;
}  // namespace

TTabCheckBatch::TTabCheckBatch() { ++gTabBatchDepth; }

TTabCheckBatch::~TTabCheckBatch() {
  // With two nested batches the inner one leaves the depth at 1 and returns, so the request waits
  // for the outer one.
  if (--gTabBatchDepth > 0 || !gTabCheckPending) return;
  IPanelDesignEditing* designs = std::exchange(gTabCheckPending, nullptr);
  try {
    designs->CheckPanelNumbersSoon();
  } catch (...) {
    // Ending a read that failed: the read's own error is the one to report.
  }
}

void CheckPanelNumbersAfterRead(IPanelDesignEditing& designs) {
  if (gTabBatchDepth > 0)
    gTabCheckPending = &designs;
  else
    designs.CheckPanelNumbersSoon();
}
}  // namespace panel

std::string UpperFileTitle(std::string_view fileName) {
  const std::size_t slash = fileName.find_last_of("\\/");
  std::string_view title = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
  // Looks for the dot only after the folder is cut off, so a dotted folder name does no harm;
  // "a.b/Run.v2.prj" gives "RUN.V2".
  if (const std::size_t dot = title.rfind('.'); dot != std::string_view::npos) title = title.substr(0, dot);
  std::string upper(title);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

std::filesystem::path RuntimeStateFileName(const std::string& projectName) {
  if (projectName.empty()) return globals::ProgramDir / "UNSAVED_Default.set";
  return files::NativePath(projectName).parent_path() / (UpperFileTitle(projectName) + "_Default.set");
}

std::string AnalyserWindowCaption(int number) {
  return ByLanguage("8-Kanal-Analyser [", "Logic analyser [", "Analyseur logique [") + std::to_string(number) + "]";
}
