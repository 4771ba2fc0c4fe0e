/*
 * Small components for developer test scenes: a log view, a pattern mask readout, a bundle
 * reference exercise and buttons that open popups with sample data. Each one wires itself up in
 * Start, after Reflect has tied its fields to names. Button and toggle handlers hold a Ref to
 * their component and look it up when fired, doing nothing if it yields null. The popup methods
 * first gather the managers, player and configs they need, and log an error and return null if one
 * is missing. The log view differs in that its input may come from other threads, so lines pass
 * through a locked buffer that Update empties.
 */
#include "devtools/TestScenes.h"

#include "content/DownloadManager.h"
#include "core/GameContext.h"
#include "core/ScenesManager.h"
#include "core/config/BingoConfig.h"
#include "core/config/GameEventsConfig.h"
#include "core/config/GameFlow.h"
#include "core/config/LevelsConfig.h"
#include "core/config/RoomsConfig.h"
#include "core/config/SpecialPattern.h"
#include "engine/Debug.h"
#include "engine/template/Fields.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIToggle.h"
#include "game/UserData.h"
#include "player/Player.h"
#include "progression/NewLevelPopup.h"
#include "round_ui/InfoPopups.h"
#include "round_ui/LetsPlayPopupController.h"
#include "round_ui/RewardData.h"
#include "round_ui/RoundRewardsPopup.h"
#include "round_ui/UnlockLocationPopup.h"
#include "ui/PopupsManager.h"

// ----- log view -----

void LogView::Start() {
    // The window is filled with empty strings up front and keeps this size, since Add drops one
    // line for each it appends. A maxLines of zero or less gives an empty window that shows
    // nothing.
    messages.assign(maxLines > 0 ? static_cast<std::size_t>(maxLines) : 0, std::string());
    // The listener holds the buffer weakly instead of capturing this. Debug::Write calls listeners
    // from a copied list outside its lock, so a call can still arrive after RemoveListener; it
    // then finds the buffer gone, or keeps it alive just for the push.
    std::weak_ptr<Pending> weak = pending;
    listener = engine::Debug::AddListener([weak](engine::LogType, const std::string& line) {
        if (auto p = weak.lock()) {
            std::lock_guard lock(p->mutex);
            p->lines.push_back(line);
        }
    });
}

void LogView::Update() {
    std::vector<std::string> lines;
    {
        // Only the swap happens under the lock. Writing threads are not held up while the label is
        // rebuilt, and a line logged during that work waits for the next Update instead of
        // deadlocking.
        std::lock_guard lock(pending->mutex);
        lines.swap(pending->lines);
    }
    if (lines.empty()) return;
    for (const auto& line : lines) Add(line);
    Show();
}

void LogView::Add(const std::string& message) {
    // Erasing the first element of an empty vector is undefined, so a window of size zero has to
    // leave here.
    if (messages.empty()) return;
    messages.erase(messages.begin());
    messages.push_back(message);
}

void LogView::Show() {
    std::string text;
    for (const auto& m : messages) {
        // Slots not yet filled are skipped, so two messages in a window of ten show as two lines
        // without blank ones above. A message logged as empty text takes a slot too but is not
        // shown.
        if (m.empty()) continue;
        if (!text.empty()) text += '\n';
        text += m;
    }
    if (engine::UILabel* l = textLabel.Get()) l->SetText(text);
}

void LogView::OnDestroy() {
    // Debug hands out tokens from 1 upwards, so 0 means no listener was added, as when Start never
    // ran.
    if (listener) engine::Debug::RemoveListener(listener);
    listener = 0;
}

void LogView::Reflect(engine::Fields& f) {
    f.Ref("textLabel", textLabel);
    f.Value("maxLines", maxLines);
    f.Value("lineMaxWidth", lineMaxWidth);
}

// ----- pattern mask editor -----

void PatternInput::Start() {
    engine::Ref<PatternInput> self(this);
    for (auto& dot : dots)
        if (engine::UIToggle* t = dot.Get())
            engine::EventDelegate::Add(t->onChange, [self] {
                if (PatternInput* p = self.Get()) p->Refresh();
            });
    // Shows the mask of the toggles' starting state, before any of them has changed.
    Refresh();
}

