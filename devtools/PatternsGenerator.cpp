/*
 * Fills one fixed set of pattern cells over and over and saves a picture after each filling. Start
 * settles the output folder and the screenshot function, builds the cells and begins
 * ConfigurationRun, while Generate begins CandidateRun; both hand each filled sheet to Sheet. The
 * two runs share the cells and the running flag, so call Generate only once Running() has turned
 * false. A sheet is named after the run's counter: the number of patterns shown so far, or the
 * next mask to try.
 */
#include "devtools/PatternsGenerator.h"

#include <bit>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/GameContext.h"
#include "core/config/Configuration.h"
#include "core/config/GameFlow.h"
#include "core/config/LocalTagConfigProvider.h"
#include "engine/storage/TextResources.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/template/Fields.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UISystem.h"
#include "engine/window/Window.h"
#include "round_ui/PatternView.h"

namespace {
// Masks have a bit for each of the 25 card cells.
constexpr std::int64_t kLastMask = (std::int64_t{1} << 25) - 1;
}  // namespace

// ----- one cell of a sheet -----

void TestPatternView::Show(const SpecialPattern& shown) {
    // The cell copies the mask and name into a pattern of its own, so the configured pattern is
    // never altered by the display.
    pattern->SetMask(shown.Mask());
    pattern->Name = shown.Name;
    if (PatternView* v = view.Get()) v->Initialize(*pattern);
    if (engine::UILabel* l = label.Get()) l->SetText(std::to_string(pattern->Mask()));
    if (engine::UILabel* l = label2.Get()) l->SetText(shown.Name);
}

void TestPatternView::ShowMask(std::int32_t mask) {
    pattern->SetMask(mask);
    // The cell is reused from sheet to sheet and may still hold the name of an earlier pattern.
    pattern->Name.clear();
    if (PatternView* v = view.Get()) v->Initialize(*pattern);
    if (engine::UILabel* l = label.Get()) l->SetText(std::to_string(mask));
    if (engine::UILabel* l = label2.Get()) l->SetText("");
}

void TestPatternView::Reflect(engine::Fields& f) {
    f.Ref("view", view);
    f.Ref("label", label);
    f.Ref("label2", label2);
}

// ----- the sheets -----

void PatternsGenerator::Start() {
    // A folder set by the caller comes first, then a non-empty environment variable, then the
    // temporary folder.
    if (outputFolder.empty()) {
        const char* setting = std::getenv("BINGO_PATTERN_SHEETS");
        outputFolder = setting && *setting ? std::string(setting)
                                           : (std::filesystem::temp_directory_path() / "pattern-sheets").string();
    }
    if (!screenshot) screenshot = [this](const std::string& name) { MakeScreenShot(name); };
    engine::GameObject* parent = grid ? &grid->gameObject() : &gameObject();
    // Without a prefab no cell is made, and both runs allow for an empty list.
    for (int n = 0; n < VIEWS_COUNT && prefab; ++n) {
        // Keep: each view with the template's own local scale.
        TestPatternView* view = engine::InstantiateAs<TestPatternView>(prefab, parent, engine::Placement::Keep);
        if (!view) break;
        items.emplace_back(view);
    }
    // The grid is laid out once, after all its cells exist.
    if (engine::UIGrid* g = grid.Get()) g->Reposition();
    StartCoroutine(ConfigurationRun());
}

// The patterns come from patternsSource if set, else from the running game's rooms, else from the
// built-in configuration. If that cannot be read, a warning is logged and the list stays empty.
std::vector<std::shared_ptr<SpecialPattern>> PatternsGenerator::ConfiguredPatterns() const {
    if (patternsSource) return patternsSource();
    std::vector<std::shared_ptr<SpecialPattern>> patterns;
    GameList games;
    if (const auto& flow = GameContext::GameFlow()) {
        games = flow->AllGames();
    } else {
        // Opened on its own, without the game's start: the rooms of the built-in configuration.
        try {
            auto text = engine::TextResources::Load("Configuration/TagConfig");
            if (!text) throw std::runtime_error("the built-in configuration is missing");
            LocalTagConfigProvider tags(*text);
            games = tags.GetRequiredObjectByTag<GameList>("games_" + Configuration::Instance().bundleIdentifier);
        } catch (const std::exception& e) {
            engine::Debug::LogWarning(std::string("PatternsGenerator: no rooms to take the patterns from: ") + e.what());
        }
    }
    for (const auto& game : games) {
        if (!game) continue;
        // Every room is meant to have one; a room without it is left out of the sheets.
        if (!game->SpecialPattern) {
            engine::Debug::LogWarning("PatternsGenerator: the room '" + game->Name + "' has no special pattern");
            continue;
        }
        patterns.push_back(game->SpecialPattern);
    }
    return patterns;
}

