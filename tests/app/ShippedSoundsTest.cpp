/*
 * Gathers the sound group and playlist names that the game asks for and checks them against the
 * sound bank of both products, then against the audio files themselves. Names come from two
 * sources: CodeNames lists those played from code, and TemplateNames walks the product's JSON
 * resources, filling in component defaults through the component registry. ReadWav measures the
 * files so that their length and loudness can be compared with the bank. Two further tests open
 * the files with the real mixer and follow the music through lobby and room with a recording
 * backend. Which files are seen depends on the current product, so a product has to be selected
 * before names or files are looked up.
 */
#include <gtest/gtest.h>

#include "StartUpFixture.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/Constants.h"
#include "core/GameLoader.h"
#include "core/config/GameFlow.h"
#include "core/config/Product.h"
#include "core/startup/PopupComponents.h"
#include "engine/Debug.h"
#include "engine/audio/Sound.h"
#include "engine/storage/TextResources.h"
#include "engine/template/ComponentRegistry.h"
#include "engine/template/Fields.h"
#include "engine/ui/Input.h"
#include "engine/window/Window.h"
#include "game/CardData.h"
#include "game/GameComponents.h"
#include "game/GameControllerBase.h"
#include "game/SoundsUtility.h"
#include "lobby/LobbyController.h"
#include "lobby/LobbyScrollController.h"
#include "monetization/OfferPopup.h"
#include "player/Player.h"
#include "round_ui/LetsPlayPopupController.h"
#include "round_ui/RoundMessagePopups.h"
#include "round_ui/RoundPopups.h"
#include "round_ui/Slots.h"
#include "support/ProductScope.h"
#include "support/WorldFixture.h"
#include "ui/LayoutHelpers.h"
#include "ui/UIComponents.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// What the game asks the sound set-up for, and where each name was found.
struct SoundNames {
    // Each key is a name and each value the place it was first met. Entries go in with emplace or
    // insert, which leave an existing key alone, so a repeated name costs nothing and a failure
    // message points at the first place.
    std::map<std::string, std::string> groups, playlists;
};

// The values of components that name a sound group, or (playlistName) a playlist.
const std::set<std::string> kGroupFields = {"soundName",         "soundGroup",    "winSound",
                                            "fillTickSound",     "fullFillSound", "soundKeyForShowing",
                                            "soundKeyForHiding", "welcomeSound",  "progressSounds"};
const std::set<std::string> kPlaylistFields = {"playlistName"};
// Messages of animation events and button callbacks that play by name (the sound animation's).
const std::set<std::string> kGroupMessages = {"PlayAudio", "PlayVoice", "StopSound"};

// The names the code plays by itself, from its own constants where it has them.
SoundNames CodeNames() {
    // The lists below are kept by hand: a name that code plays from a literal is checked only if
    // it is added here or also occurs in a template.
    SoundNames names;
    auto group = [&](const std::string& name) { names.groups.emplace(name, "the code"); };
    for (const char* name :
         {LobbyController::WELCOME_SOUND, LobbyScrollController::SCROLL_PORTALS_SOUND_NAME,
          LetsPlayPopupController::LETS_PLAY_SOUND_KEY, LetsPlayPopupController::BOOSTERS_BUY_SOUND_KEY,
          SpinView::HOLD_SPIN_BUTTON_SOUND, SpinButtonController::AUTO_SPIN_STOP_SOUND})
        group(name);
    for (const char* name :
         {"WheelTicker", "KittyBoxFinish", "CountDown", "CollectionCompleted", "NewSlotUnlocked",
          "NewBingoRoom", "BingoChipsBuy", "DoubleBingo", "TripleBingo", "SuperBingo", "Daubing", "UnDaubing",
          "PowerupClick", "And", "FiveBingosLeft", "TenBingosLeft"})
        group(name);
    for (int multiplier = 1; multiplier <= 4; ++multiplier) {
        group(DoublePayoutPopupController::VoiceOf(multiplier));
        group(DoubleXPPopupController::VoiceOf(multiplier));
    }
    // Both ends count: places 0 to 11 ask for twelve voices, and the next loop's 0 to 8 for nine
    // sounds. Results that repeat collapse into one map entry.
    for (int place = 0; place <= 11; ++place) group(SoundsUtility::BingoPlaceVoice(place));
    for (int left = 0; left <= 8; ++left) group(SoundsUtility::OthersGettingBingoSound(left));
    // Each of the 75 balls needs two groups, the joined Name and Number and the same with "_text",
    // so this loop asks for 150 names if no two balls share one.
    for (int number = 1; number <= 75; ++number) {
        BallData ball = BallData::GetBallData(static_cast<std::uint8_t>(number));
        group(ball.Name + ball.Number);
        group(ball.Name + ball.Number + "_text");
    }
    names.playlists.emplace(Constants::LOBBY_PLAYLIST, "the code");
    return names;
}

