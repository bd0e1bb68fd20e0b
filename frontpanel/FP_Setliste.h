// The set list: the panel settings files of the project folder, one of which a
// click, a hot key or a web form loads, so that a panel switches between stored
// settings at run time.
#pragma once

#include <string>
#include <vector>

#include "frontpanel/FP_Element.h"

class QListWidget;

namespace panel {
// Set while a set list loads a settings file for a web request: the window's
// loader then asks nothing and answers every question "No".
inline bool SetListWebLoading = false;
}  // namespace panel

class TSetliste : public TPanelElement {
 public:
  TSetliste();
  ~TSetliste() override;

  int DefaultIndex = 0;
  QListWidget* List;

  // Every ".est" file of the project folder, in any case, sorted by name ignoring
  // case and shown without its extension; none without a project folder.
  void FillList();
  // Loads the selected entry's file through the window's loader; nothing when none is selected.
  void LoadSelected(bool fromWeb = false);
  // -1 when none.
  int SelectedIndex() const;
  // An index outside the list selects nothing.
  void Select(int index);
  int Count() const { return static_cast<int>(files_.size()); }
  std::string EntryText(int index) const;
  // The same into a buffer the caller keeps, so a steady choice costs no allocation.
  void EntryText(int index, std::string& out) const;
  // The real name of the entry's file, without folder.
  const std::string& EntryFile(int index) const { return files_[static_cast<std::size_t>(index)]; }
  TColor FontColor() const { return fontColor_; }
  void SetFontColor(TColor colour);
  void HotkeyDown(THotkey* hotkey);

  void ElementResized(int oldWidth, int oldHeight, int newWidth, int newHeight) override;
  void ResetToDefault() override { Select(DefaultIndex); }
  void SetHintergrundFarbe(TColor color) override;
  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  int EditProperties() override;
  void SaveState(TIniFile& ini, const std::string& prefix) override;
  bool LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
  void WriteDetailHtml(TStringList& lines) override;
  void WriteImageHtml(TStringList& lines) override { WriteControlsHtml(lines); }
  void WriteControlsHtml(TStringList& lines) override;
  void WebValue(const std::string& text) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ColourList();
  std::vector<std::string> files_;
  TColor fontColor_ = 0x00FF00;
  // Where the left button last went down on the list, and the choice before it.
  int pressedRow_ = -1;
  int choiceBeforePress_ = -1;
};
