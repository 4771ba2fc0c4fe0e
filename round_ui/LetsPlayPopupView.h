#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/config/Price.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/template/Template.h"
#include "player/PlayerField.h"
#include "ui/PopupView.h"
#include "ui/ShopTab.h"

namespace engine {
class Fields;
class UIButton;
class UIGrid;
class UILabel;
}  // namespace engine
class Game;
class PatternView;
class Player;
class QuestProgressInfoView;
struct CardsCountData;

// The title of the round setup with its countdown and, in one variant, the special-bonus button.
class LetsPlayPopupTitle : public engine::Component {
public:
    engine::Event<> SpecialBonusButtonClicked;
    engine::Ref<engine::UIButton> specialBonusButton;
    engine::Ref<engine::UILabel> timerLabel;
    engine::Ref<engine::UILabel> titleLabel;

    void Activate(bool active) { gameObject().SetActive(active); }
    void SetTimerText(const std::string& text);
    void SetTitleText(const std::string& text);

    void Reflect(engine::Fields& f);

protected:
    void Start() override;
};

// One entry of the power-up stage: an amount and a buy button.
class LetsPlayPowerupView : public engine::Component {
public:
    engine::Event<> BuyButtonClicked;
    engine::Ref<engine::UIButton> buyButton;
    engine::Ref<engine::UILabel> amountLabel;

    void SetAmountValue(std::int64_t amount);

    void Reflect(engine::Fields& f);

protected:
    void Start() override;
};

// The power-up stage: the player's daub hints, extra time, boosters and auto-daub, each with a way
// into the shop.
class LetsPlayPowerupsView : public engine::Component {
public:
    engine::Event<ShopTab> BuyButtonClicked;
    engine::Ref<LetsPlayPowerupView> daubHintView;
    engine::Ref<LetsPlayPowerupView> extraTimeView;
    engine::Ref<LetsPlayPowerupView> boostersView;
    engine::Ref<LetsPlayPowerupView> autoDaubView;
    engine::Ref<engine::UIGrid> itemsGrid;

    void Initialize(::Player* player);
    void Show(bool shown) { gameObject().SetActive(shown); }
    void UpdateViews();
    void RepositionItems();
    // Stops following the player.
    void Dispose();

    void Reflect(engine::Fields& f);

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void Wire(LetsPlayPowerupView* view, const char* button, ShopTab tab);

    engine::Ref<::Player> _player;
    engine::Subscription entitiesChanged;
    std::vector<engine::Subscription> buyClicks;
};

// The view half of the round setup: the pattern-mode choice, the four card counts with their prices,
// the power-up stage, the title with the countdown, the room's logo and its special pattern.
class LetsPlayPopupView : public PopupView {
public:
    static constexpr const char* TIMER_TITLE = "New Round Starts in";

    engine::Event<ShopTab> BuyPowerupsClicked;
    engine::Event<std::int32_t, const Price&> CardsSelected;
    engine::Event<> StandardPatternsClicked;
    engine::Event<> SpecialPatternClicked;
    engine::Event<> SpecialBonusClicked;
    engine::Event<> PuzzlesClicked;
    engine::Event<> PatternClicked;

    // ----- template values -----
    std::vector<engine::Ref<engine::UIButton>> choseCountCardsButtons;
    std::vector<engine::Ref<engine::UILabel>> pricesCountUILabels;
    engine::Ref<LetsPlayPopupTitle> title;
    engine::Ref<LetsPlayPopupTitle> titleWithSpecialBonus;
    engine::Ref<engine::GameObject> portalLogoParent;
    engine::Ref<PatternView> patternView;
    engine::Ref<engine::UIButton> specialPattern;
    engine::Ref<engine::UIButton> standardPatterns;
    engine::Ref<engine::GameObject> gameModes;
    engine::Ref<engine::GameObject> selectNumberCardsGroupGameObject;
    engine::Ref<LetsPlayPowerupsView> powerupsView;

    virtual void Initialize(std::shared_ptr<::Game> game, int logoDepth, const std::vector<CardsCountData>& cardsData,
                            ::Player* player, int specialPatternMaxCount, bool hasSpecialBonus, bool hasQuest);
    virtual void SwitchToPowerupsState();
    // After a count was paid for.
    virtual void SelectButton(int countCards) = 0;
    virtual void SwitchToSelectNumberCardsState();
    virtual void SwitchToGamesModes();
    virtual engine::TemplatePtr GetLogoPrefab(const ::Game& game, bool hasQuest);
    virtual void SetupLocale();

