#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/FormatUtility.h"
#include "core/JSONDataSerializer.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/animation/Animation.h"
#include "engine/runtime/DateTime.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "monetization/OfferItem.h"

namespace engine {
class Fields;
}  // namespace engine

// The running time-limited offer: its countdown of the offer's `time` seconds on the device's local
// clock, started when it was first shown.
class TimeOffer {
public:
    TimeOffer() = default;
    explicit TimeOffer(OfferItem offer) { SetOffer(std::move(offer)); }

    const OfferItem& Offer() const { return offer; }
    // Takes the item and its duration; the format is chosen so that the first value shown is right:
    // HMS from an hour on, MS from a minute on, else S.
    void SetOffer(OfferItem value);

    bool Started = false;
    // Local time.
    engine::DateTime StartTime;

    std::int64_t Duration() const { return duration; }
    FormatUtility::TimeFormat Format() const { return format; }
    // Seconds left, fraction dropped, never below 0.
    std::int64_t TimeLeft() const;
    // The timer of the offer's current screen; null without one.
    const ::TimerData* TimerData() const;
    bool IsSupportTray() const;
    const std::string& Id() const { return offer.Id; }

    void StartTimer();
    std::string TimeLeftString() const { return TimeLeftString(format); }
    std::string TimeLeftString(FormatUtility::TimeFormat timeFormat) const;

private:
    // The format of the duration: the first value shown must fit it.
    void SetFormat();

    std::int64_t duration = 0;
    FormatUtility::TimeFormat format = FormatUtility::TimeFormat::S;
    OfferItem offer;
};

// The stored form ("TimeOffer"): Offer, Started, StartTime (local ISO 8601 with its offset), and for
// information TimeLeft, TimerData, IsSupportTray and Id.
void to_json(Json& json, const TimeOffer& timeOffer);
void from_json(const Json& json, TimeOffer& timeOffer);

// The tray icon: the time left of the running time-limited offer in the lobby and in rooms; a tap
// reopens the offer.
class TimerView : public engine::Component {
public:
    engine::Event<> ButtonClick;
    engine::Event<> TimerFinished;

    engine::Ref<engine::Animation> animationComponent;
    engine::Ref<engine::UIButton> timerButton;
    engine::Ref<engine::UILabel> timerLabel;
    engine::Ref<engine::GameObject> timerView;

    void Show(std::shared_ptr<TimeOffer> offer);
    void Hide();
    bool IsShown() const { return isShown; }
    const std::shared_ptr<TimeOffer>& Offer() const { return timeOffer; }

    void Reflect(engine::Fields& f);

protected:
    void Start() override;

private:
    engine::Routine LabelRoutine();
    void Click();

    std::shared_ptr<TimeOffer> timeOffer;
    bool isShown = false;
    bool animationPlayed = false;
};
