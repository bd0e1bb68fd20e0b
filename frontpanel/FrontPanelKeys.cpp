// The front-panel window's keys: its own actions for the function keys, the
// arrow keys that move the selection, the keys passed on to the running
// elements and hot keys, and closing the window as its user does.
#include "frontpanel/FrontPanel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QToolButton>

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
  if (!Running) return;
  root_->KeyDown(key, shift);
  for (THotkey* h : HotkeyReceivers) h->KeyDown(key, shift);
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
  if (!Running) return;
  root_->KeyDown(key, shift);
  for (THotkey* h : HotkeyReceivers) h->KeyDown(key, shift);
}

void TFrontplatte::SendKeyUp(std::uint16_t key, std::uint8_t shift) { FormKeyUp(key, shift); }

void TFrontplatte::FormKeyUp(std::uint16_t key, std::uint8_t shift) {
  if (!Running) return;
  root_->KeyUp(key, shift);
  for (THotkey* h : HotkeyReceivers) h->KeyUp(key);
}

void TFrontplatte::PreviewKey(QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return;
  // An open menu or list keeps its keys (Esc closes it).
  if (QApplication::activePopupWidget()) return;
  const auto* key = static_cast<QKeyEvent*>(event);
  const std::uint16_t vk = QtKeyToVirtualKey(key->key(), key->nativeScanCode());
  const std::uint8_t shift = ShiftStateFromQt(key->modifiers(), Qt::NoButton);
  if (type == QEvent::KeyPress && pendingRelease_ && pendingRelease_->Key == vk && key->timestamp() != 0 &&
      pendingRelease_->Time == key->timestamp()) {
    // The release was the server repeating the held key: it is still the one press.
    pendingRelease_.reset();
    releaseWait_->stop();
    return;
  }
  FlushPendingRelease();
  if (key->isAutoRepeat()) return;
  if (type == QEvent::KeyPress) {
    FormKeyDown(vk, shift);
    return;
  }
  if (!releaseWait_) {
    // Far longer than the server takes between the two halves of a repeat, far shorter
    // than a key is held.
    releaseWait_ = new QTimer(this);
    releaseWait_->setSingleShot(true);
    releaseWait_->setInterval(50);
    connect(releaseWait_, &QTimer::timeout, this, [this] { FlushPendingRelease(); });
  }
  pendingRelease_ = TPendingRelease{vk, shift, key->timestamp()};
  releaseWait_->start();
}

void TFrontplatte::FlushPendingRelease() {
  if (!pendingRelease_) return;
  const TPendingRelease release = *pendingRelease_;
  pendingRelease_.reset();
  releaseWait_->stop();
  FormKeyUp(release.Key, release.Shift);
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
