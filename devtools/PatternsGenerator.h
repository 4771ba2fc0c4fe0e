#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/config/SpecialPattern.h"
#include "engine/GameObject.h"
#include "engine/template/Template.h"

namespace engine {
class Fields;
class UIGrid;
class UILabel;
class UIPanel;
}  // namespace engine
class PatternView;

// One cell of a pattern sheet: the pattern widget with the mask and the name under it.
class TestPatternView : public engine::Component {
public:
    engine::Ref<PatternView> view;
    engine::Ref<engine::UILabel> label;
    engine::Ref<engine::UILabel> label2;

    // A configured pattern: the widget draws it, the labels show its mask and its name.
    void Show(const SpecialPattern& shown);
    // A bare mask (0 for an empty cell of the sheet): the widget draws its cells, the label shows it.
    void ShowMask(std::int32_t mask);
    const SpecialPattern& Pattern() const { return *pattern; }

    void Reflect(engine::Fields& f);

private:
    std::shared_ptr<SpecialPattern> pattern = std::make_shared<SpecialPattern>();
};

// Renders sheets of special patterns to JPEG files for design work: first every configured room's
// pattern, then on request the candidate masks no room uses yet.
class PatternsGenerator : public engine::Component {
public:
    static constexpr int VIEWS_COUNT = 144;
    static constexpr int JPEG_QUALITY = 25;

    engine::TemplatePtr prefab;  // a TestPatternView
    engine::Ref<engine::UIGrid> grid;
    engine::Ref<engine::GameObject> renderCamera;  // the object whose tree a sheet shows
    engine::Ref<engine::UIPanel> panel;
    int h = 1047;
    int w = 1861;
    std::vector<engine::Ref<TestPatternView>> items;

    // Where the sheets go: BINGO_PATTERN_SHEETS, else "pattern-sheets" under the temporary folder.
    std::string outputFolder;
    // Takes one sheet; MakeScreenShot unless a caller puts another in its place.
    std::function<void(const std::string& name)> screenshot;
    // The patterns of the configuration run; the rooms' patterns in catalogue order unless set.
    std::function<std::vector<std::shared_ptr<SpecialPattern>>()> patternsSource;

    // Sheets of the masks from startIndex to endIndex that have five cells or more and that no room uses.
    void Generate(std::int64_t startIndex, std::int64_t endIndex);
    // Draws the sheet into a w x h picture and writes it as "{name}.jpg" in the output folder.
    void MakeScreenShot(const std::string& name);
    bool Running() const { return running; }

    void Reflect(engine::Fields& f);

protected:
    void Start() override;

private:
    std::vector<std::shared_ptr<SpecialPattern>> ConfiguredPatterns() const;
    engine::Routine ConfigurationRun();
    engine::Routine CandidateRun(std::int64_t startIndex, std::int64_t endIndex);
    engine::Routine Sheet(std::string name);

    bool running = false;
};
