// The main window's editing commands on the shown sheet, its keys, the
// component hint, printing the sheet and the quick-find index.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QCheckBox>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "app/Bibo.h"
#include "app/LibraryFile.h"
#include "app/Main.h"
#include "app/SheetView.h"
#include "core/DataFiles.h"
#include "core/Globals.h"
#include "core/Makro.h"
#include "core/Platine.h"
#include "core/Registration.h"
#include "core/Services.h"
#include "core/ui/DLG_Preview.h"
#include "core/ui/PrintService.h"
#include "platform/Dialogs.h"
#include "platform/DynLib.h"
#include "platform/Files.h"
#include "platform/Graphics.h"
#include "platform/Numeric.h"
#include "platform/Shell.h"

namespace {

constexpr const char* kForumAddress = "https://forum.korvix.de/";

// Extents, origins and offsets in the printing code below all go through this one rounding, so
// paper and preview round alike. The result is cast to int, so the value has to fit one.
int Round(double v) { return static_cast<int>(DelphiRound(static_cast<Extended>(v))); }

}  // namespace

// ---- commands ----

void TForm1::Lschen1Click() {
  // With another window active the command does nothing. The Delete key in FormKeyDown ends here
  // too.
  if (!ShownSheet || !isActiveWindow()) return;
  DeleteSelection();
}

void TForm1::Ausschneiden1Click() {
  if (!ShownSheet) return;
  // The copy is taken at once, while the deletion may wait for a driver, so the buffer is filled
  // whatever happens to the deletion.
  ShownSheet->CopySelection();
  DeleteSelection();
}

void TForm1::DeleteSelection() {
  // A driver waiting inside a cycle keeps its component (and every other one
  // the cycle walks) until the outermost cycle is over.
  services::WhenNoDriverWaits([self = QPointer<TForm1>(this), sheet = ShownSheet] {
    // The step may run late: the form may be gone or another sheet shown. The sheet pointer is
    // only compared before this test passes, and used only while it is still the shown sheet.
    if (!self || self->ShownSheet != sheet) return;
    // The undo step has to be taken before the deletion, as it must still hold the components.
    sheet->SaveUndoStep();
    sheet->DeleteSelected();
    globals::ProjectModified = true;
  });
}

void TForm1::Kopieren1Click() {
  if (ShownSheet) ShownSheet->CopySelection();
}

void TForm1::Einfgen1Click() {
  if (!ShownSheet) return;
  // Rewound before each paste, so the same copy can be pasted repeatedly. The buffer is read as
  // the current project version, not as that of the file last opened; ImportMacroFile relies on
  // this when it cuts and pastes a new macro.
  CopyBuffer.SetPosition(0);
  try {
    ShownSheet->PasteFromStream(CopyBuffer, kProjectFileVersion);
  } catch (const std::exception& e) {
    ShowError(e.what());
  }
  PanelDesigns().BringSelectionToFront(CurrentDesign);
}

// Works as copy followed by paste, so it goes through the copy buffer. The states are then set
// again, so that the pasted components follow the status button as well.
void TForm1::Duplizieren1Click() {
  Kopieren1Click();
  Einfgen1Click();
  if (ShownSheet) ShownSheet->ShowComponentStates(Action("SB_Status")->isChecked());
}

void TForm1::Allesauswhlen1Click() {
  if (ShownSheet) ShownSheet->SetAllSelected(true);
}

void TForm1::EigenschaftenClick() {
  if (ShownSheet) ShownSheet->EditSelected();
  SheetView->viewport()->update();
}

void TForm1::TauschenClick() {
  if (ShownSheet) ShownSheet->SwapSelectedSides();
}

void TForm1::NachVornClick() {
  if (ShownSheet) ShownSheet->BringSelectedToFront();
}

void TForm1::NachHintenClick() {
  if (ShownSheet) ShownSheet->SendSelectedToBack();
}

void TForm1::Bearbeiten2Click() {
  if (!ShownSheet) return;
  // With several macros selected, the first in the sheet's object order is opened and the search
  // ends there.
  for (TBauteil* o : ShownSheet->Objects)
    if (auto* m = dynamic_cast<TMakro*>(o); m && m->GetSelected()) {
      ShowMacroSheet(m);
      return;
    }
}

void TForm1::SB_TextClick() {
  if (!ShownSheet) return;
  ShownSheet->EditMode = TEditMode::Text;
  SheetView->SetCursorIndex(15);
}

