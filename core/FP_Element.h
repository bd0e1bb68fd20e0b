// The headless half of every front-panel element: its fields, the record head
// every element stream starts with, the frame-and-background painting on a
// canvas, names, hot keys and the texts of its web pages. The widget half
// (geometry on screen, parenting, mouse, grabbing) lives in frontpanel/ and
// reaches this class through the few virtual hooks marked below.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Hotkey.h"
#include "platform/ClassRegistry.h"
#include "platform/Graphics.h"
#include "platform/StringList.h"
#include "platform/Types.h"

class IPanelDesign;
class QWidget;
class TIOBauteil;
class TIniFile;
class TReader;
class TWriter;
class TStream;

namespace panel {

// Where the next new element goes; every element shares it.
inline TPoint ElementCascade{0, 0};
// Design grid, as the main window's settings give it.
inline int GridSize = 16;
inline bool GridVisible = false;
inline TColor GridColor = 12632256;
// The root design's name; web names leave it out.
inline std::string RootPanelName;
// Web publishing: this program's client number at the companion server and its data folder.
inline int WebClientNo = 0;
inline std::filesystem::path WebDir;

// 0 none, 1 lowered, 2 raised: the bevels of an element's frame.
enum TBevelKind : int { bvNone = 0, bvLowered = 1, bvRaised = 2 };
// The widest border and bevel the frame dialog offers.
constexpr int kMaxFrameSide = 100;
// A place a record gives an element or a panel area: fifty sheets or screens off is
// damage, and clamped there every right or bottom edge still fits an int.
constexpr int kMaxPlace = 1'000'000;
// The widest and highest picture of an element made for a web page or a file: more
// than a screen shows. A larger element (up to the 32767 a record may hold) is
// pictured from its top left corner, not in gigabytes.
constexpr int kMaxSnapshotSide = 4096;

// Concatenation of "<left>,<top>,<right>,<bottom>" and "<x>,<y>".
std::string RectToCoords(const TRect& r);
std::string PointToCoords(TPoint p);
// Keeps [A-Za-z0-9._ -] of a name; everything else becomes "_".
std::string SafeFileName(std::string_view name);
// A 3-D border of `width` pixels around the inside of `r`, lowered or raised
// (bvNone draws nothing); `r` shrinks by the width drawn.
void DrawBevel(TCanvas& canvas, TRect& r, int kind, int width);

}  // namespace panel

// The mode a component needs of an element class that several components share
// (a switch as a push button, a knob or slider in whole steps, a display of text);
// the binding sets it on the new element before the element reads its block.
enum class TElementMode : std::uint8_t { PushButton, Text, Digital };

// A panel element as the sheet, the design and the object stream see it.
class TFP_Element : public TObject {
 public:
  TFP_Element();
  ~TFP_Element() override;
  TFP_Element(const TFP_Element&) = delete;
  TFP_Element& operator=(const TFP_Element&) = delete;

  // Prefix and number of its component; "Makro n: name" for a macro's panel area.
  std::string Designation;
  // Its position in its design's stacking order, 1-based.
  int Id = 0;
  // Dotted path set by AssignFullName.
  std::string FullName;
  // Shown on web pages.
  bool Publish = true;
  int FrontplattenNR = 0;
  TColor HintergrundFarbe;
  // A double-click opens the property dialog at run time too.
  bool RuntimeEditable = false;
  // The design is in edit mode.
  bool userEdit = false;
  // Captured background of a transparent element.
  TBitmap TransparencyBitmap;
  bool BisteTransparent = false;
  // The design that holds the element (not owned).
  IPanelDesign* ParentDesign = nullptr;
  // The frame colour follows the panel colour; the background too.
  bool AdaptColor = true;
  bool AdaptBackground = false;
  // Their number is fixed by the class; the base has none.
  std::vector<std::unique_ptr<THotkey>> Hotkeys;
  std::vector<std::string> HotkeyActionNames;
  // The circuit component that owns the element (not owned).
  TIOBauteil* Component = nullptr;
  // Order on web pages; a title bar before the element; HTML around it.
  int SortIndex = 0;
  bool ShowTitle = true;
  TStringList HtmlHead;
  TStringList HtmlFoot;
  std::string Hint;

