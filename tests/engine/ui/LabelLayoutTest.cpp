#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "UITestSupport.h"

namespace engine {
namespace {

using engine::testing::UITest;

struct Line {
    std::string text;
    float width;
    bool operator==(const Line& other) const {
        // The very same bits: a width a hair different could move a later break.
        return text == other.text && std::memcmp(&width, &other.width, sizeof width) == 0;
    }
};

std::ostream& operator<<(std::ostream& out, const Line& line) {
    return out << '"' << line.text << "\" " << line.width;
}

// The layout as it was before it measured lines as they grow: every candidate line, every head of a
// long word and every rest of it measured from its start. The lines it gives are the reference.
std::string ReferenceStripMarkup(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '[') {
            auto close = text.find(']', i);
            if (close != std::string_view::npos) {
                std::string_view tag = text.substr(i + 1, close - i - 1);
                bool known = tag == "b" || tag == "/b" || tag == "i" || tag == "/i" || tag == "u" ||
                             tag == "/u" || tag == "-" || tag == "s" || tag == "/s";
                if (!known && tag.size() == 6)
                    known = std::all_of(tag.begin(), tag.end(),
                                        [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
                if (known) {
                    i = close;
                    continue;
                }
            }
        }
        out += text[i];
    }
    return out;
}

std::vector<Line> ReferenceLayout(const std::string& text, int size, float maxWidth, bool bold) {
    const FontMetrics& m = FontMetrics::Current();
    std::vector<Line> out;
    std::string plain = ReferenceStripMarkup(text);
    auto push = [&](std::string line) {
        float w = m.Width(line, size, bold);
        out.push_back({std::move(line), w});
    };
    auto breakWord = [&](std::string& word) {
        while (!word.empty() && m.Width(word, size, bold) > maxWidth) {
            std::size_t cut = 0, next = 0;
            while (next < word.size()) {
                std::size_t step = 1;
                while (next + step < word.size() && (static_cast<unsigned char>(word[next + step]) & 0xC0) == 0x80)
                    ++step;
                if (cut > 0 && m.Width(std::string_view(word).substr(0, next + step), size, bold) > maxWidth) break;
                next += step;
                cut = next;
            }
            if (cut >= word.size()) break;
            push(word.substr(0, cut));
            word.erase(0, cut);
        }
    };
    std::size_t start = 0;
    while (start <= plain.size()) {
        std::size_t end = plain.find('\n', start);
        if (end == std::string::npos) end = plain.size();
        std::string paragraph = plain.substr(start, end - start);
        if (maxWidth <= 0) {
            push(paragraph);
        } else {
            std::string current;
            std::size_t pos = 0;
            bool any = false;
            while (pos <= paragraph.size()) {
                std::size_t space = paragraph.find(' ', pos);
                if (space == std::string::npos) space = paragraph.size();
                std::string word = paragraph.substr(pos, space - pos);
                pos = space + 1;
                std::string candidate = current.empty() ? word : current + " " + word;
                if (current.empty() || m.Width(candidate, size, bold) <= maxWidth) {
                    current = candidate;
                    if (m.Width(current, size, bold) > maxWidth) breakWord(current);
                } else {
                    push(current);
                    current = word;
                    breakWord(current);
                }
                any = true;
                if (space == paragraph.size()) break;
            }
            if (any || paragraph.empty()) push(current);
        }
        if (end == plain.size()) break;
        start = end + 1;
    }
    return out;
}

// A measure that knows only whole lines and is not the sum of its characters (a kerned font's is
// not either): the layout's default way of measuring a growing line.
class WholeLineMetrics : public FontMetrics {
public:
    float Width(std::string_view text, int fontSize, bool) const override {
        if (text.empty()) return 0;
        float w = 1.5f;
        for (unsigned char c : text)
            if ((c & 0xC0) != 0x80) w += (c == ' ' ? 0.3f : (c % 7) * 0.11f + 0.4f);
        return w * static_cast<float>(fontSize) * 0.5f;
    }
};

// Counts every byte the layout hands to the measure: a line measured from its start again counts
// all of its bytes again.
class CountingMetrics : public FontMetrics {
public:
    float Width(std::string_view text, int, bool) const override {
        bytes += text.size();
        return 10.0f * static_cast<float>(text.size());
    }
    float WidthOfGrowingLine(std::string_view line, Run& run, int, bool) const override {
        bytes += line.size() - run.measured;
        run.measured = line.size();
        return 10.0f * static_cast<float>(line.size());
    }
    mutable std::size_t bytes = 0;
};

// Ten units a character, added up as the line grows: lines that fit to the unit are common.
class GridMetrics : public FontMetrics {
public:
    float Width(std::string_view text, int, bool) const override {
        Run run;
        return WidthOfGrowingLine(text, run, 0, false);
    }
    float WidthOfGrowingLine(std::string_view line, Run& run, int, bool) const override {
        for (; run.measured < line.size(); ++run.measured)
            if ((static_cast<unsigned char>(line[run.measured]) & 0xC0) != 0x80) run.sum += 10;
        return run.sum;
    }
};

class LabelLayout : public UITest {
protected:
    ~LabelLayout() override { FontMetrics::Set(nullptr); }

    // One layout at a fixed size and width, as a label laid out to its width gives it.
    std::vector<Line> Lay(const std::string& text, int width, int size, bool bold) {
        if (!label) label = GameObject::Create("Label", root)->AddComponent<UILabel>();
        label->SetText("");
        label->SetOverflowMethod(UILabel::Overflow::ResizeHeight);
        label->SetFontSize(size);
        label->SetBold(bold);
        label->SetDimensions(width, 30);
        if (counting) counting->bytes = 0;
        label->SetText(text);
        std::vector<Line> lines;
        for (const TextLine& l : label->lines()) lines.push_back({l.text, l.width});
        return lines;
    }

