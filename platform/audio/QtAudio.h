// The sound backends on Qt Multimedia: one program-wide sound effect for the player,
// and recording through QAudioSource on a thread of its own, so that capture goes on
// while the simulation keeps the main thread busy. Without a sound server the device
// list is empty and sounds stay silent.
#pragma once

#include "platform/Audio.h"

namespace audio {

IAudioPlayer& QtAudioPlayer();
IAudioCapture& QtAudioCapture();
// Makes both the program's audio services; called once at start.
void InstallQtAudio();

}  // namespace audio
