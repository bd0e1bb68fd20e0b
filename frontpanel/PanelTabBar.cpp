/*
 * Draws a row of tabs in the style's own look and scrolls it by pixels when it is wider than the
 * widget. SetTabs only stores the names and clears laidOut_; the first question about positions
 * reaches Layout through Edges(), which fills texts_, edges_ and tabHeight_ together. Painting,
 * hit testing and scrolling then search the sorted edges_, which count from the first tab's left
 * side, while offset_ is the edge position shown at the widget's left. Since tabHeight_ and texts_
 * hold good only after a layout, methods call Edges(), TotalWidth() or tabRect() before they read
 * them.
 */
#include "frontpanel/PanelTabBar.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QStyleOptionTab>
#include <QStyleOptionTabBarBase>
#include <QStylePainter>
#include <QTabBar>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

namespace panel {

TPanelTabBar::TPanelTabBar(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  leftArrow_ = new QToolButton(this);
  rightArrow_ = new QToolButton(this);
  leftArrow_->setArrowType(Qt::LeftArrow);
  rightArrow_->setArrowType(Qt::RightArrow);
  for (QToolButton* b : {leftArrow_, rightArrow_}) {
    // With auto-repeat a held arrow keeps sending clicked, so the strip goes on scrolling tab by
    // tab.
    b->setAutoRepeat(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->hide();
  }
  QObject::connect(leftArrow_, &QToolButton::clicked, this, [this] { ScrollToTab(-1); });
  QObject::connect(rightArrow_, &QToolButton::clicked, this, [this] { ScrollToTab(+1); });
}

void TPanelTabBar::SetTabs(const std::vector<std::string>& names, int current) {
  if (names != names_) {
    names_ = names;
    ++listUpdates_;
    laidOut_ = false;
    updateGeometry();
  }
  // OnSelect is not called here, so a listener may answer a selection with SetTabs without being
  // called again.
  current_ = current >= 0 && current < count() ? current : -1;
  // A hidden strip is laid out when it is shown.
  if (isVisible()) UpdateScrolling();
}

QString TPanelTabBar::tabText(int index) const {
  return index >= 0 && index < count() ? QString::fromStdString(names_[static_cast<std::size_t>(index)]) : QString();
}

void TPanelTabBar::InitOption(QStyleOptionTab& option, int index) const {
  option.initFrom(this);
  // initFrom copies the strip's own focus and hover state, which would otherwise show on all tabs
  // at once.
  option.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
  if (isActiveWindow()) option.state |= QStyle::State_Active;
  option.shape = QTabBar::RoundedNorth;
  option.tabIndex = index;
  // Layout passes -1 to get an option for the style's measures; the return keeps it away from
  // texts_, which is not filled at that point.
  if (index < 0 || index >= count()) return;
  // Has to come before texts_ is read: tabRect runs a layout that is still due.
  option.rect = tabRect(index);
  option.text = texts_[static_cast<std::size_t>(index)];
  if (index == current_) option.state |= QStyle::State_Selected;
  const bool first = index == 0, last = index == count() - 1;
  option.position = first && last ? QStyleOptionTab::OnlyOneTab
                    : first       ? QStyleOptionTab::Beginning
                    : last        ? QStyleOptionTab::End
                                  : QStyleOptionTab::Middle;
  // The test for index > 0 matters when nothing is selected: current_ is then -1, and tab 0 would
  // otherwise count as standing right after the selected tab.
  option.selectedPosition = index > 0 && index - 1 == current_ ? QStyleOptionTab::PreviousIsSelected
                            : index + 1 == current_            ? QStyleOptionTab::NextIsSelected
                                                               : QStyleOptionTab::NotAdjacent;
}

void TPanelTabBar::Layout() const {
  QStyleOptionTab option;
  InitOption(option, -1);
  const QFontMetrics metrics = fontMetrics();
  const int hspace = style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &option, this);
  const int vspace = style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &option, this);
  const int textHeight = metrics.height() + vspace;
  // Measured without a text first, so that a strip without names has a height as well.
  tabHeight_ = style()->sizeFromContents(QStyle::CT_TabBarTab, &option, QSize(hspace, textHeight), this).height();
  texts_.clear();
  texts_.reserve(names_.size());
  for (const std::string& name : names_) texts_.push_back(QString::fromStdString(name));
  // One entry more than there are tabs, starting with 0: widths 40, 60 and 50 give 0, 40, 100,
  // 150. An empty list still has the 0, so back() is valid and the total width is 0.
  edges_.assign(1, 0);
  edges_.reserve(texts_.size() + 1);
  // A name of Latin letters is as wide as its letters, each measured once: measuring
  // thousands of names whole shapes each, which costs more than the rest of a read.
  // Kerning only narrows such a text, so no name is cut. Others are measured whole.
  const QFontMetricsF letters(font());
  std::array<qreal, 0x300> advance;
  // -1 marks a character not measured yet, since 0 can be a real width.
  advance.fill(-1);
  const auto widthOf = [&](const QString& text) {
    qreal sum = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
      const char16_t c = text[i].unicode();
      // Characters from U+0300 on, where the combining marks begin, may not simply add up, so a
      // single one has the whole text measured.
      if (c >= advance.size()) return metrics.horizontalAdvance(text);
      // A single "&" marks the next letter as the tab's key and is not shown.
      if (c == u'&' && (++i >= text.size() || text[i] != u'&')) {
        --i;
        continue;
      }
      qreal& a = advance[c];
      if (a < 0) a = letters.horizontalAdvance(QChar(c));
      sum += a;
    }
    // Rounded up once for the whole text, so fractions of a pixel do not cut it.
    return static_cast<int>(std::ceil(sum));
  };
  // Tabs whose texts are as wide are as large: the style is asked once for each width.
  std::unordered_map<int, QSize> byTextWidth;
  for (const QString& text : texts_) {
    const int textWidth = widthOf(text);
    auto [size, fresh] = byTextWidth.try_emplace(textWidth);
    if (fresh) {
      option.text = text;
      size->second =
          style()->sizeFromContents(QStyle::CT_TabBarTab, &option, QSize(textWidth + hspace, textHeight), this);
      tabHeight_ = std::max(tabHeight_, size->second.height());
    }
    edges_.push_back(edges_.back() + size->second.width());
  }
  laidOut_ = true;
  ++layouts_;
}

