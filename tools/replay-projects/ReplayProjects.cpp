// The projects the replay comparison plays sessions on, and where things lie in
// a project as the program shows it.
//
//   replay_projects corpus FOLDER
//     writes the corpus projects below FOLDER and FOLDER/corpus.json, which lists
//     them for the session generator: every panel element kind with and without
//     hot keys and with "remember the last setting" on and off, every component and
//     driver whose dialog opens, over a value this machine cannot offer where the
//     class stores a device, port or address, a large project, and the projects of
//     faults met before;
//   replay_projects layout PROJECT
//     starts a main window on the project as the program starts on it and prints as
//     JSON every panel element's and component's name, kind and rectangle: elements
//     in the panel window's coordinates, in the edit and the run appearance,
//     components in sheet units with the sheet view's place in the main window and
//     its mapping; the panel's title, the menus' items. Run on the display the
//     program will run on, it finds what that program's windows will show.
//
// The projects are built through the class registry and saved by the main window's
// own project writer, as the example maker does, so each is what the program
// itself would save.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/Main.h"
#include "app/SheetView.h"
#include "components/digital/BT_Clocks.h"
#include "components/system/BT_Hotkey.h"
#include "core/Bauteil.h"
#include "core/CircuitBuilder.h"
#include "core/FP_Element.h"
#include "core/Globals.h"
#include "core/Makro.h"
#include "core/Platine.h"
#include "core/Registration.h"
#include "frontpanel/FP_Designer.h"
#include "frontpanel/FP_Poti.h"
#include "frontpanel/FP_Uhren.h"
#include "frontpanel/FrontPanel.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/IO_Framework.h"
#include "hardware/framework/IO_srial.h"
#include "platform/ClassRegistry.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "registry/Program.h"

namespace fs = std::filesystem;

