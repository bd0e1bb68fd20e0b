/*
 * Keeps a front-panel element's data, writes and reads its record, paints its frame and builds its
 * web pages. Web pictures take the same way as the screen: SaveSnapshot draws through
 * PaintToBitmap and Paint into a bitmap and stores it as JPEG under WebDir. Links, form fields and
 * picture names are all built on GetWebName, so AssignFullName must have set FullName before a
 * page is written. The elements share the cascade position, the root panel name and the web client
 * settings, and they take the panel colour from globals.
 */
#include "core/FP_Element.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/Bauteil.h"
#include "core/Format.h"
#include "core/Globals.h"
#include "core/PanelWindowBlock.h"
#include "platform/IniFiles.h"
#include "platform/LocaleFree.h"
#include "platform/Numeric.h"
#include "platform/ObjectStream.h"

namespace panel {

std::string RectToCoords(const TRect& r) {
  return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
         std::to_string(r.Bottom);
}

std::string PointToCoords(TPoint p) { return std::to_string(p.X) + "," + std::to_string(p.Y); }

// Works byte by byte and drops what it does not keep, so a letter outside ASCII loses all its
// UTF-8 bytes.
std::string SafeFileName(std::string_view name) {
  std::string out;
  for (char c : name) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                      c == '_' || c == ' ' || c == '-';
    if (keep) out += c;
  }
  return out;
}

void DrawBevel(TCanvas& canvas, TRect& r, int kind, int width) {
  if (kind == bvNone) return;
  const TColor light = clr::White;
  const TColor dark = 0x808080;
  const TColor top = kind == bvLowered ? dark : light;
  const TColor bottom = kind == bvLowered ? light : dark;
  canvas.Pen.Width = 1;
  canvas.Pen.Style = psSolid;
  // Each pass draws a ring one pixel wide and moves r inwards by one, so the caller goes on with
  // the area left inside. The size test ends the loop early when the rectangle is too small for
  // the full width.
  for (int i = 0; i < width && r.Right - r.Left > 1 && r.Bottom - r.Top > 1; ++i) {
    const int right = r.Right - 1, bottomY = r.Bottom - 1;
    canvas.Pen.Color = top;
    canvas.MoveTo(r.Left, bottomY);
    canvas.LineTo(r.Left, r.Top);
    canvas.LineTo(right, r.Top);
    canvas.Pen.Color = bottom;
    canvas.MoveTo(right, r.Top);
    canvas.LineTo(right, bottomY);
    // A line leaves out its end point, so it aims one pixel past the left edge to cover the
    // corner.
    canvas.LineTo(r.Left - 1, bottomY);
    r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
  }
}

}  // namespace panel

using namespace panel;

// Constructing an element takes a cascade place, even when SetBounds moves it afterwards.
TFP_Element::TFP_Element() : HintergrundFarbe(globals::FrontPanelColor), Color(globals::FrontPanelColor) {
  const TPoint p = NextCascadePosition();
  Left = p.X;
  Top = p.Y;
}

TFP_Element::~TFP_Element() = default;

// Steps by 32 through five columns and five rows: (32,32), (64,32) up to (160,32), then (32,64),
// and after (160,160) back to (32,32). The lower limits lift the initial (0,0) to the first place.
TPoint TFP_Element::NextCascadePosition() {
  TPoint& c = ElementCascade;
  if (c.X < 32) c.X = 32;
  if (c.Y < 32) c.Y = 32;
  const TPoint here = c;
  c.X += 32;
  if (c.X > 160) {
    c.X = 32;
    c.Y += 32;
    if (c.Y > 160) c = {32, 32};
  }
  return here;
}

void TFP_Element::SetBounds(int left, int top, int width, int height) {
  const int oldWidth = Width, oldHeight = Height;
  Left = left;
  Top = top;
  Width = width;
  Height = height;
  // Called after the fields are set, so an override that reads Width or Height finds the new size.
  if (oldWidth != width || oldHeight != height) ElementResized(oldWidth, oldHeight, width, height);
}

// ---- stream ----

