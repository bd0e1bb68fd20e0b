/*
 * Runs the panel where a user renames a driver's pins and sets a pin's range or direction, and the
 * modal dialog around it. The panel works on the driver's own port vector through a pointer, so
 * changes land directly in the pins. Edited names stay in the grid until a port click, a pin click
 * or the closing of the dialog copies them back. Showing a pin ends in OnChange, and the configure
 * button goes to the driver's handler if there is one, else to a built-in dialog. One instance is
 * created and freed explicitly and hooks itself into the default driver dialog.
 */
#include "hardware/framework/DLG_PinPort.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>

#include "core/Format.h"
#include "core/Globals.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "hardware/framework/IO_Framework.h"
#include "platform/Dialogs.h"
#include "platform/LocaleFree.h"
#include "platform/QtText.h"
#include "platform/ui/Modal.h"

namespace {

// Owned here: made by CreatePinPortDlg, deleted by FreePinPortDlg and null outside that span,
// which the hooks and ShowPinPanelPorts test for.
TPinPortDlg* gDialog = nullptr;

std::string Fixed3(Extended v) { return LocalizeDecimalSeparator(numtext::Format("%.3Lf", v)); }

}  // namespace

TPinEdit::TPinEdit(QWidget* parent) : QWidget(parent) {
  resize(210, 274);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(5, 5, 5, 5);
  PortList = new QListWidget(this);
  PortList->setFixedHeight(65);
  layout->addWidget(PortList);
  Grid = new QTableWidget(0, 2, this);
  Grid->setColumnWidth(0, 70);
  Grid->horizontalHeader()->setStretchLastSection(true);
  Grid->verticalHeader()->setDefaultSectionSize(16);
  Grid->verticalHeader()->hide();
  Grid->setHorizontalHeaderLabels({QString::fromUtf8(ByLanguage("Anschluss", "Connection", "Connexion")),
                                   QString::fromUtf8(ByLanguage("Beschreibung", "Comment", "Commentaire"))});
  layout->addWidget(Grid, 1);
  PinBox = new QGroupBox(this);
  PinBox->setFixedHeight(78);
  auto* boxLayout = new QVBoxLayout(PinBox);
  boxLayout->setContentsMargins(6, 4, 6, 4);
  boxLayout->setSpacing(3);
  ConfigureBtn =
      new QPushButton(QString::fromUtf8(ByLanguage({"&Konfigurieren...", "&Configuration...", "&Configuration..."},
                                                   "&Configuration...")),
                      PinBox);
  ConfigureBtn->setFixedSize(120, 25);
  ConfigureBtn->setAutoDefault(false);
  boxLayout->addWidget(ConfigureBtn, 0, Qt::AlignHCenter);
  RangeLabel = new QLabel(PinBox);
  RangeLabel->setAlignment(Qt::AlignCenter);
  RangeLabel->setStyleSheet(QStringLiteral("color: rgb(128,128,128)"));
  boxLayout->addWidget(RangeLabel);
  layout->addWidget(PinBox);

  // These signals come from clicks, not from setCurrentRow or setCurrentCell, so the methods below
  // can move the selection without re-entering their own handlers.
  QObject::connect(PortList, &QListWidget::itemClicked, this,
                   [this](QListWidgetItem* item) { PortListClick(PortList->row(item)); });
  QObject::connect(Grid, &QTableWidget::cellClicked, this, [this](int row, int) { GridClick(row); });
  QObject::connect(ConfigureBtn, &QPushButton::clicked, this, [this] { ConfigureClick(); });
}

// Null before a list is set or when CurrentPort lies outside it, which spares the callers a range
// check.
TIOPort* TPinEdit::Shown() const {
  if (!Portliste || CurrentPort < 0 || CurrentPort >= static_cast<int>(Portliste->size())) return nullptr;
  return (*Portliste)[static_cast<std::size_t>(CurrentPort)].get();
}

// Keeps a pointer, not a copy, so the vector must outlive its use in the panel.
void TPinEdit::SetPortliste(std::vector<std::unique_ptr<TIOPort>>& ports) {
  Portliste = &ports;
  PortList->clear();
  for (auto& p : ports) PortList->addItem(Q(p->Name));
  if (ports.empty()) return;
  PortList->setCurrentRow(0);
  CurrentPort = 0;
  ShowPort(*ports.front());
}