namespace {

// Nobody answers here: messages are printed and cancelled; a file name asked for is
// the one the next step named.
class TToolDialogs : public IDialogService {
 public:
  TDialogAnswer Show(const TDialogRequest& request) override {
    if (request.Kind == TDialogKind::SaveFile && !NextFileName.empty()) {
      TDialogAnswer a;
      a.Result = mrOk;
      a.Value = NextFileName;
      NextFileName.clear();
      return a;
    }
    ++Shown;
    if (Quiet == 0) std::fprintf(stderr, "replay-projects: %s\n", request.Text.c_str());
    return {};
  }
  std::string NextFileName;
  int Shown = 0;
  int Quiet = 0;
};

TToolDialogs* gDialogs = nullptr;

// ---- JSON ----

std::string Json(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
      out += buffer;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string Rect(int x, int y, int w, int h) {
  return "[" + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(w) + ", " + std::to_string(h) + "]";
}

// ---- the main window ----

struct TProgram {
  fs::path Home;
  std::unique_ptr<TForm1> Form;
  std::unique_ptr<TMainWindowFamilies> Families;
  std::vector<std::string> Arguments;

  // A main window as the program makes it, in a program folder of the tool's own, German.
  explicit TProgram(std::vector<std::string> arguments = {}) : Arguments(std::move(arguments)) {
    Home = fs::temp_directory_path() / ("korvix-replay-projects-" + std::to_string(::getpid()));
    fs::create_directories(Home / "Settings");
    files::SetProgramDirOverride(Home);
    TIniFile(Home / "SPRACHE.INI").WriteInteger("Sprache", "Sprache", 0);
    Renew();
  }
  ~TProgram() {
    Families.reset();
    Form.reset();
    std::error_code ec;
    fs::remove_all(Home, ec);
  }
  void Renew() {
    Families.reset();
    Form.reset();
    TForm1::TStartOptions options;
    options.ProgramFileName = (Home / "korvix40").string();
    options.Arguments = Arguments;
    Form = std::make_unique<TForm1>(options);
    Families = std::make_unique<TMainWindowFamilies>(Form.get());
  }
  panel::TFrontplatte& Panel() { return dynamic_cast<panel::TFrontplatte&>(*Form->FrontPanel); }

  // Placed as its user places it: created by name and pasted on the root sheet, then
  // moved to (x, y); nullptr for a class the program does not place.
  TIOBauteil* Place(const std::string& name, int x, int y) {
    TPlatine& sheet = *Form->RootSheet;
    const std::size_t before = sheet.Objects.size();
    Form->CreateCombo->addItem(QString::fromStdString(name));
    Form->CreateCombo->setCurrentText(QString::fromStdString(name));
    Form->Button1Click();
    sheet.EndDrag(true);
    TIOBauteil* placed = nullptr;
    for (std::size_t i = before; i < sheet.Objects.size(); ++i)
      if (auto* c = dynamic_cast<TIOBauteil*>(sheet.Objects[i])) placed = c;
    if (!placed) return nullptr;
    const TRect b = placed->GetBounds();
    placed->MoveBy({x - b.Left, y - b.Top});
    sheet.SetAllSelected(false);
    if (placed->PanelElement) Panel().Root().DeselectElement(placed->PanelElement);
    return placed;
  }

  bool Save(const fs::path& path) {
    fs::create_directories(path.parent_path());
    Form->RootSheet->SetAllSelected(false);
    const bool ok = Form->SaveProjectFile(path.string());
    globals::ProjectModified = false;
    return ok;
  }
};

std::string NameOf(const TIOBauteil& c) { return c.Prefix + std::to_string(c.Number); }

// ---- corpus ----

// Windows virtual-key codes of the keys the sessions type.
constexpr std::uint16_t kVkReturn = 13, kVkTab = 9, kVkEscape = 27, kVkF2 = 113, kVkF3 = 114, kVkF9 = 120,
                        kVkComma = 0xBC;
// The keys a person types most, each held by a receive component in the hot-key
// variants, and the element's own hot keys on the first of them.
const std::uint16_t kHotKeys[] = {'1', '5', 'A', kVkReturn, kVkTab, kVkEscape, kVkF2, kVkF3, kVkF9, kVkComma};

// Runs `open` (which may show a dialog) and answers the first modal window with
// Cancel; true when one was shown.
bool OpensADialog(const std::function<void()>& open) {
  bool shown = false;
  QTimer watch;
  watch.setInterval(20);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      shown = true;
      if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
      else w->close();
    }
  });
  watch.start();
  const int before = gDialogs->Shown;
  ++gDialogs->Quiet;
  try {
    open();
  } catch (const std::exception&) {
  }
  --gDialogs->Quiet;
  watch.stop();
  return shown || gDialogs->Shown != before;
}

// A device, port or address that this machine does not offer, stored as a project
// made elsewhere brings it: COM 100 for the serial drivers, else the device number 9.
void StoreAbsentDevice(TIOBauteil& component) {
  auto* host = dynamic_cast<TBTHardware*>(&component);
  if (!host || !host->Driver) return;
  TIOInterface& d = *host->Driver;
  if (auto* serial = dynamic_cast<TSerialInterface*>(&d)) serial->SetComPort(100);
  else d.BaseAddress = 9;
  d.UpdatePorts();
  component.SetInputCount(std::max(0, d.NumOutputs));
  component.SetOutputCount(std::max(0, d.InputPinCount()));
  component.NameInputs();
  component.NameOutputs();
}

struct TCorpus {
  fs::path Folder;
  std::ostringstream Entries;
  bool First = true;

  void Add(const std::string& json) {
    Entries << (First ? "\n  " : ",\n  ") << json;
    First = false;
  }
};

std::string ElementJson(const std::string& project, const std::string& kind, TIOBauteil& c, bool hotkeys,
                        bool remember) {
  TFP_Element* e = c.PanelElement;
  return "{\"project\": " + Json(project) + ", \"kind\": \"element\", \"class\": " + Json(kind) +
         ", \"element_class\": " + Json(e ? e->ClassName() : "") + ", \"name\": " + Json(NameOf(c)) +
         ", \"hotkeys\": " + (hotkeys ? "true" : "false") + ", \"remember\": " + (remember ? "true" : "false") +
         ", \"own_hotkeys\": " + std::to_string(e ? e->Hotkeys.size() : 0) + "}";
}

