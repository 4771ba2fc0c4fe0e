#pragma once

#include <functional>
#include <string>

#include "engine/GameObject.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UISprite.h"

namespace services {

// The full-screen ad as the mediation libraries put it over the game: a dark backdrop that takes every
// tap, the ad's picture, a countdown and a close button. It runs in real time (an ad plays on while
// the game's time is frozen behind an offer). A rewarded video earns its reward when the countdown has
// run out; closing it earlier forfeits the reward. An interstitial offers its close button once its
// countdown has run out. Main thread only; the library it belongs to turns its notices into callbacks
// on its own thread.
class AdOverlay : public engine::Component {
public:
    struct Spec {
        std::string network;    // shown in the ad's corner ("AdMob", "Chartboost Mediation")
        std::string placement;  // the ad unit
        std::string filledBy;   // the network that filled the ad
        bool rewarded = false;
        double seconds = 5;
        // Scripted endings: closed on the first frame, or as soon as the countdown has run out.
        enum class AutoClose { Never, AtOnce, WhenFinished };
        AutoClose autoClose = AutoClose::Never;
    };
    struct Notices {
        std::function<void()> shown;     // the first frame of the ad was drawn
        std::function<void()> rewarded;  // a rewarded video ran to its end
        std::function<void()> closed;    // the player (or a script) closed the ad
    };

    // Makes the overlay in the current world, above everything else.
    static AdOverlay* Present(const Spec& spec, Notices notices);
    // The overlay showing in the current world, or null.
    static AdOverlay* Showing();

    // What a tap on the close button does.
    void Close();
    // Ends the countdown at once (tools and tests).
    void Finish();
    bool RewardEarned() const { return rewardEarned; }
    double Remaining() const { return remaining; }
    const Spec& Description() const { return spec; }
    engine::UIButton* CloseButton() const { return closeButton.Get(); }

protected:
    void Update() override;
    void OnDestroy() override;

private:
    void Build();
    void Refresh();
    void CountdownEnded();

    Spec spec;
    Notices notices;
    double remaining = 0;
    bool shownSent = false;
    bool rewardEarned = false;
    bool closed = false;
    engine::Ref<engine::UILabel> countdownLabel;
    engine::Ref<engine::UIButton> closeButton;
    engine::Ref<engine::UISprite> progress;
};

}  // namespace services
