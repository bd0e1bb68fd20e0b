// The plot widget of the chart recorders: curves over a grid with a value scale
// on the left and a time (or x) scale below, a unit and an axis label, comments
// pinned to data points, zoom and pan with the mouse, soft scrolling while a
// recording runs, printing through the shared print preview and a copy for the
// clipboard. It holds no samples: each curve refers to its owner's.
#pragma once

#include <QWidget>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/XorFigures.h"
#include "core/ui/PrintService.h"
#include "instruments/GrafScales.h"
#include "instruments/SamplePoint.h"
#include "platform/Graphics.h"
#include "platform/Timer.h"

class TGraf;
class TPreviewDlg;

// A part of the widget that paints itself through a canvas.
class TGrafPart : public QWidget {
 public:
  explicit TGrafPart(QWidget* parent) : QWidget(parent) {}
  // Screen painting, called by the paint event; `dirty` is the area it asks for.
  virtual void Paint(TCanvas& canvas, const TRect& dirty) = 0;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A text label of the plot panel (unit and axis label): its own font, sized to its text.
class TGrafLabel : public TGrafPart {
 public:
  explicit TGrafLabel(QWidget* parent, std::string caption);
  std::string Caption;
  TFont Font;
  TColor Color = clr::BtnFace;
  void SetCaption(std::string caption);
  void SetFont(const TFont& font);
  // Width and height to fit the text.
  void AutoSize();