// Every component class whose element lies on the panel, in registration order.
std::vector<std::string> ElementComponentClasses() {
  std::vector<std::string> names;
  for (const std::string& name : ClassRegistry().RegistrationOrder()) {
    std::unique_ptr<TObject> o;
    try {
      o = ClassRegistry().CreateObject(name);
    } catch (const std::exception&) {
      continue;
    }
    if (auto* c = dynamic_cast<TIOBauteil*>(o.get()); c && !c->PanelElementClass.empty()) names.push_back(name);
  }
  return names;
}

// The element of `kind` at the panel's top left, the window large enough for it;
// with hot keys, receive components on the keys a person types and the element's own
// hot keys on the first of them.
void WriteElementProjects(TProgram& p, TCorpus& corpus, const std::string& kind) {
  for (const bool hotkeys : {false, true}) {
    for (const bool remember : {true, false}) {
      p.Form->NewProject();
      TIOBauteil* c = p.Place(kind, 800, 400);
      if (!c || !c->PanelElement) {
        std::fprintf(stderr, "replay-projects: %s makes no element\n", kind.c_str());
        return;
      }
      TFP_Element& e = *c->PanelElement;
      e.SetBounds(24, 24, e.Width, e.Height);
      panel::TFrontplatte& fp = p.Panel();
      fp.WindowWidth = static_cast<std::int16_t>(std::clamp(e.Width + 80, 431, 1000));
      fp.WindowHeight = static_cast<std::int16_t>(std::clamp(e.Height + 140, 348, 800));
      fp.Remember = remember;
      if (hotkeys) {
        for (std::size_t i = 0; i < e.Hotkeys.size(); ++i) {
          e.Hotkeys[i]->KeyCode = kHotKeys[i % std::size(kHotKeys)];
          e.Hotkeys[i]->ActionIndex =
              e.HotkeyActionNames.size() > 1 ? 1 + static_cast<int>(i % (e.HotkeyActionNames.size() - 1)) : 0;
        }
        int x = 400;
        for (std::uint16_t key : kHotKeys) {
          auto* r = dynamic_cast<TBTHotkey_Empfangen*>(p.Place("TBTHotkey_Empfangen", x, 1400));
          if (r) r->Hotkey().KeyCode = key;
          x += 300;
        }
      }
      const std::string name = kind + (hotkeys ? "-hk" : "") + (remember ? "" : "-nomem");
      const std::string project = "elements/" + name + ".prj";
      if (p.Save(corpus.Folder / project)) corpus.Add(ElementJson(project, kind, *c, hotkeys, remember));
    }
  }
}

// Every component and driver class whose dialog opens, one project each, over a
// device this machine does not offer where the class stores one.
void WriteDialogProjects(TProgram& p, TCorpus& corpus) {
  std::vector<std::string> names;
  for (const std::string& name : ClassRegistry().RegistrationOrder()) {
    std::unique_ptr<TObject> o;
    try {
      o = ClassRegistry().CreateObject(name);
    } catch (const std::exception&) {
      continue;
    }
    // Sheet objects of the editor (wires, texts, pictures) and macro pins are no components of a family.
    auto* c = dynamic_cast<TIOBauteil*>(o.get());
    const bool driver = !c && hardware::Classes && dynamic_cast<TIOInterface*>(o.get());
    if ((c && !dynamic_cast<TMakro*>(c) && !dynamic_cast<TBTPin*>(c)) || driver) names.push_back(name);
  }
  std::set<std::string> done;
  for (const std::string& name : names) {
    p.Form->NewProject();
    TIOBauteil* c = p.Place(name, 600, 400);
    if (!c) continue;
    const bool isDriver = dynamic_cast<TBTHardware*>(c) != nullptr;
    const std::string stored = isDriver ? c->ClassName() + std::string(":") + name : name;
    if (!done.insert(name).second) continue;
    if (isDriver) StoreAbsentDevice(*c);
    // Asked on a copy of the project: a dialog that opens may change the component.
    const std::string project = std::string(isDriver ? "drivers/" : "dialogs/") + name + ".prj";
    if (!p.Save(corpus.Folder / project)) continue;
    const bool dialog = OpensADialog([c] { c->EditProperties(); });
    if (!dialog) {
      fs::remove(corpus.Folder / project);
      continue;
    }
    corpus.Add("{\"project\": " + Json(project) + ", \"kind\": " + (isDriver ? "\"driver\"" : "\"dialog\"") +
               ", \"class\": " + Json(name) + ", \"name\": " + Json(NameOf(*c)) + "}");
  }
}