void TForm1::SB_RasterClick() {
  // The flag is kept on the root sheet, even while a macro's sheet is shown. It is toggled there,
  // not read from a button, and both actions are then set to match it; setChecked does not fire
  // their triggered signal.
  RootSheet->ShowGrid = !RootSheet->ShowGrid;
  Action("SB_Raster")->setChecked(RootSheet->ShowGrid);
  Action("Raster")->setChecked(RootSheet->ShowGrid);
  SheetView->viewport()->update();
}

namespace {

// Macro sheets join the run lists only at a start; before the first one they are
// reached through their instances.
void ShowComponentStatesDeep(TPlatine& sheet, bool on) {
  sheet.ShowComponentStates(on);
  for (TBauteil* o : sheet.Objects)
    if (auto* m = dynamic_cast<TMakro*>(o); m && m->InnerSheet) ShowComponentStatesDeep(*m->InnerSheet, on);
}

}  // namespace

// Carries the button's state to the root sheet and down through every nested macro sheet.
// OpenProjectFile calls it as well, since newly read components know nothing of the button.
void TForm1::ApplyComponentStatesButton() {
  const bool on = Action("SB_Status")->isChecked();
  RootSheet->ComponentStatesOn = on;
  ShowComponentStatesDeep(*RootSheet, on);
}

void TForm1::SB_StatusClick() {
  ApplyComponentStatesButton();
  PanelWindow().BringToFront();
}

void TForm1::HintBtnClick() { ComponentHints = Action("HintBtn")->isChecked(); }

void TForm1::tb_ZoomAllClick() {
  if (ShownSheet) SheetView->ZoomToSheet(ShownSheet);
}

void TForm1::Frontplatte1Click() {
  const bool root = PanelPages().ShownDesign() == PanelDesigns().RootDesign();
  Action("NeueFrontplatteerzeugen1")->setEnabled(root);
  Action("Eigenschaften1")->setEnabled(root);
  // The last remaining panel cannot be deleted; Lschen3Click tests the same condition again before
  // it acts.
  Action("Lschen3")->setEnabled(PanelPages().TabCount() > 1);
}

void TForm1::Eigenschaften1Click() { PanelMenu().SetupBtnClick(); }

void TForm1::NeueFrontplatteerzeugen1Click() {
  PanelPages().AddPanelTab(PanelPages().NewPanelName());
  // The new panel is taken to be the last tab: with two tabs before, TabCount is now 3 and the
  // index 2. The tab must exist before the selection can be moved to it.
  const int last = PanelPages().TabCount() - 1;
  PanelPages().MoveSelectionToPanel(last);
  PanelPages().ShowPanelTab(last);
  FPAnzeigenClick();
}

void TForm1::Lschen3Click() {
  if (PanelPages().TabCount() > 1) PanelMenu().Lschen1Click();
}

namespace {

// The topic of the single selected component, else the help file's contents.
void ShowHelpFor(TPlatine* sheet) {
  // Without a sheet or a single selection this is null, the cast below yields null too, and the
  // help file's contents are opened, provided the file exists.
  TBauteil* single = sheet ? sheet->GetSingleSelected() : nullptr;
  if (auto* c = dynamic_cast<TIOBauteil*>(single)) {
    ShowHelpContext(c->HelpContext);
    return;
  }
  const std::filesystem::path help = files::ResolvePath(globals::ProgramDir / "Korvix40.CHM");
  if (files::FileExists(help)) OpenDocument(help.string());
}

}  // namespace

// Unlike F1 and the index command, which go through ShowHelpFor, this one does not fall back to
// the help contents: without a single selected component nothing happens.
void TForm1::Hilfe2Click() {
  if (ShownSheet && ShownSheet->IsSingleComponentSelected())
    if (auto* c = dynamic_cast<TIOBauteil*>(ShownSheet->GetSingleSelected())) ShowHelpContext(c->HelpContext);
}

void TForm1::IndexClick() { ShowHelpFor(ShownSheet); }

void TForm1::UntersttzeHardware1Click() {
  // A maker's library outside this system: without it or its entry point the command does nothing.
  HMODULE lib = LoadLibrary("DLL_Vosker.DLL");
  if (!lib) return;
  using TShowVosker = void (*)(bool, bool, bool, int);
  if (auto fn = reinterpret_cast<TShowVosker>(GetProcAddress(lib, "ShowVosker"))) fn(true, false, false, 0);
  // Reached with or without the entry point, so each successful load is matched by one release.
  FreeLibrary(lib);
}

void TForm1::InternetForum1Click() { OpenDocument(kForumAddress); }

void TForm1::PushUndoSnapshot() {
  if (ShownSheet) ShownSheet->SaveUndoStep();
}

