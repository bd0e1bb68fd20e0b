/*
 * Times an awaited answer: Start stamps the tick, Expired measures from it.
 */
#include "hardware/framework/IO_FrameEscape.h"

#include "platform/Clock.h"

void TAnswerWait::Start() { since_ = GetTickCount(); }

bool TAnswerWait::Expired() {
  const std::uint32_t now = GetTickCount();
  if (now < since_) since_ = now;
  return now - since_ > Limit;
}
