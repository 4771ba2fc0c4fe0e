#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/UIWidget.h"

namespace engine {

// Measures text. The built-in measure is a fixed table (the same on every machine, so layouts in
// tests are stable); the window installs the measure of the font it draws with.
class FontMetrics {
public:
    virtual ~FontMetrics() = default;
    // Width of a line of UTF-8 text at a font size, in the label's units.
    virtual float Width(std::string_view text, int fontSize, bool bold) const = 0;
    virtual float LineHeight(int fontSize) const { return static_cast<float>(fontSize); }

    // A line measured while it grows at its end: the layout tries longer and longer lines, and
    // measuring each from its start again would make wrapping quadratic in the line's length.
    struct Run {
        std::size_t measured = 0;  // bytes of the line taken in so far
        float sum = 0;             // the measure's own running value
    };
    // The width of `line`, whose first `run.measured` bytes are those measured before; brings the run
    // up to the whole line. The default measures the whole line (right for any measure); a measure
    // that adds up per character overrides it to take in only the new bytes, answering exactly
    // what Width answers.
    virtual float WidthOfGrowingLine(std::string_view line, Run& run, int fontSize, bool bold) const {
        run.measured = line.size();
        return Width(line, fontSize, bold);
    }

    static const FontMetrics& Current();
    // Null restores the built-in measure.
    static void Set(std::shared_ptr<const FontMetrics> metrics);
};

// One printed line: its text and its left-top corner relative to the widget's left-top corner.
struct TextLine {
    std::string text;
    float x = 0, y = 0, width = 0;
};

// A text widget. Its text is laid out into lines within its width; the overflow rule says what
// happens when it does not fit.
class UILabel : public UIWidget {
public:
    enum class Overflow { ShrinkContent, ClampContent, ResizeFreely, ResizeHeight };
    enum class Alignment { Automatic, Left, Center, Right, Justified };
    // A copy of the text drawn under it: offset once (Shadow) or to the four diagonals (Outline).
    enum class Effect { None, Shadow, Outline };

    const std::string& text() const { return text_; }
    void SetText(std::string text);
    int fontSize() const { return fontSize_; }
    void SetFontSize(int size);
    // After shrinking.
    int finalFontSize() const;
    Overflow overflowMethod() const { return overflow_; }
    void SetOverflowMethod(Overflow o);
    Alignment alignment() const { return alignment_; }
    void SetAlignment(Alignment a);
    bool bold() const { return bold_; }
    void SetBold(bool b);
    int spacingY = 0;
    int maxLineCount = 0;  // 0: as many as fit
    Effect effectStyle = Effect::None;
    Color effectColor{0, 0, 0, 1};
    // In the label's units.
    Vector2 effectDistance{1, 1};

    // The size of the laid-out text in units.
    Vector2 printedSize() const;
    const std::vector<TextLine>& lines() const;
    // Processes the text now (sizes change at once for resizing overflows).
    void ProcessText();

    void Fill(DrawList& list, const DrawContext& context) const override;
    void OnFill() override { ProcessText(); }
    void Reflect(Fields& f);

protected:
    void Awake() override { ProcessText(); }
    void OnDimensionsChanged() override;

private:
    void Layout(int size, float maxWidth, std::vector<TextLine>& out, float& widest) const;
    std::string text_;
    int fontSize_ = 24;
    Overflow overflow_ = Overflow::ShrinkContent;
    Alignment alignment_ = Alignment::Automatic;
    bool bold_ = false;
    mutable bool dirty_ = true;
    bool processing_ = false;
    int finalSize_ = 24;
    std::vector<TextLine> lines_;
    Vector2 printed_;
};

}  // namespace engine
