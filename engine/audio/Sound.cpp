/*
 * Plays sound effects and music for one world through a replaceable backend. SoundBank reads
 * groups and playlists from JSON, and SoundSystem copies them in and looks them up by name. The
 * backend is never asked what is still playing: PlaySound and StartSong note the length of what
 * they start, and Tick counts it down each frame, frees finished voices, moves fades and starts
 * the next song. The lengths in the data therefore decide when a voice ends and when a playlist
 * moves on.
 */
#include "engine/audio/Sound.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/Debug.h"
#include "engine/runtime/TextLimits.h"
#include "engine/WorldService.h"
#include "engine/storage/TextResources.h"
#include "engine/template/Fields.h"

namespace engine {

void SoundVariation::Reflect(Fields& f) {
    f.Value("name", name);
    f.Value("file", file);
    f.Value("length", length);
    f.Value("volume", volume);
}

void SoundGroup::Reflect(Fields& f) {
    f.Value("name", name);
    f.Value("volume", volume);
    f.Value("maxVoices", maxVoices);
    f.Records("variations", variations);
}

void Playlist::Reflect(Fields& f) {
    f.Value("name", name);
    f.Value("loop", loop);
    f.Records("songs", songs);
}

void SoundBank::Reflect(Fields& f) {
    f.Records("groups", groups);
    f.Records("playlists", playlists);
}

std::shared_ptr<const SoundBank> SoundBank::Load(std::string_view path) {
    auto text = TextResources::Load(path);
    if (!text) {
        Debug::LogError("Sound bank '" + std::string(path) + "' does not exist");
        return nullptr;
    }
    // A text nested too deeply is turned into the same discarded value that a failed parse gives
    // with exceptions off, so the one test below rejects both.
    auto j = JsonNestsTooDeep(*text) ? nlohmann::json(nlohmann::json::value_t::discarded)
                                   : nlohmann::json::parse(*text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        Debug::LogError("Sound bank '" + std::string(path) + "' is not a JSON object");
        return nullptr;
    }
    auto bank = std::make_shared<SoundBank>();
    Fields::Context context;
    context.templatePath = std::string(path);
    Fields f(j, context);
    bank->Reflect(f);
    f.CheckUnknown();
    bank->path = std::string(path);
    return bank;
}

SoundSystem& SoundSystem::Get() {
    return WorldService<SoundSystem>::Get();
}
SoundSystem& SoundSystem::Get(World& world) {
    return WorldService<SoundSystem>::Get(world);
}

// Starts with the silent backend, and SetBackend puts it back for null, so backend_ can be used
// without a check.
SoundSystem::SoundSystem(World& world) : world_(world), backend_(std::make_unique<SilentSoundBackend>()) {
    hook_ = world.AddFrameHook(FramePhase::Animate, [this] { Tick(); });
}

SoundSystem::~SoundSystem() = default;

void SoundSystem::SetBackend(std::unique_ptr<ISoundBackend> backend) {
    backend_ = backend ? std::move(backend) : std::make_unique<SilentSoundBackend>();
    // The voice ids came from the old backend and mean nothing to the new one.
    voices_.clear();
}

void SoundSystem::Load(const SoundBank& bank) {
    for (auto& g : bank.groups) AddGroup(g);
    for (auto& p : bank.playlists) AddPlaylist(p);
}

// Voices refer to groups by position, so a group of a known name is replaced in its slot and a new
// one goes to the end. Either way a pointer from FindGroup should not be kept across this call.
void SoundSystem::AddGroup(SoundGroup group) {
    for (auto& g : groups_)
        if (g.name == group.name) {
            g = std::move(group);
            return;
        }
    groups_.push_back(std::move(group));
}

// The current playlist is remembered by name and looked up at each use, so replacing it takes
// effect from the next song.
void SoundSystem::AddPlaylist(Playlist playlist) {
    for (auto& p : playlists_)
        if (p.name == playlist.name) {
            p = std::move(playlist);
            return;
        }
    playlists_.push_back(std::move(playlist));
}

const SoundGroup* SoundSystem::FindGroup(std::string_view name) const {
    for (auto& g : groups_)
        if (g.name == name) return &g;
    return nullptr;
}

bool SoundSystem::PlaySound(std::string_view group, float volume, std::optional<std::string> variation) {
    PlayRequested.Invoke(group, volume);
    // Looked up after the event, so a listener that adds groups cannot leave g dangling.
    const SoundGroup* g = FindGroup(group);
    // A group without variations is treated like an unknown one, including the single warning per
    // name.
    if (!g || g->variations.empty()) {
        if (warnedGroups_.find(group) == warnedGroups_.end()) {
            warnedGroups_.emplace(group);
            Debug::LogWarning("No sound group named '" + std::string(group) + "'");
        }
        return false;
    }
    // A play asked for during a pause is dropped, not queued.
    if (paused_) return false;
    const SoundVariation* v = nullptr;
    if (variation) {
        for (auto& candidate : g->variations)
            if (candidate.name == *variation) v = &candidate;
        if (!v) {
            Debug::LogWarning("Sound group '" + g->name + "' has no variation '" + *variation + "'");
            return false;
        }
    } else {
        // A linear congruential step; the low bits of such a generator repeat quickly, so the pick
        // uses the high ones. From the initial 12345 the state becomes 3554416254, shifted 54236,
        // and with three variations 54236 % 3 picks index 2. The fixed start gives the same
        // sequence in every run.
        random_ = random_ * 1103515245u + 12345u;
        v = &g->variations[(random_ >> 16) % g->variations.size()];
    }
    // The oldest voice of a full group makes room.
    if (PlayingCount(group) >= std::max(1, g->maxVoices)) {
        // New voices are appended, so the first match is the oldest. A maxVoices of 0 or less
        // counts as 1, so the newest sound is still played.
        auto it =
            std::find_if(voices_.begin(), voices_.end(), [&](const Voice& x) { return GroupName(x) == group; });
        if (it != voices_.end()) {
            backend_->StopEffect(it->id);
            voices_.erase(it);
        }
    }
    // Only the caller's volume is clamped: 1.5 becomes 1, and with group 0.5, variation 0.8 and
    // master 1 the result is 0.4.
    float finalVolume = std::clamp(volume, 0.0f, 1.0f) * g->volume * v->volume * masterVolume;
    int id = backend_->PlayEffect(v->file, finalVolume);
    // Id 0 means the backend plays nothing, so there is no voice to track, yet the call still
    // reports true.
    if (id > 0) voices_.push_back({id, static_cast<std::size_t>(g - groups_.data()), v->length});
    return true;
}

void SoundSystem::StopAllOfSound(std::string_view group) {
    for (auto& v : voices_)
        if (GroupName(v) == group) backend_->StopEffect(v.id);
    std::erase_if(voices_, [&](const Voice& v) { return GroupName(v) == group; });
}

bool SoundSystem::IsPlaying(std::string_view group) const {
    return PlayingCount(group) > 0;
}

int SoundSystem::PlayingCount(std::string_view group) const {
    return static_cast<int>(
        std::count_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return GroupName(v) == group; }));
}

