#include "core/LoadingScreen.h"

#include <algorithm>

#include "engine/Time.h"
#include "engine/template/Fields.h"

void LoadingScreen::UniqueSetUp() {
    sources.clear();
    isShowing = true;
}

void LoadingScreen::Show(const std::string& source) {
    if (LoadingScreen* overlay = Instance(); overlay && !overlay->IsDestroyed()) overlay->ShowSource(source);
}

void LoadingScreen::Hide(const std::string& source) {
    if (LoadingScreen* overlay = Instance(); overlay && !overlay->IsDestroyed()) overlay->HideSource(source);
}

void LoadingScreen::ShowSource(const std::string& source) {
    if (!isShowing) {
        if (engine::GameObject* v = view.Get()) v->SetActive(true);
        isShowing = true;
        startShowingTime = static_cast<float>(engine::Time::time());
        Shown.Invoke();
    }
    if (std::find(sources.begin(), sources.end(), source) == sources.end()) sources.push_back(source);
}

void LoadingScreen::HideSource(const std::string& source) {
    std::erase(sources, source);
    if (!sources.empty()) return;
    // Also when it was down already: every release that leaves no source reports the overlay hidden.
    if (engine::GameObject* v = view.Get()) v->SetActive(false);
    isShowing = false;
    Hidden.Invoke();
}

void LoadingScreen::Reflect(engine::Fields& f) {
    f.Ref("view", view);
}
