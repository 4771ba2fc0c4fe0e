#pragma once

#include <string>

#include "core/Singleton.h"

// The player's four sound switches (music, sound effects, voice, rhymes), kept in the preferences,
// and the one door through which the game plays, stops and measures sounds and changes playlists.
// Ads pause and resume all sound through it; the pause is never stored.
class AudioManager : public Singleton<AudioManager> {
public:
    static constexpr const char* MUSIC_KEY = "Music";
    static constexpr const char* SFX_KEY = "SFX";
    static constexpr const char* VOICE_KEY = "Voice";
    static constexpr const char* RHYMES_KEY = "Rhymes";

    // A new value is stored (1 or 0) and kept; the music switch also sets the playlists' master
    // volume to 1 or 0. The same value changes nothing.
    bool Music() const { return music; }
    void SetMusic(bool value);
    bool Sound() const { return sound; }
    void SetSound(bool value);
    bool Voice() const { return voice; }
    void SetVoice(bool value);
    bool Rhymes() const { return rhymes; }
    void SetRhymes(bool value);

    // Once with the manager and sound effects on: the sound group once at that volume (0 to 1).
    static void PlaySound(const std::string& key, float volumePercentage);
    // Once with the manager and voices on: the sound group once at full volume.
    static void PlayVoice(const std::string& key);
    // Every playing instance of the sound.
    static void StopSound(const std::string& soundKey);
    // Seconds of the variation named key in the group named key; 0 when there is none.
    static float GetSoundLength(const std::string& key);
    // Fades the music out, starts the playlist and fades it in (one second each way).
    static void ChangePlaylist(const std::string& playlist);
    void StopAllPlaylist();
    // Around a full-screen ad: music and sound effects off without storing, then back as they were.
    static void PauseSound();
    static void ResumeSound();
    static bool Paused() { return paused; }

    // Back to no pause (tests).
    static void ResetForTests();

protected:
    // Reads the switches before the first frame.
    void Start() override;

private:
    void ApplyMusic(bool value);

    bool music = true;
    bool sound = true;
    bool voice = true;
    bool rhymes = true;

    static inline bool paused = false;
    static inline bool wasMusic = false;
    static inline bool wasSound = false;
};
