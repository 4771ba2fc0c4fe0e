#pragma once

#include <string>
#include <vector>

#include "core/Singleton.h"
#include "engine/Event.h"
#include "engine/Routine.h"

#include "core/config/ApplicationConfig.h"

namespace engine {
class Fields;
}

// The full-screen loading overlay. Callers never show or hide it directly: they hold it under a named
// source (Constants::LoadingSource) and release that source; it stays up while any source is held.
// It counts as up from the start until the first release leaves no source. While it is up it sends
// the configured analytics events when it stays up too long. It also carries a small wait view that
// blocks UI input, and a splash shown behind the login popup.
class LoadingScreen : public Singleton<LoadingScreen> {
public:
    // Both do nothing while there is no overlay.
    static void Show(const std::string& source);
    static void Hide(const std::string& source);

    // The overlay went away / came up.
    engine::Event<> Hidden;
    engine::Event<> Shown;

    bool IsShowing() const { return isShowing; }
    // Game time (seconds) when it last came up; 0 for the showing of the start.
    float StartShowingTime() const { return startShowingTime; }
    // The sources that hold it, in the order they came.
    const std::vector<std::string>& Sources() const { return sources; }

    // The time-out events of the configuration ("loading_screen_time_out_events"); at start-up and
    // after every configuration change. They apply from the next showing.
    void SetConfig(const ApplicationConfig& config);
    const std::vector<TimeOutEvents>& TimeOutEventsInUse() const { return timeOutEvents; }

    // The wait view over the screen, with every UI input switched off; the context is not used.
    // Calls do not nest: one hide undoes any number of shows.
    void ShowWaitView(const std::string& context);
    void HideWaitView();
    bool IsWaitViewShowing() const;
    // The splash behind the login popup.
    void ShowPopupSplash();
    void HidePopupSplash();

    // The overlay's own objects (from its template).
    engine::GameObject* View() const { return view.Get(); }
    void SetView(engine::GameObject* value) { view = value; }
    engine::GameObject* WaitView() const { return waitView.Get(); }
    void SetWaitView(engine::GameObject* value) { waitView = value; }
    engine::GameObject* PopupView() const { return popupView.Get(); }
    void SetPopupView(engine::GameObject* value) { popupView = value; }

    void Reflect(engine::Fields& f);

protected:
    void UniqueAwake() override;

private:
    void ShowSource(const std::string& source);
    void HideSource(const std::string& source);
    engine::Routine TimeOutRoutine(std::vector<TimeOutEvents> events);
    void StopTimeOutRoutine();

    engine::Ref<engine::GameObject> view;
    engine::Ref<engine::GameObject> waitView;
    engine::Ref<engine::GameObject> popupView;
    bool isShowing = true;
    float startShowingTime = 0;
    std::vector<std::string> sources;
    std::vector<TimeOutEvents> timeOutEvents;
    engine::RoutineHandle timeOutRoutine;
};
