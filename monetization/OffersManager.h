#pragma once

#include <cstdint>

#include "core/Singleton.h"
#include "engine/Event.h"
#include "monetization/RewardUtility.h"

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

struct OfferFinishedEventArgs {
    ScenarioLocation Location = ScenarioLocation::GameRoundOver;
    bool SuccessfulResult = false;
};

// The offers engine as the rest of the game asks it. This first cut knows no offer scenarios yet, so
// every location answers that no offer was started; the offers engine fills these in.
class OffersManager : public Singleton<OffersManager> {
public:
    engine::Event<OffersManager&, const OfferFinishedEventArgs&> OfferFinished;

    // True when an offer of the location was selected and started.
    bool EnterToOfferLocation(ScenarioLocation location, const RewardDictionary* rewardContext);
    // The same, shown in a separate scene.
    bool EnterToOfferLocationInSeparateScene(ScenarioLocation location);
    bool CanShowOffer(ScenarioLocation location) const;
    // Whether an offer is on screen.
    bool IsOfferShowing() const { return false; }
};
