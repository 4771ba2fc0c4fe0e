/*
 * Asks the shared timer before the wrapped provider and restarts it on each interstitial show; a
 * null timer means no interval.
 */
#include "monetization/AdProviderWithTimeFilter.h"

AdProviderWithTimeFilter::AdProviderWithTimeFilter(IAdProviderPtr provider, std::shared_ptr<AdTimer> timer)
    : adProvider(std::move(provider)), interstitialTimer(std::move(timer)) {}

bool AdProviderWithTimeFilter::CanShowInterstitial(const std::string& placement) {
    if (interstitialTimer && !interstitialTimer->CanShowAd()) return false;
    return adProvider->CanShowInterstitial(placement);
}

void AdProviderWithTimeFilter::ShowInterstitial(const std::string& placement) {
    // Restarted first, so a handler of an AdClosed raised inside the forwarded call already sees
    // the new interval.
    if (interstitialTimer) interstitialTimer->ShowAd();
    adProvider->ShowInterstitial(placement);
}