std::int32_t PatternInput::Mask() const {
    const auto& masks = SpecialPattern::masks();
    std::int32_t mask = 0;
    // Dots and masks are paired by index and the shorter list ends the loop, so surplus dots add
    // nothing. If the dots that are on have masks 1 and 4, the result is 5.
    for (std::size_t i = 0; i < dots.size() && i < masks.size(); ++i)
        if (engine::UIToggle* t = dots[i].Get(); t && t->value()) mask |= masks[i];
    return mask;
}

void PatternInput::Refresh() {
    if (engine::UILabel* l = label.Get()) l->SetText(std::to_string(Mask()));
}

void PatternInput::Reflect(engine::Fields& f) {
    f.Refs("dots", dots);
    f.Ref("label", label);
}

// ----- bundle references -----

void DownloadManagerTest::Start() {
    std::string url = bundleUrl;
    // The address is a parameter, not a capture: parameters are copied into the coroutine's frame,
    // while captures live in the lambda object, which is gone once this statement ends and the
    // routine is still waiting for its next frame.
    StartCoroutine([](std::string address) -> engine::Routine {
        auto* manager = DownloadManager::Instance();
        if (!manager) co_return;
        manager->AddReferenceToAssetBundle(address, DOWNLOAD_KEY);
        co_await engine::NextFrame{};
        manager->RemoveReferenceFromAssetBundle(address, DOWNLOAD_KEY);
        co_await engine::NextFrame{};
        // The sequence ends with the reference held again under the same key.
        manager->AddReferenceToAssetBundle(address, DOWNLOAD_KEY);
    }(url));
}

void DownloadManagerTest::Reflect(engine::Fields& f) { f.Value("bundleUrl", bundleUrl); }

// ----- special bonus -----

void ShowSpecialBonus::Start() {
    engine::Ref<ShowSpecialBonus> self(this);
    if (engine::UIButton* b = specialButton.Get())
        engine::EventDelegate::Add(b->onClick, [self] {
            if (ShowSpecialBonus* s = self.Get()) s->ShowSpecial();
        });
}

PopupsManager* ShowSpecialBonus::Popups() {
    // A manager assigned in the scene wins; the global instance is looked up only while the
    // reference is empty, and is then kept for later calls.
    if (!popupsManager) popupsManager = PopupsManager::Instance();
    return popupsManager.Get();
}

PopupController* ShowSpecialBonus::ShowSpecial() {
    PopupsManager* popups = Popups();
    const auto& config = GameContext::BingoConfig();
    // A missing config or events config leaves the event null, so the one check below covers these
    // cases as well as a room without an event.
    const GameEvent* event =
        config && config->EventsConfig() ? config->EventsConfig()->GetGameEventForGame(BONUS_ROOM) : nullptr;
    if (!popups || !event) {
        engine::Debug::LogError(std::string("ShowSpecialBonus: no popups or no game event of ") + BONUS_ROOM);
        return nullptr;
    }
    return popups->ShowSpecialBonusPopup(specialBonus, *event, std::nullopt, PopupMode::Unique);
}

PopupController* ShowSpecialBonus::ShowLetsPlay() {
    PopupsManager* popups = Popups();
    const auto& flow = GameContext::GameFlow();
    const auto& config = GameContext::BingoConfig();
    // The order matters: flow is tested before its games are read, and the list must not be empty
    // because front() is taken from it below.
    if (!popups || !flow || flow->AllGames().empty() || !config) {
        engine::Debug::LogError("ShowSpecialBonus: no popups or no first room");
        return nullptr;
    }
    return popups->ShowLetsPlayPopup(flow->AllGames().front(), 12, config->BingoGameConfig(), false, PopupMode::Unique);
}

void ShowSpecialBonus::Reflect(engine::Fields& f) {
    f.Ref("specialButton", specialButton);
    f.Asset("specialBonus", specialBonus);
    f.Ref("popupsManager", popupsManager);
}

// ----- sounds and popups -----