// Every JSON resource the running product reads: the product's own files in place of the base ones.
std::map<std::string, fs::path> ProductResources() {
    // Keyed by the path relative to the collected folder, which is what lets a product's file take
    // the place of the base file with the same relative path.
    std::map<std::string, fs::path> files;
    const fs::path root = engine::TextResources::Root();
    auto collect = [&](const fs::path& folder) {
        // A folder that doesn't exist adds nothing, so an overlay without files of its own leaves
        // the base set as it is.
        if (!fs::is_directory(folder)) return;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
            // The generic form has forward slashes on any platform, which the "Products/" test and
            // the erase at the end rely on.
            std::string relative = fs::relative(entry.path(), folder).generic_string();
            // Products' folders lie below the root, so the base pass would pick them up under
            // "Products/..." keys and mix the names of one product into the other's.
            if (folder == root && relative.starts_with("Products/")) continue;
            files[relative] = entry.path();
        }
    };
    // The base goes first and the overlay second, because the assignment into files overwrites:
    // with A/B.json in both folders, the key A/B.json ends up at the overlay's copy.
    collect(root);
    if (!engine::TextResources::Overlay().empty()) collect(root / engine::TextResources::Overlay());
    // This is the bank under test, not a user of sounds; its contents are the answer that the
    // collected names are compared with.
    files.erase("Audio/SoundGroups.json");
    return files;
}

// A component's values as the game reads them: its kind's defaults with the template's values over them.
Json ComponentValues(const Json& component, engine::GameObject& scratch) {
    // Starts from the written values, and defaults are added only for absent keys, so a template
    // that sets a sound to an empty string keeps it empty and asks for nothing.
    Json values = component;
    const engine::ComponentRegistry::Kind* kind =
        engine::ComponentRegistry::Find(component.value("type", ""));
    // A type that isn't registered has no defaults to offer, so only what the template writes is
    // looked at.
    if (!kind) return values;
    // The scratch object is inactive: the component is made, never woken.
    engine::Component* made = kind->make(scratch);
    // Reflecting a freshly made component into an empty object writes out its defaults. The
    // component is destroyed straight after, so the shared scratch object doesn't collect one for
    // each node walked.
    Json defaults = Json::object();
    engine::Fields writer(defaults, &scratch);
    kind->reflect(*made, writer);
    engine::DestroyImmediate(made);
    for (auto& [key, value] : defaults.items())
        if (!values.contains(key)) values[key] = value;
    return values;
}

// Visits a JSON tree depth first and adds the names it finds to names. The file name in where is
// passed down unchanged, so a deeply nested name is still reported by its file.
void Walk(const Json& node, const std::string& where, engine::GameObject& scratch, SoundNames& names) {
    if (node.is_array()) {
        for (const Json& child : node) Walk(child, where, scratch, names);
        return;
    }
    if (!node.is_object()) return;
    // Accepts one name or an array of names, as a field may hold either. Empty strings and values
    // of other types are passed over, since they name no sound.
    auto add = [&](std::map<std::string, std::string>& into, const Json& value) {
        if (value.is_string() && !value.get<std::string>().empty())
            into.emplace(value.get<std::string>(), where);
        if (value.is_array())
            for (const Json& v : value)
                if (v.is_string() && !v.get<std::string>().empty()) into.emplace(v.get<std::string>(), where);
    };
    for (const char* key : {"function", "method"}) {
        if (!node.contains(key) || !node[key].is_string()) continue;
        const std::string message = node[key];
        // A missing argument becomes an empty string, which add drops, so a callback without one
        // asks for nothing.
        if (kGroupMessages.count(message)) add(names.groups, node.value("argument", Json("")));
        if (message == "ChangePlaylist") add(names.playlists, node.value("argument", Json("")));
    }
    if (node.contains("type") && node["type"].is_string()) {
        // Defaults matter here: a component whose template leaves out soundName still plays its
        // default, and that name must be shipped too.
        Json values = ComponentValues(node, scratch);
        for (auto& [key, value] : values.items()) {
            if (kGroupFields.count(key)) add(names.groups, value);
            if (kPlaylistFields.count(key)) add(names.playlists, value);
        }
    }
    // Recurses into the node as written, not into the merged values, so defaults are looked at
    // only on the component's own level.
    for (auto& [key, value] : node.items()) Walk(value, where, scratch, names);
}

