#include "engine/ui/UIToggledObjects.h"

#include "engine/template/Fields.h"
#include "engine/ui/UIToggle.h"

namespace engine {

void UIToggledObjects::Awake() {
    if (!toggle) toggle = GetComponent<UIToggle>();
    Ref<UIToggledObjects> self(this);
    if (UIToggle* t = toggle.Get())
        EventDelegate::Add(t->onChange, [self] {
            if (UIToggledObjects* objects = self.Get()) objects->Apply();
        });
}

void UIToggledObjects::Update() {
    if (UIToggle* t = toggle.Get(); t && static_cast<int>(t->value()) != applied) Apply();
}

void UIToggledObjects::Hide(std::vector<Ref<GameObject>>& objects, std::vector<Kept>& kept, bool first) {
    kept.clear();
    for (auto& ref : objects) {
        GameObject* o = ref.Get();
        if (!o) continue;
        // The first time, an object hidden in the template is one meant to be shown while on.
        kept.push_back({ref, first || o->activeSelf()});
        o->SetActive(false);
    }
}

void UIToggledObjects::Restore(std::vector<Kept>& kept) {
    for (auto& entry : kept)
        if (GameObject* o = entry.object.Get()) o->SetActive(entry.active);
    kept.clear();
}

void UIToggledObjects::Apply() {
    UIToggle* t = toggle.Get();
    if (!t) return;
    const int on = t->value() ? 1 : 0;
    if (on == applied) return;
    const bool first = applied < 0;
    applied = on;
    // Hide first, so a page shared by two lists ends up as the shown one wants it.
    if (on) {
        Hide(deactivate, keptDeactivate, first);
        if (first) return;
        Restore(keptActivate);
    } else {
        Hide(activate, keptActivate, first);
        if (first) return;
        Restore(keptDeactivate);
    }
}

void UIToggledObjects::Reflect(Fields& f) {
    f.Ref("toggle", toggle);
    f.Refs("activate", activate);
    f.Refs("deactivate", deactivate);
}

}  // namespace engine
