// The media player's backend on Qt Multimedia: QMediaPlayer decodes, frames arrive
// in a QVideoSink and are kept as images the element paints itself (a video widget
// renders where grabs and snapshots cannot see it). Sound goes to a QAudioOutput only
// when the system has an output device.
#pragma once

#include <memory>
#include <string>

#include "platform/Media.h"

namespace media {

std::unique_ptr<IMediaBackend> CreateQtMediaBackend();
// The local file name the player of a backend made above was given for its source (for
// a clip the opener judged, that descriptor's /proc name); empty for another backend.
std::string QtMediaSourceFile(const IMediaBackend& backend);
// Makes it the program's media backend; called once at start.
void InstallQtMedia();

}  // namespace media
