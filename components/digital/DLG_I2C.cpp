/*
 * Edits the command sequence, loop count and clock option of an I2C master. A button's tag is at
 * once its index in kCaptions and Buttons and the edit code that AddBtnClick gives to
 * EditI2CProgram. That call changes Program, from which the list is then rebuilt, so the list is
 * only a view and Program holds the truth. EditInWindow copies the component's settings into the
 * dialog and back again on OK.
 */
#include "components/digital/DLG_I2C.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/digital/BT_I2C.h"
#include "core/Globals.h"
#include "core/Translate.h"
#include "platform/Dialogs.h"
#include "platform/GraphicsQt.h"
#include "platform/QtText.h"
#include "platform/ui/Modal.h"

namespace {

constexpr int kI2CHelp = 18757;

// Captions by tag, as the buttons are laid out: the commands, then the list editing.
constexpr const char* kCaptions[] = {"START",          "SEND READ ADRESS", "SEND WRITE ADRESS", "SEND DATA BYTE",
                                     "RECEIVE DATA BYTE", "STOP",          "ACKNOWLEDGE",       "WAIT ACKNOWLEDGE",
                                     "NO ACKNOWLEDGE", "LOOP START",       "LOOP END",          "DELETE",
                                     "UP",             "DOWN"};
// The order of the buttons in the dialog, by tag.
constexpr int kButtonOrder[] = {i2c::Start,           i2c::Stop,           i2c::SendWriteAddress, i2c::SendReadAddress,
                                i2c::SendDataByte,    i2c::WaitAcknowledge, i2c::ReceiveDataByte, i2c::Acknowledge,
                                i2c::NoAcknowledge,   i2c::LoopStart,      i2c::LoopEnd};

}  // namespace

TI2C_Dlg::TI2C_Dlg(QWidget* parent) : TForm(parent) {
  setObjectName("I2C_Dlg");
  setWindowTitle(Q("I2C MASTER"));
  HelpContext = kI2CHelp;

  gbProgramm = new QGroupBox(Q("I2C COMMAND SEQUENCE"), this);
  lbProgramm = new QListWidget(gbProgramm);
  lbProgramm->setFont(QFont(FontFamilyFor("Courier New")));
  lbProgramm->setSelectionMode(QAbstractItemView::SingleSelection);
  // The buttons are created in tag order, which makes Buttons[tag] valid for the layout below. The
  // tag is captured by value, since the loop variable is gone when a click arrives.
  for (int tag = 0; tag < static_cast<int>(std::size(kCaptions)); ++tag) {
    auto* button = new QToolButton(gbProgramm);
    button->setText(Q(kCaptions[tag]));
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(button, &QToolButton::clicked, this, [this, tag] { AddBtnClick(tag); });
    Buttons.push_back(button);
  }
  Label1 = new QLabel(Q("Loops:"), gbProgramm);
  LoopSpin = new QSpinBox(gbProgramm);
  LoopSpin->setRange(i2c::kMinLoops, i2c::kMaxLoops);

  auto* commands = new QVBoxLayout;
  for (int tag : kButtonOrder) commands->addWidget(Buttons[static_cast<std::size_t>(tag)]);
  auto* loops = new QHBoxLayout;
  loops->addWidget(Label1);
  loops->addWidget(LoopSpin, 1);
  commands->addLayout(loops);
  commands->addSpacing(8);
  // Editing buttons come last, apart from the commands, and use the same click handler.
  for (int tag : {i2c::Delete, i2c::Up, i2c::Down}) commands->addWidget(Buttons[static_cast<std::size_t>(tag)]);
  commands->addStretch(1);
  auto* group = new QHBoxLayout(gbProgramm);
  group->addWidget(lbProgramm, 1);
  group->addLayout(commands);

  cb_CLK = new QCheckBox(Q("Internal CLK"), this);
  OKBtn = new QPushButton(Q("&OK"), this);
  OKBtn->setDefault(true);
  Button2 = new QPushButton(Q("&Abbrechen"), this);
  BindModalResult(OKBtn, mrOk);
  BindModalResult(Button2, mrCancel);
  HelpBtn = new QToolButton(this);
  HelpBtn->setText(Q("?"));
  connect(HelpBtn, &QToolButton::clicked, this, [this] { ShowHelp(); });
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(cb_CLK);
  bottom->addStretch(1);
  bottom->addWidget(HelpBtn);
  bottom->addWidget(OKBtn);
  bottom->addWidget(Button2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(gbProgramm, 1);
  layout->addLayout(bottom);
  TranslateTexts();
  resize(520, 440);
}

void TI2C_Dlg::TranslateTexts() {
  // Only the Cancel button differs by language; for other columns its German text stays.
  if (LanguageColumn() == 1) Button2->setText(Q("&Cancel"));
  if (LanguageColumn() == 2) Button2->setText(Q("&Annuler"));
}

std::string TI2C_Dlg::CommandText(int code) { return I2CCommandText(code); }

// Clearing the list also loses the selection, so a caller that wants to keep one has to set it
// again.
void TI2C_Dlg::FillProgramList() {
  lbProgramm->clear();
  for (int code : Program) lbProgramm->addItem(QString::fromStdString(CommandText(code)));
}

// Returns -1 when nothing is selected, also for an empty program.
int TI2C_Dlg::Selected() const {
  const QList<QListWidgetItem*> items = lbProgramm->selectedItems();
  return items.isEmpty() ? -1 : lbProgramm->row(items.front());
}

void TI2C_Dlg::AddBtnClick(int tag) {
  // The result is the row to select after the edit; a negative one selects nothing. The list has
  // to be refilled first, as the row refers to the edited program.
  const int selected = EditI2CProgram(Program, Selected(), tag);
  FillProgramList();
  if (selected >= 0) lbProgramm->setCurrentRow(selected);
}

void TI2C_Dlg::showEvent(QShowEvent* event) {
  HelpBtn->setVisible(HelpAvailable());
  // Program is assigned after construction, so the list is filled when the dialog is shown.
  FillProgramList();
  TForm::showEvent(event);
}

// ---- the component's property dialog ----

int TBT_I2C_Master::EditInWindow() {
  TI2C_Dlg dialog;
  // The dialog edits its own copy of the program, so Cancel needs nothing undone.
  dialog.Program = Program;
  dialog.cb_CLK->setChecked(InternalClock);
  // The spin box limits the value to kMinLoops and kMaxLoops, so a count outside that range comes
  // back limited after OK.
  dialog.LoopSpin->setValue(LoopCount);
  const int result = ExecModal(dialog);
  if (result == mrOk) {
    Program = dialog.Program;
    InternalClock = dialog.cb_CLK->isChecked();
    LoopCount = dialog.LoopSpin->value();
  }
  return result;
}