// Many components and elements: 40 rows of gates, counters and flip-flops behind a
// clock, and a panel of switches and LEDs.
void WriteLargeProject(TProgram& p, TCorpus& corpus) {
  p.Form->NewProject();
  TPlatine& sheet = *p.Form->RootSheet;
  const char* const row[] = {"TBTAnd", "TBTOr", "TBTExor", "TBTInverter", "TBTCNT4", "TBTNand", "TBTNor"};
  int placed = 0;
  for (int r = 0; r < 60; ++r)
    for (int k = 0; k < 7; ++k) {
      try {
        if (PlaceComponent(sheet, row[k], 400 + k * 500, 300 + r * 500)) ++placed;
      } catch (const std::exception&) {
      }
    }
  int elements = 0;
  for (int i = 0; i < 24; ++i) {
    TIOBauteil* c = p.Place(i % 2 ? "TBTLed" : "TBTSchalter", 4000 + (i % 6) * 400, 300 + (i / 6) * 400);
    if (c && c->PanelElement) {
      c->PanelElement->SetBounds(16 + (i % 6) * 70, 16 + (i / 6) * 70, 60, 60);
      ++elements;
    }
  }
  p.Panel().WindowWidth = 480;
  p.Panel().WindowHeight = 400;
  if (p.Save(corpus.Folder / "large/Large.prj"))
    corpus.Add("{\"project\": \"large/Large.prj\", \"kind\": \"large\", \"components\": " + std::to_string(placed) +
               ", \"elements\": " + std::to_string(elements) + "}");
}