void TFP_Element::WriteToStream(TStream&, TWriter& w) {
  w.WriteInteger(Id);
  w.WriteBoolean(GetBisteTransparent());
  // The offset makes every panel number below 10000 negative, and the negative sign tells
  // ReadFromStream that width and height follow. Panel 3 is written as -9997 and read back as
  // -9997 + 10000 = 3.
  w.WriteInteger(FrontplattenNR - 10000);
  w.WriteRawInt16(static_cast<std::int16_t>(Width));
  w.WriteRawInt16(static_cast<std::int16_t>(Height));
  w.WriteString(Hint);
  w.WriteBoolean(RuntimeEditable);
  WriteFrameAndWeb(w);
}

// The order of the writes is the format: ReadFrameAndWeb takes the fields in the same order, and a
// field added here needs a new version number and a test for it there.
void TFP_Element::WriteFrameAndWeb(TWriter& w) {
  w.WriteInteger(BorderWidth);
  w.WriteInteger(BevelWidth);
  w.WriteInteger(BevelInner);
  w.WriteInteger(BevelOuter);
  w.WriteInteger(static_cast<std::int32_t>(HintergrundFarbe));
  w.WriteInteger(static_cast<std::int32_t>(Color));
  w.WriteBoolean(AdaptColor);
  w.WriteBoolean(AdaptBackground);
  // No count is written ahead of the hot keys. The reader takes as many as the element it fills
  // already holds, so a class that changes their number shifts all fields after them.
  for (const auto& h : Hotkeys) h->WriteToStream(w);
  w.WriteInteger(SortIndex);
  // The answer of the virtual method is stored, not the field; reading puts it into Publish.
  w.WriteBoolean(IsPublished());
  w.WriteBoolean(ShowTitle);
  for (const TStringList* list : {&HtmlHead, &HtmlFoot}) {
    w.WriteInteger(list->Count());
    for (int i = 0; i < list->Count(); ++i) w.WriteString((*list)[i]);
  }
}

void TFP_Element::ReadFromStream(TStream&, TReader& r, std::uint8_t version) {
  Id = r.ReadInteger();
  SetBisteTransparent(r.ReadBoolean());
  // The oldest records end here; the other fields keep the values the element already had.
  if (version < 3) return;
  const std::int64_t at = r.Position();
  const std::int32_t panelField = r.ReadInteger();
  const int panel = CheckedPanelNumber(panelField < 0 ? std::int64_t{panelField} + 10000 : panelField, at);
  if (panelField < 0) {
    SetFrontplattenNR(panel);
    const int w = r.ReadRawInt16();
    const int h = r.ReadRawInt16();
    // The record holds no position, so Left and Top stay. Going through SetBounds lets
    // ElementResized see a changed size.
    SetBounds(Left, Top, w, h);
  } else {
    SetFrontplattenNR(panel);
  }
  Hint = r.ReadString();
  RuntimeEditable = r.ReadBoolean();
  ReadFrameAndWeb(r, version);
  Invalidate();
}

void TFP_Element::ReadFrameAndWeb(TReader& r, std::uint8_t version) {
  // Before version 40 the record has neither frame nor hot keys, and the element keeps its own.
  if (version < 40) return;
  // As far as the frame dialog goes: a wider frame is damage, and every size sum takes it twice.
  BorderWidth = std::clamp(r.ReadInteger(), 0, panel::kMaxFrameSide);
  BevelWidth = std::clamp(r.ReadInteger(), 0, panel::kMaxFrameSide);
  BevelInner = r.ReadInteger();
  BevelOuter = r.ReadInteger();
  HintergrundFarbe = static_cast<TColor>(r.ReadInteger());
  Color = static_cast<TColor>(r.ReadInteger());
  AdaptColor = r.ReadBoolean();
  AdaptBackground = r.ReadBoolean();
  for (const auto& h : Hotkeys) h->ReadFromStream(r);
  if (version < 43) {
    // Id was read at the head of the record, so older files keep their stacking order on web
    // pages.
    SortIndex = Id;
    return;
  }
  SortIndex = r.ReadInteger();
  Publish = r.ReadBoolean();
  ShowTitle = r.ReadBoolean();
  for (TStringList* list : {&HtmlHead, &HtmlFoot}) {
    // Reading replaces the lines, so a second read into the same element does not double them.
    list->Clear();
    const std::int32_t n = r.ReadCount();
    for (std::int32_t i = 0; i < n; ++i) list->Add(r.ReadString());
  }
}

// ---- painting ----

