// The front-panel window's block of project files: window bounds, title, tabs,
// options, printing and web settings, in file order. Every field read is written
// back unchanged. The window and the main window's stand-in both keep it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Text.h"
#include "platform/Types.h"

class TReader;
class TWriter;

// The panels (tabs) a window can have: the panel message addresses them in 12 bits
// (1 = the first). A record asking for more is damaged.
constexpr int kMaxFrontPanels = 4095;
// A panel number read at stream position `at`: EReadError unless it is one of those.
int CheckedPanelNumber(std::int64_t panel, std::int64_t at);

class TPanelWindowBlock {
 public:
  TPanelWindowBlock();
  // In file order.
  std::int16_t WindowLeft = 100, WindowTop = 100, WindowWidth = 431, WindowHeight = 348;
  TRawShortString<50> Title;
  std::vector<std::string> Tabs;
  int TabIndex = 0;
  // As a new project has them.
  bool AllowPanelDialog = true, AllowLoad = true, AllowSave = true, AllowHelp = false, SmallTitleBar = false,
       Resizable = false, Remember = true;
  std::string HelpFile;
  bool HintsOn = true;
  bool AllowHintToggle = false, AllowPrint = true, AllowCopy = true;
  std::string IconFile;
  bool AllowHardwareDialog = false;
  std::uint32_t PanelColor = 14215660;
  bool AllowConfigDialog = false;
  int PrintOffsetX = 0, PrintOffsetY = 0, PreviewOffsetX = 0, PreviewOffsetY = 0;
  int Zoom = 100;
  Extended PrintScale = 1.0L;
  std::string Headline;
  bool BlackAndWhite = false, Centred = true, Background = false;
  int PrinterIndex = -1;
  int Orientation = 0;
  std::vector<std::string> Comments;
  int ToolbarMode = 0;
  // Kept and written back; never run from a project file.
  std::string WebServerPath;
  int PublishMode = 0;
  int WebRefresh = 5;
  int WindowState = 0;
  bool FullScreen = false;


  void WriteBlock(TWriter& w) const;
  void ReadBlock(TReader& r, std::uint8_t version);
  // "Frontplatte 1" and its English and French forms for the next tab.
  std::string NextPanelName() const;
  // A new project's title, tab, options and colours.
  void NewProjectOptions();
};

// Window bounds from a file, made to lie inside the area: a side longer than the
// area's shrinks to it, one shorter than kMinWindowSide grows to that, and the
// window moves in by as little as it must. Any int is taken, so values that would
// wrap in the file's 16-bit fields are clamped before they are stored there.
inline constexpr int kMinWindowSide = 100;
TRect FitWindowBounds(int left, int top, int width, int height, const TRect& area);

// A count, then that many strings (typed values).
std::vector<std::string> ReadStringLines(TReader& r);
void WriteStringLines(TWriter& w, const std::vector<std::string>& lines);
