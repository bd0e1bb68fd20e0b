// A component's instrument window, made through the factory the windows install
// and owned by the component until it frees it or the window goes with its
// element (which the window reports through OnGone).
#pragma once

template <class W>
W* MakeOwnedWindow(W* (*factory)(), W*& slot) {
  W* w = factory ? factory() : nullptr;
  slot = w;
  if (w) w->OnGone = [&slot] { slot = nullptr; };
  return w;
}

template <class W>
void FreeOwnedWindow(W*& slot) {
  W* w = slot;
  if (!w) return;
  slot = nullptr;
  w->OnGone = nullptr;
  delete w;
}