int TFP_Element::FrameWidth() const {
  // The bevel width counts once for each bevel that is drawn: a border of 2 with two bevels of 1
  // gives 4.
  int fw = BorderWidth;
  if (BevelOuter != bvNone) fw += BevelWidth;
  if (BevelInner != bvNone) fw += BevelWidth;
  return fw;
}

int TFP_Element::AspectWidth(int height) const {
  const Extended r = GetAspectRatio();
  if (r <= 0) return Width;
  // The ratio holds for the inside only, so the frame is taken off the height and added to the
  // width again. Height 41, frame 2 and ratio 2 give (41 - 4) * 2 + 4 = 78.
  const int f = 2 * FrameWidth();
  return static_cast<int>(DelphiRound((height - f) * r)) + f;
}

void TFP_Element::Paint(TCanvas& canvas) {
  // A transparent element shows its captured background and no frame. Subclass content is painted
  // after this in either case.
  if (GetBisteTransparent() && !OnHiddenPanel()) {
    canvas.Draw(0, 0, TransparencyBitmap);
    return;
  }
  if (AdaptColor && Color != globals::FrontPanelColor) Color = globals::FrontPanelColor;
  // The panel control: outer bevel, border in the control colour, inner bevel, inside filled.
  TRect r{0, 0, Width, Height};
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = Color;
  canvas.FillRect(r);
  DrawBevel(canvas, r, BevelOuter, BevelWidth);
  // DrawBevel has already moved r inside the outer bevel, so the border is measured from there.
  r = {r.Left + BorderWidth, r.Top + BorderWidth, r.Right - BorderWidth, r.Bottom - BorderWidth};
  DrawBevel(canvas, r, BevelInner, BevelWidth);

  // When the colour changes, this also sets Color, after the frame above was filled with the old
  // one, and calls Invalidate for another paint. That paint finds the colours equal, and the
  // setter returns early; without that return each paint would ask for the next.
  SetHintergrundFarbe(AdaptBackground ? globals::FrontPanelColor : HintergrundFarbe);
  const int fw = FrameWidth();
  canvas.Pen.Width = 0;
  canvas.Pen.Style = psSolid;
  canvas.Pen.Color = HintergrundFarbe;
  canvas.Brush.Color = HintergrundFarbe;
  canvas.Brush.Style = bsSolid;
  canvas.Rectangle(fw, fw, Width - fw, Height - fw);
}

void TFP_Element::SetHintergrundFarbe(TColor color) {
  if (color == HintergrundFarbe) return;
  HintergrundFarbe = color;
  // The frame colour follows the background. An unchanged background returns above and leaves a
  // differing Color alone.
  Color = color;
  Invalidate();
}

void TFP_Element::DrawFocusMark(TCanvas& canvas) const {
  // 255 is pure red, as the low byte of a colour holds red.
  canvas.Pen.Color = 255;
  canvas.Pen.Style = psSolid;
  canvas.Brush.Color = 255;
  canvas.Brush.Style = bsSolid;
  canvas.Polygon({TPoint{3, 0}, TPoint{5, 5}, TPoint{0, 3}});
}

void TFP_Element::PaintToBitmap(TBitmap& bitmap) {
  // Clamping cuts and does not scale. The lower limit of 1 keeps the bitmap from having no area.
  bitmap.SetSize(std::clamp(Width, 1, panel::kMaxSnapshotSide), std::clamp(Height, 1, panel::kMaxSnapshotSide));
  Paint(bitmap.Canvas());
  bitmap.Canvas().Release();
}

// ---- keys and names ----

bool TFP_Element::KeyDown(std::uint16_t key, std::uint8_t shift) {
  // The call stands to the left of the "||" in the loop, so every hot key gets the key even after
  // one has acted; the other way round, later ones would miss it.
  bool acted = false;
  // A hot key without an action has the key and does nothing with it.
  for (const auto& h : Hotkeys) acted = (h->KeyDown(key, shift) && h->ActionIndex != 0) || acted;
  return acted;
}

void TFP_Element::KeyUp(std::uint16_t key, std::uint8_t) {
  for (const auto& h : Hotkeys) h->KeyUp(key);
}

bool TFP_Element::AssignFullName(const std::string& prefix, const std::string& nameSought) {
  // FullName is set whether or not it matches, so a search through the elements also renews their
  // names.
  FullName = prefix + "." + Designation;
  return FullName == nameSought;
}