void TForm1::ConnectWebServer() { PanelRun().ConnectWebServer(); }

void TForm1::DisconnectWebServer() { PanelRun().DisconnectWebServer(); }

void TForm1::UpdateMacroPanelAreas(TPlatine* sheet) {
  // Walks outwards from the given sheet: for a sheet in macro B inside macro A, B's area is
  // updated first, then A's. The root sheet has no owner macro and ends the walk; a null sheet
  // does nothing.
  for (TPlatine* s = sheet; s && s->OwnerMacro; s = s->ParentSheet)
    if (auto* m = dynamic_cast<TMakro*>(s->OwnerMacro); m && m->PanelArea) PanelDesigns().UpdateDesignVisibility(*m->PanelArea);
}

void TForm1::ShowComponentMenu(QPoint globalPos) {
  // The entries have to be prepared first, because popup shows the menu and returns without
  // waiting for a choice.
  PrepareComponentMenu();
  ComponentMenu->popup(globalPos);
}

// ---- hints ----

namespace {

// Hint texts break their lines at "\r" (a "\r\n" pair is one break).
QString HintLines(const std::string& text) {
  QString s = QString::fromStdString(text);
  // Pairs must go first: replacing single "\r" first would turn "a\r\nb" into two breaks instead
  // of one.
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return s;
}

}  // namespace

void TForm1::ShowComponentHint(const std::string& text) {
  if (text.empty()) {
    HintBox->hide();
    return;
  }
  QPoint p = mapFromGlobal(QCursor::pos());
  const QString lines = HintLines(text);
  // Called again with the same text, the box only moves; it is hidden, refilled and measured just
  // when the text differs.
  if (HintBox->text() != lines) {
    HintBox->hide();
    HintBox->setText(lines);
    HintBox->adjustSize();
  }
  // Keeps the box 10 pixels inside the right edge. In a window 800 wide, a box of 200 at x = 700
  // would end at 900, so it moves to 590 and ends at 790. The width must be up to date by now,
  // hence adjustSize above.
  if (p.x() + HintBox->width() > width() - 10) p.setX(width() - 10 - HintBox->width());
  HintBox->move(p.x(), p.y() - HintBox->height() - 5);
  HintBox->show();
  HintBox->raise();
}

void TForm1::UpdateHintBox() {
  if (!HintBoxVisible) {
    HintBox->hide();
    return;
  }
  // Text and visibility come from HintBoxText and HintBoxVisible; the position is left as it was.
  HintBox->setText(HintLines(HintBoxText));
  HintBox->adjustSize();
  HintBox->show();
  HintBox->raise();
}

// ---- keys ----

bool TForm1::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  // KeyGuard refuses further keys after a Ctrl command until FormKeyUp clears it, so a held Ctrl+V
  // pastes once and not at every key repeat.
  if (!isActiveWindow() || KeyGuard) return false;
  const bool ctrl = modifiers & Qt::ControlModifier;
  if (ctrl) KeyGuard = true;
  // This switch does not look at Ctrl, so its keys also act while Ctrl is held.
  switch (key) {
    case Qt::Key_Escape:
      if (globals::SimulationRunning) SB_StopClick();
      break;
    // The key is the delete command's shortcut: it marks the project changed like the menu.
    case Qt::Key_Delete: Lschen1Click(); break;
    case Qt::Key_F1: ShowHelpFor(ShownSheet); break;
    // Triggered through the action, so a disabled start button also disables the key.
    case Qt::Key_F9: Action("SB_Start")->trigger(); break;
    case Qt::Key_F12: FPAnzeigenClick(); break;
    default: break;
  }
  bool ctrlKey = false;
  if (ctrl) {
    ctrlKey = true;
    switch (key) {
      case Qt::Key_Tab: naechstes1Click(); break;
      case Qt::Key_A: Allesauswhlen1Click(); break;
      case Qt::Key_C: Kopieren1Click(); break;
      case Qt::Key_D: Duplizieren1Click(); break;
      case Qt::Key_V: Einfgen1Click(); break;
      case Qt::Key_X: Ausschneiden1Click(); break;
      case Qt::Key_F4: Makrofensterschliessen1Click(); break;
      default: ctrlKey = false; break;
    }
    // A Ctrl combination without a command here, such as pressing Ctrl alone, must release the
    // guard, or the letter that follows would be refused.
    if (!ctrlKey) KeyGuard = false;
  }
  // True means the key was let through to the switches, not that a command was found for it.
  return true;
}

void TForm1::FormKeyUp() { KeyGuard = false; }

// ---- printing ----