SoundNames TemplateNames() {
    SoundNames names;
    // One inactive object serves all the files. It has to be deactivated before the walk adds
    // components to it, and is destroyed once the names are copied out.
    engine::GameObject* scratch = engine::GameObject::Create("Scratch");
    scratch->SetActive(false);
    for (const auto& [relative, file] : ProductResources()) {
        std::ifstream in(file);
        // With exceptions off, malformed JSON comes back as a discarded value, and the file is
        // skipped instead of ending the test.
        Json json = Json::parse(in, nullptr, false);
        if (json.is_discarded()) continue;
        Walk(json, relative, *scratch, names);
    }
    engine::DestroyImmediate(scratch);
    return names;
}

// The parts of a PCM WAV file the mixer plays.
struct Wav {
    // Stays false until a 16-bit PCM data chunk has been read, so an unreadable, empty or
    // differently encoded file is told apart by this flag alone.
    bool valid = false;
    int channels = 0, rate = 0, bits = 0;
    double seconds = 0;
    double peak = 0;  // of 16-bit samples, 0..1
};

// Loads the whole file and steps through its RIFF chunks, taking the layout from "fmt " and the
// length and peak from "data". The format must come before the data, or the data chunk is ignored.
Wav ReadWav(const fs::path& file) {
    Wav wav;
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // WAV numbers are little-endian: the bytes 44 AC 00 00 (hex) give 0xAC44, or 44100. Neither
    // this nor u16 checks bounds, so the caller must know the bytes are there.
    auto u32 = [&](std::size_t at) {
        return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 |
               std::uint32_t(bytes[at + 2]) << 16 | std::uint32_t(bytes[at + 3]) << 24;
    };
    auto u16 = [&](std::size_t at) { return std::uint16_t(bytes[at] | bytes[at + 1] << 8); };
    // The size test comes first because the two comparisons read up to byte 12.
    if (bytes.size() < 12 || std::string(bytes.begin(), bytes.begin() + 4) != "RIFF" ||
        std::string(bytes.begin() + 8, bytes.begin() + 12) != "WAVE")
        return wav;
    bool format = false;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        std::string id(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at) + 4);
        std::uint32_t size = u32(at + 4);
        // A chunk that claims more bytes than the file has ends the reading before any of its
        // content is touched.
        if (at + 8 + size > bytes.size()) return wav;
        // The last field read, the bits per sample, takes bytes 14 and 15 of the chunk's content,
        // hence the minimum of 16.
        if (id == "fmt " && size >= 16) {
            format = u16(at + 8) == 1;  // plain PCM
            wav.channels = u16(at + 10);
            wav.rate = static_cast<int>(u32(at + 12));
            wav.bits = u16(at + 22);
        } else if (id == "data" && format && wav.channels > 0 && wav.rate > 0 && wav.bits == 16) {
            // Two bytes per sample and channel: 176400 bytes at 44100 Hz in stereo are 176400 /
            // (44100 * 2 * 2) = 1 second.
            wav.seconds = double(size) / (wav.rate * wav.channels * 2);
            // The bound i + 1 leaves out an odd last byte. Samples are signed, so the cast to
            // int16_t turns 0x8000 into -32768, which gives the full peak of 1.0.
            for (std::size_t i = at + 8; i + 1 < at + 8 + size; i += 2)
                wav.peak = std::max(wav.peak, std::abs(double(std::int16_t(u16(i)))) / 32768.0);
            wav.valid = true;
        }
        // RIFF chunks are padded to an even length, and the padding isn't part of size: a chunk of
        // 5 bytes moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return wav;
}

class ShippedSoundsTest : public WorldTest {
protected:
    // ComponentValues can fill in defaults only for registered kinds, so a module whose templates
    // carry sound fields needs its registration here.
    ShippedSoundsTest() {
        RegisterPopupComponents();
        RegisterUIComponents();
        RegisterOfferComponents();
        RegisterLobbyComponents();
        RegisterRoundComponents();
        RegisterGameComponents();
    }
};