// The projects of faults met before, each as small as the fault needs.
void WriteCaseProjects(TProgram& p, TCorpus& corpus) {
  panel::TFrontplatte& fp = p.Panel();
  // Saved below cases/ and listed with the name of what its sessions act on.
  const auto keep = [&](const std::string& file, const TIOBauteil& named) {
    if (p.Save(corpus.Folder / "cases" / file))
      corpus.Add("{\"project\": \"cases/" + file + "\", \"kind\": \"case\", \"name\": " + Json(NameOf(named)) + "}");
  };
  // Receive components on `keys`, in a row below the panel-bound components.
  const auto receivers = [&](std::initializer_list<std::uint16_t> keys) {
    int x = 400;
    for (std::uint16_t key : keys) {
      if (auto* r = dynamic_cast<TBTHotkey_Empfangen*>(p.Place("TBTHotkey_Empfangen", x, 1400)))
        r->Hotkey().KeyCode = key;
      x += 300;
    }
  };
  // A numeric input and receive components on 1, 5 and Return.
  p.Form->NewProject();
  if (TIOBauteil* input = p.Place("TBTNumEingabe", 800, 400); input && input->PanelElement) {
    input->PanelElement->SetBounds(24, 24, input->PanelElement->Width, input->PanelElement->Height);
    receivers({std::uint16_t('1'), std::uint16_t('5'), kVkReturn});
    keep("InputHotkeys15.prj", *input);
  }
  // A text input and receive components on 1 and 5.
  p.Form->NewProject();
  if (TIOBauteil* input = p.Place("TBTStrEdit", 800, 400); input && input->PanelElement) {
    input->PanelElement->SetBounds(24, 24, 240, input->PanelElement->Height);
    receivers({std::uint16_t('1'), std::uint16_t('5')});
    keep("TextHotkeys15.prj", *input);
  }
  // A numeric input alone.
  p.Form->NewProject();
  if (TIOBauteil* input = p.Place("TBTNumEingabe", 800, 400); input && input->PanelElement) {
    input->PanelElement->SetBounds(24, 24, input->PanelElement->Width, input->PanelElement->Height);
    keep("Input.prj", *input);
  }
  // An alarm clock at 0:00 whose dialog opens at run time too, on a panel that does not
  // remember its last setting and loads and saves settings files.
  p.Form->NewProject();
  if (TIOBauteil* clock = p.Place("TBTSchaltUhr", 800, 400); clock && clock->PanelElement) {
    auto& e = static_cast<TSchaltUhr&>(*clock->PanelElement);
    e.SetBounds(24, 24, e.Width, e.Height);
    e.AlarmTime = 0;
    e.RuntimeEditable = true;
    fp.Remember = false;
    fp.AllowLoad = fp.AllowSave = true;
    keep("AlarmClock.prj", *clock);
  }
  // A macro with the named macro pins IN and OUT, its file saved beside the project.
  p.Form->NewProject();
  {
    TPlatine& sheet = *p.Form->RootSheet;
    auto* in = PlaceComponent(sheet, MakeObject<TBTPin>(), 1200, 1200);
    in->Name = "IN";
    auto* out = PlaceComponent(sheet, MakeObject<TBTPin>(), 1200, 1800);
    out->Name = "OUT";
    const fs::path macro = corpus.Folder / "cases" / "Paar.mak";
    fs::create_directories(macro.parent_path());
    gDialogs->NextFileName = macro.string();
    p.Form->MakroSpeichern1Click();
    p.Form->NewProject();
    p.Form->ImportMacroFile(macro.string(), false, p.Form->RootSheet.get());
    TMakro* m = nullptr;
    for (TBauteil* o : p.Form->RootSheet->Objects)
      if (auto* k = dynamic_cast<TMakro*>(o)) m = k;
    if (m) {
      const TRect b = m->GetBounds();
      m->MoveBy({1200 - b.Left, 900 - b.Top});
    }
    if (m) keep("MacroPins.prj", *m);
  }
  // A knob whose scale has more divisions than its dialog offers and no long tick, as a
  // project made elsewhere holds it.
  p.Form->NewProject();
  if (TIOBauteil* knob = p.Place("TBTPoti", 800, 400); knob && knob->PanelElement) {
    auto& e = static_cast<TPoti&>(*knob->PanelElement);
    e.SetBounds(24, 24, e.Width, e.Height);
    e.Teilungen = 150;
    e.Start = 0;
    e.Abstand = 0;
    keep("Knob150.prj", *knob);
  }
  // A slide projector on the panel.
  p.Form->NewProject();
  if (TIOBauteil* slides = p.Place("TBTProjektor", 800, 400); slides && slides->PanelElement) {
    slides->PanelElement->SetBounds(24, 24, slides->PanelElement->Width, slides->PanelElement->Height);
    keep("Projector.prj", *slides);
  }
  // A switch on the panel, the hints shown.
  p.Form->NewProject();
  if (TIOBauteil* sw = p.Place("TBTSchalter", 800, 400); sw && sw->PanelElement) {
    sw->PanelElement->SetBounds(160, 120, sw->PanelElement->Width, sw->PanelElement->Height);
    fp.HintsOn = true;
    keep("Switch.prj", *sw);
  }
}

int WriteCorpus(const fs::path& folder) {
  TProgram p;
  TCorpus corpus;
  corpus.Folder = folder;
  fs::create_directories(folder);
  for (const std::string& kind : ElementComponentClasses()) WriteElementProjects(p, corpus, kind);
  p.Renew();
  WriteCaseProjects(p, corpus);
  p.Renew();
  WriteLargeProject(p, corpus);
  p.Renew();
  WriteDialogProjects(p, corpus);
  std::FILE* f = std::fopen((folder / "corpus.json").string().c_str(), "wb");
  if (!f) return 1;
  const std::string text = "[" + corpus.Entries.str() + "\n]\n";
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  return 0;
}