void TestAudioSceneController::Start() {
    engine::Ref<TestAudioSceneController> self(this);
    // The action is a plain function pointer, which the lambdas below convert to because they
    // capture nothing; the component reaches them as an argument. A button not set in the scene is
    // skipped.
    auto bind = [self](engine::UIButton* button, void (*action)(TestAudioSceneController&)) {
        if (button)
            engine::EventDelegate::Add(button->onClick, [self, action] {
                if (TestAudioSceneController* s = self.Get()) action(*s);
            });
    };
    bind(levelUpButton.Get(), [](TestAudioSceneController& s) { s.ShowLevelUp(); });
    bind(newLevelButton.Get(), [](TestAudioSceneController& s) { s.ShowNewLevel(); });
    bind(kittyShopButton.Get(), [](TestAudioSceneController& s) { s.LoadKittyShop(); });
    bind(roundRewardButton.Get(), [](TestAudioSceneController& s) { s.ShowRoundReward(); });
    // The special-bonus and daub-coins buttons have nothing to show here.

    const auto& flow = GameContext::GameFlow();
    // Rooms in GamesVIP are preferred, and AllGamesVIP is the fallback when that list is empty.
    // With neither, game stays as it was.
    if (flow && !flow->GamesVIP().empty())
        game = flow->GamesVIP().front();
    else if (flow && !flow->AllGamesVIP().empty())
        game = flow->AllGamesVIP().front();
    // The buttons are already bound at this point, so the ones that need no VIP room keep working
    // after this return. ShowRoundReward checks game again for itself.
    if (!game) {
        engine::Debug::LogWarning("TestAudioSceneController: no VIP room (the game has not started)");
        return;
    }
    if (DownloadManager* downloads = DownloadManager::Instance(); downloads && game->Puzzle)
        downloads->AddReferenceToAssetBundle(game->Puzzle->Url, BUNDLE_KEY);
}

PopupController* TestAudioSceneController::ShowLevelUp() {
    PopupsManager* popups = PopupsManager::Instance();
    Player* player = Player::Instance();
    const auto& config = GameContext::BingoConfig();
    if (!popups || !player || !config || !config->LevelsConfig()) {
        engine::Debug::LogError("TestAudioSceneController: no popups, player or levels for the level-up popup");
        return nullptr;
    }
    popups->SetCurrentMode(XPMode::VIP);
    const std::int32_t level = player->Level();
    // The reward row is that of the player's current level, while the popup's last argument is one
    // less: at level 7, row 7 supplies the coins and chips and 6 is passed on.
    const LevelConfig& row = config->LevelsConfig()->GetConfigForLevel(player->ExperienceMode, level);
    return popups->ShowLevelUpPopup(row.LevelUpRewardCoins, row.LevelUpRewardBingoChips, PopupMode::Unique, level - 1);
}

PopupController* TestAudioSceneController::ShowNewLevel() {
    PopupsManager* popups = PopupsManager::Instance();
    const auto& flow = GameContext::GameFlow();
    // Two rooms are required because the popup shows the one at index 1.
    if (!popups || !flow || flow->AllGames().size() < 2) {
        engine::Debug::LogError("TestAudioSceneController: no popups or no second classic room");
        return nullptr;
    }
    popups->SetCurrentMode(XPMode::VIP);
    return popups->ShowUnlockedLocationPopup(flow->AllGames()[1], PopupMode::Unique);
}

void TestAudioSceneController::LoadKittyShop() {
    // Through the game's loader when it runs (it hands the level to the shop), else the bare scene.
    if (ScenesManager* scenes = ScenesManager::Instance()) {
        Player* player = Player::Instance();
        // Level 1 stands in when there is no player.
        scenes->LoadKittyGiftShop(player ? player->Level() : 1);
        return;
    }
    engine::SceneManager::LoadSceneAsync(Scene::KittyGiftShop);
}

