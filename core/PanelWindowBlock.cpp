/*
 * Keeps the front-panel window's settings and moves them between memory and a project file's
 * stream. The record is purely positional: WriteBlock and ReadBlock must name the same fields in
 * the same order, and ReadBlock uses the version to tell where an older record ends. Reading and
 * starting a new project also copy the panel colour to globals::FrontPanelColor. Helpers read and
 * write string lists, check panel numbers and fit window bounds into an area.
 */
#include "core/PanelWindowBlock.h"

#include <algorithm>

#include "core/Globals.h"
#include "core/Translate.h"
#include "platform/ObjectStream.h"
#include "platform/ReadReasons.h"

std::vector<std::string> ReadStringLines(TReader& r) {
  std::vector<std::string> lines;
  const std::int32_t n = r.ReadCount();
  for (std::int32_t i = 0; i < n; ++i) lines.push_back(r.ReadString());
  return lines;
}

void WriteStringLines(TWriter& w, const std::vector<std::string>& lines) {
  w.WriteInteger(static_cast<std::int32_t>(lines.size()));
  for (const std::string& l : lines) w.WriteString(l);
}

// Accepts 0 to 4094. The range is tested on the 64-bit value before the cast, so 4294967296 raises
// an error instead of being narrowed to 0.
int CheckedPanelNumber(std::int64_t panel, std::int64_t at) {
  // Each panel number gets a tab when its element is read: a far one would make millions.
  if (panel < 0 || panel >= kMaxFrontPanels)
    throw EReadError(readreason::AtPosition(at, readreason::Text(readreason::kPanelNumber, {std::to_string(panel)})));
  return static_cast<int>(panel);
}

TPanelWindowBlock::TPanelWindowBlock() {
  Title.SetText(ByLanguage("Frontplatte", "Front panel", "Panneau de contr\u00f4le"));
  // Tabs is still empty while the name is made, so the first tab gets number 1.
  Tabs = {NextPanelName()};
  WebServerPath = globals::WebServerProgramPath.string();
}

// Window bounds, print settings, comments and the web server path are not touched here and keep
// their present values.
void TPanelWindowBlock::NewProjectOptions() {
  Title.SetText(ByLanguage("Frontplatte", "Front panel", "Panneau de contr\u00f4le"));
  // Must come before NextPanelName, which numbers by the tabs present: with three old tabs left
  // in, the new project's tab would be number 4.
  Tabs.clear();
  Tabs.push_back(NextPanelName());
  TabIndex = 0;
  AllowPanelDialog = AllowLoad = AllowSave = true;
  AllowHelp = SmallTitleBar = Resizable = false;
  Remember = true;
  HelpFile.clear();
  PanelColor = 14215660;
  globals::FrontPanelColor = PanelColor;
  PublishMode = 0;
}

std::string TPanelWindowBlock::NextPanelName() const {
  return ByLanguage("Frontplatte ", "Front panel ", "Panneau de contrôle ") + std::to_string(Tabs.size() + 1);
}

TRect FitWindowBounds(int left, int top, int width, int height, const TRect& area) {
  // One axis: the side within [min, area], then the start within the area.
  auto fit = [](int start, int side, int from, int to, int& outStart, int& outSide) {
    // An area whose end lies before its start counts as having no room, which gives a side of 0.
    const int room = std::max(0, to - from);
    // The minimum itself gives way to a small area: in a room of 80 a side of 50 becomes 80, not
    // 100.
    outSide = std::min(std::max(side, std::min(kMinWindowSide, room)), room);
    // The inner max keeps the upper limit from falling below the lower one, which std::clamp
    // requires. In an area from 0 to 1920, a start of 1800 with a side of 431 moves to 1489.
    outStart = std::clamp(start, from, std::max(from, to - outSide));
  };
  int l = 0, t = 0, w = 0, h = 0;
  fit(left, width, area.Left, area.Right, l, w);
  fit(top, height, area.Top, area.Bottom, t, h);
  return {l, t, l + w, t + h};
}

