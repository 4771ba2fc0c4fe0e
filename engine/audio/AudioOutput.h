#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace engine {

// Where a sound output would be: the environment (a sound server's socket or address) and the ALSA
// device folder. Tests point both somewhere of their own.
struct AudioOutputProbe {
    std::function<std::string(const char* name)> environment;
    std::filesystem::path soundDevices = "/dev/snd";
};

// The probe of this machine: the process environment and /dev/snd.
AudioOutputProbe SystemAudioOutputProbe();

// Whether anything could play sound: an audio driver the user chose (SDL_AUDIODRIVER), a PulseAudio
// or PipeWire server, or an ALSA playback device. Without one, SDL falls through to ALSA, which
// prints its failures to the terminal, so the game stays silent instead of asking.
bool HasAudioOutput(const AudioOutputProbe& probe);

}  // namespace engine
