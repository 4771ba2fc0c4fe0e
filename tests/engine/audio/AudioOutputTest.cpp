/*
 * Runs HasAudioOutput over a table of imitated machines. Each case gets a fresh temporary folder
 * filled with its listed files, and a probe whose device folder and environment lookup both point
 * at the case, so the answer does not depend on the sound hardware or variables of the computer
 * running the test.
 */
#include "engine/audio/AudioOutput.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "engine/storage/TempFolder.h"

namespace {

using engine::AudioOutputProbe;
using engine::HasAudioOutput;

struct Case {
    const char* name;
    std::map<std::string, std::string> environment;
    // Files made inside the probe's folder ("snd/pcmC0D0p", "run/pulse/native").
    std::vector<std::string> files;
    bool expected;
};

TEST(AudioOutputTest, SoundIsAskedForOnlyWhereSomethingCanPlayIt) {
    const std::vector<Case> cases = {
        {"a bare machine", {}, {}, false},
        {"an empty device folder", {}, {"snd/"}, false},
        {"only ALSA's control and capture devices", {}, {"snd/controlC0", "snd/pcmC0D0c", "snd/timer"}, false},
        {"an ALSA playback device", {}, {"snd/controlC0", "snd/pcmC0D0p"}, true},
        {"a PulseAudio socket", {{"XDG_RUNTIME_DIR", "run"}}, {"run/pulse/native"}, true},
        {"a PipeWire socket", {{"XDG_RUNTIME_DIR", "run"}}, {"run/pipewire-0"}, true},
        {"a runtime folder without a server", {{"XDG_RUNTIME_DIR", "run"}}, {"run/other"}, false},
        {"a remote PulseAudio server", {{"PULSE_SERVER", "tcp:sound.example:4713"}}, {}, true},
        {"a driver the user chose", {{"SDL_AUDIODRIVER", "alsa"}}, {}, true},
    };
    for (const Case& c : cases) {
        engine::testing::TempFolder folder;
        for (const std::string& file : c.files) {
            auto path = folder.path() / file;
            // A trailing slash asks for an empty folder: "snd/" creates just that, while
            // "run/pulse/native" creates run/pulse and then a one-byte file in it.
            std::filesystem::create_directories(file.back() == '/' ? path : path.parent_path());
            if (file.back() != '/') std::ofstream(path).put('x');
        }
        AudioOutputProbe probe;
        probe.soundDevices = folder.path() / "snd";
        // Variables the case does not list read as empty. The lambda refers to this pass's folder
        // and case, so the probe must not outlive the pass.
        probe.environment = [&](const char* name) {
            auto it = c.environment.find(name);
            if (it == c.environment.end()) return std::string();
            // Folders are given relative to the test's own folder.
            return std::string(name) == "XDG_RUNTIME_DIR" ? (folder.path() / it->second).string() : it->second;
        };
        EXPECT_EQ(HasAudioOutput(probe), c.expected) << c.name;
    }
}

}  // namespace