// Takes no version and writes every field, which is the layout ReadBlock expects from version 44
// on; the version stored with the record has to match that.
void TPanelWindowBlock::WriteBlock(TWriter& w) const {
  w.WriteRawInt16(WindowLeft);
  w.WriteRawInt16(WindowTop);
  w.WriteRawInt16(WindowWidth);
  w.WriteRawInt16(WindowHeight);
  Title.WriteTo(w);
  WriteStringLines(w, Tabs);
  w.WriteInteger(TabIndex);
  // The same order as the pointer list in ReadBlock; swapping two names in only one of them would
  // exchange their settings without any read error.
  for (bool b : {AllowPanelDialog, AllowLoad, AllowSave, AllowHelp, SmallTitleBar, Resizable, Remember})
    w.WriteBoolean(b);
  w.WriteString(HelpFile);
  w.WriteBoolean(HintsOn);
  w.WriteBoolean(AllowHintToggle);
  w.WriteBoolean(AllowPrint);
  w.WriteBoolean(AllowCopy);
  w.WriteString(IconFile);
  w.WriteBoolean(AllowHardwareDialog);
  w.WriteRawUInt32(PanelColor);
  w.WriteBoolean(AllowConfigDialog);
  w.WriteInteger(PrintOffsetX);
  w.WriteInteger(PrintOffsetY);
  w.WriteInteger(PreviewOffsetX);
  w.WriteInteger(PreviewOffsetY);
  w.WriteInteger(Zoom);
  w.WriteFloat(PrintScale);
  w.WriteString(Headline);
  w.WriteBoolean(BlackAndWhite);
  w.WriteBoolean(Centred);
  w.WriteBoolean(Background);
  w.WriteInteger(PrinterIndex);
  w.WriteInteger(Orientation);
  WriteStringLines(w, Comments);
  w.WriteInteger(ToolbarMode);
  w.WriteString(WebServerPath);
  w.WriteInteger(PublishMode);
  w.WriteInteger(WebRefresh);
  w.WriteInteger(WindowState);
  w.WriteBoolean(FullScreen);
}

// Fields were added at versions 40, 43 and 44, so each nested branch reads further into the
// record. A version 42 record is read up to ToolbarMode, and the web and window state fields are
// then set here. Other fields that an older record lacks, such as Zoom below version 40, keep what
// the object already held.
void TPanelWindowBlock::ReadBlock(TReader& r, std::uint8_t version) {
  WindowLeft = r.ReadRawInt16();
  WindowTop = r.ReadRawInt16();
  WindowWidth = r.ReadRawInt16();
  WindowHeight = r.ReadRawInt16();
  Title.ReadFrom(r);
  Tabs.clear();
  if (version < 3) {
    Tabs.push_back(NextPanelName());
    TabIndex = 0;
    AllowLoad = AllowSave = AllowPanelDialog = AllowHardwareDialog = AllowHintToggle = AllowPrint = AllowCopy =
        AllowHelp = SmallTitleBar = false;
    Resizable = Remember = true;
    HintsOn = true;
    IconFile.clear();
    PanelColor = 14215660;
    ToolbarMode = 0;
    AllowConfigDialog = false;
  } else {
    // Kept from before the list, so an error about too many tabs points at its count. The limit is
    // tested once all names are read: 4095 tabs pass, 4096 raise.
    const std::int64_t at = r.Position();
    Tabs = ReadStringLines(r);
    if (Tabs.size() > static_cast<std::size_t>(kMaxFrontPanels))
      throw EReadError(readreason::AtPosition(
          at,
          readreason::Text(readreason::kPanelCount, {std::to_string(Tabs.size()), std::to_string(kMaxFrontPanels)})));
    TabIndex = r.ReadInteger();
    for (bool* b : {&AllowPanelDialog, &AllowLoad, &AllowSave, &AllowHelp, &SmallTitleBar, &Resizable, &Remember})
      *b = r.ReadBoolean();
    HelpFile = r.ReadString();
    HintsOn = r.ReadBoolean();
    AllowHintToggle = r.ReadBoolean();
    AllowPrint = r.ReadBoolean();
    AllowCopy = r.ReadBoolean();
    IconFile = r.ReadString();
    AllowHardwareDialog = r.ReadBoolean();
    PanelColor = r.ReadRawUInt32();
    if (version < 40) {
      AllowConfigDialog = false;
    } else {
      AllowConfigDialog = r.ReadBoolean();
      PrintOffsetX = r.ReadInteger();
      PrintOffsetY = r.ReadInteger();
      PreviewOffsetX = r.ReadInteger();
      PreviewOffsetY = r.ReadInteger();
      Zoom = r.ReadInteger();
      PrintScale = r.ReadFloat();
      Headline = r.ReadString();
      BlackAndWhite = r.ReadBoolean();
      Centred = r.ReadBoolean();
      Background = r.ReadBoolean();
      PrinterIndex = r.ReadInteger();
      Orientation = r.ReadInteger();
      Comments = ReadStringLines(r);
      ToolbarMode = r.ReadInteger();
      if (version < 43) {
        WebServerPath = (globals::ProgramDir / "KXWebServer" / "KXWebServer10.exe").string();
        PublishMode = 0;
        WebRefresh = 5;
      } else {
        WebServerPath = r.ReadString();
        PublishMode = r.ReadInteger();
        WebRefresh = r.ReadInteger();
      }
      if (version < 44) {
        WindowState = 0;
        FullScreen = false;
      } else {
        WindowState = r.ReadInteger();
        FullScreen = r.ReadBoolean();
      }
    }
  }
  // Reached only when the whole block was read, so a read that raises leaves the global colour as
  // it was.
  globals::FrontPanelColor = PanelColor;
}
