#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Event.h"

#include "engine/World.h"

namespace engine {

class Fields;

struct SoundVariation {
    std::string name;
    std::string file;  // resource path of the sound file
    float length = 1;  // seconds
    float volume = 1;
    void Reflect(Fields& f);
};

// Sounds played by one name; a play picks one of its variations (or the named one).
struct SoundGroup {
    std::string name;
    float volume = 1;
    int maxVoices = 8;
    std::vector<SoundVariation> variations;
    void Reflect(Fields& f);
};

struct Playlist {
    std::string name;
    bool loop = true;
    std::vector<SoundVariation> songs;
    void Reflect(Fields& f);
};

// The game's sound set-up: "Audio/SoundGroups" JSON { "groups": [...], "playlists": [...] }.
struct SoundBank {
    std::string path;
    std::vector<SoundGroup> groups;
    std::vector<Playlist> playlists;
    void Reflect(Fields& f);
    static std::shared_ptr<const SoundBank> Load(std::string_view path);
};

// Where the sound goes: SDL_mixer when an audio device exists, silence otherwise, a recorder in tests.
class ISoundBackend {
public:
    virtual ~ISoundBackend() = default;
    // A voice id above 0, or 0 when nothing plays.
    virtual int PlayEffect(const std::string& file, float volume) = 0;
    virtual void StopEffect(int voice) = 0;
    virtual void PlayMusic(const std::string& file, bool loop) = 0;
    virtual void SetMusicVolume(float volume) = 0;
    virtual void StopMusic() = 0;
    virtual void PauseAll() = 0;
    virtual void ResumeAll() = 0;
};

class SilentSoundBackend : public ISoundBackend {
public:
    int PlayEffect(const std::string&, float) override { return ++next_; }
    void StopEffect(int) override {}
    void PlayMusic(const std::string&, bool) override {}
    void SetMusicVolume(float) override {}
    void StopMusic() override {}
    void PauseAll() override {}
    void ResumeAll() override {}

private:
    int next_ = 0;
};

// Remembers every call, for tests: "effect <file> <volume>", "stop <voice>", "music <file>",
// "music volume <v>", "stop music", "pause", "resume".
class RecordingSoundBackend : public SilentSoundBackend {
public:
    struct Call {
        std::string what;
        std::string file;
        float value = 0;
    };
    std::vector<Call> calls;
    int PlayEffect(const std::string& file, float volume) override {
        calls.push_back({"effect", file, volume});
        return SilentSoundBackend::PlayEffect(file, volume);
    }
    void StopEffect(int voice) override { calls.push_back({"stop", {}, static_cast<float>(voice)}); }
    void PlayMusic(const std::string& file, bool) override { calls.push_back({"music", file, 0}); }
    void SetMusicVolume(float v) override { calls.push_back({"music volume", {}, v}); }
    void StopMusic() override { calls.push_back({"stop music", {}, 0}); }
    void PauseAll() override { calls.push_back({"pause", {}, 0}); }
    void ResumeAll() override { calls.push_back({"resume", {}, 0}); }
};

// The sound of one world: sound groups with variations and voices, playlists with fades, pause of
// everything. Fades and voice lengths run on real time.
class SoundSystem {
public:
    static SoundSystem& Get();
    static SoundSystem& Get(World& world);
    explicit SoundSystem(World& world);
    ~SoundSystem();

    void SetBackend(std::unique_ptr<ISoundBackend> backend);
    ISoundBackend& backend() { return *backend_; }
    void Load(const SoundBank& bank);
    void AddGroup(SoundGroup group);
    void AddPlaylist(Playlist playlist);
    const SoundGroup* FindGroup(std::string_view name) const;

    // Raised for every play asked for, known group or not, before it is played (sound tests listen).
    Event<std::string_view, float> PlayRequested;

    // Plays one variation (a random one unless named); false when the group is unknown (warned once
    // per name).
    bool PlaySound(std::string_view group, float volume = 1,
                   std::optional<std::string> variation = std::nullopt);
    void StopAllOfSound(std::string_view group);
    bool IsPlaying(std::string_view group) const;
    int PlayingCount(std::string_view group) const;
    // Seconds; 0 when the group or the variation is unknown.
    float GetVariationLength(std::string_view group, std::string_view variation) const;

    bool ChangePlaylistByName(std::string_view name, bool playFirstClip = true);
    void StopAllPlaylists();
    const std::string& currentPlaylist() const { return playlist_; }
    const std::string& currentSong() const { return song_; }
    // The music is heard at the master volume times the playlist's own volume: the master is the
    // player's switch, the playlist's volume is what fades move.
    float PlaylistMasterVolume() const { return playlistMasterVolume_; }
    void SetPlaylistMasterVolume(float volume);
    float PlaylistVolume() const { return playlistVolume_; }
    void FadePlaylistToVolume(float target, float seconds);

    void PauseMixer();
    void UnpauseMixer();
    bool paused() const { return paused_; }
    float masterVolume = 1;

private:
    void Tick();
    void ApplyMusicVolume();
    void StartSong();

    World& world_;
    std::unique_ptr<ISoundBackend> backend_;
    std::vector<SoundGroup> groups_;
    std::vector<Playlist> playlists_;
    // A voice names its group by position, so playing one copies no text.
    struct Voice {
        int id;
        std::size_t group;
        float left;
    };
    std::string_view GroupName(const Voice& voice) const {
        return voice.group < groups_.size() ? std::string_view(groups_[voice.group].name) : std::string_view();
    }
    std::vector<Voice> voices_;
    std::string playlist_, song_;
    std::size_t songIndex_ = 0;
    float songLeft_ = 0;
    float playlistMasterVolume_ = 1;
    float playlistVolume_ = 1;
    float fadeFrom_ = 1, fadeTo_ = 1, fadeTime_ = 0, fadeElapsed_ = 0;
    bool fading_ = false;
    bool paused_ = false;
    unsigned random_ = 12345;
    std::set<std::string, std::less<>> warnedGroups_;
    int hook_ = 0;
};

}  // namespace engine