 public:
  void Paint(TCanvas& canvas, const TRect& dirty) override;
};

// The panel that holds grid, curves, comments, labels and the x scale; the
// rubber band is drawn over all of them.
class TPlotPanel : public QWidget {
 public:
  explicit TPlotPanel(QWidget* parent);
  TColor Color = clr::BtnFace;
  void SetColor(TColor color);
  TXorOverlay Overlay;
  // The topmost child that shows the overlay.
  QWidget* OverlayWidget;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class TKommentar : public QWidget {
 public:
  TKommentar(QWidget* plotPanel);
  std::function<void(TKommentar&)> OnMoved;
  std::function<void(TKommentar&)> OnDelete;
  Extended LabelX = 0, LabelY = 0;    // data coordinates of the top-left corner
  Extended AnchorX = 0, AnchorY = 0;  // the data point it is pinned to
  bool DragActive = false;
  TPoint DragStart;
  bool IgnoreNextMove = false;
  bool MarkedForDeletion = false;
  std::string Caption;
  TFont Font;
  TColor Color = clr::White;

  void SetCaption(std::string caption);
  // The size follows the text; after a font change too.
  void AutoSize();

  void MouseDown(TPoint p);
  void MouseMove(TPoint p);
  void MouseUp();
  // Opens the comment's dialog.
  void Edit();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// The plot area: grid, zero lines, comment connectors, the rubber band and the
// mouse read-out.
class TRaster : public TGrafPart {
 public:
  TRaster(TGraf& graf, TPlotPanel* plotPanel);
  ~TRaster() override;

  std::function<void()> OnZoom;
  std::unique_ptr<TSelector> Selector;
  TDateTime StartTime = 0;
  Extended XStep = 2, YStep = 5;
  Extended XMin = -1.2L, XMax = 11.2L, YMax = 11.2L, YMin = -1.5L;
  std::vector<TKommentar*> Comments;
  TTimer DeletionTimer;
  std::uint8_t TimeMode = tmZeit;
  bool Locked = false;
  bool SelectionDisabled = false;
  TColor GridColor = 0xC0C0C0;
  TColor ZeroLineColor = clr::Black;
  std::string XReadout, YReadout;
  std::function<void()> OnPosition;

  int XToPixel(Extended x) const;
  int YToPixel(Extended y) const;
  Extended PixelToX(int px) const;
  Extended PixelToY(int py) const;

  // Sorts each pair; a range that is no number, too small or too large changes nothing.
  void SetRange(Extended x1, Extended x2, Extended y1, Extended y2);
  void RecomputeSteps();
  void PlaceComment(TKommentar& k) const;
  TKommentar* AddComment(int px, int py);
  void CommentMoved(TKommentar& k);
  void DeleteMarkedComment(TKommentar& k);
  // The deletion timer's tick: frees the first marked comment.
  void DeletionTimerTick();
  // Frees every comment (the owner clears a recording).
  void ClearComments();

  void MouseDown(TPoint p, bool left);
  void MouseMove(TPoint p);
  void MouseUp(TPoint p, bool left);
  void DblClick(TPoint p);

  // The printout at scale s, the canvas's origin on the grid's top-left corner.
  void PrintTo(TCanvas& canvas, double s, bool blackAndWhite, bool background) const;

  // A soft scroll leaves this strip at the right edge to paint.
  int StripWidth = 0;
  void Paint(TCanvas& canvas, const TRect& dirty) override;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  TGraf& graf_;
  TPlotPanel* panel_;
};

// What the two scales share: their font, and dragging them pans or zooms the widget.
class TGrafScale : public TGrafPart {
 public:
  TGrafScale(TGraf& graf, QWidget* parent, bool horizontal);
  TFont Font;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TGraf& graf_;
  bool horizontal_;
};

class TXScale : public TGrafScale {
 public:
  TXScale(TGraf& graf, QWidget* parent);
  TDateTime StartTime = 0;
  double Step = 10.0;
  double XMin = -1.2, XMax = 11.2;
  std::uint8_t TimeMode = tmZeit;
  TColor TextColor = clr::Black;

  int XToPixel(double x) const;
  void SetRange(double x1, double x2);
  void RecomputeStep();
  void PrintTo(TCanvas& canvas, double s, bool blackAndWhite) const;
  void Paint(TCanvas& canvas, const TRect& dirty) override;
};

class TYScale : public TGrafScale {
 public:
  TYScale(TGraf& graf, QWidget* parent);
  double Step = 5.0;
  double YMax = 11.2, YMin = -1.5;
  TColor BackgroundColor = clr::White;  // printouts only
  TColor TextColor = clr::Black;
  TColor Color = clr::BtnFace;

  int YToPixel(double y) const;
  void SetRange(double y1, double y2);
  void RecomputeStep();
  // The labels with the ticks they belong to, the zero tick exact.
  std::vector<double> Ticks() const;
  void PrintTo(TCanvas& canvas, double s, bool blackAndWhite, bool background) const;
  void Paint(TCanvas& canvas, const TRect& dirty) override;
};

// One curve: a polyline over the plot area through the points its display list
// names in the owner's samples.
class TKurve : public TGrafPart {
 public:
  explicit TKurve(QWidget* plotPanel);
  double XMin = -1.2, XMax = 11.2, YMax = 11.2, YMin = -1.5;
  std::string Name = "Kurve";
  std::string LabelText;
  TColor Color = clr::Red;
  int PenWidth = 0;
  // The owner's samples (kept contiguous by the owner) and the indices of those shown.
  const std::vector<TSamplePoint>* Samples = nullptr;
  std::vector<std::size_t> DisplayList;

  void SetRange(double x1, double x2, double y1, double y2);
  TPoint Map(const TSamplePoint& p) const;
  // The points of the display list that exist.
  std::vector<TPoint> Points() const;
  // The last n segments, when the list holds at least n + 1 points.
  void DrawLastSegments(TCanvas& canvas, int n) const;
  void PrintTo(TCanvas& canvas, double s, bool blackAndWhite) const;

  // Set by a soft scroll: the next paint of the right strip draws only the newest segments.
  int PendingSegments = 0;

 public:
  void Paint(TCanvas& canvas, const TRect& dirty) override;
};

enum TBevelCut { bvNone, bvLowered, bvRaised };

// Where DrawTo draws.
struct TDrawTarget {
  enum TKind { Printer, Bitmap, Preview } Kind = Bitmap;
  int Width = 0;
  int Height = 0;
};

class TGraf : public QWidget {
 public:
  explicit TGraf(QWidget* owner = nullptr);
  ~TGraf() override;

  TTimeMode TimeMode() const { return timeMode_; }
  void SetTimeMode(TTimeMode mode);
  TDateTime StartZeit() const { return startZeit_; }
  void SetStartZeit(TDateTime start);
  std::function<void()> OnZoomChanged;

  bool YDragActive = false;
  bool XDragActive = false;
  TPoint LastMouse;

  TPlotPanel* PlotPanel;
  QWidget* XStrip;
  TRaster* Raster;
  std::vector<TKurve*> Curves;
  TXScale* XScale;
  TYScale* YScale;

  double MinY = -1e20, MaxY = 1e20, MinX = -1e33, MaxX = 1e33;
  bool AutoZoom = false;
  TPreviewDlg* Preview = nullptr;
  TPrintSettings PrintSettings;
  TGrafLabel* AxisLabel;
  TGrafLabel* UnitLabel;
  bool RecordingLock = false;
  bool SoftScroll = true;
  QWidget* PlaybackCursor;

  TBevelCut BevelOuter = bvRaised;
  TBevelCut BevelInner = bvLowered;
  int BorderWidth = 4;
  int BevelWidth = 1;
  // Applies the bevels and border after an owner changed them.
  void ApplyFrame();

  // Clamped to the zoom limits and sorted; a range that is no number, too small or
  // too large changes nothing and fires nothing.
  void SetRange(double xLow, double xHigh, double yLow, double yHigh);
  TKurve* AddCurve();
  void ApplyRasterRange();
  void ZoomYIn();
  void ZoomYOut();
  void ZoomXIn();
  void ZoomXOut();
  void ScrollBy(int pixels);

  int ShowPrintPreview();
  void Print();
  void CopyToClipboard();
  void DrawTo(TCanvas& canvas, bool blackAndWhite, bool background, const TDrawTarget& target);

  // The scales' mouse, in their own pixels.
  void YScaleMouseDown(TPoint p, bool left);
  void YScaleMouseMove(TPoint p, bool shift);
  void XScaleMouseDown(TPoint p, bool left);
  void XScaleMouseMove(TPoint p, bool shift);
  void ScaleMouseUp();
  bool YDragAllowed() const { return !(RecordingLock && AutoZoom); }
  bool XDragAllowed() const { return !RecordingLock; }

  // Lays the parts out, re-applies their ranges and sizes the labels.
  void Relayout();
  // The owner's background on the plot panel, both labels and the value scale.
  void SetBackground(TColor color);
  // The text colour of both labels and both scales.
  void SetTextColor(TColor color);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  int FrameInset() const;
  // Both ends of one axis towards or away from the centre, range times `factor`.
  void ZoomAxis(bool yAxis, double factor);
  void PrintHeadlineAndLabels(TCanvas& canvas, double s, bool blackAndWhite, bool background);

  TTimeMode timeMode_ = tmZeit;
  TDateTime startZeit_ = 0;
};