    void ExpectAsBefore(const std::string& text, int width, int size, bool bold) {
        SCOPED_TRACE("\"" + text.substr(0, 60) + "\" width " + std::to_string(width) + " size " +
                     std::to_string(size) + (bold ? " bold" : ""));
        EXPECT_EQ(Lay(text, width, size, bold), ReferenceLayout(text, size, static_cast<float>(width), bold));
    }

    UILabel* label = nullptr;
    std::shared_ptr<CountingMetrics> counting;
};

const std::string kLongWord(300, 'W');

struct Case {
    std::string text;
    int width;
    int size = 24;
    bool bold = false;
};

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases{
        // Wrapping at spaces, fits to the bit, one word per line.
        {"The quick brown fox jumps over the lazy dog", 200},
        {"The quick brown fox jumps over the lazy dog", 120, 20, true},
        {"a b c d e f g h i j k l m n o p", 40},
        {"Ok", 14},
        {"Collect your reward!", 1000},
        // Spaces of every kind: leading, trailing, doubled at a break, only spaces.
        {"  two leading spaces", 150},
        {"trailing spaces   ", 120},
        {"double  spaces  at  the  break  points", 90},
        {"     ", 30},
        {"", 100},
        // Long words: alone, after words, between words, a single letter wider than the line.
        {kLongWord, 250},
        {"before " + kLongWord + " after", 250},
        {"x " + kLongWord, 31},
        {"MMMM", 10},
        {"M", 10},
        {"iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii" + kLongWord + " i", 77},
        // Newlines: empty paragraphs, a newline at each end, long words in paragraphs.
        {"one\ntwo\n\nthree", 100},
        {"\nfirst line empty\n", 80},
        {"para one is long enough to wrap\n" + kLongWord + "\nend", 140},
        // UTF-8: accented letters, CJK, four-byte emoji; long words of them break between characters.
        {"Café crème brûlée à la française", 110},
        {"日本語のテキストはスペースなしで続きます日本語のテキスト", 100},
        {"🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉 party 🎉🎉🎉", 60},
        {"ééééééééééééééééééééééééééééééééééééé", 45, 30},
        // Markup is not printed and does not wrap; unknown tags and lone brackets are text.
        {"[b]Bold[/b] and [ff0000]red[-] text with [unknown] tags [ and [zzzzzz] [12345]", 150},
        {"[[b]]", 100},
        {std::string(40, '[') + "b]" + std::string(40, '[') + "]", 120},
    };
    return cases;
}

TEST_F(LabelLayout, LinesAreThoseOfTheFormerLayoutForEveryKindOfText) {
    for (const Case& c : Cases()) ExpectAsBefore(c.text, c.width, c.size, c.bold);
    // Without a width to wrap to, every paragraph is a line.
    label->SetOverflowMethod(UILabel::Overflow::ResizeFreely);
    label->SetText("one line\nand " + kLongWord);
    std::vector<Line> lines;
    for (const TextLine& l : label->lines()) lines.push_back({l.text, l.width});
    EXPECT_EQ(lines, ReferenceLayout("one line\nand " + kLongWord, 24, 0, false));
}

TEST_F(LabelLayout, GeneratedTextsGiveTheLinesOfTheFormerLayoutWithEachMeasure) {
    const char* pieces[] = {"a", "word", "W", "  ", " ", "\n", "é", "日本", "🎉", "longerword", "i", "."};
    struct Measure {
        const char* name;
        std::shared_ptr<const FontMetrics> metrics;  // null: the built-in one
        int widthStep;
    };
    const Measure measures[] = {{"the built-in measure", nullptr, 1},
                                {"a measure of whole lines", std::make_shared<WholeLineMetrics>(), 1},
                                {"a measure in whole units", std::make_shared<GridMetrics>(), 10}};
    std::mt19937 random(7);
    for (const Measure& measure : measures) {
        SCOPED_TRACE(measure.name);
        FontMetrics::Set(measure.metrics);
        for (int round = 0; round < 200; ++round) {
            std::string text;
            int count = static_cast<int>(random() % 40);
            for (int i = 0; i < count; ++i) {
                std::string piece = pieces[random() % std::size(pieces)];
                int repeat = random() % 5 == 0 ? static_cast<int>(random() % 30) + 1 : 1;
                for (int r = 0; r < repeat; ++r) text += piece;
            }
            int width = (static_cast<int>(random() % 300) / measure.widthStep + 1) * measure.widthStep;
            ExpectAsBefore(text, width, static_cast<int>(random() % 40) + 8, random() % 4 == 0);
            if (HasFailure()) return;
        }
    }
}

TEST_F(LabelLayout, TheMeasuringWorkGrowsWithTheTextsLengthNotItsSquare) {
    counting = std::make_shared<CountingMetrics>();
    FontMetrics::Set(counting);
    const std::size_t n = 100'000;
    auto repeated = [&](const std::string& piece) {
        std::string text;
        while (text.size() < n) text += piece;
        return text;
    };
    struct Text {
        const char* name;
        std::string text;
    };
    const Text texts[] = {
        {"one long word", std::string(n, 'x')},
        {"short words", repeated("ab ")},
        {"long words", repeated(std::string(90, 'y') + " ")},
        {"words of two-byte letters", repeated("éééé ")},
        {"short paragraphs", repeated("one two\n")},
        {"runs of spaces", repeated("a    ")},
    };
    for (const Text& t : texts) {
        SCOPED_TRACE(t.name);
        std::vector<Line> lines = Lay(t.text, 300, 24, false);
        EXPECT_GT(lines.size(), 1u);
        EXPECT_LE(counting->bytes, 4 * t.text.size());
    }
}

}  // namespace
}  // namespace engine
