// The scroll box of the circuit sheet, the library palette, the front panel and the
// property sheet: a scroll area with a zoom mode that turns scroll requests into zoom
// requests, an event after every scroll command, and a say in special keys.
#pragma once

#include <QScrollArea>

#include <cstdint>
#include <functional>

class QKeyEvent;

// Scroll commands as the desktop numbers them.
namespace sb {
constexpr std::uint16_t LineUp = 0, LineDown = 1, PageUp = 2, PageDown = 3, ThumbPosition = 4,
                        ThumbTrack = 5, Top = 6, Bottom = 7, EndScroll = 8;
}

class TScrollBoxEx : public QScrollArea {
 public:
  using TScrollNotifyEvent = std::function<void(TScrollBoxEx* sender, std::uint16_t code, bool horz)>;
  using TNotifyEvent = std::function<void(TScrollBoxEx* sender)>;
  using TWantSpecialKeyEvent = std::function<void(TScrollBoxEx* sender, int charCode, bool& wanted)>;
  using TKeyEvent = std::function<void(TScrollBoxEx* sender, QKeyEvent* event)>;

  explicit TScrollBoxEx(QWidget* parent = nullptr);

  // While the thumb is dragged the view follows it at once.
  bool SmoothScrolling = true;
  bool WillsteZoom = false;
  TScrollNotifyEvent OnScroll;
  TNotifyEvent OnZoomUp;
  TNotifyEvent OnZoomDown;
  TWantSpecialKeyEvent OnWantSpecialKey;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;

  // A scroll command on one bar, as the bars and the wheel send them.
  void ScrollCommand(std::uint16_t code, bool horz);
  // Whether the box takes a special key (arrows, Tab and the like) itself.
  bool WantsSpecialKey(int charCode);
  int ZoomDirection() const { return zoomDirection_; }

 protected:
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  void BarAction(int action, bool horz);
  int zoomDirection_ = 0;  // 0 none, 1 up, 2 down
  bool inCommand_ = false;
};
