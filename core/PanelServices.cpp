#include "core/PanelServices.h"

#include "core/Globals.h"
#include "core/Translate.h"
#include "platform/Files.h"
#include "platform/ObjectStream.h"

void IPanelDesign::WriteDesignSettings(TWriter& w) {
  w.WriteInteger(BorderWidth);
  w.WriteInteger(BevelWidth);
  w.WriteInteger(BevelInner);
  w.WriteInteger(BevelOuter);
  w.WriteInteger(static_cast<std::int32_t>(HintergrundFarbe));
  w.WriteInteger(static_cast<std::int32_t>(Color));
  w.WriteBoolean(AdaptColor);
  w.WriteBoolean(AdaptBackground);
  w.WriteInteger(SortIndex);
  w.WriteBoolean(IsPublished());
  w.WriteBoolean(ShowTitle);
  for (const TStringList* list : {&HtmlHead, &HtmlFoot}) {
    w.WriteInteger(list->Count());
    for (int i = 0; i < list->Count(); ++i) w.WriteString((*list)[i]);
  }
}

void IPanelDesign::ReadDesignSettings(TReader& r, std::uint8_t version) {
  if (version < 40) return;
  BorderWidth = r.ReadInteger();
  BevelWidth = r.ReadInteger();
  BevelInner = r.ReadInteger();
  BevelOuter = r.ReadInteger();
  HintergrundFarbe = static_cast<TColor>(r.ReadInteger());
  Color = static_cast<TColor>(r.ReadInteger());
  AdaptColor = r.ReadBoolean();
  AdaptBackground = r.ReadBoolean();
  if (version < 43) {
    SortIndex = Id;
    return;
  }
  SortIndex = r.ReadInteger();
  Publish = r.ReadBoolean();
  ShowTitle = r.ReadBoolean();
  for (TStringList* list : {&HtmlHead, &HtmlFoot}) {
    list->Clear();
    const std::int32_t count = r.ReadCount();
    for (std::int32_t i = 0; i < count; ++i) list->Add(r.ReadString());
  }
}

std::string UpperFileTitle(std::string_view fileName) {
  const std::size_t slash = fileName.find_last_of("\\/");
  std::string_view title = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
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
