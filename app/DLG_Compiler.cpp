/*
 * Builds the compile dialog in code and keeps its report list. The constructor sets German texts,
 * which FormCreate replaces for other languages; the two compile buttons only forward to
 * callbacks. The browse button composes the target path from a chosen folder and TargetFolderName,
 * so that name has to be set before browsing. During a compile the caller reports through AddLine
 * and AppendToLastLine and can read the result back with Lines.
 */
#include "app/DLG_Compiler.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>

#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/QtText.h"

// Goes through QString because its toLower works on Unicode letters; lowering single bytes would
// miss letters stored in several bytes.
std::string LowerName(const std::string& text) { return Q(text).toLower().toStdString(); }

TCompiler::TCompiler(QWidget* parent) : TForm(parent) {
  setObjectName(QStringLiteral("Compiler"));
  setWindowTitle(QStringLiteral("Compiler"));
  HelpContext = 45000;
  setFixedSize(448, 387);

  Label5 = new QLabel(Q("Der Compiler macht aus Ihrem Projekt ein eigenständiges Programm, das auch ohne Korvix "
                        "lauffähig ist..."),
                      this);
  Label5->setWordWrap(true);
  Label1 = new QLabel(Q("Das Projekt wird in diesen Ordner compiliert. Der Ordner wird ggf. anglegt."), this);
  Label1->setWordWrap(true);
  CompilePath = new QLineEdit(this);
  SpeedButton1 = new QToolButton(this);
  SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
  Label2 = new QLabel(Q("Name der ausführbaren Datei: (ohne Endung)"), this);
  FileEdit = new QLineEdit(this);
  // A program on this system has no extension.
  Label3 = new QLabel(QString(), this);
  Label4 = new QLabel(Q("Status:"), this);
  StatusLines = new QListWidget(this);
  CancelBtn = new QPushButton(Q("&Schliessen"), this);
  StartBtn = new QPushButton(Q("Compilieren + &Starten"), this);
  CompileBtn = new QPushButton(Q("&Compilieren"), this);
  CompileBtn->setDefault(true);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label5);
  layout->addWidget(Label1);
  auto* pathRow = new QHBoxLayout;
  pathRow->addWidget(CompilePath, 1);
  pathRow->addWidget(SpeedButton1);
  layout->addLayout(pathRow);
  layout->addWidget(Label2);
  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(FileEdit, 1);
  nameRow->addWidget(Label3);
  layout->addLayout(nameRow);
  layout->addWidget(Label4);
  layout->addWidget(StatusLines, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(CancelBtn);
  buttons->addStretch(1);
  buttons->addWidget(StartBtn);
  buttons->addWidget(CompileBtn);
  layout->addLayout(buttons);

  // Only this button is bound to a modal result here; the compile buttons leave the dialog open,
  // so the report can be read.
  BindModalResult(CancelBtn, mrCancel);
  connect(CompileBtn, &QPushButton::clicked, this, [this] {
    // Tested at the click, so the handler may be bound after construction; without one the button
    // does nothing.
    if (OnCompileClick) OnCompileClick();
  });
  connect(StartBtn, &QPushButton::clicked, this, [this] {
    if (OnStartClick) OnStartClick();
  });
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
  // Last, because it writes to labels and buttons that must exist by then.
  FormCreate();
}

void TCompiler::FormCreate() {
  // Column 0 is German, whose texts the constructor has already set; this is why the first entry
  // of the tables below can be null.
  if (LanguageColumn() <= 0) return;
  Label5->setText(Q(ByLanguage({nullptr,
                                "The compiler creates an executable file from your project, that can be run without "
                                "having Korvix installed.",
                                "Le compilateur créé un fichier exécutable à partir de votre projet, lequel pourra "
                                "être lancé sans avoir besoin de disposer de Korvix."},
                               "")));
  Label1->setText(Q(ByLanguage({nullptr,
                                "The project is compiled to this directory. The directory will be created, if "
                                "necessary.",
                                "Le projet est compilé dans ce répertoire. Le répertoire sera créé, si nécessaire."},
                               "")));
  Label2->setText(Q(ByLanguage(
      {nullptr, "Name of executable file. (without extension)", "Nom du fichier exécutable. (sans extension)"}, "")));
  CancelBtn->setText(Q(ByLanguage({nullptr, "&Close", "&Fermer"}, "")));
  // In English &Close already uses C as its shortcut, so this button takes O.
  CompileBtn->setText(Q(ByLanguage({nullptr, "C&ompile", "C&ompiler"}, "")));
  StartBtn->setText(Q(ByLanguage({nullptr, "Compile + &Run", "Compiler + &Exécuter"}, "")));
}

void TCompiler::showEvent(QShowEvent* event) {
  // Lines added before the dialog is shown are lost here; a report has to start after the show.
  StatusLines->clear();
  TForm::showEvent(event);
}

void TCompiler::SpeedButton1Click() {
  // The browser opens at the folder in the path field; the compile folder itself is
  // mostly not made yet, and a folder that does not exist would leave the browser
  // wherever it was last: it opens at the nearest folder of that path that exists.
  std::filesystem::path start = files::NativePath(CompilePath->text().toStdString());
  // A trailing slash leaves an empty file name, so it is dropped first; otherwise the first step
  // up would only remove the slash. From "/work/out/demo/" with only "/work" present, the search
  // goes over "/work/out/demo" and "/work/out" to "/work". It stops at the root, which is its own
  // parent, and at an empty path.
  if (!start.has_filename()) start = start.parent_path();
  while (!start.empty() && !files::DirectoryExists(start) && start.has_relative_path()) start = start.parent_path();
  std::string folder = start.string();
  // On cancel the path field keeps its text.
  if (!SelectDirectory({}, folder, this)) return;
  // Adds the separator only where it is missing: "/work" and "Compilation_Demo" become
  // "/work/compilation_demo/", and the root folder gets no double slash.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  // Only the folder the compile makes is lower-cased: the chosen one is spelled as it exists.
  CompilePath->setText(Q(folder + LowerName(TargetFolderName) + "/"));
}

void TCompiler::AddLine(const std::string& text) {
  StatusLines->addItem(Q(text));
  StatusLines->scrollToBottom();
  // Draws immediately instead of waiting for the event loop, which does not run while a compile
  // handler is still working.
  StatusLines->repaint();
}

void TCompiler::AppendToLastLine(const std::string& text) {
  // With no line yet there is nothing to extend, and the index below would be -1.
  if (StatusLines->count() == 0) return AddLine(text);
  QListWidgetItem* last = StatusLines->item(StatusLines->count() - 1);
  last->setText(last->text() + Q(text));
  StatusLines->repaint();
}

std::vector<std::string> TCompiler::Lines() const {
  std::vector<std::string> lines;
  // Returns copies in list order, including text appended later, so the result stays valid after
  // the list is cleared.
  for (int i = 0; i < StatusLines->count(); ++i) lines.push_back(StatusLines->item(i)->text().toStdString());
  return lines;
}
