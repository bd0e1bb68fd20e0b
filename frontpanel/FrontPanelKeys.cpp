// The front-panel window's keys: its own actions for the function keys, the
// arrow keys that move the selection, the keys passed on to the running
// elements and hot keys, and closing the window as its user does.
#include "frontpanel/FrontPanel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QPointer>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "core/DataFiles.h"
#include "core/Format.h"
#include "core/Globals.h"
#include "core/Hotkey.h"
#include "core/Services.h"
#include "platform/Keys.h"

namespace panel {

namespace {

// Virtual-key codes the window acts on.
enum : std::uint16_t {
  vkEscape = 27,
  vkLeft = 37,
  vkUp = 38,
  vkRight = 39,
  vkDown = 40,
  vkF1 = 112,
  vkF2 = 113,
  vkF3 = 114,
  vkF4 = 115,
  vkF5 = 116,
  vkF6 = 117,
  vkF7 = 118,
  vkF8 = 119,
  vkF9 = 120,
};

// The innermost panel element whose window holds `widget`; null for none.
TFP_Element* ElementHolding(QWidget* widget) {
  for (QWidget* w = widget; w; w = w->parentWidget())
    if (auto* element = dynamic_cast<TFP_Element*>(w)) return element;
  return nullptr;
}

}  // namespace

// ---- keys ----

void TFrontplatte::MoveSelectionByGrid(int dx, int dy) {
  TDesign* d = AsDesign(*shown_);
  if (!d || d->Selection().empty()) return;
  TSizer* s = d->Selection().front();
  s->StepX = dx;
  s->StepY = dy;
  const bool wasMoving = s->Moving;
  s->Moving = true;
  d->SelectionMoved(s);
  s->Moving = wasMoving;
  d->update();
  d->RefreshTransparentElements();
}

void TFrontplatte::FormKeyDown(std::uint16_t key, std::uint8_t shift) {
  OwnKeyActions(key, shift);
  PassKeyDown(key, shift);
}

bool TFrontplatte::PassKeyDown(std::uint16_t key, std::uint8_t shift, TFP_Element* focused) {
  if (!Running) return false;
  // The focused element's hot keys with an action that are up now: one of them down
  // afterwards went down on this key.
  std::vector<THotkey*> up;
  if (focused)
    for (const auto& h : focused->Hotkeys)
      if (!h->Pressed && h->ActionIndex != 0) up.push_back(h.get());
  const QPointer<QWidget> focusedAlive(focused ? WidgetOf(focused) : nullptr);
  root_->KeyDown(key, shift);
  for (THotkey* h : HotkeyReceivers) h->KeyDown(key, shift);
  return focusedAlive && std::any_of(up.begin(), up.end(), [](const THotkey* h) { return h->Pressed; });
}

bool TFrontplatte::OwnsKey(std::uint16_t key) const {
  if ((key == vkEscape && OnStopRequest) || (key == vkF9 && OnStartRequest)) return true;
  if (Running) return key >= vkF1 && key <= vkF8;
  return EditAppearance() && ((key >= vkLeft && key <= vkDown) || key == vkF1);
}

void TFrontplatte::OwnKeyActions(std::uint16_t key, std::uint8_t shift) {
  if (key == vkEscape && OnStopRequest) OnStopRequest();
  if (key == vkF9 && OnStartRequest) OnStartRequest();
  if (Running) {
    switch (key) {
      case vkF1:
        HelpBtnClick();
        break;
      case vkF2:
        SaveBtnClick();
        break;
      case vkF3:
        OpenBtnClick();
        break;
      case vkF4:
        CopyBtnClick();
        break;
      case vkF5:
        PrintBtnClick();
        break;
      case vkF6:
        HWBtnClick();
        break;
      case vkF7:
        DlgBtnClick();
        break;
      case vkF8:
        hintPressed_ = !hintPressed_;
        buttons_["HintBtn"]->setChecked(hintPressed_);
        if (ButtonShown("HintBtn")) HintsOn = hintPressed_;
        break;
      default:
        break;
    }
    return;
  }
  if (!EditAppearance()) return;
  const int saved = GridSize;
  if (shift & 4) GridSize = 1;
  switch (key) {
    case vkLeft:
      MoveSelectionByGrid(-GridSize, 0);
      break;
    case vkUp:
      MoveSelectionByGrid(0, -GridSize);
      break;
    case vkRight:
      MoveSelectionByGrid(GridSize, 0);
      break;
    case vkDown:
      MoveSelectionByGrid(0, GridSize);
      break;
    case vkF1:
      ShowHelpContext(1);
      break;
    default:
      break;
  }
  GridSize = saved;
}

void TFrontplatte::SendKeyDown(std::uint16_t key, std::uint8_t shift) {
  // A stop or a dialog inside the cycle would pull the circuit away under the
  // component that sent the key.
  services::RunAfterCycle([this, key, shift] { OwnKeyActions(key, shift); });
  PassKeyDown(key, shift);
}

void TFrontplatte::SendKeyUp(std::uint16_t key, std::uint8_t shift) { FormKeyUp(key, shift); }

void TFrontplatte::FormKeyUp(std::uint16_t key, std::uint8_t shift) {
  if (!Running) return;
  root_->KeyUp(key, shift);
  for (THotkey* h : HotkeyReceivers) h->KeyUp(key);
}

bool TFrontplatte::PreviewKey(QEvent* event, bool floating) {
  const QEvent::Type type = event->type();
  // Keys held as the window goes are let go here: their releases go elsewhere.
  if (type == QEvent::FocusOut || type == QEvent::Hide) {
    EndHeldKeys();
    return false;
  }
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
  // An open menu or list keeps its keys (Esc closes it).
  if (QApplication::activePopupWidget()) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  const std::uint16_t vk = QtKeyToVirtualKey(key->key(), key->nativeScanCode());
  const std::uint8_t shift = ShiftStateFromQt(key->modifiers(), Qt::NoButton);
  // The key as the keyboard names it: its release may carry another character.
  const std::uint32_t which = key->nativeScanCode() != 0 ? key->nativeScanCode() : 0x10000u + vk;
  // Where the window system repeats a held key as presses alone, a release is always the
  // key let go and a press of a held key its repeat, however late either arrives. The
  // toolkit's own mark judges by the server's time and by what has reached it so far,
  // and so takes a key typed again within the same millisecond for a repeat.
  const bool pressesAlone = KeyRepeatsWithoutRelease();
  const auto held = heldKeys_.find(which);
  // In the edit appearance the arrows move the selected elements; in a window floating
  // over the panel they are that window's own fields' (its lists, its choices).
  const bool movesSelection = EditAppearance() && vk >= vkLeft && vk <= vkDown;
  const bool ownActions = !(floating && movesSelection);
  // The window's own keys never reach the focused element: an input would take Escape
  // or F2 for typing and empty itself for the next number before the stop or the save
  // reads it.
  const bool own = ownActions && OwnsKey(vk);
  if (type == QEvent::KeyRelease) {
    if (!pressesAlone && key->isAutoRepeat()) return own || (held != heldKeys_.end() && held->second.Taken);
    if (held == heldKeys_.end()) return own;
    const THeldKey was = held->second;
    heldKeys_.erase(held);
    LetGo(was, shift);
    return was.Taken;
  }
  if (held != heldKeys_.end() || (!pressesAlone && key->isAutoRepeat())) {
    // A held key is one press at run time; in the edit appearance it moves the selection on.
    if (movesSelection && ownActions) QueueOwnKeyActions(vk, shift);
    return own || (held != heldKeys_.end() && held->second.Taken);
  }
  if (own) {
    // The stop or start first, then the hot keys, and only while the run goes on then:
    // the key that stopped the run is no key of it. Both after the key's delivery, as
    // QueueOwnKeyActions says.
    auto waiting = std::make_shared<TWaitingPress>();
    heldKeys_[which] = THeldKey{vk, true, waiting};
    QMetaObject::invokeMethod(
        this,
        [this, vk, shift, waiting] {
          OwnKeyActions(vk, shift);
          PassKeyDown(vk, shift);
          waiting->Passed = true;
          if (waiting->LetGo) FormKeyUp(vk, waiting->ShiftLetGo);
        },
        Qt::QueuedConnection);
    return true;
  }
  if (ownActions) QueueOwnKeyActions(vk, shift);
  // Every other key goes on to the focused element, whatever hot keys of other elements
  // and receive components acted on it, except where one of that element's own did:
  // one press, one action.
  const bool taken = PassKeyDown(vk, shift, ElementHolding(QApplication::focusWidget()));
  heldKeys_[which] = THeldKey{vk, taken, nullptr};
  return taken;
}

void TFrontplatte::LetGo(const THeldKey& held, std::uint8_t shift) {
  if (held.Waiting && !held.Waiting->Passed) {
    held.Waiting->LetGo = true;
    held.Waiting->ShiftLetGo = shift;
    return;
  }
  FormKeyUp(held.Key, shift);
}

void TFrontplatte::QueueOwnKeyActions(std::uint16_t key, std::uint8_t shift) {
  // After the key's delivery: a start or stop may give the window a new native window,
  // and the one delivering the key must outlive its delivery.
  QMetaObject::invokeMethod(this, [this, key, shift] { OwnKeyActions(key, shift); }, Qt::QueuedConnection);
}

void TakeKeysAsPanel(QWidget& window) {
  QWidget* owner = window.parentWidget() ? window.parentWidget()->window() : nullptr;
  auto* panel = dynamic_cast<TFrontplatte*>(owner);
  if (panel && window.windowHandle()) window.windowHandle()->installEventFilter(panel);
}

void TFrontplatte::EndHeldKeys() {
  const auto held = std::exchange(heldKeys_, {});
  for (const auto& [which, key] : held) LetGo(key, 0);
}

void TFrontplatte::closeEvent(QCloseEvent* event) {
  // The program closing its windows as it ends is no user's attempt: let it go.
  if (!event->spontaneous() || UserClose()) {
    Shown = false;
    event->accept();
    return;
  }
  event->ignore();
}

bool TFrontplatte::UserClose() {
  if (globals::RuntimeMode) {
    if (OnCloseProgram) OnCloseProgram();
    return false;
  }
  if (Running) {
    if (OnStopRequest) OnStopRequest();
    return false;
  }
  return true;
}

void TFrontplatte::CloseWindow() {
  if (!UserClose()) return;
  Shown = false;
  hide();
}

}  // namespace panel