// Every sound group and playlist the code, the templates, the scenes and the configuration name is in
// the sound set-up each product ships, and every file it gives is a sound of the length it says.
TEST_F(ShippedSoundsTest, EveryNamedSoundAndPlaylistIsShippedInBothProducts) {
    for (const ProductInfo* product : {&Product::Classic(), &Product::Verdane()}) {
        SCOPED_TRACE(product->bundleIdentifier);
        // Must stand before the bank is loaded and last for the whole pass, as the bank, the
        // templates and the sound files are all looked up for the current product.
        testsupport::ProductScope scope(*product);
        auto bank = engine::SoundBank::Load("Audio/SoundGroups");
        ASSERT_NE(bank, nullptr);
        std::set<std::string> groups, playlists;
        for (const auto& g : bank->groups) {
            EXPECT_FALSE(g.variations.empty()) << g.name;
            groups.insert(g.name);
        }
        for (const auto& p : bank->playlists) {
            EXPECT_FALSE(p.songs.empty()) << p.name;
            playlists.insert(p.name);
        }

        SoundNames wanted = CodeNames();
        SoundNames templates = TemplateNames();
        // The walk finds what the templates and scenes name, defaults of their kinds included.
        EXPECT_TRUE(templates.groups.count("PuzzlePartAppear"));
        // Known names guard the walk itself: if it stopped finding anything, the comparisons below
        // would pass with nothing to compare.
        EXPECT_TRUE(templates.playlists.count("GameSummerBeachMusic"));
        wanted.groups.insert(templates.groups.begin(), templates.groups.end());
        wanted.playlists.insert(templates.playlists.begin(), templates.playlists.end());
        for (const auto& [name, where] : wanted.groups)
            EXPECT_TRUE(groups.count(name)) << "sound group " << name << " (" << where << ")";
        for (const auto& [name, where] : wanted.playlists)
            EXPECT_TRUE(playlists.count(name)) << "playlist " << name << " (" << where << ")";
        // The buttons' click is there before any button carries it.
        EXPECT_TRUE(
            groups.count(engine::GameObject::Create("Button")->AddComponent<ButtonClickSound>()->soundName));

        // The pointers refer to elements inside the bank, which has to stay alive and unchanged
        // until the loop below is done.
        std::vector<const engine::SoundVariation*> sounds;
        for (const auto& g : bank->groups)
            for (const auto& v : g.variations) sounds.push_back(&v);
        for (const auto& p : bank->playlists)
            for (const auto& s : p.songs) sounds.push_back(&s);
        for (const engine::SoundVariation* sound : sounds) {
            SCOPED_TRACE(sound->file);
            auto file = engine::TextResources::Locate(sound->file);
            ASSERT_TRUE(file && fs::is_regular_file(*file));
            Wav wav = ReadWav(*file);
            ASSERT_TRUE(wav.valid) << "not a 16-bit PCM WAV file";
            // The length decides how long a voice counts as playing and when the next song starts.
            EXPECT_NEAR(wav.seconds, sound->length, 0.002);
            EXPECT_GT(wav.peak, 0.1) << "silent";
        }
    }
}

// SDL_mixer, as the game's window plays sound, opens every shipped sound and song.
TEST_F(ShippedSoundsTest, TheMixerOpensEveryShippedFile) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // SDL picks its audio driver from the environment when audio is opened, so the dummy driver is
    // set just before and needs no sound hardware. It is unset afterwards so that later tests in
    // the process don't inherit it.
    std::unique_ptr<engine::ISoundBackend> mixer = engine::CreateMixerSoundBackend();
    ::unsetenv("SDL_AUDIODRIVER");
    ASSERT_NE(mixer, nullptr);
    auto bank = engine::SoundBank::Load("Audio/SoundGroups");
    ASSERT_NE(bank, nullptr);
    // Starts after the bank has loaded, so the lines captured come from playing and stopping the
    // files.
    engine::LogCapture log;
    for (const auto& g : bank->groups)
        for (const auto& v : g.variations) {
            int voice = mixer->PlayEffect(v.file, 0);
            EXPECT_GT(voice, 0) << v.file;
            mixer->StopEffect(voice);
        }
    for (const auto& p : bank->playlists)
        for (const auto& s : p.songs) {
            // No result is checked for music, unlike the voice number of an effect; a song that
            // fails shows up through the captured log.
            mixer->PlayMusic(s.file, false);
            mixer->StopMusic();
        }
    // Closing the mixer first lets lines logged during its shutdown count too. Any captured line
    // at all fails the test.
    mixer.reset();
    for (const std::string& line : log.All()) ADD_FAILURE() << line;
}