    // The countdown in whole seconds (clamped at 0); a value equal to the last one writes nothing.
    void SetTimerText(int leftSeconds);
    void SetTitle(bool hasSpecialBonus);
    // A card-count button's tap: its count and a copy of its price; a button without an offer does
    // nothing.
    void SelectCards(engine::UIButton* button);

    engine::GameObject* FistPlayButton() const;
    engine::GameObject* StandardPatternsButton() const;
    LetsPlayPopupTitle* CurrentTitle() const { return currentTitle.Get(); }
    const std::string& TimerText() const { return timerText; }
    engine::GameObject* Logo() const { return logo.Get(); }
    // The count a shown button buys; 0 for a button without an offer.
    std::int32_t CardsCountOf(engine::UIButton* button) const;

    void Reflect(engine::Fields& f);

protected:
    void Start() override;
    void OnDestroy() override;
    void SetupLogo(const ::Game& game, int logoDepth, bool hasQuest);
    void SetupButtons();
    void SetupCards();

    std::shared_ptr<::Game> Game;
    engine::Ref<::Player> Player;
    std::vector<CardsCountData> cardsCountsData;
    engine::Ref<LetsPlayPopupTitle> currentTitle;
    std::map<const engine::UIButton*, std::int32_t> cardsCountByButton;
    std::map<const engine::UIButton*, Price> priceByButton;
    std::string timerTemplateSecond;
    std::string timerTemplateSeconds;
    int lastSeconds = 0;

private:
    std::string timerText;
    engine::Ref<engine::GameObject> logo;
    engine::Subscription powerupsBuyClicked;
    engine::Subscription titleBonusClicked;
};

// The round setup with the quest block beside its main block; the block is hidden (the setup opens
// without a quest).
class LetsPlayPopupWithQuestView : public LetsPlayPopupView {
public:
    engine::Ref<engine::GameObject> mainBlock;
    engine::Ref<QuestProgressInfoView> questBlock;

    void Initialize(std::shared_ptr<::Game> game, int logoDepth, const std::vector<CardsCountData>& cardsData,
                    ::Player* player, int specialPatternMaxCount, bool hasSpecialBonus, bool hasQuest) override;
    void HideQuestBlock();

    void Reflect(engine::Fields& f);
};

class ClassicLetsPlayPopupView : public LetsPlayPopupWithQuestView {
public:
    engine::Ref<engine::UIGrid> choseCountCardsButtonsUIGrid;
    engine::Ref<engine::UILabel> sncgDescriptionUILabel;
    engine::Ref<engine::UILabel> sncgTitleUILabel;

    void SelectButton(int countCards) override;
    void SwitchToSelectNumberCardsState() override;
    void SwitchToPowerupsState() override;
    void SetupLocale() override;

    void Reflect(engine::Fields& f);
};

class VerdaneLetsPlayPopupView : public LetsPlayPopupWithQuestView {
public:
    engine::Ref<engine::UIButton> puzzlesButton;
    engine::Ref<engine::UIButton> patternButton;
    engine::Ref<engine::GameObject> puzzlesTitle;
    engine::Ref<PatternView> smallPatternView;
    engine::Ref<engine::UILabel> puzzlesProgressLabel;
    engine::Ref<engine::GameObject> gameInformation;

    void Initialize(std::shared_ptr<::Game> game, int logoDepth, const std::vector<CardsCountData>& cardsData,
                    ::Player* player, int specialPatternMaxCount, bool hasSpecialBonus, bool hasQuest) override;
    void SelectButton(int countCards) override;
    void SwitchToSelectNumberCardsState() override;
    void SwitchToPowerupsState() override;
    void SwitchToGamesModes() override;
    engine::TemplatePtr GetLogoPrefab(const ::Game& game, bool hasQuest) override;

    void Reflect(engine::Fields& f);

protected:
    void OnDestroy() override;

private:
    // The portal bundles belong to the lobby, which may not have opened this room's (or closed it
    // as the room loaded): the setup opens it itself, holds it while it is up and shows the logo
    // once it is open.
    void HoldPortalBundle(const std::string& url, bool hasQuest);
    void ReleasePortalBundle();

    int patternCount = 0;
    int patternMaxCount = 0;
    int logoDepth = 0;
    std::string heldBundleUrl;
    std::string holderKey;
    engine::Subscription bundleLoaded;
};
