// Lets the event queue run until done() holds: a bounded number of rounds, no
// sleeping, so a test that waits for queued work neither hangs nor depends on time.
#pragma once

#include "platform/Application.h"

template <class F>
bool ProcessUntil(F done) {
  for (int i = 0; i < 1000 && !done(); ++i) ProcessEvents();
  return done();
}