std::vector<std::shared_ptr<RewardData>> TestAudioSceneController::SampleRewards(std::int32_t& newPuzzlePart) {
    // Cleared first, so every path that adds no puzzle piece to the chest reports 0.
    newPuzzlePart = 0;
    std::vector<std::shared_ptr<RewardData>> list;
    const std::string name = game ? game->Name : std::string();
    auto cards = std::make_shared<CountCardsRewardData>();
    cards->CountCards = 4;
    cards->Rewards.emplace_back(120, EntityType::xp);
    cards->Rewards.emplace_back(900, EntityType::money);
    list.push_back(cards);
    // Two bingo rewards that differ only in their place number.
    for (std::int32_t place : {3, 4}) {
        auto bingo = std::make_shared<BingoRewardData>();
        bingo->PlaceNumber = place;
        bingo->Rewards.emplace_back(1, name, EntityType::partPattern);
        bingo->Rewards.emplace_back(40, EntityType::xp);
        bingo->Rewards.emplace_back(5, EntityType::bingo);
        bingo->Rewards.emplace_back(300, EntityType::money);
        list.push_back(bingo);
    }
    auto pattern = std::make_shared<CompletePatternRewardData>();
    pattern->Rewards.emplace_back(2000, EntityType::money);
    pattern->Rewards.emplace_back(10, EntityType::bingo);
    list.push_back(pattern);

    auto chest = std::make_shared<ChestRewardData>();
    chest->Rewards.emplace_back(250, EntityType::money);
    Player* player = Player::Instance();
    if (player && game) {
        const std::int32_t part = player->GetRandomMissingPuzzlePart(name, 0);
        // Only a positive number counts as a piece; otherwise the chest holds just its money and
        // newPuzzlePart stays 0.
        if (part > 0) {
            newPuzzlePart = part;
            chest->Rewards.emplace_back(part, name, EntityType::partPuzzle);
            if (player->HasCompletePuzzle(name, part)) {
                // The cast gives null when the room's config is of another kind or absent, and the
                // fixed amounts 5000 and 20 are then used.
                auto room = std::dynamic_pointer_cast<BingoRoomConfig>(game->RoomConfig);
                auto puzzle = std::make_shared<CompletePuzzleRewardData>();
                puzzle->Rewards.emplace_back(room ? room->CollectionCompletionRewardCoins : 5000, EntityType::money);
                puzzle->Rewards.emplace_back(room ? room->CollectionCompletionRewardBingoChips : 20, EntityType::bingo);
                list.push_back(puzzle);
            }
        }
    }
    // The chest goes in last, after the optional puzzle reward, although it was filled earlier.
    // The list therefore has five entries, or six when the puzzle is completed.
    list.push_back(chest);
    return list;
}

std::vector<std::shared_ptr<IBingoUser>> TestAudioSceneController::SampleTopUsers() const {
    static const char* countries[] = {"US", "DE", "FR", "GB", "IT"};
    std::vector<std::shared_ptr<IBingoUser>> users;
    for (std::size_t i = 0; i < 5; ++i) {
        // The addresses are reused in turn: with two of them, the five users get 0, 1, 0, 1, 0.
        // The empty check also keeps the remainder from dividing by zero.
        std::string avatar = sampleAvatarUrls.empty() ? std::string() : sampleAvatarUrls[i % sampleAvatarUrls.size()];
        // Read before the string is moved into the user below, after which its content can no
        // longer be relied on.
        const bool none = avatar.empty();
        users.push_back(std::make_shared<UserData>(countries[i], std::move(avatar), none, ""));
    }
    return users;
}

PopupController* TestAudioSceneController::ShowRoundReward() {
    PopupsManager* popups = PopupsManager::Instance();
    Player* player = Player::Instance();
    if (!popups || !player || !game) {
        engine::Debug::LogError("TestAudioSceneController: no popups, player or VIP room for the round rewards");
        return nullptr;
    }
    // Has to come before SampleRewards, which asks the player for a missing piece of this same
    // room.
    player->SetPuzzlesForGame(game->Name, 11);
    std::int32_t piece = 0;
    // A statement of its own, because piece must be filled before it is passed below; the order in
    // which call arguments are evaluated is not fixed.
    auto rewards = SampleRewards(piece);
    return popups->ShowRoundRewards(std::move(rewards), game, PatternsMode::Standard, 11, 12, piece, SampleTopUsers(),
                                    PopupMode::Unique);
}

// The game field is not listed because Start picks it at run time.
void TestAudioSceneController::Reflect(engine::Fields& f) {
    f.Ref("levelUpButton", levelUpButton);
    f.Ref("kittyShopButton", kittyShopButton);
    f.Ref("roundRewardButton", roundRewardButton);
    f.Ref("newLevelButton", newLevelButton);
    f.Ref("specialBonusButton", specialBonusButton);
    f.Ref("daubCoinsButton", daubCoinsButton);
    f.Value("sampleAvatarUrls", sampleAvatarUrls);
}
