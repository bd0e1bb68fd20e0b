// The media elements of the front panel: the slide projector, which shows one
// picture of its slide list; the media player, which plays a sound or video file
// and paints the video's frame itself; and the web browser, whose control lives in
// a child window remade at CurrentUrl whenever the element changes its parent.
// Their components (frontpanel/bound/BT_Media.h) drive them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frontpanel/FP_Element.h"
#include "platform/Browser.h"
#include "platform/Graphics.h"
#include "platform/Media.h"

// ---- slide projector ----

class TProjektor : public TPanelElement {
 public:
  TProjektor();

  // Picture file paths, slide 1 first.
  std::vector<std::string> Slides;
  // The slide shown, 1-based; 0 or less: none.
  int PictureIndex() const { return pictureIndex_; }
  // Above the number of slides it shows the last one; a missing or unreadable file
  // hides the picture. The width follows the picture's proportions at the height.
  void SetPictureIndex(int n);
  bool PictureShown() const { return shown_; }
  const TBitmap& Picture() const { return picture_; }

  void Paint(TCanvas& canvas) override;
  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  int EditProperties() override;
  std::vector<std::string> NamedFiles() const override { return Slides; }

 private:
  int pictureIndex_ = 0;
  bool shown_ = false;
  TBitmap picture_;
};

// The dotted rectangle inside the frame of the media elements: black while editing,
// in the panel colour at run time.
void PaintMediaFrame(TFP_Element& element, TCanvas& canvas, bool clearBrush);

// ---- media player ----

class TMediPlayer : public TPanelElement {
 public:
  // The element and the hot key's action (3, "= RST").
  using TResetHook = std::function<void(TMediPlayer* sender, int action)>;
  TMediPlayer();

  // FileName is the element's media file.
  media::TMediaPlayer Player;
  // Set by the component at every start; the "= RST" hot key calls it.
  TResetHook MediaResetHook;

  // Opens the file again, to be shown inside the frame; a video pauses at its middle frame.
  void OpenMedia();
  void HotkeyAction(THotkey* hotkey);
  // Where the video is painted: the client area inset by the frame width.
  TRect DisplayRect() const;

  void Paint(TCanvas& canvas) override;
  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  int EditProperties() override;
  void ClearContents() override;
  bool IsPublished() const override { return false; }
  void ElementResized(int oldWidth, int oldHeight, int newWidth, int newHeight) override;
};

// ---- web browser ----

class TFP_Browser : public TPanelElement {
 public:
  TFP_Browser();
  ~TFP_Browser() override;

  std::string HomeUrl;
  // Where a new control goes; the component keeps it at the page shown.
  std::string CurrentUrl;
  // nullptr while the element has no parent, and always in a build without a browser.
  browser::IBrowserControl* Control() const { return control_.get(); }
  // The notice a build without a browser paints in the element.
  static std::string NoBrowserNotice();

  // Destroys the control, takes the parent and, with one, makes a new control at
  // CurrentUrl (HomeUrl when empty) with an empty history.
  void SetParent(QWidget* parent) override;
  void Paint(TCanvas& canvas) override;
  // The control's own rendering of the page goes into snapshots.
  void PaintToBitmap(TBitmap& bitmap) override;
  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  int EditProperties() override;
  // A link to the page, named by its title (or its address).
  void WriteImageHtml(TStringList& lines) override;

 private:
  TRect ControlRect() const;
  std::unique_ptr<browser::IBrowserControl> control_;
};
