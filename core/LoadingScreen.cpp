/*
 * Turns named holds into one visible overlay. The static calls forward to the live instance, where
 * the first hold raises the view and starts the time-out coroutine, and the release that empties
 * the list lowers the view and stops it. That coroutine shares the source list and its own handle
 * with these two paths. The wait view and popup splash are switched separately and take no part in
 * the holds.
 */
#include "core/LoadingScreen.h"

#include <algorithm>

#include "core/Reporting.h"
#include "core/config/ApplicationConfig.h"
#include "engine/Time.h"
#include "engine/runtime/Format.h"
#include "engine/template/Fields.h"
#include "engine/ui/Input.h"

namespace {

void SetActive(const engine::Ref<engine::GameObject>& object, bool active) {
    if (engine::GameObject* o = object.Get()) o->SetActive(active);
}

}  // namespace

void LoadingScreen::UniqueAwake() {
    // Up from the start scene until the first release; no time-out events for this first showing.
    sources.clear();
    // Because the flag is already set, the first ShowSource only records its source: no Shown
    // event and no time-out coroutine.
    isShowing = true;
    startShowingTime = 0;
}

void LoadingScreen::SetConfig(const ApplicationConfig& config) {
    timeOutEvents = config.LoadingScreenTimeOutEvents();
}

void LoadingScreen::Show(const std::string& source) {
    if (LoadingScreen* overlay = Instance(); overlay && !overlay->IsDestroyed()) overlay->ShowSource(source);
}

void LoadingScreen::Hide(const std::string& source) {
    if (LoadingScreen* overlay = Instance(); overlay && !overlay->IsDestroyed()) overlay->HideSource(source);
}

void LoadingScreen::ShowSource(const std::string& source) {
    if (!isShowing) {
        SetActive(view, true);
        isShowing = true;
        startShowingTime = static_cast<float>(engine::Time::time());
        StopTimeOutRoutine();
        if (!timeOutEvents.empty()) timeOutRoutine = StartCoroutine(TimeOutRoutine(timeOutEvents));
        // Handlers run before the new source is added, so Sources() does not list it yet.
        Shown.Invoke();
    }
    if (std::find(sources.begin(), sources.end(), source) == sources.end()) sources.push_back(source);
}

void LoadingScreen::HideSource(const std::string& source) {
    // Sources are held without duplicates, so one hide undoes any number of shows under the same
    // name.
    std::erase(sources, source);
    if (!sources.empty()) return;
    // Also when it was down already: every release that leaves no source reports the overlay hidden.
    SetActive(view, false);
    isShowing = false;
    StopTimeOutRoutine();
    Hidden.Invoke();
}

void LoadingScreen::StopTimeOutRoutine() {
    if (timeOutRoutine) StopCoroutine(timeOutRoutine);
    timeOutRoutine = {};
}

// Takes its own copy of the events, so SetConfig can replace the list while this is suspended.
engine::Routine LoadingScreen::TimeOutRoutine(std::vector<TimeOutEvents> events) {
    // Each wait starts after the previous event, so the delays add up.
    for (const auto& event : events) {
        // TimeOut values of 10 and 5 send their events about 10 and 15 seconds after the start.
        co_await engine::WaitForSeconds{event.TimeOut};
        AnalyticParameters parameters;
        // Read at sending time, so sources added or released during the wait count. Numbering
        // starts at source_1.
        for (std::size_t i = 0; i < sources.size(); ++i)
            parameters.emplace_back(engine::Format("source_{0}", static_cast<int>(i + 1)), sources[i]);
        Reporting::SendEvent(event.EventName, parameters);
    }
    // Clears the handle of the finished run, so StopTimeOutRoutine has nothing to stop.
    timeOutRoutine = {};
}

void LoadingScreen::ShowWaitView(const std::string&) {
    SetActive(waitView, true);
    engine::UICamera::SetIgnoreAllEvents(true);
}

void LoadingScreen::HideWaitView() {
    SetActive(waitView, false);
    engine::UICamera::SetIgnoreAllEvents(false);
}

bool LoadingScreen::IsWaitViewShowing() const {
    engine::GameObject* o = waitView.Get();
    return o && o->activeSelf();
}

void LoadingScreen::ShowPopupSplash() {
    SetActive(popupView, true);
}

void LoadingScreen::HidePopupSplash() {
    SetActive(popupView, false);
}

void LoadingScreen::Reflect(engine::Fields& f) {
    f.Ref("view", view);
    f.Ref("waitView", waitView);
    f.Ref("popupView", popupView);
}