engine::Routine PatternsGenerator::ConfigurationRun() {
    running = true;
    // Each sheet waits for two frames, so a high target rate shortens the run.
    engine::Application::SetTargetFrameRate(1000);
    const auto patterns = ConfiguredPatterns();
    std::size_t i = 0;
    // With 150 patterns and 144 cells, the first sheet is full and named "144"; the second shows
    // the last 6 patterns, blanks the other 138 cells and is named "150".
    while (i < patterns.size()) {
        for (auto& item : items) {
            TestPatternView* view = item.Get();
            if (!view) continue;
            if (i < patterns.size()) {
                view->Show(*patterns[i]);
                ++i;
            } else {
                view->ShowMask(0);
            }
        }
        co_await Sheet(std::to_string(i));
        // With no cells the counter never moves, so the loop would not end without this.
        if (items.empty()) break;
    }
    running = false;
}

void PatternsGenerator::Generate(std::int64_t startIndex, std::int64_t endIndex) {
    StartCoroutine(CandidateRun(startIndex, endIndex));
}

engine::Routine PatternsGenerator::CandidateRun(std::int64_t startIndex, std::int64_t endIndex) {
    running = true;
    engine::Application::SetTargetFrameRate(1000);
    std::set<std::int64_t> used;
    for (const auto& pattern : ConfiguredPatterns())
        if (pattern) used.insert(pattern->Mask());
    // Both ends are held within the valid masks, 0 to 33554431, so a negative start begins at 0.
    std::int64_t i = std::max<std::int64_t>(startIndex, 0);
    endIndex = std::min(endIndex, kLastMask);
    while (i <= endIndex && !items.empty()) {
        // Each cell moves on to the next mask that has at least five bits and is not in use.
        // Counting from 0, the first such mask is 31 (binary 11111) and the next 47 (101111),
        // unless a room has them.
        for (auto& item : items) {
            TestPatternView* view = item.Get();
            if (!view) continue;
            while (i <= kLastMask && (std::popcount(static_cast<std::uint64_t>(i)) <= 4 || used.count(i))) ++i;
            // Past the last mask the rest of the sheet stays empty rather than showing a short mask.
            view->gameObject().SetActive(i <= kLastMask);
            // The loop goes on instead of stopping so that the remaining cells are hidden as well.
            if (i > kLastMask) continue;
            view->ShowMask(static_cast<std::int32_t>(i));
            ++i;
        }
        co_await Sheet(std::to_string(i));
    }
    running = false;
}

// The name is taken by value, so the coroutine owns it across both waits. The panel is told of the
// changed cells after one frame and the picture is taken a frame later; taking it at once would
// skip both steps.
engine::Routine PatternsGenerator::Sheet(std::string name) {
    co_await engine::NextFrame{};
    if (engine::UIPanel* p = panel.Get()) p->OnChildrenChanged();
    co_await engine::NextFrame{};
    if (screenshot) screenshot(name);
}

void PatternsGenerator::MakeScreenShot(const std::string& name) {
    auto painter = engine::Painter::CreateOffscreen(w, h);
    if (!painter) return;
    painter->Paint(engine::UISystem::Get().BuildDrawList());
    std::error_code error;
    // The error code form does not throw, and a folder that already exists is no error. If the
    // folder cannot be made, the save below is not tried and the same message is logged.
    std::filesystem::create_directories(outputFolder, error);
    const auto file = std::filesystem::path(outputFolder) / (name + ".jpg");
    if (error || !painter->SaveJpeg(file.string(), JPEG_QUALITY))
        engine::Debug::LogError("PatternsGenerator: cannot write the sheet '" + file.string() + "'");
}

// The output folder, screenshot function and pattern source are not bound here, so a caller sets
// them in code, before Start if they are to count for the first run.
void PatternsGenerator::Reflect(engine::Fields& f) {
    f.Asset("prefab", prefab);
    f.Ref("grid", grid);
    f.Ref("renderCamera", renderCamera);
    f.Ref("panel", panel);
    f.Value("h", h);
    f.Value("w", w);
}
