#pragma once

#include <string>

#include "engine/Event.h"

class ITagConfigProvider;

// The minimum time between two interstitials, from a tag of minutes ("min_interstitial_interval_minutes");
// read again after every change of the tag configuration. Times are the engine's game clock (scaled,
// so the interval stands still while the game's time is frozen behind an offer).
class AdTimer {
public:
    AdTimer(ITagConfigProvider& provider, std::string key);
    ~AdTimer();
    AdTimer(const AdTimer&) = delete;
    AdTimer& operator=(const AdTimer&) = delete;

    // The tag as minutes; 0 when it is absent.
    void SetTags();
    // The interval has passed since the last interstitial (the first one is allowed at once).
    bool CanShowAd() const;
    void ShowAd();
    void Dispose();

    float MinIntervalBetweenAdSeconds() const { return minIntervalBetweenAdSeconds; }
    float LastAdTime() const { return lastAdTime; }

private:
    static float Now();

    std::string key;
    ITagConfigProvider* provider;
    float lastAdTime = 0;
    float minIntervalBetweenAdSeconds = 0;
    engine::Subscription changed;
};