const std::vector<int>& TPanelTabBar::Edges() const {
  if (!laidOut_) Layout();
  return edges_;
}

int TPanelTabBar::TotalWidth() const { return Edges().back(); }

int TPanelTabBar::Room() const {
  // isHidden() asks for the arrows' own state, so the answer is right even while the strip itself
  // is not on screen.
  const int arrows = leftArrow_->isHidden() ? 0 : leftArrow_->width() + rightArrow_->width();
  return std::max(0, width() - arrows);
}

void TPanelTabBar::UpdateScrolling() {
  // Compared with the full width, not with Room(): the arrows take room themselves and would
  // otherwise influence whether they are needed.
  const bool overflow = TotalWidth() > width();
  if (overflow) {
    const int w = style()->pixelMetric(QStyle::PM_TabBarScrollButtonWidth, nullptr, this);
    const int h = std::min(height(), tabHeight_);
    leftArrow_->setGeometry(width() - 2 * w, 0, w, h);
    rightArrow_->setGeometry(width() - w, 0, w, h);
  }
  // The arrows must have their size and visibility before MakeVisible, which asks Room() for what
  // they leave. A strip of 250 with arrows of 16 keeps 218 for the tabs.
  leftArrow_->setVisible(overflow);
  rightArrow_->setVisible(overflow);
  if (!overflow) offset_ = 0;
  MakeVisible(current_);
}

// Scrolls by the least that brings the tab into view: with room 200 and offset 0, a tab from 180
// to 260 gives offset 60. An index of -1 moves to no tab and only limits the offset and refreshes
// the arrows.
void TPanelTabBar::MakeVisible(int index) {
  const int room = Room();
  if (index >= 0 && index < count()) {
    const int left = Edges()[static_cast<std::size_t>(index)];
    const int right = Edges()[static_cast<std::size_t>(index) + 1];
    if (left < offset_) offset_ = left;
    else if (right > offset_ + room) offset_ = right - room;
  }
  // Pulls the offset back when the list got shorter or the strip wider, so no gap opens behind the
  // last tab.
  offset_ = std::clamp(offset_, 0, std::max(0, TotalWidth() - room));
  leftArrow_->setEnabled(offset_ > 0);
  rightArrow_->setEnabled(offset_ < TotalWidth() - room);
  update();
}

void TPanelTabBar::ScrollToTab(int direction) {
  // The edges are sorted: the next edge out of view on that side becomes the strip's edge.
  const int room = Room();
  const std::vector<int>& edges = Edges();
  if (direction < 0) {
    // Both searches pass over an edge that lies exactly on the border, so a click always moves on
    // while there is more to show. With edges 0, 80, 170, 260 and room 150, two clicks to the
    // right give offsets 20 and 110, and one to the left then gives 80.
    const auto it = std::lower_bound(edges.begin(), edges.end(), offset_);
    offset_ = it == edges.begin() ? 0 : *(it - 1);
  } else {
    const auto it = std::upper_bound(edges.begin(), edges.end(), offset_ + room);
    if (it != edges.end()) offset_ = *it - room;
  }
  // Passes -1, not current_, or the selected tab would be pulled back into view and undo the
  // scrolling.
  MakeVisible(-1);
}

