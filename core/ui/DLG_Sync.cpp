/*
 * Builds two modal dialogs in which byte sequences are typed as text, and shows the resulting
 * bytes in hexadecimal while the person types. Each text change runs the dialog's change method,
 * which passes the field text through HexPreview or FramePreview to ParseByteSequence and puts the
 * formatted line into MonitorMemo. The same method runs on every show. The helpers at the top
 * create the parts both dialogs have in common, and the typed text itself stays in the public edit
 * fields.
 */
#include "core/ui/DLG_Sync.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>

#include "core/ByteSequence.h"
#include "core/Translate.h"
#include "platform/Dialogs.h"
#include "platform/QtText.h"

namespace {

// Characters, not bytes: " <Donnée>" holds one that takes two.
std::string CutPreview(const std::string& line) {
  // A byte takes three characters in the preview, so 255 characters hold 85 bytes.
  return QString::fromStdString(line).left(kPreviewMaxLength).toStdString();
}

std::string HexBytes(std::string_view text) {
  std::string line;
  // The unsigned 8-bit type keeps each value within two digits, which fit hex with their
  // terminator. Every byte brings its own leading space, so bytes 13 and 16 give " 0D 10" and two
  // results can be joined without a separator.
  for (std::uint8_t b : ParseByteSequence(text)) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", b);
    line += ' ';
    line += hex;
  }
  return line;
}

// Shows the help text like a label: disabled, it takes neither focus nor selection, and without
// frame and viewport fill it blends into the dialog.
QPlainTextEdit* ExplanationMemo(QWidget* parent, const char* text) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setPlainText(Q(text));
  memo->setReadOnly(true);
  memo->setEnabled(false);
  memo->setFrameShape(QFrame::NoFrame);
  memo->setBackgroundRole(QPalette::Button);
  memo->viewport()->setAutoFillBackground(false);
  // The height follows the line breaks in the text, plus one spare line: the 11 lines of
  // kSyncText, unwrapped, make 12 line heights. Set the text before this line, or the count is
  // that of an empty document.
  memo->setFixedHeight(memo->fontMetrics().lineSpacing() * (memo->document()->lineCount() + 1));
  return memo;
}

QPlainTextEdit* PreviewMemo(QWidget* parent) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setReadOnly(true);
  memo->setEnabled(false);
  memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // Room for about four wrapped lines; the 8 extra pixels leave space for frame and margins.
  memo->setFixedHeight(memo->fontMetrics().lineSpacing() * 4 + 8);
  return memo;
}

QLineEdit* SequenceEdit(QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  // The limit counts typed characters, not the bytes they stand for: "127" uses three of the 200
  // for one byte.
  edit->setMaxLength(kByteSequenceMaxLength);
  return edit;
}

// Hands the new buttons back through the two references, so the caller's members are valid only
// after this call. The form's layout must exist by then, as the row is appended to it.
void AddButtons(TForm* form, QVBoxLayout* layout, QPushButton*& ok, QPushButton*& cancel) {
  ok = new QPushButton(Q("&OK"), form);
  ok->setDefault(true);
  cancel = new QPushButton(Q("&Abbrechen"), form);
  form->BindModalResult(ok, mrOk);
  form->BindModalResult(cancel, mrCancel);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(ok);
  row->addWidget(cancel);
  layout->addLayout(row);
}

// German, English, French, the same order as the arguments of the three-text ByLanguage calls
// below.
const TLanguageTexts kSyncText = {
    "Sobald die Synchronzeichenkette empfangen wird,\n"
    "werden die zuvor empfangenen Zeichen interpretiert.\n\n"
    "Für die Definition der Synchronzeichenkette \n"
    "können Sie verwenden:\n\n"
    "  - Textkonstanten in Anführungszeichen z.B.\"HALLO\"\n"
    "  - Bytewerte als Zahl z.B. 127\n"
    "  - Bytewerte in Hexdarstellung z.B. $0D $10\n\n"
    "Trennen Sie Werte mit Leerzeichen.",
    "When the sync. bytes are recognised\n"
    "previously received data is being\n"
    "interpreted immediately.\n\n"
    "Enter the sync. bytes in the folling format:\n\n"
    "- Text constants in quotation marks: \"Hello\"\n"
    "- Byte value in decimal format: 127\n"
    "- Byte value in hexadecimal format: $0D $10\n\n"
    "Separate values with SPACE.",
    "Lorsque les octets de sync. sont reconnus\n"
    "les données préalablement reçues\n"
    "seront immédiatement interprétées.\n\n"
    "Entrez les octets de sync. aux formats suivants:\n\n"
    "- Texte entre parenthèses: \"Hello\"\n"
    "- Valeur au format décimal: 127\n"
    "- Valeur au format héxadécimal: $0D $10\n\n"
    "Séparez les valeur avec un ESPACE."};

