/*
 * Keeps the interval in seconds on the game clock: the constructor and each configuration change
 * read the tag in minutes, a show stamps the time, and the check compares the time passed since
 * that stamp with the interval.
 */
#include "monetization/AdTimer.h"

#include "core/Logger.h"
#include "core/config/ConfigChecks.h"
#include "core/config/ITagConfigProvider.h"
#include "engine/Time.h"

AdTimer::AdTimer(ITagConfigProvider& providerValue, std::string keyValue)
    : key(std::move(keyValue)), provider(&providerValue) {
    SetTags();
    // Starts one interval in the past: with 2 minutes this is -120, so at time 0 the check 0 -
    // (-120) >= 120 already holds.
    lastAdTime = -minIntervalBetweenAdSeconds;
    changed = provider->Changed().Add([this] { SetTags(); });
}

AdTimer::~AdTimer() {
    Dispose();
}

void AdTimer::SetTags() {
    float minutes = 0;
    try {
        if (!provider->TryGetObjectByTag(key, minutes)) minutes = 0;
    } catch (const std::exception& e) {
        Logger::LogError("The interstitial interval \"" + key + "\" does not read: " + e.what(), LoggerGroups::AD_PLUGINS);
        minutes = 0;
    }
    // A negative, endless or broken interval limits nothing.
    minutes = ConfigCheck::DurationOr(key, minutes, 0.0f, ConfigCheck::TimeUnit::Minutes);
    minIntervalBetweenAdSeconds = minutes * 60.0f;
}

bool AdTimer::CanShowAd() const {
    return Now() - lastAdTime >= minIntervalBetweenAdSeconds;
}

void AdTimer::ShowAd() {
    lastAdTime = Now();
}

void AdTimer::Dispose() {
    // The handler captures this timer, so the subscription has to end no later than the timer
    // does.
    changed.Reset();
}

float AdTimer::Now() {
    return static_cast<float>(engine::Time::time());
}