void TForm1::PaintSheetScaled(TPlatine& sheet, TCanvas& canvas, double scale, bool blackAndWhite) {
  const TSheetPrintSettings& ps = sheet.PrintSettings;
  canvas.SetMapMode(mmAnisotropic);
  canvas.SetWindowExt(1000, 1000);
  // The ratio of the two extents is the scale, held to thousandths: 0.5 gives 500 to 1000. The
  // origin is in sheet units and scaled here: with OriginX 40, a point at x = 100 lands on pixel
  // 70.
  canvas.SetViewportExt(Round(scale * 1000), Round(scale * 1000));
  canvas.SetWindowOrg(0, 0);
  canvas.SetViewportOrg(Round(ps.OriginX * scale), Round(ps.OriginY * scale));
  // Monochrome and the global gradient switch apply to this painting only; both are set back below
  // for the screen.
  sheet.Monochrome = blackAndWhite;
  globals::UseGradients = !blackAndWhite;
  sheet.PaintObjects(canvas);
  sheet.Monochrome = false;
  globals::UseGradients = true;
}

void TForm1::PrintSheetOn(TPlatine& sheet, QPaintDevice& page, bool blackAndWhite) {
  QPainter painter(&page);
  // Declared after the painter it draws through, so it is destroyed first.
  TCanvas canvas(&painter);
  PrintSheetOnCanvas(sheet, canvas, page.width(), page.height(), blackAndWhite);
}

double TForm1::SheetPageScale(TPlatine& sheet, int pageWidth, int pageHeight) {
  const QSize control = SheetView->SheetPixels(&sheet);
  // The tighter direction decides, so the whole sheet fits at Scale 1: a sheet of 1000 x 500 on a
  // page of 2000 x 2000 gives min(2, 4) = 2. The lower bound of 1 prevents a division by zero.
  const double k = std::min(static_cast<double>(pageWidth) / std::max(1, control.width()),
                            static_cast<double>(pageHeight) / std::max(1, control.height()));
  return k * static_cast<double>(sheet.PrintSettings.Scale);
}

void TForm1::PrintSheetOnCanvas(TPlatine& sheet, TCanvas& canvas, int pageWidth, int pageHeight, bool blackAndWhite) {
  const TRect r = sheet.GetObjectsBounds(false);
  const double scale = SheetPageScale(sheet, pageWidth, pageHeight);
  TSheetPrintSettings& ps = sheet.PrintSettings;
  if (ps.Centre) {
    // As the preview centres: the objects' middle on the middle of the page.
    ps.OriginX = Round(pageWidth / 2.0 / scale - r.Left - (r.Right - r.Left) / 2.0);
    ps.OriginY = Round(pageHeight / 2.0 / scale - r.Top - (r.Bottom - r.Top) / 2.0);
  }
  PaintSheetScaled(sheet, canvas, scale, blackAndWhite);
}

void TForm1::PreviewSheetOn(TPlatine& sheet, TCanvas& canvas, TPreviewDlg& preview) {
  const int w = preview.pvPaintBox->width(), h = preview.pvPaintBox->height();
  const TRect r = sheet.GetObjectsBounds(false);
  const double scale = SheetPageScale(sheet, w, h);
  TSheetPrintSettings& ps = sheet.PrintSettings;
  // The preview's offsets are in its own pixels, the sheet's origin in sheet units, hence the
  // division by the scale.
  int x0 = Round(preview.PreviewOffsetX / scale), y0 = Round(preview.PreviewOffsetY / scale);
  canvas.Brush = {clr::White, bsSolid};
  canvas.FillRect(TRect(0, 0, w, h));
  if (preview.CB_Mitte->isChecked()) {
    x0 = Round(w / 2.0 / scale - r.Left - (r.Right - r.Left) / 2.0);
    y0 = Round(h / 2.0 / scale - r.Top - (r.Bottom - r.Top) / 2.0);
    // The centred position is written back as pixels, so the offsets agree with what is shown.
    // With scale 0.4, an origin of 300 becomes an offset of 120.
    preview.PreviewOffsetX = Round(scale * x0);
    preview.PreviewOffsetY = Round(y0 * scale);
  }
  ps.OriginX = x0;
  ps.OriginY = y0;
  PaintSheetScaled(sheet, canvas, scale, preview.CB_SW->isChecked());
}