std::string TFP_Element::GetWebName() const {
  const std::string drop = RootPanelName + ".";
  std::string out = FullName;
  // The search goes on at the place of the cut, as the rest has moved up to it. With the root
  // "Main", "Main.Area.S1" becomes "Area.S1".
  for (std::size_t at = out.find(drop); at != std::string::npos; at = out.find(drop, at)) out.erase(at, drop.size());
  return out;
}

std::string TFP_Element::FloatToText(Extended value) { return ValueToStr(value); }

Extended TFP_Element::TextToFloat(std::string_view text) {
  std::string s(text);
  // Only the first comma becomes a point: "3,5 V" gives 3.5, while "1.234,5" turns into "1.234.5"
  // and ends at the second point as 1.234.
  if (const auto comma = s.find(','); comma != std::string::npos) s[comma] = '.';
  // The longest prefix that is a number: blanks, sign, digits, one point, exponent.
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  const std::size_t start = i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  bool digits = false;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, digits = true;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, digits = true;
  }
  if (!digits) return 0;
  // The end moves past an "e" only when a digit follows it, with or without a sign, so "2e" and "2
  // euros" both give 2.
  std::size_t end = i;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    if (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) {
      while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
      end = j;
    }
  }
  const std::string number = s.substr(start, end - start);
  Extended v = numtext::ScanExtended(number.c_str());
  // Infinity and NaN count as 0, so callers get a finite number.
  if (!std::isfinite(v)) v = 0;
  return v;
}

// ---- web ----

std::string TFP_Element::WebLink(int action) const {
  return "ClientNo=" + std::to_string(WebClientNo) + "&FPLNo=" + std::to_string(FrontplattenNR) +
         "&Control=" + GetWebName() + "&Action=" + std::to_string(action);
}

std::string TFP_Element::WebHref(int action) const { return "HREF=\"/Details?" + WebLink(action) + "\""; }

std::string TFP_Element::WebImageLink(const std::string& source, const std::string& alt, int action) const {
  // Put together, never used as a format: names may hold "%".
  return "<A " + WebHref(action) + "><IMG BORDER=\"0\" SRC=\"" + source + "\" Alt=\"" + alt + "\"></A> ";
}

std::string TFP_Element::HtmlAreaRect(int action, const TRect& r, const std::string& name) const {
  return "<area shape=\"rect\" coords=\"" + RectToCoords(r) + "\" " + WebHref(action) + "alt=\"" + name +
         "\" title=\"" + name + "\">";
}

std::string TFP_Element::HtmlAreaPoly(int action, const std::vector<TPoint>& points, const std::string& name) const {
  std::string coords;
  // At most three points go into the area, enough for a triangle: (0,0), (10,0) and (5,8) give
  // "0,0,10,0,5,8".
  for (std::size_t i = 0; i < points.size() && i < 3; ++i) coords += (i ? "," : "") + PointToCoords(points[i]);
  return "<area shape=\"poly\" coords=\"" + coords + "\" " + WebHref(action) + "alt=\"" + name + "\" title=\"" +
         name + "\">";
}

void TFP_Element::HtmlSelectList(TStringList& lines, const std::vector<std::string>& items, int itemIndex,
                                 int controlWidth, const std::string& controlHint, char prefix) const {
  lines.Add("<select style=\"width:" + std::to_string(DelphiRound(controlWidth * 1.5L)) + "px;\" name=\"Client" +
            std::to_string(WebClientNo) + ".FPL" + std::to_string(FrontplattenNR) + "." + GetWebName() + "\">");
  // The value sent back is the prefix and the index, not the text: with prefix "L" the third item
  // sends "L2". An itemIndex outside the list, such as -1, marks no item.
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string value = std::string(1, prefix) + std::to_string(i);
    if (static_cast<int>(i) == itemIndex)
      lines.Add("<option VALUE=\"" + value + "\"selected>" + items[i]);
    else
      lines.Add("<option VALUE=\"" + value + "\">" + items[i]);
  }
  lines.Add("</select> " + controlHint + "</BR>");
}

std::string TFP_Element::SnapshotName() const {
  // Colons become blanks first, because SafeFileName would drop them and join the parts: "Makro 1:
  // Pump" gives "Makro 1  Pump" with two blanks.
  std::string name = GetWebName();
  for (char& c : name)
    if (c == ':') c = ' ';
  return SafeFileName(name);
}