// ---- layout ----

std::string WidgetRect(QWidget* w, QWidget* window) {
  const QPoint at = w->mapTo(window, QPoint(0, 0));
  return Rect(at.x(), at.y(), w->width(), w->height());
}

void SettleEvents() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

std::string ElementsJson(panel::TFrontplatte& fp, std::map<TFP_Element*, std::string>& edit) {
  std::ostringstream out;
  bool first = true;
  for (const auto& cell : fp.Root().ElementList()) {
    TFP_Element* e = cell->Element;
    QWidget* w = panel::WidgetOf(e);
    if (!w) continue;
    const std::string name = e->Component ? NameOf(*e->Component) : e->Designation;
    out << (first ? "\n    " : ",\n    ") << "{\"name\": " << Json(name) << ", \"class\": " << Json(e->ClassName())
        << ", \"component\": " << Json(e->Component ? e->Component->ClassName() : "")
        << ", \"panel\": " << e->FrontplattenNR << ", \"design\": " << Rect(e->Left, e->Top, e->Width, e->Height)
        << ", \"edit\": " << edit[e] << ", \"run\": " << WidgetRect(w, &fp) << "}";
    first = false;
  }
  return out.str();
}

void SheetComponents(const TPlatine& sheet, const std::string& path, std::ostringstream& out, bool& first) {
  for (TBauteil* o : sheet.Objects) {
    auto* c = dynamic_cast<TIOBauteil*>(o);
    if (!c) continue;
    const TRect b = c->Body;
    const TRect all = c->GetBounds();
    std::string name = NameOf(*c);
    if (auto* pin = dynamic_cast<TBTPin*>(c); pin && !pin->Name.empty()) name = pin->Name;
    out << (first ? "\n    " : ",\n    ") << "{\"name\": " << Json(name) << ", \"designation\": " << Json(NameOf(*c))
        << ", \"class\": " << Json(c->ClassName()) << ", \"sheet\": " << Json(path)
        << ", \"rect\": " << Rect(b.Left, b.Top, b.Right - b.Left, b.Bottom - b.Top)
        << ", \"bounds\": " << Rect(all.Left, all.Top, all.Right - all.Left, all.Bottom - all.Top) << "}";
    first = false;
    if (auto* m = dynamic_cast<TMakro*>(c); m && m->InnerSheet)
      SheetComponents(*m->InnerSheet, path.empty() ? NameOf(*c) : path + "/" + NameOf(*c), out, first);
  }
}

std::string MenusJson(TForm1& form) {
  std::ostringstream out;
  bool first = true;
  for (QAction* top : form.menuBar()->actions()) {
    if (!top->menu() || !top->isVisible()) continue;
    QMenu* menu = top->menu();
    // What runs before a menu opens (the history rows, checks) has run at the show.
    emit menu->aboutToShow();
    out << (first ? "\n    " : ",\n    ") << "{\"title\": " << Json(top->text().toStdString()) << ", \"rect\": " <<
        [&] {
          const QRect r = form.menuBar()->actionGeometry(top);
          const QPoint at = form.menuBar()->mapTo(&form, r.topLeft());
          return Rect(at.x(), at.y(), r.width(), r.height());
        }()
        << ", \"items\": [";
    bool firstItem = true;
    for (QAction* a : menu->actions()) {
      if (a->isSeparator() || !a->isVisible()) continue;
      out << (firstItem ? "" : ", ") << "{\"text\": " << Json(a->text().toStdString())
          << ", \"enabled\": " << (a->isEnabled() ? "true" : "false") << "}";
      firstItem = false;
    }
    out << "]}";
    first = false;
  }
  return out.str();
}

// The window settles as the window system places and sizes it.
void SettleWindow(QWidget& w) {
  QSize last;
  int same = 0;
  for (int i = 0; i < 200 && same < 5; ++i) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    ::usleep(10000);
    same = w.size() == last && w.isVisible() ? same + 1 : 0;
    last = w.size();
  }
}