// Fills one row per pin and selects the first. Column 0 is for display, since StorePinNames reads
// back column 1 alone. A port without pins gets a disabled, empty grid, no selected pin and
// CurrentRow -1, which tells GridClick that there is nothing to store.
void TPinEdit::ShowPort(TIOPort& port) {
  const int n = static_cast<int>(port.Pins.size());
  Grid->setEnabled(n > 0);
  Grid->setRowCount(n);
  for (int i = 0; i < n; ++i) {
    auto* shortName = new QTableWidgetItem(Q(port.Pins[static_cast<std::size_t>(i)]->ShortName));
    Grid->setItem(i, 0, shortName);
    Grid->setItem(i, 1, new QTableWidgetItem(Q(port.Pins[static_cast<std::size_t>(i)]->Name)));
  }
  if (n == 0) {
    SelectedPin = nullptr;
    ShowPin(nullptr);
    CurrentRow = -1;
    return;
  }
  Grid->setCurrentCell(0, 1);
  ShowPin(port.Pins.front().get());
  CurrentRow = 0;
}

void TPinEdit::ShowPin(TPin* pin) {
  SelectedPin = pin;
  if (pin) {
    PinBox->setVisible(true);
    ConfigureBtn->setEnabled(pin->Analog);
    PinBox->setTitle(Q(pin->Name + " [" + pin->ShortName + "]"));
    if (pin->Analog) {
      const char* dir = nullptr;
      if (pin->Direction == 0) dir = ByLanguage("(Eingang)", "(input)", "(Entrée)");
      if (pin->Direction == 1) dir = ByLanguage("(Ausgang)", "(output)", "(Sortie)");
      if (dir) RangeLabel->setText(Q(Fixed3(pin->Low) + " ... " + Fixed3(pin->High) + " " + dir));
    } else {
      RangeLabel->setText({});
    }
  } else {
    PinBox->setVisible(false);
    PinBox->setTitle({});
    ConfigureBtn->setEnabled(false);
  }
  // Comes last so that a handler can replace the range line just set, through SetInfoLine.
  if (OnChange) OnChange(this);
}

void TPinEdit::SetInfoLine(const std::string& text) { RangeLabel->setText(Q(text)); }
std::string TPinEdit::InfoLine() const { return RangeLabel->text().toStdString(); }

// Rows pair with pins by index, so the grid must still show this port. The loop stops at the
// shorter of the two, and a missing cell leaves that pin's name alone.
void TPinEdit::StorePinNames(TIOPort& port) {
  for (int i = 0; i < static_cast<int>(port.Pins.size()) && i < Grid->rowCount(); ++i)
    if (const QTableWidgetItem* item = Grid->item(i, 1))
      port.Pins[static_cast<std::size_t>(i)]->Name = item->text().toStdString();
}

void TPinEdit::PortListClick(int index) {
  if (!Portliste || index < 0 || index >= static_cast<int>(Portliste->size())) return;
  // The grid still holds the port being left, so its names are saved before ShowPort overwrites
  // the cells.
  if (TIOPort* shown = Shown()) StorePinNames(*shown);
  // The port is current before its first pin is shown: OnChange reads it.
  CurrentPort = index;
  if (PortList->currentRow() != index) PortList->setCurrentRow(index);
  ShowPort(*(*Portliste)[static_cast<std::size_t>(index)]);
}

// Saves the names of the whole grid, not just of the row being left, before showing the pin, so
// the box title carries a name just edited.
void TPinEdit::GridClick(int row) {
  TIOPort* shown = Shown();
  if (!shown) return;
  if (CurrentRow >= 0) StorePinNames(*shown);
  if (row < 0 || row >= static_cast<int>(shown->Pins.size())) return;
  ShowPin(shown->Pins[static_cast<std::size_t>(row)].get());
  CurrentRow = row;
}

