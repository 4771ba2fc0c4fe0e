#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/GameObject.h"

#include "engine/template/Template.h"

namespace engine {
class Fields;
class UIButton;
class UILabel;
class UIToggle;
}  // namespace engine
class Game;
class IBingoUser;
class PopupController;
class PopupsManager;
class RewardData;

// Shows the engine's latest log messages, oldest first, one per line.
class LogView : public engine::Component {
public:
    void Reflect(engine::Fields& f);
    const std::vector<std::string>& Messages() const { return messages; }

    engine::Ref<engine::UILabel> textLabel;
    int maxLines = 10;
    int lineMaxWidth = 0;

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Add(const std::string& message);
    void Show();

    std::vector<std::string> messages;
    // The log may be written from any thread; lines wait here for the next frame.
    struct Pending {
        std::mutex mutex;
        std::vector<std::string> lines;
    };
    std::shared_ptr<Pending> pending = std::make_shared<Pending>();
    int listener = 0;
};

// The mask editor of special patterns: the OR of the cell bits of the dots that are on.
class PatternInput : public engine::Component {
public:
    void Reflect(engine::Fields& f);
    std::int32_t Mask() const;

    std::vector<engine::Ref<engine::UIToggle>> dots;  // one per card cell, in cell order
    engine::Ref<engine::UILabel> label;

protected:
    void Start() override;

private:
    void Refresh();
};

// Adds, removes and adds again a reference to one test bundle, a frame apart.
class DownloadManagerTest : public engine::Component {
public:
    static constexpr const char* DOWNLOAD_KEY = "test";
    // The test bundle's address (a setting of the developer's environment).
    std::string bundleUrl;
    void Reflect(engine::Fields& f);

protected:
    void Start() override;
};

// Opens the special-bonus popup of one upgrade room, and the round setup of the first room.
class ShowSpecialBonus : public engine::Component {
public:
    static constexpr const char* BONUS_ROOM = "MysteriousJapanUpgrade";

    engine::Ref<engine::UIButton> specialButton;
    engine::TemplatePtr specialBonus;  // the special-bonus view
    engine::Ref<PopupsManager> popupsManager;

    // Null (with a message in the log) when the room, its event or the popups are missing.
    PopupController* ShowSpecial();
    PopupController* ShowLetsPlay();

    void Reflect(engine::Fields& f);

protected:
    void Start() override;

private:
    PopupsManager* Popups();
};

// Sounds and popups one at a time: the VIP level-up and unlock popups, the kitty gift shop and a
// sample round-rewards popup of the first VIP room.
class TestAudioSceneController : public engine::Component {
public:
    static constexpr const char* BUNDLE_KEY = "test";

    engine::Ref<engine::UIButton> levelUpButton;
    engine::Ref<engine::UIButton> kittyShopButton;
    engine::Ref<engine::UIButton> roundRewardButton;
    engine::Ref<engine::UIButton> newLevelButton;
    engine::Ref<engine::UIButton> specialBonusButton;
    engine::Ref<engine::UIButton> daubCoinsButton;
    // The first VIP room, taken when the scene starts.
    std::shared_ptr<Game> game;
    // The sample winners' pictures (settings of the developer's environment).
    std::vector<std::string> sampleAvatarUrls;

    // Each is null (with a message in the log) when what it needs is missing.
    PopupController* ShowLevelUp();
    PopupController* ShowNewLevel();
    void LoadKittyShop();
    PopupController* ShowRoundReward();
    // The sample rewards of the round-rewards button; newPuzzlePart is the chest's piece (0 when none).
    std::vector<std::shared_ptr<RewardData>> SampleRewards(std::int32_t& newPuzzlePart);
    std::vector<std::shared_ptr<IBingoUser>> SampleTopUsers() const;

    void Reflect(engine::Fields& f);

protected:
    void Start() override;
};