// The lobby plays its music, a room's load stops it and the room plays its own playlist, and the way
// back brings the lobby's again: each time the game asks only for playlists it ships.
class MusicTest : public StartUpTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MusicTest, TheLobbyAndTheRoomsPlayTheirShippedMusic) {
    auto recording = std::make_unique<engine::RecordingSoundBackend>();
    // Ownership passes to the sound system below, so this plain pointer is good only while that
    // backend stays installed. The backend goes in before the launch so that the first music is
    // recorded.
    engine::RecordingSoundBackend* recorder = recording.get();
    engine::SoundSystem& sound = engine::SoundSystem::Get(*world);
    sound.SetBackend(std::move(recording));
    engine::LogCapture log;
    ASSERT_TRUE(LaunchPastTheStartScene(GetParam()));
    Player::Instance()->Statistic().SetTutorialCompleted(true);
    auto in = [](const char* scene) {
        // Copies the pointer into the returned check, because the outer parameter is gone by the
        // time Until calls it.
        return [scene] {
            ScenesManager* scenes = ScenesManager::Instance();
            return scenes && !scenes->IsLoading() && scenes->LoadedScene() == scene;
        };
    };
    // The music file the backend was last asked to play since the given call.
    auto music = [&](std::size_t since) {
        // Later calls overwrite earlier ones, so the last music wins; an empty string means none
        // was asked for since the mark.
        std::string file;
        for (std::size_t i = since; i < recorder->calls.size(); ++i)
            if (recorder->calls[i].what == "music") file = recorder->calls[i].file;
        return file;
    };
    auto stopped = [&](std::size_t since) {
        for (std::size_t i = since; i < recorder->calls.size(); ++i)
            if (recorder->calls[i].what == "stop music") return true;
        return false;
    };
    // A new player's free spin opens the wheel first; the lobby follows it.
    if (!LobbyController::Instance()) ScenesManager::Instance()->LoadLobby(Scene::Lobby, false);
    ASSERT_TRUE(Until(in(Scene::Lobby)));
    auto flow = GameContext::GameFlow();
    ASSERT_TRUE(flow && !flow->Games().empty());
    // The second visit starts from the lobby that the first one returned to, so leaving and coming
    // back are also tried with music that has already been played once.
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        Frames(5);
        EXPECT_EQ(sound.currentPlaylist(), Constants::LOBBY_PLAYLIST);
        EXPECT_EQ(music(0), "Audio/Music/LobbyMusic.wav");
        // Marks the end of the record before loading, so the checks below can't be met by calls
        // made earlier, such as a stop during the previous visit.
        const std::size_t leaving = recorder->calls.size();
        GameLoader loader(PopupsManager::Instance(), Player::Instance(), ScenesManager::Instance(), flow,
                          GamePreviewMode::Standard, PopupMode::WaitingInQueue);
        loader.Load(flow->Games()[0], XPMode::Classic, 0, false);
        ASSERT_TRUE(Until([] {
            return GameControllerBase::Instance() != nullptr && !ScenesManager::Instance()->IsLoading();
        }));
        Frames(5);
        EXPECT_TRUE(stopped(leaving));
        EXPECT_EQ(sound.currentPlaylist(), "GameSummerBeachMusic");
        EXPECT_EQ(music(leaving), "Audio/Music/GameSummerBeachMusic.wav");
        // Without cards bought the back key leaves the room at once.
        const std::size_t back = recorder->calls.size();
        engine::Input::Source().PressKey(engine::KeyCode::Escape);
        ASSERT_TRUE(Until(in(Scene::Lobby)));
        Frames(5);
        EXPECT_EQ(music(back), "Audio/Music/LobbyMusic.wav");
    }
    // Only these two complaints fail the test; other lines logged during so long a run are let
    // through.
    for (const std::string& line : log.All()) {
        EXPECT_EQ(line.find("No playlist named"), std::string::npos) << line;
        EXPECT_EQ(line.find("No sound group named"), std::string::npos) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(Products, MusicTest, ::testing::Values(Product::CLASSIC_ID, Product::VERDANE_ID),
                         [](const auto& info) {
                             // The suffix follows the order of Values above. A further product
                             // needs its own branch, since test names within a suite must be
                             // unique.
                             return info.index == 0 ? std::string("Classic") : std::string("Verdane");
                         });

}  // namespace
