// The game's own sounds (pencil, running water, win arpeggio, music, click), made by the platform's
// synthesiser (platform/synth.h) with fixed seeds, so every run sounds the same.
#pragma once

#include "platform/audio.h"

namespace brim {

/// A soft, scratchy pencil-on-paper noise, looping (mono, about 1 s). Made once, then cached.
const AudioClip& makePencilSound();
/// Running water, looping (mono, about 2 s). Made once, then cached.
const AudioClip& makeWaterSound();
/// A short bright rising arpeggio (mono, about 1.3 s). Made once, then cached.
const AudioClip& makeWinSound();
/// A gentle looping tune (stereo, 24 s). Made once, then cached.
const AudioClip& makeMusic();
/// A short soft click for buttons (mono, 40 ms). Made once, then cached.
const AudioClip& makeClickSound();

}  // namespace brim
