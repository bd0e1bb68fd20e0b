/*
 * Lets the user choose a host, an OPC server, an update rate and an ordered list of that server's
 * items. Showing the window lists the servers and browses the one whose name matches the text in
 * the box; a choice in the box browses again and starts an empty selection. The item buttons move
 * entries into and within the used list, and UpdateButtons runs after each such change. The
 * setters should be called before Execute, because showing the window already uses the host and
 * server texts.
 */
#include "hardware/framework/DLG_OPC.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/Globals.h"
#include "core/Translate.h"
#include "platform/Opc.h"
#include "platform/QtText.h"
#include "platform/ui/Modal.h"

namespace {

QGroupBox* Group(QWidget* parent, const char* caption) {
  auto* g = new QGroupBox(QString::fromUtf8(caption), parent);
  return g;
}

}  // namespace

TOPCclientDlg::TOPCclientDlg(QWidget* parent) : TForm(parent) {
  setObjectName(QStringLiteral("OPCclientDlg"));
  setWindowTitle(QStringLiteral("OPC Data Access 2.0 Client"));
  setFixedSize(640, 480);
  HelpContext = 36006;
  auto* grid = new QGridLayout(this);

  GroupBox1 = Group(this, "Connect to host (Name or IP, empty for local host)");
  auto* hostRow = new QHBoxLayout(GroupBox1);
  HostEdit = new QLineEdit(GroupBox1);
  BrowseBtn = new QPushButton(QStringLiteral("&Browse"), GroupBox1);
  BrowseBtn->hide();
  hostRow->addWidget(HostEdit);
  hostRow->addWidget(BrowseBtn);

  GroupBox2 = Group(this, "Connect to OPC DA2 server (installed on host)");
  auto* serverRow = new QHBoxLayout(GroupBox2);
  cbServers = new QComboBox(GroupBox2);
  cbServers->setEditable(true);
  serverRow->addWidget(cbServers);

  GroupBox3 = Group(this, "Update rate");
  auto* rateRow = new QHBoxLayout(GroupBox3);
  seUpdateRate = new QSpinBox(GroupBox3);
  seUpdateRate->setRange(10, 100000);
  seUpdateRate->setSingleStep(50);
  seUpdateRate->setValue(500);
  Label1 = new QLabel(QStringLiteral("ms"), GroupBox3);
  rateRow->addWidget(seUpdateRate);
  rateRow->addWidget(Label1);

  GroupBox4 = Group(this, "Items available at OPC server");
  auto* itemsBox = new QVBoxLayout(GroupBox4);
  lbItems = new QListWidget(GroupBox4);
  itemsBox->addWidget(lbItems);

  GroupBox5 = Group(this, "Items selected for Korvix");
  auto* usedBox = new QVBoxLayout(GroupBox5);
  lbUsedItems = new QListWidget(GroupBox5);
  usedBox->addWidget(lbUsedItems);

  auto* buttons = new QVBoxLayout;
  AddBtn = new QPushButton(QStringLiteral("&Add"), this);
  DelBtn = new QPushButton(QStringLiteral("&Delete"), this);
  ClearBtn = new QPushButton(QStringLiteral("&Clear"), this);
  UpBtn = new QPushButton(QStringLiteral("&Up"), this);
  DownBtn = new QPushButton(QStringLiteral("D&own"), this);
  for (QPushButton* b : {AddBtn, DelBtn, ClearBtn, UpBtn, DownBtn}) buttons->addWidget(b);
  buttons->addStretch();

  auto* closeRow = new QHBoxLayout;
  OKBtn = new QPushButton(QStringLiteral("OK"), this);
  CancelBtn = new QPushButton(QStringLiteral("Abb&rechen"), this);
  closeRow->addStretch();
  closeRow->addWidget(OKBtn);
  closeRow->addWidget(CancelBtn);
  // The numbers bound to the two buttons are the results by which a caller of Execute tells OK
  // from Cancel.
  BindModalResult(OKBtn, 1);
  BindModalResult(CancelBtn, 2);

  grid->addWidget(GroupBox1, 0, 0, 1, 3);
  grid->addWidget(GroupBox2, 1, 0, 1, 2);
  grid->addWidget(GroupBox3, 1, 2);
  grid->addWidget(GroupBox4, 2, 0);
  grid->addLayout(buttons, 2, 1);
  grid->addWidget(GroupBox5, 2, 2);
  grid->addLayout(closeRow, 3, 0, 1, 3);
  grid->setRowStretch(2, 1);

  // The activated signal comes only from the user's choice, not from setCurrentIndex. FormShow and
  // SetServerText can therefore set the box without emptying the used items.
  connect(cbServers, &QComboBox::activated, this, [this](int) { cbServersChange(true); });
  connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtnClick(); });
  connect(lbItems, &QListWidget::itemDoubleClicked, this, [this] { AddBtnClick(); });
  connect(DelBtn, &QPushButton::clicked, this, [this] { DelBtnClick(); });
  connect(ClearBtn, &QPushButton::clicked, this, [this] { ClearBtnClick(); });
  connect(UpBtn, &QPushButton::clicked, this, [this] { UpBtnClick(); });
  connect(DownBtn, &QPushButton::clicked, this, [this] { DownBtnClick(); });
  connect(lbItems, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
  connect(lbUsedItems, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
  // Must follow the creation of all controls, since the text table takes their pointers.
  ApplyLanguage();
  UpdateButtons();
}

TOPCclientDlg::~TOPCclientDlg() = default;

// The constructor's texts are English except for the Cancel button, so language 1 changes that one
// and returns. Language 2 takes the French column and any other value the German one.
void TOPCclientDlg::ApplyLanguage() {
  const int language = globals::LanguageIndex;
  if (language == 1) {
    CancelBtn->setText(QStringLiteral("&Cancel"));
    return;
  }
  // A null German text means the constructor's caption already serves, as for the Cancel button.
  // French is a std::string because some entries are put together from Translate at run time.
  struct TTexts {
    QWidget* Control;
    const char* German;
    std::string French;
  };
  const TTexts texts[] = {
      {GroupBox1, "Verbinden mit Host (Name oder IP, leer für lokalen PC)", "Connexion hôte (Nom ou IP, vide pour hôte local)"},
      {GroupBox2, "Verbinden OPC DA2 Server-Anwendung", "Connexion serveur OPC DA2 (installé sur hôte)"},
      {GroupBox3, nullptr, "Freq. MAJ"},
      {GroupBox4, "Verfügbare Werte vom Server", "Dispositifs disponibles sur serveur OPC"},
      {GroupBox5, "Ausgewählte Werte für Korvix", "Dispositifs sélectionnés pour Korvix"},
      {AddBtn, "&Hinzufügen", "&" + Translate("Hinzufügen")},
      {DelBtn, "&Entfernen", "&" + Translate("Löschen")},
      {ClearBtn, "Liste &löschen", "&" + Translate("Löschen") + " liste"},
      {BrowseBtn, "&Computer suchen...", "&Chercher ordinateur..."},
      {UpBtn, "A&uf", "&Haut"},
      {DownBtn, "&Ab", "&Bas"},
      {CancelBtn, nullptr, "&Annuler"},
  };
  for (const TTexts& t : texts) {
    const QString text = language == 2 ? Q(t.French) : t.German ? QString::fromUtf8(t.German) : QString();
    if (text.isEmpty()) continue;
    if (auto* g = qobject_cast<QGroupBox*>(t.Control))
      g->setTitle(text);
    else if (auto* b = qobject_cast<QPushButton*>(t.Control))
      b->setText(text);
  }
}

void TOPCclientDlg::ListServers() {
  std::vector<std::string> servers;
  try {
    servers = OpcBackend().ListServers(HostEdit->text().toStdString());
  } catch (const EOpcError&) {
  }
  // Clearing an editable box also clears its text, so what was typed is saved first. Adding to an
  // empty box selects the first entry, which index -1 undoes; that empties the text again, so the
  // saved text has to be set last. A failed query leaves the list empty but the text intact.
  const QString text = cbServers->currentText();
  cbServers->clear();
  for (const std::string& s : servers) cbServers->addItem(Q(s));
  cbServers->setCurrentIndex(-1);
  cbServers->setEditText(text);
}

void TOPCclientDlg::BrowseItems() {
  lbItems->clear();
  // The old connection is released before a new one is tried. After a failed connect server_ is
  // therefore empty and no items of the former server remain in the list.
  server_.reset();
  try {
    server_ = OpcBackend().Connect(HostEdit->text().toStdString(), ServerText());
    for (const std::string& id : server_->BrowseItems()) lbItems->addItem(Q(id));
  } catch (const EOpcError&) {
    // A server that cannot be reached offers no items; the selection stays.
  }
  UpdateButtons();
}

// currentRow is -1 when nothing is current. With three used items row 0 allows Down only, row 1
// both directions and row 2 Up only.
void TOPCclientDlg::UpdateButtons() {
  const int used = lbUsedItems->currentRow();
  AddBtn->setEnabled(lbItems->currentRow() >= 0);
  DelBtn->setEnabled(used >= 0);
  ClearBtn->setEnabled(lbUsedItems->count() > 0);
  UpBtn->setEnabled(used > 0);
  DownBtn->setEnabled(used >= 0 && used < lbUsedItems->count() - 1);
}

void TOPCclientDlg::FormShow() {
  ListServers();
  // findText gives -1 when the text matches no listed server; cbServersChange then returns without
  // connecting.
  const int at = cbServers->findText(cbServers->currentText());
  cbServers->setCurrentIndex(at);
  cbServersChange(false);
}

void TOPCclientDlg::showEvent(QShowEvent* event) {
  TForm::showEvent(event);
  FormShow();
}

// A choice made in the box clears the used items, even when the same server is picked again. The
// call from FormShow passes false, so a selection set before the window opened survives.
void TOPCclientDlg::cbServersChange(bool fromBox) {
  UpdateButtons();
  if (cbServers->currentIndex() < 0) return;
  if (fromBox) lbUsedItems->clear();
  BrowseItems();
}

void TOPCclientDlg::AddBtnClick() {
  // The text is copied and the available list keeps its item, so adding it twice gives two
  // entries.
  if (QListWidgetItem* item = lbItems->currentItem()) lbUsedItems->addItem(item->text());
  UpdateButtons();
}

void TOPCclientDlg::DelBtnClick() {
  // takeItem passes ownership to the caller, hence the delete. With no current row it returns
  // null, and deleting null does nothing.
  delete lbUsedItems->takeItem(lbUsedItems->currentRow());
  UpdateButtons();
}

void TOPCclientDlg::ClearBtnClick() {
  lbUsedItems->clear();
  UpdateButtons();
}

void TOPCclientDlg::UpBtnClick() {
  const int row = lbUsedItems->currentRow();
  if (row > 0) {
    // The item is taken out before insertItem runs, so the target counts in the shortened list.
    // Moving C up in A, B, C leaves A, B and inserts at 1, giving A, C, B.
    lbUsedItems->insertItem(row - 1, lbUsedItems->takeItem(row));
    // Taking the item out made another row current; selecting the moved one again lets repeated
    // clicks carry it further.
    lbUsedItems->setCurrentRow(row - 1);
  }
  UpdateButtons();
}

void TOPCclientDlg::DownBtnClick() {
  const int row = lbUsedItems->currentRow();
  if (row >= 0 && row < lbUsedItems->count() - 1) {
    // Row + 1 is right although the list is one shorter for the moment: moving A down in A, B, C
    // leaves B, C and inserts at 1, giving B, A, C.
    lbUsedItems->insertItem(row + 1, lbUsedItems->takeItem(row));
    lbUsedItems->setCurrentRow(row + 1);
  }
  UpdateButtons();
}

// The result follows the order of the list, which the user sets with Up and Down.
std::vector<std::string> TOPCclientDlg::UsedItems() const {
  std::vector<std::string> items;
  for (int i = 0; i < lbUsedItems->count(); ++i) items.push_back(lbUsedItems->item(i)->text().toStdString());
  return items;
}

void TOPCclientDlg::SetUsedItems(const std::vector<std::string>& items) {
  lbUsedItems->clear();
  for (const std::string& id : items) lbUsedItems->addItem(Q(id));
  UpdateButtons();
}

std::string TOPCclientDlg::ServerText() const { return cbServers->currentText().toStdString(); }

void TOPCclientDlg::SetServerText(const std::string& text) {
  // Dropping the current entry also empties the text, so the new text is set after it. No server
  // is contacted here; that waits until the window is shown.
  cbServers->setCurrentIndex(-1);
  cbServers->setEditText(Q(text));
}

std::string TOPCclientDlg::HostText() const { return HostEdit->text().toStdString(); }
void TOPCclientDlg::SetHostText(const std::string& text) { HostEdit->setText(Q(text)); }
int TOPCclientDlg::UpdateRate() const { return seUpdateRate->value(); }
// QSpinBox holds the value within the range set in the constructor, 10 to 100000: a rate of 5
// becomes 10, and UpdateRate then returns 10.
void TOPCclientDlg::SetUpdateRate(int ms) { seUpdateRate->setValue(ms); }
void TOPCclientDlg::SetCaption(const std::string& caption) { setWindowTitle(Q(caption)); }

int TOPCclientDlg::Execute() { return ExecModal(*this); }

TOPCclientDlg& OPCclientDlg() { return ApplicationWindow<TOPCclientDlg>(); }
