// The free panel elements that belong to no component: a scale with ticks, a
// text label, a bevel frame or line, a picture and a filled shape. The design
// writes them in its own block; only the picture can be published.
#pragma once

#include <string>

#include "core/Text.h"
#include "frontpanel/FP_Element.h"

enum TOrientierung : std::uint8_t { rechts = 0, links = 1, oben = 2, unten = 3 };

class TSkale : public TPanelElement {
 public:
  TSkale();
  std::int16_t SKTeile = 20;
  std::int16_t SKGrossSchritt = 5;
  std::int16_t SKGrossStart = 1;
  TOrientierung SKOrientierung = oben;
  TColor TickColor = 0;
  // Limited to 1 ... 100.
  void SetSKTeile(int value);
  void SetSKGrossSchritt(int value);
  void SetSKGrossStart(int value);
  // Between a vertical and a horizontal orientation width and height change places.
  void SetOrientation(TOrientierung value);

  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  void Paint(TCanvas& canvas) override;
  int EditProperties() override;
  bool IsPublished() const override { return false; }
};

enum TLabelAlignment : std::int32_t { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };

class TBeschriftung : public TPanelElement {
 public:
  TBeschriftung();
  TFont Font;
  TLabelAlignment Alignment = taLeftJustify;
  // At most 60 characters.
  const std::string& Text() const { return text_.Text(); }
  void SetText(std::string_view text) { text_.SetText(text); }

  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  void Paint(TCanvas& canvas) override;
  int EditProperties() override;
  bool IsPublished() const override { return false; }

 private:
  TRawShortString<60> text_;
  TRawShortString<31> fontName_;
};

enum TBevelShape : std::uint8_t { bsBox = 0, bsFrame = 1, bsTopLine = 2, bsBottomLine = 3, bsLeftLine = 4, bsRightLine = 5 };
enum TBevelStyle : std::uint8_t { bsLowered = 0, bsRaised = 1 };

class TRahmen : public TPanelElement {
 public:
  TRahmen();
  TBevelShape Shape = bsBox;
  TBevelStyle Style = bsLowered;

  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  void Paint(TCanvas& canvas) override;
  int EditProperties() override;
  bool IsPublished() const override { return false; }
};

class TLogo : public TPanelElement {
 public:
  TLogo();
  const std::string& FileName() const { return fileName_.Text(); }
  // Resolves the name, stores the resolved one and shows its picture, or the placeholder.
  void LoadPicture(const std::string& storedName);
  const TBitmap& Picture() const { return picture_; }
  bool HasPlaceholder() const { return placeholder_; }
  // The element takes the picture's size plus the frame.
  void FitToPicture();

  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  void Paint(TCanvas& canvas) override;
  int EditProperties() override;
  void EditFrame() override;
  std::vector<std::string> NamedFiles() const override { return {FileName()}; }

 private:
  void ShowPlaceholder();
  TRawShortString<255> fileName_;
  TBitmap picture_;
  bool placeholder_ = true;
};

enum TShapeType : std::uint8_t {
  stRectangle = 0,
  stSquare = 1,
  stRoundRect = 2,
  stRoundSquare = 3,
  stEllipse = 4,
  stCircle = 5
};

class TFlaeche : public TPanelElement {
 public:
  TFlaeche();
  TShapeType Shape = stRectangle;
  TColor BrushColor = 0xFFFFFF;
  TColor PenColor = 0;
  std::int16_t PenWidth = 1;

  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  void Paint(TCanvas& canvas) override;
  int EditProperties() override;
  bool IsPublished() const override { return false; }
};
