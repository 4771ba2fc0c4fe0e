/*
 * Judges whether sound could be played without opening a device: environment variables first, then
 * server sockets, then ALSA device files. A variable set to an empty text counts as unset.
 */
#include "engine/audio/AudioOutput.h"

#include <cstdlib>
#include <system_error>

namespace engine {

AudioOutputProbe SystemAudioOutputProbe() {
    AudioOutputProbe probe;
    probe.environment = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    };
    return probe;
}

bool HasAudioOutput(const AudioOutputProbe& probe) {
    auto env = [&](const char* name) { return probe.environment ? probe.environment(name) : std::string(); };
    if (!env("SDL_AUDIODRIVER").empty() || !env("PULSE_SERVER").empty()) return true;
    // With an error code, a missing or unreadable path counts as no output instead of throwing.
    std::error_code error;
    if (std::string runtime = env("XDG_RUNTIME_DIR"); !runtime.empty()) {
        std::filesystem::path dir(runtime);
        for (const char* socket : {"pulse/native", "pipewire-0"})
            if (std::filesystem::exists(dir / socket, error)) return true;
    }
    // ALSA names playback devices pcmC<card>D<device>p.
    std::filesystem::directory_iterator it(probe.soundDevices, error), end;
    for (; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        // pcmC0D0p passes; pcmC0D0c, a capture device, fails on its last letter.
        if (name.size() > 4 && name.rfind("pcmC", 0) == 0 && name.back() == 'p') return true;
    }
    return false;
}

}  // namespace engine
