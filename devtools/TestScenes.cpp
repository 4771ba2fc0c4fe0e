#include "devtools/TestScenes.h"

#include "content/DownloadManager.h"
#include "core/GameContext.h"
#include "core/config/BingoConfig.h"
#include "core/config/GameFlow.h"
#include "player/GameEventsConfig.h"
#include "engine/ui/UIButton.h"
#include "round_ui/InfoPopups.h"
#include "round_ui/LetsPlayPopupController.h"
#include "ui/PopupsManager.h"
#include "core/config/SpecialPattern.h"
#include "engine/Debug.h"
#include "engine/template/Fields.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIToggle.h"

// ----- log view -----

void LogView::Start() {
    messages.assign(maxLines > 0 ? static_cast<std::size_t>(maxLines) : 0, std::string());
    std::weak_ptr<Pending> weak = pending;
    listener = engine::Debug::AddListener([weak](engine::LogType, const std::string& line) {
        if (auto p = weak.lock()) {
            std::lock_guard lock(p->mutex);
            p->lines.push_back(line);
        }
    });
}

void LogView::Update() {
    std::vector<std::string> lines;
    {
        std::lock_guard lock(pending->mutex);
        lines.swap(pending->lines);
    }
    if (lines.empty()) return;
    for (const auto& line : lines) Add(line);
    Show();
}

void LogView::Add(const std::string& message) {
    if (messages.empty()) return;
    messages.erase(messages.begin());
    messages.push_back(message);
}

void LogView::Show() {
    std::string text;
    for (const auto& m : messages) {
        if (m.empty()) continue;
        if (!text.empty()) text += '\n';
        text += m;
    }
    if (engine::UILabel* l = textLabel.Get()) l->SetText(text);
}

void LogView::OnDestroy() {
    if (listener) engine::Debug::RemoveListener(listener);
    listener = 0;
}

void LogView::Reflect(engine::Fields& f) {
    f.Ref("textLabel", textLabel);
    f.Value("maxLines", maxLines);
    f.Value("lineMaxWidth", lineMaxWidth);
}

// ----- pattern mask editor -----

void PatternInput::Start() {
    engine::Ref<PatternInput> self(this);
    for (auto& dot : dots)
        if (engine::UIToggle* t = dot.Get())
            engine::EventDelegate::Add(t->onChange, [self] {
                if (PatternInput* p = self.Get()) p->Refresh();
            });
    Refresh();
}

std::int32_t PatternInput::Mask() const {
    const auto& masks = SpecialPattern::masks();
    std::int32_t mask = 0;
    for (std::size_t i = 0; i < dots.size() && i < masks.size(); ++i)
        if (engine::UIToggle* t = dots[i].Get(); t && t->value()) mask |= masks[i];
    return mask;
}

void PatternInput::Refresh() {
    if (engine::UILabel* l = label.Get()) l->SetText(std::to_string(Mask()));
}

void PatternInput::Reflect(engine::Fields& f) {
    f.Refs("dots", dots);
    f.Ref("label", label);
}

// ----- bundle references -----

void DownloadManagerTest::Start() {
    std::string url = bundleUrl;
    StartCoroutine([](std::string address) -> engine::Routine {
        auto* manager = DownloadManager::Instance();
        if (!manager) co_return;
        manager->AddReferenceToAssetBundle(address, DOWNLOAD_KEY);
        co_await engine::NextFrame{};
        manager->RemoveReferenceFromAssetBundle(address, DOWNLOAD_KEY);
        co_await engine::NextFrame{};
        manager->AddReferenceToAssetBundle(address, DOWNLOAD_KEY);
    }(url));
}

void DownloadManagerTest::Reflect(engine::Fields& f) { f.Value("bundleUrl", bundleUrl); }

// ----- special bonus -----

void ShowSpecialBonus::Start() {
    engine::Ref<ShowSpecialBonus> self(this);
    if (engine::UIButton* b = specialButton.Get())
        engine::EventDelegate::Add(b->onClick, [self] {
            if (ShowSpecialBonus* s = self.Get()) s->ShowSpecial();
        });
}

PopupsManager* ShowSpecialBonus::Popups() {
    if (!popupsManager) popupsManager = PopupsManager::Instance();
    return popupsManager.Get();
}

PopupController* ShowSpecialBonus::ShowSpecial() {
    PopupsManager* popups = Popups();
    const auto& config = GameContext::BingoConfig();
    const GameEvent* event =
        config && config->EventsConfig() ? config->EventsConfig()->GetGameEventForGame(BONUS_ROOM) : nullptr;
    if (!popups || !event) {
        engine::Debug::LogError(std::string("ShowSpecialBonus: no popups or no game event of ") + BONUS_ROOM);
        return nullptr;
    }
    return popups->ShowSpecialBonusPopup(specialBonus, *event, std::nullopt, PopupMode::Unique);
}

PopupController* ShowSpecialBonus::ShowLetsPlay() {
    PopupsManager* popups = Popups();
    const auto& flow = GameContext::GameFlow();
    const auto& config = GameContext::BingoConfig();
    if (!popups || !flow || flow->AllGames().empty() || !config) {
        engine::Debug::LogError("ShowSpecialBonus: no popups or no first room");
        return nullptr;
    }
    return popups->ShowLetsPlayPopup(flow->AllGames().front(), 12, config->BingoGameConfig(), false, PopupMode::Unique);
}

void ShowSpecialBonus::Reflect(engine::Fields& f) {
    f.Ref("specialButton", specialButton);
    f.Asset("specialBonus", specialBonus);
    f.Ref("popupsManager", popupsManager);
}
