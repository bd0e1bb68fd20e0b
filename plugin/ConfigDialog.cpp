/*
 * Builds the controls and ties them to the settings block the caller passed in. A user action
 * writes its field straight into that block and then calls Refresh, which loads the controls from
 * the block again, so the block holds the state and the controls mirror it. The device list is the
 * exception: it is set once from the stored filter and Refresh leaves it alone.
 */
#include "plugin/ConfigDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "plugin/ConfigBlock.h"
#include "plugin/Plugin.h"

namespace quilomid {

namespace {

constexpr const char* kAnyDevice = "Any Device";

// Dialog units of the 8-point dialog font as pixels.
QRect Units(int x, int y, int w, int h) { return QRect(x * 3 / 2, y * 13 / 8, w * 3 / 2, h * 13 / 8); }

template <class W>
W* Place(W* widget, int x, int y, int w, int h) {
  widget->setGeometry(Units(x, y, w, h));
  return widget;
}

// Highest bit first, with a gap between the halves: 0xA5 gives "1010 0101".
QString Bits(int byte) {
  QString s;
  for (int bit = 7; bit >= 0; --bit) {
    s += (byte >> bit) & 1 ? '1' : '0';
    if (bit == 4) s += ' ';
  }
  return s;
}

}  // namespace

// The block pointer is kept and the bytes are not copied, so the caller's memory must outlive the
// dialog. Signals are connected last, so the selections made while building run no handler.
ConfigDialog::ConfigDialog(std::uint8_t* block, const std::vector<std::string>& devices, QWidget* parent)
    : QDialog(parent), block_(block) {
  setWindowTitle("Quilo Mid Configuration");
  setFixedSize(Units(0, 0, 463, 192).size());
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->size().width() / 2 - 200, screen->size().height() / 2 - 200);

  auto* deviceLabel = Place(new QLabel("Device:", this), 12, 8, 25, 10);
  Device = Place(new QComboBox(this), 48, 6, 144, 14);
  // The dialog units fit the font the dialog was drawn in; a desktop font that runs
  // wider must not cut the label, so it grows, and the list moves right if it must.
  const QSize text = deviceLabel->sizeHint();
  deviceLabel->resize(std::max(deviceLabel->width(), text.width()), std::max(deviceLabel->height(), text.height()));
  // Two units are 3 pixels. The label starts at 18 and the list at 72, so the list moves once the
  // label is 52 pixels wide or more: its right edge is then 69, and 69 + 3 reaches 72.
  const int gap = Units(2, 0, 0, 0).x();
  if (deviceLabel->geometry().right() + gap >= Device->x())
    Device->move(deviceLabel->geometry().right() + gap + 1, Device->y());
  for (const std::string& name : devices) Device->addItem(QString::fromStdString(name));

  auto* digital = Place(new QGroupBox("Digital Port Configuration", this), 7, 23, 167, 129);
  Ports = new QListWidget(this);
  Ports->setGeometry(Units(13, 39, 108, 37));
  Ports->addItems({"DP-0", "DP-1", "DP-2"});
  for (int i = 0; i < 8; ++i) {
    // Box i stands for bit 7 - i of the chosen port; LineClicked and Refresh rely on the same
    // mapping.
    Lines[i] = new QCheckBox(QString("IO-%1").arg(7 - i), this);
    Lines[i]->setObjectName(QString("IO-%1").arg(7 - i));
    Lines[i]->setGeometry(Units(126, i < 7 ? 38 + 14 * i : 134, 41, 12));
  }
  for (int p = 0; p < 3; ++p) Masks[p] = Place(new QLabel(this), 13, 84 + 17 * p, 108, 8);
  // The group box is a sibling of the controls inside it, not their parent, so it goes to the
  // bottom of the stack and cannot cover them.
  digital->lower();

  auto* analog = Place(new QGroupBox("Analog Input Configuration", this), 178, 23, 278, 129);
  analog->lower();
  Pairs = new QListWidget(this);
  Pairs->setGeometry(Units(185, 39, 110, 94));
  for (int k = 0; k < kPairs; ++k) Pairs->addItem(QString("AI-%1 / AI-%2").arg(2 * k).arg(2 * k + 1));
  Combine = Place(new QCheckBox("Combine", this), 301, 39, 148, 12);
  FirstRangeLabel = Place(new QLabel(this), 301, 55, 80, 8);
  FirstRange = Place(new QComboBox(this), 382, 53, 66, 14);
  SecondRangeLabel = Place(new QLabel(this), 301, 70, 80, 8);
  SecondRange = Place(new QComboBox(this), 382, 68, 66, 14);
  // The position in the list is the range code stored in the block, so the order is fixed:
  // External must stay at index 4, kExternalRange.
  for (QComboBox* c : {FirstRange, SecondRange})
    c->addItems({"+/- 10V", "+/- 1V", "+/- 100mV", "+/- 10mV", "External"});

  Place(new QGroupBox("Counter Configuration", this), 7, 156, 168, 29)->lower();
  CounterEnabled = Place(new QCheckBox("Enabled", this), 14, 168, 154, 12);
  OK = Place(new QPushButton("OK", this), 406, 171, 50, 14);
  OK->setDefault(true);

