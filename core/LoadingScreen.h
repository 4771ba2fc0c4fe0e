#pragma once

#include <string>
#include <vector>

#include "core/Singleton.h"
#include "engine/Event.h"

namespace engine {
class Fields;
}

// The full-screen loading overlay. Callers never show or hide it directly: they hold it under a named
// source (Constants::LoadingSource) and release that source; it stays up while any source is held.
// It counts as up from the start until the first release leaves no source.
class LoadingScreen : public Singleton<LoadingScreen> {
public:
    // Both do nothing while there is no overlay.
    static void Show(const std::string& source);
    static void Hide(const std::string& source);

    // The overlay went away / came up.
    engine::Event<> Hidden;
    engine::Event<> Shown;

    bool IsShowing() const { return isShowing; }
    // Game time (seconds) when it last came up.
    float StartShowingTime() const { return startShowingTime; }
    // The sources that hold it, in the order they came.
    const std::vector<std::string>& Sources() const { return sources; }

    // The overlay's own objects: shown while it is up.
    engine::GameObject* View() const { return view.Get(); }
    void SetView(engine::GameObject* value) { view = value; }

    void Reflect(engine::Fields& f);

protected:
    void UniqueSetUp() override;

private:
    void ShowSource(const std::string& source);
    void HideSource(const std::string& source);

    engine::Ref<engine::GameObject> view;
    bool isShowing = true;
    float startShowingTime = 0;
    std::vector<std::string> sources;
};