QRect TPanelTabBar::tabRect(int index) const {
  if (index < 0 || index >= count()) return {};
  const std::vector<int>& edges = Edges();
  const int left = edges[static_cast<std::size_t>(index)];
  return QRect(left - offset_, 0, edges[static_cast<std::size_t>(index) + 1] - left, tabHeight_);
}

int TPanelTabBar::tabAt(const QPoint& at) const {
  const std::vector<int>& edges = Edges();
  // Points from Room() on belong to the arrows, even where a tab continues beneath them.
  if (at.x() < 0 || at.x() >= Room() || at.y() < 0 || at.y() >= tabHeight_) return -1;
  // Finds the first edge right of the point; the tab begins one edge earlier. With edges 0, 80,
  // 170 the position 80 belongs to tab 1, and 170 or more gives index 2, which is no tab.
  const auto it = std::upper_bound(edges.begin(), edges.end(), at.x() + offset_);
  const auto index = static_cast<int>(it - edges.begin()) - 1;
  return index >= 0 && index < count() ? index : -1;
}

// Clicks beside the tabs arrive as -1 and are dropped, as is the tab already selected. The state
// is complete before OnSelect runs, so a listener sees the new currentIndex().
void TPanelTabBar::Select(int index) {
  if (index < 0 || index >= count() || index == current_) return;
  current_ = index;
  MakeVisible(index);
  if (OnSelect) OnSelect(index);
}

QSize TPanelTabBar::sizeHint() const {
  const int total = TotalWidth();
  return {total, tabHeight_};
}

QSize TPanelTabBar::minimumSizeHint() const {
  const int arrows = 2 * style()->pixelMetric(QStyle::PM_TabBarScrollButtonWidth, nullptr, this);
  const int total = TotalWidth();
  // Room for both arrows and 75 pixels of tabs, or less when all tabs together are narrower.
  return {std::min(total, arrows + 75), tabHeight_};
}

void TPanelTabBar::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionTabBarBase base;
  base.initFrom(this);
  base.shape = QTabBar::RoundedNorth;
  QStyleOptionTab probe;
  probe.shape = QTabBar::RoundedNorth;
  const int overlap = style()->pixelMetric(QStyle::PM_TabBarBaseOverlap, &probe, this);
  base.rect = QRect(0, height() - overlap, width(), overlap);
  const std::vector<int>& edges = Edges();
  base.tabBarRect = QRect(-offset_, 0, TotalWidth(), tabHeight_);
  base.selectedTabRect = tabRect(current_);
  if (overlap > 0) painter.drawPrimitive(QStyle::PE_FrameTabBarBase, base);
  // Set only after the base line is drawn, which runs the full width; the tabs stop where the
  // arrows begin.
  painter.setClipRect(QRect(0, 0, Room(), height()));
  // Only the tabs in view; the selected one last, on top of its neighbours.
  const auto first = std::upper_bound(edges.begin(), edges.end(), offset_) - edges.begin() - 1;
  QStyleOptionTab option;
  for (int i = static_cast<int>(std::max<std::ptrdiff_t>(first, 0));
       i < count() && edges[static_cast<std::size_t>(i)] < offset_ + Room(); ++i) {
    if (i == current_) continue;
    InitOption(option, i);
    painter.drawControl(QStyle::CE_TabBarTabShape, option);
    painter.drawControl(QStyle::CE_TabBarTabLabel, option);
  }
  if (current_ >= 0) {
    InitOption(option, current_);
    painter.drawControl(QStyle::CE_TabBarTabShape, option);
    painter.drawControl(QStyle::CE_TabBarTabLabel, option);
  }
}

void TPanelTabBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  Select(tabAt(event->position().toPoint()));
}

void TPanelTabBar::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
  if (delta == 0 || count() == 0) return;
  // One tab per event, however far the wheel turned. At either end the clamp returns the current
  // tab, which Select ignores; with no selection both directions lead to tab 0.
  Select(std::clamp(current_ + (delta > 0 ? -1 : 1), 0, count() - 1));
}

void TPanelTabBar::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  UpdateScrolling();
}

void TPanelTabBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  UpdateScrolling();
}

void TPanelTabBar::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Both change the measured widths and heights, so the edges are stale although the names are the
  // same.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    laidOut_ = false;
    updateGeometry();
    if (isVisible()) UpdateScrolling();
  }
}

}  // namespace panel