int PrintLayout(const std::string& project) {
  // Started on the project as the program starts on it (the main window opens it before
  // it is shown, at the size it then has), on whatever display the caller gives.
  TProgram p({fs::absolute(project).string()});
  TForm1& form = *p.Form;
  form.show();
  SettleWindow(form);
  panel::TFrontplatte& fp = p.Panel();
  SettleWindow(fp);
  std::map<TFP_Element*, std::string> edit;
  for (const auto& cell : fp.Root().ElementList())
    if (QWidget* w = panel::WidgetOf(cell->Element)) edit[cell->Element] = WidgetRect(w, &fp);
  // The run appearance without a run: the window's controls as a start leaves them.
  fp.SetRunning(true);
  SettleEvents();
  const std::string elements = ElementsJson(fp, edit);
  fp.SetRunning(false);
  SettleEvents();
  std::ostringstream components;
  bool first = true;
  SheetComponents(*form.RootSheet, "", components, first);
  TSheetView& view = *form.SheetView;
  const QPoint port = view.viewport()->mapTo(&form, QPoint(0, 0));
  const TSheetViewState& state = view.State(form.RootSheet.get());
  std::printf(
      "{\n  \"panel_title\": %s,\n  \"panel_size\": [%d, %d],\n  \"main_size\": [%d, %d],\n"
      "  \"elements\": [%s\n  ],\n",
      Json(fp.Title.Text()).c_str(), fp.width(), fp.height(), form.width(), form.height(), elements.c_str());
  std::printf(
      "  \"sheet_view\": {\"origin\": [%d, %d], \"size\": [%d, %d], \"pixels_per_254\": %d, "
      "\"scroll\": [%d, %d]},\n",
      port.x(), port.y(), view.viewport()->width(), view.viewport()->height(), TSheetView::PixelsPer254(state.Zoom),
      state.ScrollX, state.ScrollY);
  // Each macro's sheet as a double click on its symbol shows it.
  std::string macroViews;
  for (TBauteil* o : form.RootSheet->Objects) {
    auto* m = dynamic_cast<TMakro*>(o);
    if (!m || !m->InnerSheet) continue;
    form.ShowMacroSheet(m);
    SettleEvents();
    const TSheetViewState& inner = view.State(m->InnerSheet.get());
    macroViews += (macroViews.empty() ? "" : ", ") + Json(NameOf(*m)) + ": {\"origin\": [" +
                  std::to_string(view.viewport()->mapTo(&form, QPoint(0, 0)).x()) + ", " +
                  std::to_string(view.viewport()->mapTo(&form, QPoint(0, 0)).y()) + "], \"size\": [" +
                  std::to_string(view.viewport()->width()) + ", " + std::to_string(view.viewport()->height()) +
                  "], \"pixels_per_254\": " + std::to_string(TSheetView::PixelsPer254(inner.Zoom)) + ", \"scroll\": [" +
                  std::to_string(inner.ScrollX) + ", " + std::to_string(inner.ScrollY) + "]}";
    form.Makrofensterschliessen1Click();
    SettleEvents();
  }
  std::printf("  \"sheet_views\": {%s},\n", macroViews.c_str());
  std::printf("  \"components\": [%s\n  ],\n", components.str().c_str());
  std::printf("  \"main_masks\": [{\"what\": \"speed\", \"rect\": %s}],\n", WidgetRect(form.Status, &form).c_str());
  std::printf("  \"menus\": [%s\n  ]\n}\n", MenusJson(form).c_str());
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if ((command != "corpus" && command != "layout") || argc != 3) {
    std::fprintf(stderr,
                 "usage: replay_projects corpus FOLDER\n"
                 "       replay_projects layout PROJECT\n");
    return 2;
  }
  const std::string target = argv[2];
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Korvix 4.0"));
  TToolDialogs dialogs;
  gDialogs = &dialogs;
  TDialogServiceScope scope(&dialogs);
  InstallProgramFamilies();
  if (command == "corpus") return WriteCorpus(fs::absolute(target));
  return PrintLayout(target);
}