// Seven lines in each language; a line added here also makes the dialog taller, since
// ExplanationMemo counts them.
const TLanguageTexts kFrameText = {
    "Für Pre-/Suffix können Sie verwenden:\n\n"
    "  - Textkonstanten in Anführungszeichen z.B.\"HALLO\"\n"
    "  - Bytewerte als Zahl z.B. 127\n"
    "  - Bytewerte in Hexdarstellung z.B. $0D $10\n\n"
    "Trennen Sie Werte mit Leerzeichen.",
    "Enter Prefix and Suffix in the following format:\n\n"
    "- Text constants in quotation marks: \"Hello\"\n"
    "- Byte value in decimal format: 127\n"
    "- Byte value in hexadecimal format: $0D $10\n\n"
    "Separate values with SPACE.",
    "Saisissez le Préfixe et le Suffixe aux formats suivants:\n\n"
    "- Texte entre parenthèses: \"Hello\"\n"
    "- Valeur décimale: 127\n"
    "- Valeur héxadécimale: $0D $10\n\n"
    "Séparez les valeurs avec un ESPACE."};
}  // namespace

std::string HexPreview(std::string_view text) { return CutPreview(HexBytes(text)); }

std::string FramePreview(std::string_view prefix, std::string_view suffix) {
  // The cut applies to the joined line, so a prefix of 85 bytes or more pushes the placeholder and
  // the suffix out. In English, prefix $02 and suffix $03 give " 02 <Data> 03".
  return CutPreview(HexBytes(prefix) + ByLanguage(" <Wert>", " <Data>", " <Donnée>") + HexBytes(suffix));
}

TSync_Dlg::TSync_Dlg(QWidget* parent) : TForm(parent) {
  setWindowTitle(Q(ByLanguage("Synchronzeichen definieren", "Define sync. bytes", "Definir octets sync.")));
  auto* layout = new QVBoxLayout(this);
  Memo1 = ExplanationMemo(this, ByLanguage(kSyncText, kSyncText[0]));
  Label1 = new QLabel(Q(ByLanguage("Definition der Synchronzeichenkette::", "Sync. bytes definition:",
                                   "Définition octets sync.:")), this);
  SynchronEdit = SequenceEdit(this);
  Monitor = new QLabel(Q(ByLanguage("Synchronzeichen (HEX):", "Preview sync. bytes [HEX]",
                                    "Vue-préliminaire octets sync. [HEX]")), this);
  MonitorMemo = PreviewMemo(this);
  layout->addWidget(Memo1);
  layout->addWidget(Label1);
  layout->addWidget(SynchronEdit);
  layout->addWidget(Monitor);
  layout->addWidget(MonitorMemo);
  AddButtons(this, layout, Button2, Button1);
  // AddButtons gives the button a German caption; this puts the one for the language in use in its
  // place and so has to follow that call.
  Button1->setText(Q(ByLanguage("&Abbrechen", "&Cancel", "&Annuler")));
  connect(SynchronEdit, &QLineEdit::textChanged, this, [this] { SynchronEditChange(); });
  // Taken last, so that the height hint covers all the rows added above.
  resize(420, sizeHint().height());
}

void TSync_Dlg::SynchronEditChange() {
  MonitorMemo->setPlainText(QString::fromStdString(HexPreview(SynchronEdit->text().toStdString())));
}

void TSync_Dlg::showEvent(QShowEvent* event) {
  // textChanged is not emitted when a field is set to the text it already has, so the preview is
  // brought up to date here before the dialog appears.
  SynchronEditChange();
  TForm::showEvent(event);
}

TFrame_Dlg::TFrame_Dlg(QWidget* parent) : TForm(parent) {
  setWindowTitle(Q(ByLanguage("Übertragung einrahmen", "Frame parameters", "Paramètres trame")));
  auto* layout = new QVBoxLayout(this);
  Memo1 = ExplanationMemo(this, ByLanguage(kFrameText, kFrameText[0]));
  Label1 = new QLabel(Q(ByLanguage("Präfix (wird vor dem Wert gesendet)", "Prefix (send before data)",
                                   "Préfixe (envoyé avant la donnée)")), this);
  PrefixEdit = SequenceEdit(this);
  Label2 = new QLabel(Q(ByLanguage("Suffix (wird nach dem Wert gesendet)", "Suffix (send after data)",
                                   "Suffixe (envoyé après la donnée)")), this);
  SuffixEdit = SequenceEdit(this);
  Monitor = new QLabel(Q(ByLanguage("Übertragungsvorschau (HEX):", "Preview [HEX]", "Vue-péliminaire [HEX]")), this);
  MonitorMemo = PreviewMemo(this);
  layout->addWidget(Memo1);
  layout->addWidget(Label1);
  layout->addWidget(PrefixEdit);
  layout->addWidget(Label2);
  layout->addWidget(SuffixEdit);
  layout->addWidget(Monitor);
  layout->addWidget(MonitorMemo);
  AddButtons(this, layout, Button2, Button1);
  Button1->setText(Q(ByLanguage("&Abbrechen", "&Cancel", "&Annuler")));
  // Both fields share one handler because the preview joins them: a change in either needs the
  // text of both.
  for (QLineEdit* e : {PrefixEdit, SuffixEdit})
    connect(e, &QLineEdit::textChanged, this, [this] { PrefixEditChange(); });
  resize(420, sizeHint().height());
}

void TFrame_Dlg::PrefixEditChange() {
  MonitorMemo->setPlainText(QString::fromStdString(
      FramePreview(PrefixEdit->text().toStdString(), SuffixEdit->text().toStdString())));
}

void TFrame_Dlg::showEvent(QShowEvent* event) {
  // Without this call a dialog opened with both fields untouched would show an empty preview
  // instead of the placeholder for the value.
  PrefixEditChange();
  TForm::showEvent(event);
}