  // The panel control's frame: border and bevels, and its own colour.
  int BorderWidth = 0;
  int BevelWidth = 1;
  int BevelInner = panel::bvNone;
  int BevelOuter = panel::bvNone;
  TColor Color;

  // Position and size in the parent's client coordinates; change them through SetBounds.
  int Left = 0;
  int Top = 0;
  int Width = 185;
  int Height = 41;
  // The widget half moves and sizes its window too.
  virtual void SetBounds(int left, int top, int width, int height);
  // Called by SetBounds whenever the size really changes (design, dialog, record or
  // setter), never for a move; Qt holds its own resize events back on hidden tabs.
  virtual void ElementResized(int /*oldWidth*/, int /*oldHeight*/, int /*newWidth*/, int /*newHeight*/) {}
  void SetSize(int width, int height) { SetBounds(Left, Top, width, height); }
  TRect BoundsRect() const { return {Left, Top, Left + Width, Top + Height}; }

  // ---- operations every element class may override, in the order the classes add them ----
  // PanelElementBlock.
  virtual void WriteToStream(TStream& stream, TWriter& writer);
  virtual void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version);
  // The class's property dialog; 1 = OK. Nothing in the base.
  virtual int EditProperties() { return 0; }
  virtual void EditWebProperties() {}
  virtual int ShowPropertyDialog() { return 0; }
  virtual void PropertiesAccepted() {}
  virtual void EditFrame() {}
  // Fills TransparencyBitmap with what lies under the element; the widget half does it.
  virtual void GrabBackground() {}
  virtual void SetBisteTransparent(bool flag) { BisteTransparent = flag; }
  virtual bool GetBisteTransparent() const { return BisteTransparent; }
  virtual void ResetToDefault() {}
  virtual void ClearContents() {}
  virtual bool GetBisteHSkalierbar() const { return true; }
  virtual bool GetBisteVSkalierbar() const { return true; }
  virtual void SetFrontplattenNR(int number) { FrontplattenNR = number; }
  // Gives a bound element the prefix and number of its component, when it is bound
  // and whenever the sheet renumbers; an element whose hint is its name keeps the two together.
  virtual void SetDesignation(const std::string& name) { Designation = name; }
  // Classes that know no such mode ignore it.
  virtual void SetBoundMode(TElementMode /*mode*/) {}
  virtual void SaveState(TIniFile& /*ini*/, const std::string& /*prefix*/) {}
  virtual bool LoadState(TIniFile& /*ini*/, const std::string& /*prefix*/, bool /*checkOnly*/) { return true; }
  // Saving the project writes the state again where settings confirmed in the element's
  // dialog are newer than what the file holds, so that the next start, in this run of the
  // program or a later one, does not bring the older settings back. A file without the
  // element's section has nothing to win and stays as it is.
  virtual void SaveConfirmedState(TIniFile& ini, const std::string& prefix);
  virtual bool AssignFullName(const std::string& prefix, const std::string& nameSought);
  // 0: free; else width = Rnd((height - 2 FrameWidth) * r) + 2 FrameWidth.
  virtual Extended GetAspectRatio() const { return 0; }
  virtual void SetHintergrundFarbe(TColor color);
  // True when one of its hot keys acted on the key.
  virtual bool KeyDown(std::uint16_t key, std::uint8_t shift);
  virtual void KeyUp(std::uint16_t key, std::uint8_t shift);
  virtual void WriteOverviewHtml(TStringList& lines);
  virtual void WriteDetailHtml(TStringList& lines);
  virtual void WriteImageHtml(TStringList& lines);
  virtual void WriteTitleHtml(TStringList& lines);
  virtual void WriteControlsHtml(TStringList& /*lines*/) {}
  virtual void WebAction(int code);
  virtual void WebValue(const std::string& /*text*/) {}
  // The element as it looks, into the bitmap at 0,0 (sized to the element, at most
  // kMaxSnapshotSide each way).
  virtual void PaintToBitmap(TBitmap& bitmap);
  virtual bool IsPublished() const { return Publish; }

  // Base painting: the captured background of a transparent element, or the
  // frame, bevels and the background filled inside FrameWidth. Classes paint
  // their content after it.
  virtual void Paint(TCanvas& canvas);
  // Widget hooks: a repaint request, and whether the element lies on the
  // panel that holds the elements of hidden tabs (there it paints opaque).
  virtual void Invalidate() {}
  virtual bool OnHiddenPanel() const { return false; }
  // Moves the element's window into another parent window (nullptr: none). Every
  // place that re-parents an element (placing it, switching its tab to and from the
  // hidden panel, the selection frames) goes through here, so a class whose control
  // lives in a native child window can remake it.
  virtual void SetParent(QWidget* /*parent*/) {}

  // The files the element names that a compiled program needs beside it (picture,
  // recorder data, templates), in copy order; an element that always needs a file
  // lists its name even when it is empty.
  virtual std::vector<std::string> NamedFiles() const { return {}; }

  // ---- helpers ----
  int FrameWidth() const;
  // Width for the element's aspect ratio at its height; the width unchanged when it is free.
  int AspectWidth(int height) const;
  static std::string FloatToText(Extended value);
  static Extended TextToFloat(std::string_view text);
  void DrawFocusMark(TCanvas& canvas) const;
  std::string GetWebName() const;
  std::string WebLink(int action) const;
  std::string WebHref(int action) const;
  std::string WebImageLink(const std::string& source, const std::string& alt, int action) const;
  std::string HtmlAreaRect(int action, const TRect& r, const std::string& name) const;
  std::string HtmlAreaPoly(int action, const std::vector<TPoint>& points, const std::string& name) const;
  // A list control as a form field: its items, the current one selected.
  void HtmlSelectList(TStringList& lines, const std::vector<std::string>& items, int itemIndex, int controlWidth,
                      const std::string& controlHint, char prefix) const;
  // The snapshot's file name without folder and extension.
  std::string SnapshotName() const;
  std::filesystem::path SnapshotPath() const;
  // The element as JPEG in WebDir/TempFiles; raises on a missing folder.
  void SaveSnapshot();
  bool CanPublish();
  // The next cascade position; advances ElementCascade.
  static TPoint NextCascadePosition();

 protected:
  // The record from the frame on: the frame from version 40, the hot keys, the
  // web settings from 43 (older files take SortIndex = Id). A design's own
  // settings are the same fields.
  void WriteFrameAndWeb(TWriter& w);
  void ReadFrameAndWeb(TReader& r, std::uint8_t version);
  // The caption of the bound component, for the title bar of web pages.
  std::string BoundCaption() const;

  // Settings confirmed in the element's dialog after its run-time state was remembered are
  // newer than that state: the next start keeps them rather than reading the state back.
  // A class whose dialog sets what its state holds marks a confirmed change, forgets the
  // mark when it writes its state and asks for it when it reads a state.
  void SettingsConfirmed();
  // The state was written, or a start went without it: nothing is newer.
  void StateRemembered() { settingsNewer_ = false; }
  // True when the read is the one of the remembered state that the change outlasts. Any read
  // ends the mark: a settings file its user loads always sets the element, and afterwards the
  // element shows that file, no longer the dialog's change.
  bool TakeNewerSettings() { return std::exchange(settingsNewer_, false) && rememberedStateRead_; }

 public:
  // Marks the states read while it lives as the run-time state remembered at a stop.
  class TRememberedStateRead {
   public:
    TRememberedStateRead() : previous_(std::exchange(rememberedStateRead_, true)) {}
    ~TRememberedStateRead() { rememberedStateRead_ = previous_; }
    TRememberedStateRead(const TRememberedStateRead&) = delete;
    TRememberedStateRead& operator=(const TRememberedStateRead&) = delete;

   private:
    bool previous_;
  };

 private:
  bool settingsNewer_ = false;
  // States are read on the main thread only.
  static inline bool rememberedStateRead_ = false;
};

// Writes the element as painted into a JPEG file; raises EInvalidGraphic when it cannot.
void WriteElementJpeg(const std::filesystem::path& fileName, TFP_Element& element);
