/*
 * Checks which asset bundles are registered, which are queued for preloading and in what order,
 * and when both lists are rebuilt. Helpers build rooms, offers and tag configurations in memory;
 * the fixture wires them to a real cache, offers manager and privacy manager, with a clock the
 * test moves by hand. A test sets up its catalogue first, then makes the provider, then calls
 * UpdateBundles and reads the lists. The last test covers the offers part alone, where date
 * periods and screen layouts decide what is required.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdlib.h>
#include <string>
#include <vector>

#include "ContentTestSupport.h"
#include "backend/ManualTimeProvider.h"
#include "content/OffersBundlesProvider.h"
#include "content/PreloadBundlesProvider.h"
#include "core/PrivacyPolicyManager.h"
#include "core/config/GameFlow.h"
#include "core/config/LocalTagConfigProvider.h"
#include "core/config/RoomsConfig.h"
#include "engine/storage/FileSystem.h"
#include "monetization/OffersManager.h"

using contenttest::ContentTest;

namespace {

// Ends with a slash because relative bundle paths are appended to it directly.
const std::string kServer = "https://cdn.example/";

// A manual clock keeps engine time under the test's control instead of following real time.
engine::WorldOptions ManualWorld() {
    engine::WorldOptions options;
    options.clock = std::make_unique<engine::ManualClock>();
    return options;
}

// Builds the config the way the game reads it, from tags. Index counts from 1, so levels {1, 3}
// give row 1 unlocked at level 1 and row 2 at level 3. Classic and VIP rooms share the same rows.
std::shared_ptr<RoomsConfig> RoomsWithLevels(const std::vector<int>& levels) {
    Json rows = Json::array();
    for (std::size_t i = 0; i < levels.size(); ++i)
        rows.push_back({{"Index", i + 1}, {"LevelRequiredToUnlockRoom", levels[i]}, {"CardPrice", 10}});
    Json tags = {{"rooms_config", rows},    {"vip_rooms_config", rows}, {"start_games_count", 1},
                 {"new_game_time", 1},      {"start_games_count_vip", 1}, {"new_game_time_vip", 1},
                 {"old_games_count", 0},    {"special_pattern_task", 1},  {"unlock_keys_config", Json::object()}};
    LocalTagConfigProvider provider(tags.dump());
    auto config = std::make_shared<RoomsConfig>();
    config->Initialize(provider);
    return config;
}

std::shared_ptr<Game> Room(const std::string& name) {
    auto game = std::make_shared<Game>();
    game->Name = name;
    game->Scene = std::make_shared<Scene>(name, name);
    game->Scene->Url = "rooms/" + name + "/scene.bundle";
    game->Splash = AssetBundleObject("rooms/" + name + "/splash.bundle");
    game->Portal = AssetBundleObject("rooms/" + name + "/portal.bundle");
    game->Puzzle = AssetBundleObject("rooms/" + name + "/puzzle.bundle");
    game->Logo = AssetBundleObject("rooms/" + name + "/logo.bundle");
    game->SetServer(kServer);
    return game;
}

// Unlike a classic room, this one gets Portal2 and neither a puzzle nor a logo.
std::shared_ptr<ExoticGame> Exotic(const std::string& name) {
    auto game = std::make_shared<ExoticGame>();
    game->Name = name;
    game->Scene = std::make_shared<Scene>(name, name);
    game->Scene->Url = "exotic/" + name + "/scene.bundle";
    game->Splash = AssetBundleObject("exotic/" + name + "/splash.bundle");
    game->Portal2 = AssetBundleObject("exotic/" + name + "/portal2.bundle");
    game->SetServer(kServer);
    return game;
}

// Must follow the same path pattern as Room, since the tests compare these addresses with the
// registered ones.
std::string Url(const std::string& room, const std::string& bundle) {
    return kServer + "rooms/" + room + "/" + bundle + ".bundle";
}

PrefabData Prefab(const std::string& url) {
    PrefabData data;
    data.assetBundleUrl = url;
    return data;
}

// Missing periods and an empty list of periods are different inputs: the first adds no condition,
// so the offer is not limited by date, while the second adds a condition that no day can meet.
// Screens are pairs of layout name and bundle address and keep their order.
OfferData Offer(std::optional<std::vector<TimePeriod>> periods, std::vector<std::pair<std::string, std::string>> screens,
                std::optional<std::string> icon = std::nullopt) {
    OfferData offer;
    if (periods) {
        ConditionItem condition;
        condition.time_periods = periods;
        offer.conditions.push_back(condition);
    }
    for (auto& [layout, url] : screens) {
        OfferUIData screen;
        screen.prefabData = Prefab(url);
        offer.ui_data.emplace_back(layout, screen);
    }
    if (icon) offer.lobby_icon = Prefab(*icon);
    return offer;
}

// The offers engine reading a configuration of these offers, as it does from the tags (with the
// layout of the first smart-offer price state when one is given).
class OffersTags {
public:
    // Writes the offers as tags, with each id in the pool and its data under "itm_" plus the id,
    // so "spring" is stored as itm_spring. The first call initializes the manager; later calls on
    // the same manager only swap its tags, which lets a test change the configuration midway.
    void Apply(OffersManager* offers, const std::vector<std::pair<std::string, OfferData>>& items,
               const std::string& server = "", std::optional<std::string> layout = std::nullopt) {
        Json json = Json::object();
        json["games_server"] = server;
        Json pool = Json::array();
        for (const auto& [id, offer] : items) {
            pool.push_back(id);
            json["itm_" + id] = JsonIO::Write(offer);
        }
        json["od_oplconfig"] = pool;
        // Without a layout the key is left out altogether, so the manager has no smart-offer
        // layout to match screens against.
        if (layout) json["price_policy"] = {{"welcome", {{"Layout", *layout}}}};
        tags.push_back(std::make_unique<LocalTagConfigProvider>(json.dump()));
        if (offers->IsInitialized())
            offers->SetTags(tags.back().get());
        else
            offers->Initialize(OffersMode::Full, tags.back().get(), nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, GDPRData{}, nullptr, nullptr, nullptr, nullptr);
    }

private:
    // The manager receives a raw pointer to the newest provider, so ownership stays here. Earlier
    // ones are kept as well rather than being freed when the tags are swapped.
    std::vector<std::unique_ptr<LocalTagConfigProvider>> tags;
};

class PreloadBundlesProviderTest : public ContentTest {
protected:
    void SetUp() override {
        ContentTest::SetUp();
        MakeManager();
        offers = engine::GameObject::Create("Offers")->AddComponent<OffersManager>();
        privacy = engine::GameObject::Create("Privacy")->AddComponent<PrivacyPolicyManager>();
    }
    // Classic rooms at these levels (named r1, r3 ... by level), no player: level 1.
    void Catalogue(const std::vector<int>& levels, GameList vip = {}, ExoticGameList exotic = {}) {
        // Replaces the whole flow, so call it before Provider, which hands the current flow to the
        // object it makes.
        GameList rooms;
        for (int level : levels) rooms.push_back(Room("r" + std::to_string(level)));
        flow = std::make_shared<GameFlow>(std::vector<std::shared_ptr<Scene>>{}, rooms, std::vector<Lobby>{});
        flow->SetGames(rooms, 100, vip, 100, exotic, RoomsWithLevels(levels));
    }
    // The manager is given a raw pointer so that its lookups can reach the lists; ownership stays
    // with the caller, who must keep the result for as long as it is being tested.
    std::unique_ptr<PreloadBundlesProvider> Provider(OffersMode mode = OffersMode::Full) {
        auto made = std::make_unique<PreloadBundlesProvider>(manager, offers, nullptr, flow, nullptr, &clock, mode,
                                                             privacy);
        manager->SetPreloadBundlesProvider(made.get());
        return made;
    }
    std::vector<std::string> CurrentNames(const PreloadBundlesProvider& provider) const {
        std::vector<std::string> names;
        for (const auto& game : provider.CurrentGames()) names.push_back(game->Name);
        return names;
    }

    OffersManager* offers = nullptr;
    OffersTags offersTags;
    PrivacyPolicyManager* privacy = nullptr;
    std::shared_ptr<GameFlow> flow;
    // Starts at noon UTC, so a step of 24 hours lands at noon on 1 January 2025, which is a new
    // day.
    ManualTimeProvider clock{engine::DateTime(2024, 12, 31, 12, 0, 0, engine::DateTimeKind::Utc)};
};

}  // namespace

TEST(CurrentRoomsTest, TheLastUnlockedRoomAndTheNextOne) {
    // Classic rooms at levels 1, 3, 5 and 8 (or starting at 2), a player at each level.
    struct Case {
        std::vector<int> levels;
        std::vector<std::string> current;
    };
    // The player has no profile in these checks: level 1.
    std::vector<Case> cases = {
        {{1, 3, 5, 8}, {"r1", "r3"}},
        {{2, 3, 5, 8}, {"r2", "r3"}},  // below every room: the first two
        {{1}, {"r1"}},                 // the last room, no next
    };
    for (auto& c : cases) {
        // A fresh world for each case, so that nothing carries over from one catalogue to the
        // next.
        engine::World world(ManualWorld());
        GameList rooms;
        for (int level : c.levels) rooms.push_back(Room("r" + std::to_string(level)));
        auto flow = std::make_shared<GameFlow>(std::vector<std::shared_ptr<Scene>>{}, rooms, std::vector<Lobby>{});
        flow->SetGames(rooms, 100, {}, 0, {}, RoomsWithLevels(c.levels));
        // Choosing the current rooms takes just the flow, so the managers and the clock can be
        // null and the offers mode disabled.
        PreloadBundlesProvider provider(nullptr, nullptr, nullptr, flow, nullptr, nullptr, OffersMode::Disabled, nullptr);
        std::vector<std::string> names;
        for (const auto& game : provider.CurrentGames()) names.push_back(game->Name);
        // The first level is printed on failure to tell which case broke.
        EXPECT_EQ(names, c.current) << c.levels.front();
    }
}

TEST_F(PreloadBundlesProviderTest, TheRegistryCarriesEveryRoomBundleWithItsFlags) {
    Catalogue({1, 3, 5, 8}, {}, {Exotic("flight")});
    auto provider = Provider(OffersMode::Disabled);
    provider->UpdateBundles();
    const auto& byUrl = provider->BundlesByUrl();
    // Returns Required first and the need for consent second. The lookup throws on an unknown
    // address, so an unregistered bundle fails the test instead of reading as two false flags.
    auto flags = [&](const std::string& url) {
        const auto& data = byUrl.at(url);
        return std::pair{data.Required, data.NeedConsentForDownload};
    };
    EXPECT_EQ(flags(Url("r1", "portal")), std::pair(true, false));
    EXPECT_EQ(flags(Url("r1", "scene")), std::pair(true, true));   // a current room
    EXPECT_EQ(flags(Url("r5", "scene")), std::pair(false, true));  // not current
    EXPECT_EQ(flags(Url("r5", "puzzle")), std::pair(false, true));
    EXPECT_EQ(flags(Url("r3", "logo")), std::pair(true, false));  // logos are registered too
    EXPECT_EQ(byUrl.at(Url("r1", "scene")).FileName, "rooms/r1/scene.bundle");
    EXPECT_EQ(flags(kServer + "exotic/flight/portal2.bundle"), std::pair(true, false));
    EXPECT_EQ(flags(kServer + "exotic/flight/splash.bundle"), std::pair(false, false));
    // Room r8 is far from current, yet the manager finds its bundle: the registry covers the whole
    // catalogue, while the preload list covers the current rooms.
    EXPECT_TRUE(manager->FindBundleData(Url("r8", "splash")));

    // The preload list: the current rooms' puzzle, scene, splash and logo, never the exotic games'.
    std::vector<std::string> urls;
    for (const auto& data : provider->BundlesToPreload()) urls.push_back(data.Url);
    // The order matters, since the list is walked from the front: all of r1 comes before r3, and
    // each room goes puzzle, scene, splash, logo. That makes 2 rooms times 4 bundles, 8 entries;
    // the portals are registered as required but are not listed.
    EXPECT_EQ(urls, (std::vector<std::string>{Url("r1", "puzzle"), Url("r1", "scene"), Url("r1", "splash"),
                                              Url("r1", "logo"), Url("r3", "puzzle"), Url("r3", "scene"),
                                              Url("r3", "splash"), Url("r3", "logo")}));

    // Entering an exotic game puts it first and makes its bundles required.
    provider->SetCurrentGame(flow->ExoticGames().front());
    // No UpdateBundles call is needed in between: changing the current game refreshes both lists.
    // The splash checked next was not required before this.
    EXPECT_EQ(provider->BundlesToPreload().front().Url, kServer + "exotic/flight/scene.bundle");
    EXPECT_TRUE(provider->BundlesByUrl().at(kServer + "exotic/flight/splash.bundle").Required);
}

TEST_F(PreloadBundlesProviderTest, TheNextBundlePrunesFinishedOnesAndPassesOverThoseBeyondTheAllowance) {
    Catalogue({1, 3});
    auto provider = Provider(OffersMode::Disabled);
    provider->UpdateBundles();
    // Nothing agreed to download: the puzzle and scene (consent) are passed over for the splash.
    auto next = provider->GetAssetBundleToPreload();
    // Stops here if nothing was offered, because the result is dereferenced next.
    ASSERT_TRUE(next);
    EXPECT_EQ(next->Url, Url("r1", "splash"));
    // Passing over an entry must not remove it, or it would be lost once the player agrees to
    // download.
    EXPECT_EQ(provider->BundlesToPreload().front().Url, Url("r1", "puzzle"));  // kept for later

    privacy->SetDownloadingDataConsent(true, 10);  // 10 MB left is not more than 10
    EXPECT_EQ(provider->GetAssetBundleToPreload()->Url, Url("r1", "splash"));
    // The limit is a strict lower bound on the space left: 10 > 10 fails, so the splash was still
    // chosen above, while 10 > 1 holds and the puzzle at the front becomes available.
    privacy->SetDownloadingDataConsent(true, 1);
    EXPECT_EQ(provider->GetAssetBundleToPreload()->Url, Url("r1", "puzzle"));

    // A cached file is no longer needed: the walk drops it.
    auto write = TheCache().WriteAsync("rooms/r1/puzzle.bundle", {1, 2, 3}, false, false);
    // The write runs in the background; asking for the next bundle before it ends could still find
    // the puzzle missing from the cache.
    ASSERT_TRUE(Until([&] { return write->IsDone(); }));
    EXPECT_EQ(provider->GetAssetBundleToPreload()->Url, Url("r1", "scene"));
    EXPECT_NE(provider->BundlesToPreload().front().Url, Url("r1", "puzzle"));

    // Swapped with the first entry.
    std::string third = provider->BundlesToPreload()[2].Url;
    // Both addresses are copied before the move, because the move reorders the list they are read
    // from. With the puzzle gone, the list begins with r1's scene, splash and logo, so the logo
    // and the scene trade places.
    std::string first = provider->BundlesToPreload()[0].Url;
    provider->MoveBundleToPreloadTop(third);
    EXPECT_EQ(provider->BundlesToPreload()[0].Url, third);
    EXPECT_EQ(provider->BundlesToPreload()[2].Url, first);
}

TEST_F(PreloadBundlesProviderTest, OfferBundlesByOffersMode) {
    Catalogue({1});
    offersTags.Apply(offers, {{"spring", Offer(std::nullopt, {{"default", kServer + "offers/spring.bundle"}})}});
    // Registered means the bundle is known by address; preloaded means it is also queued for
    // download ahead of use. Light mode separates the two: the offer's bundle is known but not
    // fetched early.
    struct Case {
        OffersMode mode;
        bool registered;
        bool preloaded;
    };
    // The offers configuration stays the same throughout, so differences between the cases come
    // from the mode given to each new provider.
    for (Case c : {Case{OffersMode::Full, true, true}, Case{OffersMode::Light, true, false},
                   Case{OffersMode::Disabled, false, false}}) {
        auto provider = Provider(c.mode);
        provider->UpdateBundles();
        std::string url = kServer + "offers/spring.bundle";
        EXPECT_EQ(provider->BundlesByUrl().count(url) > 0, c.registered) << static_cast<int>(c.mode);
        bool listed = false;
        // Gathers over the whole list, so the position of the offer's bundle does not matter.
        for (const auto& data : provider->BundlesToPreload()) listed |= data.Url == url;
        EXPECT_EQ(listed, c.preloaded) << static_cast<int>(c.mode);
    }
}

TEST_F(PreloadBundlesProviderTest, CachedOfferBundlesSurviveAnOffersConfigurationNotLoadedYet) {
    Catalogue({1});
    auto write = TheCache().WriteAsync("offers/spring.bundle", {1, 2, 3}, true, false);
    ASSERT_TRUE(Until([&] { return write->IsDone(); }));
    auto stale = TheCache().WriteAsync("rooms/old/scene.bundle", {1}, false, false);
    // No room called "old" is in the catalogue, so this file stands for content that a cleanup
    // should remove.
    ASSERT_TRUE(Until([&] { return stale->IsDone(); }));
    auto provider = Provider(OffersMode::Full);
    provider->UpdateBundles();  // the offers engine has no configuration yet
    // With the offers still unknown, a missing registry entry does not prove that a file is
    // unused. Deleting on that basis would force a new download of a bundle the configuration is
    // about to name.
    EXPECT_TRUE(TheCache().Exists("offers/spring.bundle"));

    // The configuration names the address under the content server; Initialized refreshes the registry.
    offersTags.Apply(offers, {{"spring", Offer(std::nullopt, {{"default", "offers/spring.bundle"}})}}, kServer);
    EXPECT_TRUE(provider->BundlesByUrl().count(kServer + "offers/spring.bundle"));
    EXPECT_TRUE(TheCache().Exists("offers/spring.bundle"));
    // The copy already on disk is matched to the new registry entry by its relative file name, and
    // its cache record is marked required.
    EXPECT_TRUE(TheCache().Statistic().Find("offers/spring.bundle")->Required);
    EXPECT_FALSE(TheCache().Exists("rooms/old/scene.bundle"));  // a complete registry drops the unknown
}

// The lists hold the offers manager by its weak handle: once it is gone they read nothing of it, know
// no offer bundles, and, their registry incomplete, leave the cache's copies alone.
TEST_F(PreloadBundlesProviderTest, OnceTheOffersManagerIsGoneTheListsKnowNoOfferBundles) {
    Catalogue({1});
    auto write = TheCache().WriteAsync("offers/spring.bundle", {1, 2, 3}, true, false);
    ASSERT_TRUE(Until([&] { return write->IsDone(); }));
    offersTags.Apply(offers, {{"spring", Offer(std::nullopt, {{"default", "offers/spring.bundle"}})}}, kServer);
    const std::string spring = kServer + "offers/spring.bundle";
    auto provider = Provider(OffersMode::Full);
    provider->UpdateBundles();
    // Confirms that the bundle was known beforehand, so its absence later is due to the manager's
    // removal.
    ASSERT_TRUE(provider->BundlesByUrl().count(spring));
    ASSERT_EQ(provider->OffersProvider().Bundles().size(), 1u);

    // Destroys the object within the call rather than at the end of a frame, so the rebuild below
    // already meets a missing manager.
    engine::DestroyImmediate(&offers->gameObject());
    offers = nullptr;
    clock.StepSeconds(24 * 3600);  // a new local day rebuilds the lists
    EXPECT_FALSE(provider->BundlesByUrl().count(spring));
    EXPECT_TRUE(provider->OffersProvider().Bundles().empty());
    for (const auto& data : provider->BundlesToPreload()) EXPECT_NE(data.Url, spring);
    // Dropping the offer from the lists must not delete its file: without the manager nobody can
    // say whether the offer still exists.
    EXPECT_TRUE(TheCache().Exists("offers/spring.bundle"));
}

TEST_F(PreloadBundlesProviderTest, RefreshesOnLevelsTheCatalogueAndANewDay) {
    Catalogue({1, 3});
    auto provider = Provider(OffersMode::Disabled);
    provider->UpdateBundles();
    std::size_t listed = provider->BundlesToPreload().size();
    // Leaves a mark that a rebuild wipes out: the last entry, r3's logo, changes places with r1's
    // puzzle. If the front differs afterwards, the list was built anew in its normal order.
    provider->MoveBundleToPreloadTop(provider->BundlesToPreload().back().Url);
    std::string top = provider->BundlesToPreload().front().Url;
    clock.StepSeconds(24 * 3600);  // a new local day rebuilds the list
    EXPECT_NE(provider->BundlesToPreload().front().Url, top);
    EXPECT_EQ(provider->BundlesToPreload().size(), listed);
    // The rebuilt list has the same order as before, so this puts the same entry on top again and
    // the earlier value of top can be reused.
    provider->MoveBundleToPreloadTop(provider->BundlesToPreload().back().Url);
    flow->OnChanged();
    EXPECT_NE(provider->BundlesToPreload().front().Url, top);
    // The rebuild starts from the same catalogue and player level, so the current rooms are
    // unchanged.
    EXPECT_EQ(CurrentNames(*provider), (std::vector<std::string>{"r1", "r3"}));
}

TEST(OffersBundlesProviderTest, PeriodsAndLayoutsDecideWhatIsRequiredToday) {
    // The offers engine keeps its history in the data folder: a scratch one, removed after the world.
    struct Scratch {
        // Declared before the world and so destroyed after it, which keeps the folder in place
        // while the world and its components shut down.
        std::filesystem::path folder;
        Scratch() {
            std::string pattern = (std::filesystem::temp_directory_path() / "bingo-offer-bundles-XXXXXX").string();
            // mkdtemp writes the generated name over the XXXXXX, which is why it needs the
            // string's own writable buffer.
            folder = mkdtemp(pattern.data());
        }
        ~Scratch() {
            // The data path is cleared first, so the file system no longer points at the folder
            // when it is deleted.
            engine::FileSystem::SetPersistentDataPath({});
            // With an error code the removal does not throw on a file system error, which matters
            // in a destructor.
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        }
    } scratch;
    engine::World world(ManualWorld());
    // Must come before the offers manager is created, so that its history goes to the scratch
    // folder.
    world.SetDataPath(scratch.folder.string());
    auto* offers = engine::GameObject::Create("Offers")->AddComponent<OffersManager>();
    OffersTags offersTags;
    std::string december = "https://cdn.example/offers/december.bundle";
    std::string shared = "https://cdn.example/offers/shared.bundle";
    std::string never = "https://cdn.example/offers/never.bundle";
    std::string twoLayouts = "https://cdn.example/offers/layout_a.bundle";
    std::string single = "https://cdn.example/offers/single.bundle";
    // Each offer covers one rule: a date range, no range, an empty list of ranges, two layouts,
    // and a single layout. The shared address is used twice on purpose, as the icon of xmas and as
    // the screen of always.
    const std::vector<std::pair<std::string, OfferData>> items = {
        {"xmas", Offer(std::vector<TimePeriod>{{1224, 1231}}, {{"default", december}}, shared)},
        {"always", Offer(std::nullopt, {{"default", shared}})},
        {"empty", Offer(std::vector<TimePeriod>{}, {{"default", never}})},
        {"smart", Offer(std::nullopt, {{"A", twoLayouts}, {"B", "https://cdn.example/offers/layout_b.bundle"}})},
        {"plain", Offer(std::nullopt, {{"only", single}})}};
    offersTags.Apply(offers, items);
    OffersBundlesProvider provider(offers);
    provider.UpdateBundles();
    // Throws for an unknown address, so a missing entry ends the test with its address in the
    // message.
    auto find = [&](const std::string& url) -> const OfferBundleData& {
        for (const auto& entry : provider.Bundles())
            if (entry.Url() == url) return entry;
        throw std::runtime_error("no entry " + url);
    };
    // The distinct addresses are december, shared, never, layout_a, layout_b and single.
    EXPECT_EQ(provider.Bundles().size(), 6u);  // the shared icon and screen are one entry
    EXPECT_FALSE(find(single).HasSupportedLayouts());  // one screen: any layout
    // An offer with two or more screens ties each bundle to its own layout, so that only the
    // screen in use is needed.
    EXPECT_EQ(*find(twoLayouts).SupportedLayouts, std::vector<std::string>{"A"});

    // The day is passed in directly, so no clock is involved: 1231 equals the upper bound of the
    // range {1224, 1231}.
    provider.UpdateRequirements(1231);  // the last day of the period counts
    EXPECT_TRUE(find(december).Required());
    EXPECT_TRUE(find(shared).Required());
    EXPECT_FALSE(find(never).Required());  // an empty period list matches no day
    EXPECT_FALSE(find(twoLayouts).Required());  // the smart-offer layout is not known
    EXPECT_TRUE(find(single).Required());

    // 705 lies outside 1224 to 1231, so xmas no longer needs its screen.
    provider.UpdateRequirements(705);
    EXPECT_FALSE(find(december).Required());
    // Needed always by one offer and in December by another: always needed.
    EXPECT_TRUE(find(shared).Required());
    // The manager is already initialized, so this swaps its tags. The provider picks up the new
    // layout on the next UpdateRequirements, without the test calling UpdateBundles again.
    offersTags.Apply(offers, items, "", "A");
    provider.UpdateRequirements(705);
    EXPECT_TRUE(find(twoLayouts).Required());
    // Layout A is active, so the bundle tied to layout B stays optional although its offer has no
    // date limit.
    EXPECT_FALSE(find("https://cdn.example/offers/layout_b.bundle").Required());
}