void TForm1::Drucken1Click() {
  TPlatine* sheet = ShownSheet;
  if (!sheet) return;
  sheet->SetAllSelected(false);
  TSheetPrintSettings& ps = sheet->PrintSettings;
  if (!PrintFileName.empty()) printing::SetFileOutput(printing::TFileOutput{PrintFileName});
  // The sheet's record of its printouts as the shared preview keeps them, and back.
  TPrintSettings settings;
  CopyPreviewFields(ps, settings);
  const auto store = [&] { CopyPreviewFields(settings, ps); };
  SetPrintScale(ps.Zoom);
  TPreviewRequest request;
  request.Settings = &settings;
  request.Owner = this;
  request.HideBackground = true;
  request.HideText = true;
  // The callbacks hold references to locals of this method and must not be called after it
  // returns.
  request.Draw = [&](TCanvas& canvas, TPreviewDlg& dlg) { PreviewSheetOn(*sheet, canvas, dlg); };
  // The sheet's scale follows the size bar while the preview is open.
  request.Opened = [this](TPreviewDlg* dlg) {
    if (dlg)
      QObject::connect(dlg->ZoomScroller, &QScrollBar::valueChanged, dlg,
                       [this, dlg] { SetPrintScale(dlg->ZoomScroller->value()); });
  };
  // The preview has stored its settings when it prints.
  request.Print = [&] {
    // Must come before printing: PrintSheetOnCanvas and the black-and-white argument read the
    // sheet's own record, not the preview's copy.
    store();
    printing::PrintPage(settings, "Korvix", [&](TCanvas& canvas, int w, int h) {
      PrintSheetOnCanvas(*sheet, canvas, w, h, ps.BlackAndWhite);
    });
  };
  if (RunPrintPreview(request) != mrCancel) store();
  // Cancelled, the sheet keeps the scale it had.
  SetPrintScale(ps.Zoom);
  if (!PrintFileName.empty()) printing::SetFileOutput(std::nullopt);
  SheetView->viewport()->update();
}

// ---- quick find ----

void TForm1::AddToQuickFindIndex(const std::vector<TBauteil*>& prototypes, int group) {
  for (TBauteil* o : prototypes) {
    auto* c = dynamic_cast<TIOBauteil*>(o);
    if (!c) continue;
    std::string name = c->GetTypeName();
    if (const std::size_t cr = name.find('\r'); cr != std::string::npos) name[cr] = ' ';
    // Drivers of different groups share palette texts (each Modbus function on TCP
    // and on RTU), and users look for them by their group's and designator's names
    // ("Modbus", "DMM"): a driver is listed with both, so that each can be found.
    if (IsHardwareComponent(*c) && group >= 0) {
      // Trailing dashes and blanks are stripped from the copy: "DMM- " in a group captioned
      // "Modbus" adds " (Modbus, DMM)". A prefix left empty adds the group alone.
      std::string prefix = c->Prefix;
      while (!prefix.empty() && (prefix.back() == '-' || prefix.back() == ' ')) prefix.pop_back();
      name += " (" + PaletteGroupCaption(group, globals::LanguageIndex) + (prefix.empty() ? "" : ", " + prefix) + ")";
    }
    // Names are unique in the index. Of two components with the same final name, the first one met
    // keeps its entry and class.
    if (std::find(quickFindNames_.begin(), quickFindNames_.end(), name) != quickFindNames_.end()) continue;
    // Both lists grow together: the class at an index belongs to the name at that index.
    quickFindNames_.push_back(name);
    quickFindClasses_.push_back(IsHardwareComponent(*c) && hardware::Classes
                                    ? "Hardware" + hardware::Classes->DriverClassName(*c)
                                    : std::string(c->ClassName()));
  }
}

void TForm1::BuildQuickFindIndex() {
  // Set before the work, so that a request for the names during the build, for instance from the
  // search below, does not start a second one. Without the prototype hook the index stays empty
  // and still counts as built.
  quickFindBuilt_ = true;
  quickFindNames_.clear();
  quickFindClasses_.clear();
  if (PaletteGroupPrototypes) {
    // A palette of its own, never shown: the one on the window keeps its group.
    TBibo files;
    for (int entry = 0; entry < 60; ++entry) AddToQuickFindIndex(PaletteGroupPrototypes(entry, files), entry);
  }
  // A search text already typed is applied to the new index.
  if (SearchEdit) SearchEditChange();
}

void TForm1::EnsureQuickFindIndex() {
  if (!quickFindBuilt_) BuildQuickFindIndex();
}

// The index is built on first request. The reference is to the live list, which a later
// BuildQuickFindIndex clears and fills again.
const std::vector<std::string>& TForm1::QuickFindNames() {
  EnsureQuickFindIndex();
  return quickFindNames_;
}

const std::vector<std::string>& TForm1::QuickFindClasses() {
  EnsureQuickFindIndex();
  return quickFindClasses_;
}
