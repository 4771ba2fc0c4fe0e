/*
 * Plays effects and music through SDL_mixer. The factory opens the audio device and returns a
 * backend only if that worked; a null result means the game runs silent. Files are loaded at their
 * first use and kept by name until the backend goes. Each started effect gets a voice number that
 * remembers its channel and chunk, so a late stop can tell whether the channel still plays that
 * sound.
 */
#include <SDL.h>
#include <SDL_mixer.h>

#include <map>

#include "engine/Debug.h"
#include "engine/audio/AudioOutput.h"
#include "engine/storage/FileSystem.h"
#include "engine/storage/TextResources.h"
#include "engine/window/Window.h"

namespace engine {

namespace {
class MixerBackend : public ISoundBackend {
public:
    // Playback stops before the sounds are freed, and the sounds are freed before the mixer
    // closes, since each step still needs what the next one takes away.
    ~MixerBackend() override {
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        for (auto& [k, c] : chunks_)
            if (c) Mix_FreeChunk(c);
        for (auto& [k, m] : music_)
            if (m) Mix_FreeMusic(m);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    // Returns a voice number from 1 up, or 0 when the file cannot be loaded or no channel is free.
    int PlayEffect(const std::string& file, float volume) override {
        Mix_Chunk* chunk = Chunk(file);
        if (!chunk) return 0;
        // The volume belongs to the chunk, so it holds for every channel playing this file. A
        // volume of 0.5 becomes 64 of 128.
        Mix_VolumeChunk(chunk, static_cast<int>(volume * MIX_MAX_VOLUME));
        int channel = Mix_PlayChannel(-1, chunk, 0);
        if (channel < 0) return 0;
        int id = ++next_;
        voices_[id] = {channel, chunk};
        return id;
    }
    void StopEffect(int voice) override {
        auto it = voices_.find(voice);
        if (it == voices_.end()) return;
        // The channel may have moved on to another sound since.
        if (Mix_Playing(it->second.channel) && Mix_GetChunk(it->second.channel) == it->second.chunk)
            Mix_HaltChannel(it->second.channel);
        voices_.erase(it);
    }
    void PlayMusic(const std::string& file, bool loop) override {
        Mix_Music* m = Music(file);
        // For the mixer, -1 repeats without end and 1 plays the piece once.
        if (m) Mix_PlayMusic(m, loop ? -1 : 1);
    }
    void SetMusicVolume(float v) override { Mix_VolumeMusic(static_cast<int>(v * MIX_MAX_VOLUME)); }
    void StopMusic() override { Mix_HaltMusic(); }
    void PauseAll() override {
        Mix_Pause(-1);
        Mix_PauseMusic();
    }
    void ResumeAll() override {
        Mix_Resume(-1);
        Mix_ResumeMusic();
    }

private:
    // Empty for a path that leaves the resources or names something other than a regular file: the
    // mixer opens the file by its name.
    static std::string FullPath(const std::string& file) {
        auto located = TextResources::Locate(file);
        if (!located) return {};
        std::string path = located->string();
        return FileSystem::IsRegularFileOrAbsent(path) ? path : std::string();
    }
    Mix_Chunk* Chunk(const std::string& file) {
        auto it = chunks_.find(file);
        if (it != chunks_.end()) return it->second;
        std::string path = FullPath(file);
        Mix_Chunk* c = path.empty() ? nullptr : Mix_LoadWAV(path.c_str());
        if (!c) Debug::LogWarning("Cannot load the sound '" + file + "'");
        // A failure is stored as null too, so a bad file is looked for and warned about once.
        chunks_[file] = c;
        return c;
    }
    Mix_Music* Music(const std::string& file) {
        auto it = music_.find(file);
        if (it != music_.end()) return it->second;
        std::string path = FullPath(file);
        Mix_Music* m = path.empty() ? nullptr : Mix_LoadMUS(path.c_str());
        if (!m) Debug::LogWarning("Cannot load the music '" + file + "'");
        music_[file] = m;
        return m;
    }
    struct Playing {
        int channel;
        Mix_Chunk* chunk;
    };
    std::map<std::string, Mix_Chunk*> chunks_;
    std::map<std::string, Mix_Music*> music_;
    std::map<int, Playing> voices_;
    int next_ = 0;
};
}  // namespace

std::unique_ptr<ISoundBackend> CreateMixerSoundBackend() {
    if (!HasAudioOutput(SystemAudioOutputProbe())) {
        Debug::Log("No sound device was found: the game plays without sound");
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Debug::Log(std::string("No audio device, the game stays silent: ") + SDL_GetError());
        return nullptr;
    }
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        Debug::Log(std::string("No audio device, the game stays silent: ") + Mix_GetError());
        // Balances the successful start of the audio subsystem above; on success the backend's
        // destructor does this.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // At most 16 effects sound together; a further one finds no channel and PlayEffect returns 0.
    Mix_AllocateChannels(16);
    return std::make_unique<MixerBackend>();
}

}  // namespace engine
