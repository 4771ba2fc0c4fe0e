/*
 * Counts down a time-limited offer and shows the seconds left on a tray icon. TimeOffer stores
 * only a start time and a duration and works out the rest on each call, so nothing has to tick
 * while the icon is hidden. TimerView shares the offer, polls it once a second from a coroutine,
 * and ends by hiding itself and raising TimerFinished. Show must be called before there is
 * anything to count.
 */
#include "monetization/TimeOffer.h"

#include <algorithm>
#include <cmath>

#include "backend/DeviceClock.h"
#include "engine/animation/Animation.h"
#include "engine/template/Fields.h"
#include "engine/ui/EventDelegate.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "monetization/GameLogicAdapter.h"
#include "player/PlayerJson.h"

// ----- TimeOffer -----

void TimeOffer::SetOffer(OfferItem value) {
    offer = std::move(value);
    duration = offer.Data.time;
    // Must follow the duration, which the format is chosen from.
    SetFormat();
}

void TimeOffer::SetFormat() {
    // From exactly an hour on the hours are shown, from exactly a minute on the minutes: an offer of
    // 3600 s starts at "01:00:00", one of 60 s at "01:00".
    if (duration >= 3600)
        format = FormatUtility::TimeFormat::HMS;
    else if (duration >= 60)
        format = FormatUtility::TimeFormat::MS;
    else
        format = FormatUtility::TimeFormat::S;
}

std::int64_t TimeOffer::TimeLeft() const {
    double elapsed = (DeviceClock::Now() - StartTime).TotalSeconds();
    // An offer that hasn't started has no meaningful StartTime, so it reports its full duration.
    if (!Started) elapsed = 0;
    double left = static_cast<double>(duration) - elapsed;
    if (!(left > 0)) return 0;
    // With a duration of 60 and 0.4 s elapsed, 59.6 is left and 59 is returned. During the last
    // second the result is already 0, which the view takes as finished.
    return static_cast<std::int64_t>(std::floor(left));
}

const ::TimerData* TimeOffer::TimerData() const {
    const OfferUIData* screen = offer.CurrentUIData();
    return screen && screen->timerData ? &*screen->timerData : nullptr;
}

bool TimeOffer::IsSupportTray() const {
    const ::TimerData* timer = TimerData();
    return timer && timer->supportTray;
}

void TimeOffer::StartTimer() {
    Started = true;
    StartTime = DeviceClock::Now();
}

std::string TimeOffer::TimeLeftString(FormatUtility::TimeFormat timeFormat) const {
    return FormatUtility::FormatToTime(TimeLeft(), timeFormat);
}

void to_json(Json& json, const TimeOffer& timeOffer) {
    json = Json::object();
    JsonIO::WriteMember(json, "Offer", timeOffer.Offer());
    JsonIO::WriteMember(json, "Started", timeOffer.Started);
    PlayerJson::WriteDate(json, "StartTime", timeOffer.StartTime);
    JsonIO::WriteMember(json, "TimeLeft", timeOffer.TimeLeft());
    if (const TimerData* timer = timeOffer.TimerData()) JsonIO::WriteMember(json, "TimerData", *timer);
    JsonIO::WriteMember(json, "IsSupportTray", timeOffer.IsSupportTray());
    JsonIO::WriteMember(json, "Id", timeOffer.Id());
}

void from_json(const Json& json, TimeOffer& timeOffer) {
    if (!JsonIO::BeginRecord(json, "TimeOffer")) return;
    OfferItem offer;
    JsonIO::ReadMember(json, "Offer", offer);
    // SetOffer rebuilds the duration and format, which aren't stored. The written TimeLeft,
    // TimerData, IsSupportTray and Id are not read back either, as they follow from the offer and
    // its start.
    timeOffer.SetOffer(std::move(offer));
    JsonIO::ReadMember(json, "Started", timeOffer.Started);
    PlayerJson::ReadDate(json, "StartTime", timeOffer.StartTime);
}

// ----- TimerView -----

void TimerView::Start() {
    if (engine::UIButton* button = timerButton.Get())
        engine::EventDelegate::Add(button->onClick, [this] { Click(); }, false, this);
}

void TimerView::Click() {
    // Hiding comes first, so a handler that calls Show again isn't undone by this Hide.
    Hide();
    ButtonClick.Invoke();
}

void TimerView::Show(std::shared_ptr<TimeOffer> offer) {
    // Ends the label routine of an earlier Show, so two never run side by side.
    StopAllCoroutines();
    engine::GameObject* visual = timerView.Get();
    if (visual) {
        visual->SetPosition(GameLogicAdapter::GetOffersTimerPosition());
        visual->SetActive(true);
    }
    timeOffer = std::move(offer);
    isShown = true;
    animationPlayed = false;
    if (engine::Animation* animation = animationComponent.Get()) {
        animation->Stop();
        animation->Sample();
    }
    if (gameObject().activeInHierarchy()) StartCoroutine(LabelRoutine());
}

engine::Routine TimerView::LabelRoutine() {
    while (true) {
        // A missing offer counts as finished. Past the check below, timeOffer is therefore set and
        // can be used without another test.
        std::int64_t left = timeOffer ? timeOffer->TimeLeft() : 0;
        if (left <= 0) {
            Hide();
            TimerFinished.Invoke();
            co_return;
        }
        engine::Animation* animation = animationComponent.Get();
        if (animation && !animationPlayed && animation->clip && animation->clip->length >= static_cast<float>(left)) {
            // The "ending soon" animation ends when the time does.
            animation->Play(animation->clip->name);
            if (engine::AnimationState* state = animation->GetState(animation->clip->name))
                state->time = animation->clip->length - static_cast<float>(left);
            // Keeps later passes, which still meet the length condition, from restarting the clip
            // each second.
            animationPlayed = true;
        }
        if (engine::UILabel* label = timerLabel.Get()) label->SetText(timeOffer->TimeLeftString());
        co_await engine::WaitForSeconds{1};
    }
}

void TimerView::Hide() {
    if (engine::Animation* animation = animationComponent.Get()) animation->Stop();
    if (engine::GameObject* visual = timerView.Get()) visual->SetActive(false);
    isShown = false;
    StopAllCoroutines();
}

void TimerView::Reflect(engine::Fields& f) {
    f.Ref("animationComponent", animationComponent);
    f.Ref("timerButton", timerButton);
    f.Ref("timerLabel", timerLabel);
    f.Ref("timerView", timerView);
}