float SoundSystem::GetVariationLength(std::string_view group, std::string_view variation) const {
    const SoundGroup* g = FindGroup(group);
    if (!g) return 0;
    for (auto& v : g->variations)
        if (v.name == variation) return v.length;
    return 0;
}

bool SoundSystem::ChangePlaylistByName(std::string_view name, bool playFirstClip) {
    auto it =
        std::find_if(playlists_.begin(), playlists_.end(), [&](const Playlist& p) { return p.name == name; });
    if (it == playlists_.end()) {
        Debug::LogWarning("No playlist named '" + std::string(name) + "'");
        return false;
    }
    playlist_ = it->name;
    songIndex_ = 0;
    if (playFirstClip) StartSong();
    return true;
}

// Starts the song at songIndex_. An index past the end wraps to 0 in a looping playlist and stops
// the music in any other: after the second of two songs the index is 2, which becomes 0 or ends
// the playlist.
void SoundSystem::StartSong() {
    auto it = std::find_if(playlists_.begin(), playlists_.end(),
                           [&](const Playlist& p) { return p.name == playlist_; });
    if (it == playlists_.end() || it->songs.empty()) return;
    if (songIndex_ >= it->songs.size()) {
        if (!it->loop) {
            StopAllPlaylists();
            return;
        }
        songIndex_ = 0;
    }
    const SoundVariation& s = it->songs[songIndex_];
    song_ = s.name;
    songLeft_ = s.length;
    // A looping playlist of one song is left to the backend to repeat; Tick makes the same test
    // and does not restart it.
    backend_->PlayMusic(s.file, it->songs.size() == 1 && it->loop);
    ApplyMusicVolume();
}