std::filesystem::path TFP_Element::SnapshotPath() const {
  return WebDir / "TempFiles" / (SnapshotName() + ".JPG");
}

void TFP_Element::SaveSnapshot() { WriteElementJpeg(SnapshotPath(), *this); }

void WriteElementJpeg(const std::filesystem::path& fileName, TFP_Element& element) {
  // The bitmap has its size before the virtual PaintToBitmap runs, so an override that only paints
  // finds room for the element.
  TBitmap bitmap(std::clamp(element.Width, 1, panel::kMaxSnapshotSide),
                 std::clamp(element.Height, 1, panel::kMaxSnapshotSide));
  element.PaintToBitmap(bitmap);
  bitmap.SaveToJpegFile(fileName);
}

std::string TFP_Element::BoundCaption() const { return Component ? Component->GetCaption() : std::string(); }

namespace {
const char* const kTitleTable =
    "</BR><table border=\"0\" width=\"100%\" bgcolor=#CCCCCC><colgroup><col width=\"40\"><col width=\"100\"><col "
    "width=\"150\"></colgroup><tr>";
std::string TitleCell(const std::string& text) {
  return "<th><div align=\"left\"><FONT SIZE=\"2\">" + text + "</div></th>";
}
}  // namespace

void TFP_Element::WriteTitleHtml(TStringList& lines) {
  lines.Add(kTitleTable);
  // During a run the first two cells stay empty, and the hint keeps the third column.
  if (globals::SimulationRunning) {
    lines.Add(TitleCell(""));
    lines.Add(TitleCell(""));
  } else {
    lines.Add(TitleCell(Designation));
    if (Component) lines.Add(TitleCell(BoundCaption()));
  }
  lines.Add(TitleCell(Hint));
  lines.Add("</tr></table></BR>");
}

// ShowTitle counts only here; the detail page always has its title.
void TFP_Element::WriteOverviewHtml(TStringList& lines) {
  if (ShowTitle) WriteTitleHtml(lines);
  for (int i = 0; i < HtmlHead.Count(); ++i) lines.Add(HtmlHead[i]);
  WriteImageHtml(lines);
  for (int i = 0; i < HtmlFoot.Count(); ++i) lines.Add(HtmlFoot[i]);
}

void TFP_Element::WriteImageHtml(TStringList& lines) {
  // The picture is written before the link to it, so the page shows the element as it is now.
  // Action 1 in the link is the code for which WebAction saves the picture again.
  SaveSnapshot();
  lines.Add(WebImageLink("\\TempFiles\\" + SnapshotName() + ".jpg", Hint, 1));
  WriteControlsHtml(lines);
}

void TFP_Element::WriteDetailHtml(TStringList& lines) {
  WriteTitleHtml(lines);
  for (int i = 0; i < HtmlHead.Count(); ++i) lines.Add(HtmlHead[i]);
  // The page reloads every 3 seconds but makes no picture itself; it shows the file last saved by
  // WriteImageHtml or WebAction.
  lines.Add("<meta http-equiv=\"refresh\" content=\"3\"><img src=\"/TempFiles/" + SnapshotName() + ".jpg\" Alt=\"" +
            Hint + "\"> ");
  WriteControlsHtml(lines);
  for (int i = 0; i < HtmlFoot.Count(); ++i) lines.Add(HtmlFoot[i]);
}

void TFP_Element::SaveConfirmedState(TIniFile& ini, const std::string& prefix) {
  // The mark is not cleared here; a class does that through StateRemembered when it writes its
  // state.
  if (settingsNewer_ && ini.SectionExists(prefix + "." + Designation)) SaveState(ini, prefix);
}

// A change confirmed while a run goes on is in the state the stop writes; marked, it would
// only make a settings file opened before that stop pass the element by.
void TFP_Element::SettingsConfirmed() {
  if (!globals::SimulationRunning) settingsNewer_ = true;
}

void TFP_Element::WebAction(int code) {
  if (code == 1) SaveSnapshot();
}

// IsPublished is virtual and may depend on more than the flag. Asking again with Publish set tells
// whether the class would allow publishing at all; in the base class it does.
bool TFP_Element::CanPublish() {
  if (IsPublished()) return true;
  Publish = true;
  const bool answer = IsPublished();
  Publish = false;
  return answer;
}
