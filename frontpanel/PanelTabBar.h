// The front-panel window's tabs, one per panel: a strip that takes the whole
// list of names at once and lays it out in one pass. A window may have
// thousands of panels, and a tab bar that lays out every tab again for each
// one added or removed takes seconds to fill or to empty.
#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QStyleOptionTab;
class QToolButton;

namespace panel {

class TPanelTabBar : public QWidget {
 public:
  explicit TPanelTabBar(QWidget* parent = nullptr);

  // The tabs and the selected one (out of range: none); the same names again
  // only move the selection.
  void SetTabs(const std::vector<std::string>& names, int current);
  int count() const { return static_cast<int>(names_.size()); }
  QString tabText(int index) const;
  int currentIndex() const { return current_; }
  // Where the tab lies in the strip as it is scrolled now; empty out of range.
  QRect tabRect(int index) const;
  // The tab under a point of the strip, -1 for none.
  int tabAt(const QPoint& at) const;
  // The user chose another tab (a click, the wheel); it is selected already.
  std::function<void(int)> OnSelect;
  // How often the tabs were measured and placed: once for a new list of names,
  // however many tabs it holds.
  int Layouts() const { return layouts_; }
  // How often a changed list of names was taken over: once for a new list, however
  // many tabs were added to it on the way.
  int ListUpdates() const { return listUpdates_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // Each tab's width from its text, and its left edge, once the tabs changed.
  void Layout() const;
  // The arrows shown while the tabs are wider than the strip, and the selected tab in view.
  void UpdateScrolling();
  void ScrollToTab(int direction);
  void MakeVisible(int index);
  void Select(int index);
  void InitOption(QStyleOptionTab& option, int index) const;
  // The strip's width left for the tabs.
  int Room() const;
  int TotalWidth() const;
  const std::vector<int>& Edges() const;

  std::vector<std::string> names_;
  // Laid out when first asked for: a project read changes the tabs more than once.
  mutable bool laidOut_ = false;
  mutable std::vector<QString> texts_;
  // The left edge of each tab and, last, the right edge of the last one.
  mutable std::vector<int> edges_;
  mutable int tabHeight_ = 0;
  mutable int layouts_ = 0;
  int listUpdates_ = 0;
  int current_ = -1;
  int offset_ = 0;
  QToolButton* leftArrow_ = nullptr;
  QToolButton* rightArrow_ = nullptr;
};

}  // namespace panel