  Block b(block_);
  // The list was filled from the same vector, so the index ChooseByFilter returns fits it, and its
  // -1 clears the selection.
  const std::string filter = b.Filter();
  // The device the start opens for this filter; none when the start would find none.
  Device->setCurrentIndex(filter.empty() ? 0 : ChooseByFilter(filter, devices));
  Ports->setCurrentRow(0);
  Pairs->setCurrentRow(0);
  FirstRange->setCurrentIndex(0);
  SecondRange->setCurrentIndex(0);
  Refresh();

  // Only OK ends with 1; Escape and closing the window go through reject and give 2. The block has
  // been edited by then in either case.
  connect(OK, &QPushButton::clicked, this, [this] { done(1); });
  // The signals activated and clicked come from the user alone, not from setCurrentIndex or
  // setChecked, so Refresh can set the controls without writing back to the block.
  connect(Device, &QComboBox::activated, this, [this] { DeviceChosen(); });
  for (int i = 0; i < 8; ++i) connect(Lines[i], &QCheckBox::clicked, this, [this, i] { LineClicked(i); });
  // This signal also follows changes made by code, but Refresh does not move the rows, so it
  // cannot call itself through here.
  connect(Ports, &QListWidget::currentRowChanged, this, [this] { Refresh(); });
  connect(Pairs, &QListWidget::currentRowChanged, this, [this] { Refresh(); });
  connect(Combine, &QCheckBox::clicked, this, [this](bool on) {
    Block(block_).SetCombined(Pairs->currentRow(), on);
    Refresh();
  });
  // The first box serves two fields: for row 2 it sets the pair's range when combined, otherwise
  // the range of AI-4.
  connect(FirstRange, &QComboBox::activated, this, [this](int index) {
    Block b(block_);
    const int k = Pairs->currentRow();
    if (b.Combined(k)) b.SetPairRange(k, index);
    else b.SetInputRange(2 * k, index);
    Refresh();
  });
  connect(SecondRange, &QComboBox::activated, this, [this](int index) {
    Block b(block_);
    const int k = Pairs->currentRow();
    if (!b.Combined(k)) b.SetInputRange(2 * k + 1, index);
    Refresh();
  });
  connect(CounterEnabled, &QCheckBox::clicked, this, [this](bool on) {
    Block(block_).SetCounterEnabled(on);
    Refresh();
  });
}

// "Any Device" is stored as an empty filter, which makes the start take the first device found.
void ConfigDialog::DeviceChosen() {
  Block b(block_);
  // At most 127 characters are taken; the filter keeps 31 of them and its terminator.
  const std::string text = Device->currentText().left(127).toStdString();
  b.SetFilter(text == kAnyDevice ? std::string() : text);
  PluginLog("Set serial to : " + b.Filter());
  Refresh();
}

// Box 2 with DP-1 chosen gives 7 - 2 + 8 = 13, so it switches IO-13. The other bits of the mask
// are kept.
void ConfigDialog::LineClicked(int box) {
  Block b(block_);
  const int bit = 7 - box + 8 * Ports->currentRow();
  std::uint32_t mask = b.IoMask();
  if (Lines[box]->isChecked()) mask |= 1u << bit;
  else mask &= ~(1u << bit);
  b.SetIoMask(mask);
  Refresh();
}

void ConfigDialog::Refresh() {
  const Block b(block_);
  // No selected row counts as the first one, which keeps the shift below from going negative.
  const int p = std::max(0, Ports->currentRow());
  const int byte = static_cast<int>(b.IoMask() >> (8 * p)) & 0xFF;
  for (int i = 0; i < 8; ++i) {
    // DP-2 has four lines: the upper boxes still show their bits.
    Lines[i]->setEnabled(i >= 4 || p != 2);
    Lines[i]->setChecked((byte >> (7 - i)) & 1);
  }
  for (int port = 0; port < 3; ++port)
    Masks[port]->setText(QString("DP-%1: ").arg(port) + Bits(static_cast<int>(b.IoMask() >> (8 * port)) & 0xFF));
  CounterEnabled->setChecked(b.CounterEnabled());
  const int k = std::max(0, Pairs->currentRow());
  const bool combined = b.Combined(k);
  Combine->setChecked(combined);
  SecondRangeLabel->setEnabled(!combined);
  SecondRange->setEnabled(!combined);
  if (combined) {
    FirstRangeLabel->setText("Range:");
    // A stored code beyond the list shows an empty box instead of a wrong range; the block keeps
    // the code until the user picks another.
    FirstRange->setCurrentIndex(b.PairRange(k) < FirstRange->count() ? b.PairRange(k) : -1);
    SecondRangeLabel->setText("-");
    SecondRange->setCurrentIndex(-1);
  } else {
    FirstRangeLabel->setText(QString("Range AI-%1:").arg(2 * k));
    FirstRange->setCurrentIndex(b.InputRange(2 * k) < FirstRange->count() ? b.InputRange(2 * k) : -1);
    SecondRangeLabel->setText(QString("Range AI-%1:").arg(2 * k + 1));
    SecondRange->setCurrentIndex(b.InputRange(2 * k + 1) < SecondRange->count() ? b.InputRange(2 * k + 1) : -1);
  }
}

}  // namespace quilomid
