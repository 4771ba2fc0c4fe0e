#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/Singleton.h"
#include "engine/Event.h"
#include "monetization/OfferData.h"
#include "monetization/RewardUtility.h"
#include "player/SmartOfferState.h"

#include <optional>

// The places in the game where offers are asked for (the ones named so far).
enum class ScenarioLocation : std::int32_t {
    LevelUp = 1,
    LevelUpVIP = 8,
    GameRoundOver = 11,
    WatchAdToPlayExoticBingo = 14,
    VIPExotic = 15,
    GameRoundOverExotic = 22,
    LevelUpExotic = 23,
    InviteFriends = 26,
};

// What an offer shown in a separate scene hands back: the offers engine calls Restore when that
// scene ends.
class IOfferContext {
public:
    virtual ~IOfferContext() = default;
    virtual void Restore() = 0;
};

struct OfferFinishedEventArgs {
    ScenarioLocation Location = ScenarioLocation::GameRoundOver;
    bool SuccessfulResult = false;
};

// The offers configuration: every offer by id, in configuration order.
struct OffersConfig {
    std::vector<std::pair<std::string, OfferData>> Items;
};

// The offers engine as the rest of the game asks it. This first cut knows no offer scenarios yet, so
// every location answers that no offer was started; it keeps the offers configuration once read and
// the layout of the player's smart-offer price state; the offers engine fills these in.
class OffersManager : public Singleton<OffersManager> {
public:
    engine::Event<OffersManager&, const OfferFinishedEventArgs&> OfferFinished;
    // The offers configuration is read.
    engine::Event<> Initialized;

    // True when an offer of the location was selected and started.
    bool EnterToOfferLocation(ScenarioLocation location, const RewardDictionary* rewardContext);
    // The same, shown in a separate scene; the context is restored when that scene ends.
    bool EnterToOfferLocationInSeparateScene(ScenarioLocation location, std::shared_ptr<IOfferContext> context,
                                             const RewardDictionary* rewardContext);
    bool CanShowOffer(ScenarioLocation location) const;
    // Whether an offer is on screen.
    bool IsOfferShowing() const { return false; }

    // None until the offers engine has read its configuration.
    const std::optional<::OffersConfig>& OffersConfig() const { return offersConfig; }
    // The layout of the player's smart-offer price state ("welcome" when none is set), or none.
    virtual std::optional<std::string> GetCurrentSmartOffersLayout() const { return smartOffersLayout; }
    // Keeps the configuration and raises Initialized.
    void SetOffersConfig(::OffersConfig config);
    void SetCurrentSmartOffersLayout(std::optional<std::string> layout) { smartOffersLayout = std::move(layout); }
    // Trims the offers history and returns its row counts; none while there is no database.
    std::optional<DatabaseStatistic> CleanUp(std::int32_t minItemsToCleanUp, std::int32_t maxItemsAfterCleanUp);

private:
    std::optional<::OffersConfig> offersConfig;
    std::optional<std::string> smartOffersLayout;
};