void TPinEdit::ConfigureClick() {
  if (OnConfigure) {
    {
      // The pin's own dialog that the handler opens and frees is not the driver's dialog going.
      configuring_ = true;
      // Clears the flag on leaving the block even when the handler throws; otherwise OnDestroy
      // would go on keeping the handlers.
      struct TDone {
        bool& Flag;
        ~TDone() { Flag = false; }
      } done{configuring_};
      OnConfigure(this);
    }
    if (OnChange) OnChange(this);
    return;
  }
  TPin* pin = SelectedPin;
  if (!pin) return;
  TDefault_Dlg& dlg = Default_Dlg();
  dlg.HelpContext = 0;
  dlg.SetCaption(pin->Name);
  dlg.ShowPinBtn(false);
  // The rows edit local copies, and the pin changes on OK alone. List index 0 is input and 1 is
  // output, the same values as in Direction.
  if (pin->Mode3 == 1) {
    int direction = pin->Direction == 1 ? 1 : 0;
    const std::vector<std::string> items{Translate("Eingang"), Translate("Ausgang")};
    dlg.PropScrollbox->AddCombo(Translate("Richtung"), direction, items, 200);
    if (dlg.ShowModal() == mrOk) pin->Direction = direction == 1 ? 1 : 0;
  } else {
    std::string low = GeneralValueText(pin->Low, 15), high = GeneralValueText(pin->High, 15);
    dlg.PropScrollbox->AddRange(Translate("Bereich") + " [min/max]", low, high, 0);
    if (dlg.ShowModal() == mrOk) {
      Extended l = 0, h = 0;
      // Both texts must parse for either to count: 1 and 10 give that range, while 1 and abc set 0
      // to 5.
      if (numtext::ParseTypedNumber(low, l) && numtext::ParseTypedNumber(high, h)) {
        pin->Low = l;
        pin->High = h;
      } else {
        pin->Low = 0;
        pin->High = 5.0L;
      }
    }
  }
  // Runs after Cancel too: it redraws the box from the pin and fires OnChange.
  ShowPin(pin);
}

TPinPortDlg::TPinPortDlg() {
  setWindowTitle(QStringLiteral("Pins & Ports"));
  resize(225, 394);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 0);
  PinEdit = new TPinEdit(this);
  layout->addWidget(PinEdit, 1);
  auto* bottom = new QWidget(this);
  bottom->setFixedHeight(41);
  auto* buttons = new QHBoxLayout(bottom);
  OKBtn = new QPushButton(QStringLiteral("&OK"), bottom);
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(QString::fromUtf8(ByLanguage("&Abbrechen", "&Cancel", "&Annuler")), bottom);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  layout->addWidget(bottom);
  BindModalResult(OKBtn, mrOk);
  BindModalResult(CancelBtn, mrCancel);
}

void TPinPortDlg::FormShow() { PinEdit->PortListClick(0); }

// Clicking the current row again copies names edited since the last click into the pins. Without a
// current row, as for a port with no pins, nothing needs storing.
void TPinPortDlg::FormClose() {
  if (PinEdit->Grid->currentRow() >= 0) PinEdit->GridClick(PinEdit->Grid->currentRow());
}

int TPinPortDlg::Execute(const std::string& caption) {
  setWindowTitle(Q(caption));
  FormShow();
  const int result = ExecModal(*this);
  FormClose();
  return result;
}

TPinPortDlg* PinPortDlg() { return gDialog; }

// A second call does nothing. The hooks look up gDialog when they run, not when they are
// installed.
void CreatePinPortDlg() {
  if (gDialog) return;
  gDialog = new TPinPortDlg();
  TDefault_Dlg::PinPortDialog = [](const std::string& caption) {
    if (gDialog) gDialog->Execute(caption);
  };
  // The handlers belong to the driver's dialog; a pin's own dialog, which a
  // configure handler opens and frees, leaves them for the next press.
  TDefault_Dlg::OnDestroy = [] {
    if (!gDialog || gDialog->PinEdit->Configuring()) return;
    gDialog->PinEdit->OnConfigure = nullptr;
    gDialog->PinEdit->OnChange = nullptr;
  };
}

void FreePinPortDlg() {
  delete gDialog;
  gDialog = nullptr;
  TDefault_Dlg::PinPortDialog = nullptr;
  TDefault_Dlg::OnDestroy = nullptr;
}

// An empty handler stays empty, which makes ConfigureClick use its built-in dialog. The panel
// wrapper lives for one call, so a handler must not keep the reference.
std::function<void(TPinEdit*)> PinEditHandler(std::function<void(IPinPanel&)> handler) {
  if (!handler) return nullptr;
  return [handler = std::move(handler)](TPinEdit* edit) {
    TPinEditPanel panel(*edit);
    handler(panel);
  };
}

void ShowPinPanelPorts(std::vector<std::unique_ptr<TIOPort>>& ports) {
  if (gDialog && !ports.empty()) gDialog->PinEdit->SetPortliste(ports);
}
