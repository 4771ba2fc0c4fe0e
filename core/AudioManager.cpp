/*
 * Keeps four switches in memory over stored integers and checks them before passing play requests
 * to the sound system. Start loads the switches, and the setters store a change before applying
 * it. The pause pair goes round the setters, so the stored choice survives an ad. Its memory is
 * static and therefore belongs to the class, not to one manager.
 */
#include "core/AudioManager.h"

#include "core/Persistence.h"
#include "engine/audio/Sound.h"

namespace {

// Gives null both for no manager and for one already destroyed, so the static callers need a
// single check.
AudioManager* LiveInstance() {
    AudioManager* manager = AudioManager::Instance();
    return manager && !manager->IsDestroyed() ? manager : nullptr;
}

void Store(const char* key, bool value) {
    PersistenceManager::SetInt(key, value ? 1 : 0);
}

}  // namespace

void AudioManager::Start() {
    // Only an exact 1 is on: a stored 2 counts as off.
    music = PersistenceManager::GetInt(MUSIC_KEY, 1) == 1;
    // A key that was never stored counts as 1, so a new player starts with everything on.
    sound = PersistenceManager::GetInt(SFX_KEY, 1) == 1;
    voice = PersistenceManager::GetInt(VOICE_KEY, 1) == 1;
    rhymes = PersistenceManager::GetInt(RHYMES_KEY, 1) == 1;
    ApplyMusic(music);
}

void AudioManager::ApplyMusic(bool value) {
    // Has no check for an equal value: Start must push the loaded switch to the sound system even
    // when it matches the field.
    music = value;
    engine::SoundSystem::Get().SetPlaylistMasterVolume(value ? 1.0f : 0.0f);
}

void AudioManager::SetMusic(bool value) {
    if (music == value) return;
    Store(MUSIC_KEY, value);
    ApplyMusic(value);
}

void AudioManager::SetSound(bool value) {
    if (sound == value) return;
    Store(SFX_KEY, value);
    sound = value;
}

void AudioManager::SetVoice(bool value) {
    if (voice == value) return;
    Store(VOICE_KEY, value);
    voice = value;
}

void AudioManager::SetRhymes(bool value) {
    if (rhymes == value) return;
    Store(RHYMES_KEY, value);
    rhymes = value;
}

void AudioManager::PlaySound(const std::string& key, float volumePercentage) {
    AudioManager* manager = LiveInstance();
    if (!manager || !manager->Sound()) return;
    engine::SoundSystem::Get().PlaySound(key, volumePercentage);
}

void AudioManager::PlayVoice(const std::string& key) {
    AudioManager* manager = LiveInstance();
    if (!manager || !manager->Voice()) return;
    engine::SoundSystem::Get().PlaySound(key, 1.0f);
}

void AudioManager::StopSound(const std::string& soundKey) {
    engine::SoundSystem::Get().StopAllOfSound(soundKey);
}

float AudioManager::GetSoundLength(const std::string& key) {
    return engine::SoundSystem::Get().GetVariationLength(key, key);
}

void AudioManager::ChangePlaylist(const std::string& playlist) {
    auto& system = engine::SoundSystem::Get();
    system.FadePlaylistToVolume(0.0f, 1.0f);
    system.ChangePlaylistByName(playlist);
    system.FadePlaylistToVolume(0.5f, 1.0f);
}

void AudioManager::StopAllPlaylist() {
    engine::SoundSystem::Get().StopAllPlaylists();
}

void AudioManager::PauseSound() {
    AudioManager* manager = LiveInstance();
    // A second pause must not save again: with music on, the first saves true, and another would
    // save the false set below, leaving music off after the resume.
    if (!manager || paused) return;
    paused = true;
    wasMusic = manager->music;
    wasSound = manager->sound;
    // SetMusic and SetSound would write 0 to the preferences here. Voice and rhymes keep their
    // values.
    manager->ApplyMusic(false);
    manager->sound = false;
}

void AudioManager::ResumeSound() {
    AudioManager* manager = LiveInstance();
    if (!manager || !paused) return;
    paused = false;
    manager->ApplyMusic(wasMusic);
    manager->sound = wasSound;
}

void AudioManager::ResetForTests() {
    paused = false;
    wasMusic = false;
    wasSound = false;
}