void SoundSystem::StopAllPlaylists() {
    playlist_.clear();
    song_.clear();
    songLeft_ = 0;
    backend_->StopMusic();
}

void SoundSystem::ApplyMusicVolume() {
    // masterVolume is a plain public field, so a change to it reaches the music at the next call
    // here, and effects from the next play on.
    backend_->SetMusicVolume(playlistMasterVolume_ * playlistVolume_ * masterVolume);
}

void SoundSystem::SetPlaylistMasterVolume(float volume) {
    playlistMasterVolume_ = std::clamp(volume, 0.0f, 1.0f);
    ApplyMusicVolume();
}

void SoundSystem::FadePlaylistToVolume(float target, float seconds) {
    target = std::clamp(target, 0.0f, 1.0f);
    // Jumping straight to the target also keeps a zero fadeTime_ out of the division in Tick.
    if (seconds <= 0) {
        playlistVolume_ = target;
        fading_ = false;
        ApplyMusicVolume();
        return;
    }
    // Starts from the volume reached so far, so a new fade takes over from a running one without a
    // jump.
    fadeFrom_ = playlistVolume_;
    fadeTo_ = target;
    fadeTime_ = seconds;
    fadeElapsed_ = 0;
    fading_ = true;
}

void SoundSystem::PauseMixer() {
    if (paused_) return;
    paused_ = true;
    backend_->PauseAll();
}

void SoundSystem::UnpauseMixer() {
    if (!paused_) return;
    paused_ = false;
    backend_->ResumeAll();
}

void SoundSystem::Tick() {
    // Voice lengths, fades and the song clock stand still during a pause, in step with the paused
    // backend.
    if (paused_) return;
    float dt = world_.unscaledDeltaTime();
    for (auto& v : voices_) v.left -= dt;
    std::erase_if(voices_, [](const Voice& v) { return v.left <= 0; });
    if (fading_) {
        fadeElapsed_ += dt;
        // Capped at 1 so a long frame cannot overshoot. Fading from 1 to 0 over 2 seconds, 0.5
        // seconds in gives t = 0.25 and a volume of 0.75.
        float t = std::min(1.0f, fadeElapsed_ / fadeTime_);
        playlistVolume_ = fadeFrom_ + (fadeTo_ - fadeFrom_) * t;
        ApplyMusicVolume();
        if (t >= 1) fading_ = false;
    }
    if (!playlist_.empty() && !song_.empty()) {
        songLeft_ -= dt;
        auto it = std::find_if(playlists_.begin(), playlists_.end(),
                               [&](const Playlist& p) { return p.name == playlist_; });
        bool single = it != playlists_.end() && it->songs.size() == 1 && it->loop;
        if (songLeft_ <= 0 && !single) {
            ++songIndex_;
            StartSong();
        }
    }
}

}  // namespace engine
