// The media player's backend on Qt Multimedia: QMediaPlayer decodes, frames arrive
// in a QVideoSink and are kept as images the element paints itself (a video widget
// renders where grabs and snapshots cannot see it). Sound goes to a QAudioOutput only
// when the system has an output device.
#pragma once

#include <memory>

#include "platform/Media.h"

namespace media {

std::unique_ptr<IMediaBackend> CreateQtMediaBackend();
// Makes it the program's media backend; called once at start.
void InstallQtMedia();

}  // namespace media
