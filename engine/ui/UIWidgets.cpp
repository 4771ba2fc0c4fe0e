/*
 * Measures and lays out label text, reads atlas descriptions from JSON, and turns labels, sprites
 * and textures into draw commands. Setters store a value and call MarkAsChanged; the Fill methods
 * later read the stored state, ask UISystem for the rectangle on screen and append commands to the
 * list. For labels a dirty flag joins the two halves: ProcessText runs Layout against the current
 * font metrics and clears the flag, and the const getters run it first when the flag is still set.
 * Atlases are shared, read-only objects cached by path, and a sprite looks its picture up by name
 * when it needs it.
 */
#include <algorithm>
#include <cmath>
#include <mutex>

#include <nlohmann/json.hpp>

#include "engine/Debug.h"
#include "engine/runtime/TextLimits.h"
#include "engine/storage/ResourceCache.h"
#include "engine/storage/TextResources.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UISprite.h"
#include "engine/ui/UISystem.h"

namespace engine {

// ===== font metrics =====

namespace {
// Advance widths of printable ASCII in ems, close to a common sans-serif face.
constexpr float kAscii[95] = {
    0.32f, 0.40f, 0.46f, 0.84f, 0.64f, 0.95f, 0.78f, 0.28f, 0.39f, 0.39f, 0.50f, 0.84f, 0.32f, 0.36f,
    0.32f, 0.34f, 0.64f, 0.64f, 0.64f, 0.64f, 0.64f, 0.64f, 0.64f, 0.64f, 0.64f, 0.64f, 0.34f, 0.34f,
    0.84f, 0.84f, 0.84f, 0.53f, 1.00f, 0.68f, 0.69f, 0.70f, 0.77f, 0.63f, 0.58f, 0.78f, 0.75f, 0.29f,
    0.29f, 0.66f, 0.56f, 0.86f, 0.75f, 0.79f, 0.60f, 0.79f, 0.69f, 0.63f, 0.61f, 0.73f, 0.68f, 0.99f,
    0.69f, 0.61f, 0.69f, 0.39f, 0.34f, 0.39f, 0.84f, 0.50f, 0.50f, 0.61f, 0.63f, 0.55f, 0.63f, 0.62f,
    0.35f, 0.63f, 0.63f, 0.28f, 0.28f, 0.58f, 0.28f, 0.97f, 0.63f, 0.61f, 0.63f, 0.63f, 0.41f, 0.52f,
    0.39f, 0.63f, 0.59f, 0.82f, 0.59f, 0.59f, 0.53f, 0.64f, 0.34f, 0.64f, 0.84f};

// Stands in when no real font metrics are set. A width is the plain sum of per-byte advances,
// without kerning, so it never shrinks as text is appended; the line breaking in Layout relies on
// that to stop at the first character that does not fit.
class BuiltInMetrics : public FontMetrics {
public:
    float Width(std::string_view text, int fontSize, bool bold) const override {
        float em = 0;
        for (char c : text) em += Advance(c);
        return Scaled(em, fontSize, bold);
    }
    // The run remembers how many bytes are already summed, so only the new tail is added. It is
    // valid only while the line keeps its start and grows at its end; a line that starts elsewhere
    // needs a fresh run.
    float WidthOfGrowingLine(std::string_view line, Run& run, int fontSize, bool bold) const override {
        // The same additions in the same order as Width, so both answer the same bits.
        for (; run.measured < line.size(); ++run.measured) run.sum += Advance(line[run.measured]);
        return Scaled(run.sum, fontSize, bold);
    }
    // Rounded up to whole pixels: size 20 gives 23.4, so 24.
    float LineHeight(int fontSize) const override { return std::ceil(static_cast<float>(fontSize) * 1.17f); }

private:
    static float Advance(char byte) {
        auto c = static_cast<unsigned char>(byte);
        // Bytes outside printable ASCII have no table entry. A tab counts 0.6 em, and so does a
        // two-byte character: 0.6 for its first byte and 0 for its second.
        if (c >= 32 && c < 127) return kAscii[c - 32];
        return (c & 0xC0) != 0x80 ? 0.6f : 0.0f;  // a multi-byte character counts at its first byte
    }
    // Both width methods end here, so equal sums give equal widths. "AB" is 0.68 + 0.69 = 1.37 em:
    // 27.4 at size 20, about 29.6 in bold.
    static float Scaled(float em, int fontSize, bool bold) {
        return em * static_cast<float>(fontSize) * (bold ? 1.08f : 1.0f);
    }
};

std::shared_ptr<const FontMetrics>& CurrentMetrics() {
    // Built on first use, so it is ready whenever the first label asks. The pointer is never null,
    // because Set puts the built-in metrics in place of a null.
    static std::shared_ptr<const FontMetrics> current = std::make_shared<BuiltInMetrics>();
    return current;
}

// Drops the markup a label may carry: [b] [/b] [i] [/i] [u] [/u] [-] and colours [rrggbb], and the
// control characters no font draws.
std::string StripMarkup(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '[') {
            // Known tags are at most six characters: a farther ']' closes none, and looking only
            // this far keeps a text full of '[' linear.
            auto close = text.substr(0, std::min(text.size(), i + 8)).find(']', i);
            // The searched piece starts at 0, so close is an index into text itself. For "[b]Hi" i
            // is 0, close is 2 and the tag is "b".
            if (close != std::string_view::npos) {
                std::string_view tag = text.substr(i + 1, close - i - 1);
                bool known = tag == "b" || tag == "/b" || tag == "i" || tag == "/i" || tag == "u" ||
                             tag == "/u" || tag == "-" || tag == "s" || tag == "/s";
                // Six characters count as a colour only when all are hex digits: "[ff8000]" is
                // dropped, while "[button]" stays as text.
                if (!known && tag.size() == 6)
                    known = std::all_of(tag.begin(), tag.end(),
                                        [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
                if (known) {
                    // The loop's own increment then steps past the ']'.
                    i = close;
                    continue;
                }
            }
        }
        // Control characters other than line breaks and tabs have no glyph: nothing is drawn for them.
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 && text[i] != '\n' && text[i] != '\t') continue;
        out += text[i];
    }
    return out;
}
}  // namespace

// The reference holds only until Set replaces the metrics, so layouts fetch it anew instead of
// keeping it.
const FontMetrics& FontMetrics::Current() {
    return *CurrentMetrics();
}
// Null brings back the built-in metrics. No label is told: one already laid out keeps its lines
// until something marks it dirty.
void FontMetrics::Set(std::shared_ptr<const FontMetrics> metrics) {
    CurrentMetrics() = metrics ? std::move(metrics) : std::make_shared<BuiltInMetrics>();
}

// ===== UILabel =====

void UILabel::SetText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    dirty_ = true;
    // Laid out at once rather than at the next drawing, so in the resizing overflow modes the
    // widget's size already fits the new text when the setter returns.
    ProcessText();
    MarkAsChanged();
}

void UILabel::SetFontSize(int size) {
    // The lower bound gives the shrinking loop in ProcessText at least one size to try.
    size = std::clamp(size, 1, 1024);
    if (size == fontSize_) return;
    fontSize_ = size;
    dirty_ = true;
    ProcessText();
    MarkAsChanged();
}

int UILabel::finalFontSize() const {
    // Layout is delayed work behind a const getter, hence the cast; finalSize_ is only meaningful
    // once the flag is clear.
    if (dirty_) const_cast<UILabel*>(this)->ProcessText();
    return finalSize_;
}

void UILabel::SetOverflowMethod(Overflow o) {
    if (o == overflow_) return;
    overflow_ = o;
    dirty_ = true;
    ProcessText();
    MarkAsChanged();
}

void UILabel::SetAlignment(Alignment a) {
    alignment_ = a;
    // Alignment moves lines sideways but does not change where they break, so the layout can wait
    // for the next getter call, at the latest the one in Fill.
    dirty_ = true;
    MarkAsChanged();
}

void UILabel::SetBold(bool b) {
    bold_ = b;
    dirty_ = true;
    ProcessText();
    MarkAsChanged();
}

Vector2 UILabel::printedSize() const {
    if (dirty_) const_cast<UILabel*>(this)->ProcessText();
    return printed_;
}

const std::vector<TextLine>& UILabel::lines() const {
    if (dirty_) const_cast<UILabel*>(this)->ProcessText();
    // The reference is to the label's own vector, which the next layout rewrites in place.
    return lines_;
}

void UILabel::OnDimensionsChanged() {
    dirty_ = true;
    // ProcessText resizes the widget in some modes, and that resize can arrive here; the guard
    // keeps it from starting a second layout inside the first.
    if (!processing_) ProcessText();
}

// Lines break at spaces; a word wider than the line breaks between characters (never inside a
// UTF-8 sequence). Every line is a piece of the paragraph, measured as it grows, so the work is
// linear in the text's length.
void UILabel::Layout(int size, float maxWidth, std::vector<TextLine>& out, float& widest) const {
    const FontMetrics& m = FontMetrics::Current();
    out.clear();
    widest = 0;
    const std::string plain = StripMarkup(text_);
    const std::string_view all(plain);
    float lineHeight = m.LineHeight(size) + static_cast<float>(spacingY);
    // Lines are stacked from y = 0 by their count so far; ProcessText later shifts the whole block
    // to its place in the widget.
    auto push = [&](std::string_view line, float w) {
        widest = std::max(widest, w);
        TextLine t;
        t.text = std::string(line);
        t.width = w;
        t.y = static_cast<float>(out.size()) * lineHeight;
        out.push_back(std::move(t));
    };
    std::size_t start = 0;
    // The test includes the end position, so an empty text still yields one empty line and "a\n"
    // yields two lines, the second empty.
    while (start <= all.size()) {
        std::size_t end = all.find('\n', start);
        if (end == std::string_view::npos) end = all.size();
        const std::string_view paragraph = all.substr(start, end - start);
        // A width of zero or less means no wrapping: only line breaks in the text split it.
        // ResizeFreely uses this.
        if (maxWidth <= 0) {
            push(paragraph, m.Width(paragraph, size, bold_));
        } else {
            // The line being filled: paragraph[from, to), its running measure and its width.
            std::size_t from = 0, to = 0;
            FontMetrics::Run run;
            float width = 0;
            auto restart = [&](std::size_t at, std::size_t until) {
                from = at;
                to = until;
                // A run cannot carry over to another starting point, so the new line is measured
                // from nothing.
                run = {};
                width = m.WidthOfGrowingLine(paragraph.substr(from, to - from), run, size, bold_);
            };
            // A line too wide gives its longest head that fits (at least one character) a line of its
            // own until the rest fits. Widths grow with the text, so each scan stops at the first
            // character that does not fit, and a scan that reaches the end has found a rest that fits.
            auto breakLine = [&] {
                if (width <= maxWidth) return;
                // With size 20 and a maximum of 50, "mmmmm" (19.4 each) gives "mm" and "mm" lines
                // of their own, 38.8 wide, and leaves "m" as the line still being filled.
                for (;;) {
                    FontMetrics::Run scan;
                    std::size_t cut = from;
                    float cutWidth = 0;
                    while (cut < to) {
                        std::size_t next = cut + 1;
                        while (next < to && (static_cast<unsigned char>(paragraph[next]) & 0xC0) == 0x80) ++next;
                        // Measured on a copy, so a character that turns out too wide leaves scan
                        // describing only what fits.
                        FontMetrics::Run longer = scan;
                        float w = m.WidthOfGrowingLine(paragraph.substr(from, next - from), longer, size, bold_);
                        // The first character is accepted even when it alone is too wide;
                        // otherwise cut would stay at from and the loop would never end.
                        if (cut > from && w > maxWidth) break;
                        scan = longer;
                        cut = next;
                        cutWidth = w;
                    }
                    // The rest becomes the current line, and its run is kept so that following
                    // words can go on growing it.
                    if (cut >= to) {
                        run = scan;
                        width = cutWidth;
                        return;
                    }
                    push(paragraph.substr(from, cut - from), cutWidth);
                    from = cut;
                }
            };
            std::size_t pos = 0;
            for (;;) {
                std::size_t space = paragraph.find(' ', pos);
                if (space == std::string_view::npos) space = paragraph.size();
                // The word is paragraph[pos, space); an empty line drops the spaces before it.
                if (from == to) {
                    restart(pos, space);
                    breakLine();
                } else {
                    FontMetrics::Run longer = run;
                    // The piece measured runs from the line's start, so it includes the spaces
                    // before the new word. If it does not fit, the line is closed at to, and the
                    // space at the break belongs to neither line.
                    float w = m.WidthOfGrowingLine(paragraph.substr(from, space - from), longer, size, bold_);
                    if (w <= maxWidth) {
                        to = space;
                        run = longer;
                        width = w;
                    } else {
                        push(paragraph.substr(from, to - from), width);
                        restart(pos, space);
                        breakLine();
                    }
                }
                if (space == paragraph.size()) break;
                pos = space + 1;
            }
            // The last line has not been pushed yet. For an empty paragraph it is empty too, which
            // keeps blank lines in the text.
            push(paragraph.substr(from, to - from), width);
        }
        if (end == all.size()) break;
        start = end + 1;
    }
}

void UILabel::ProcessText() {
    // Resizing the widget below can lead back here; the nested call must leave lines_ alone while
    // the outer one is working on it.
    if (processing_) return;
    processing_ = true;
    const FontMetrics& m = FontMetrics::Current();
    float widest = 0;
    int size = fontSize_;
    float w = static_cast<float>(width()), h = static_cast<float>(height());
    // Spacing lies between lines, not after the last: three lines at size 20 with a spacing of 4
    // take 3 * (24 + 4) - 4 = 80.
    auto blockHeight = [&](int s, std::size_t n) {
        if (n == 0) return 0.0f;
        return static_cast<float>(n) * (m.LineHeight(s) + static_cast<float>(spacingY)) -
               static_cast<float>(spacingY);
    };
    auto limitLines = [&] {
        if (maxLineCount > 0 && lines_.size() > static_cast<std::size_t>(maxLineCount))
            lines_.resize(static_cast<std::size_t>(maxLineCount));
    };
    switch (overflow_) {
        case Overflow::ResizeFreely: {
            Layout(size, 0, lines_, widest);
            limitLines();
            // Rounded up, so the whole-number size is not smaller than the measured text.
            SetDimensions(static_cast<int>(std::ceil(widest)),
                          static_cast<int>(std::ceil(blockHeight(size, lines_.size()))));
            break;
        }
        case Overflow::ResizeHeight: {
            Layout(size, w, lines_, widest);
            limitLines();
            SetHeight(static_cast<int>(std::ceil(blockHeight(size, lines_.size()))));
            break;
        }
        case Overflow::ShrinkContent: {
            // Each smaller size is wrapped afresh, as its breaks can differ. Three lines without
            // spacing in a height of 50 need 72 at size 20 and 51 at 14, and fit with 48 at 13 if
            // the width allows. Size 1 is accepted whether it fits or not, and the 0.01 absorbs
            // float rounding.
            for (; size >= 1; --size) {
                Layout(size, w, lines_, widest);
                limitLines();
                if (blockHeight(size, lines_.size()) <= h + 0.01f && widest <= w + 0.01f) break;
                if (size == 1) break;
            }
            size = std::max(size, 1);
            break;
        }
        case Overflow::ClampContent: {
            Layout(size, w, lines_, widest);
            limitLines();
            // Only whole lines are kept: at size 20 without spacing, a height of 50 holds two
            // lines (48) but not three (72). A box lower than one line keeps none, and Fill then
            // draws nothing.
            std::size_t fit = 0;
            while (fit < lines_.size() && blockHeight(size, fit + 1) <= h + 0.01f) ++fit;
            lines_.resize(fit);
            break;
        }
    }
    finalSize_ = size;
    // Measured again over the lines that were kept, so cut lines do not count in the printed size.
    widest = 0;
    for (auto& l : lines_) widest = std::max(widest, l.width);
    float block = blockHeight(size, lines_.size());
    printed_ = {widest, block};
    // Placement of the lines inside the widget's rectangle.
    w = static_cast<float>(width());
    h = static_cast<float>(height());
    Vector2 p = pivotOffset();
    Alignment a = alignment_;
    // Automatic follows the pivot: a label hung from its left edge reads from the left, one hung
    // from its right edge ends there, and others are centred.
    if (a == Alignment::Automatic)
        a = p.x < 0.25f ? Alignment::Left : (p.x > 0.75f ? Alignment::Right : Alignment::Center);
    // Line positions count downwards from the widget's top. A block of 48 in a height of 100
    // starts at 0 for a top pivot, 52 for a bottom one and 26 for a middle one.
    float top = p.y > 0.75f ? 0.0f : (p.y < 0.25f ? h - block : (h - block) * 0.5f);
    for (auto& l : lines_) {
        switch (a) {
            case Alignment::Right:
                l.x = w - l.width;
                break;
            case Alignment::Center:
                l.x = (w - l.width) * 0.5f;
                break;
            default:
                l.x = 0;
                break;
        }
        l.y += top;
    }
    // Cleared last, because a resize above can set it again through OnDimensionsChanged.
    dirty_ = false;
    processing_ = false;
}

void UILabel::Fill(DrawList& list, const DrawContext& ctx) const {
    // Must come before finalSize_ is read below: this call runs a pending layout, which sets it.
    const auto& ls = lines();
    if (ls.empty()) return;
    auto q = UISystem::Get(GetWorld()).QuadOf(*this);
    DrawCommand c;
    c.kind = DrawCommand::Kind::Text;
    c.x = q.x, c.y = q.y, c.w = q.w, c.h = q.h, c.rotation = q.rotation;
    Color col = color();
    // The alpha comes from the drawing context, not from the label's own colour.
    c.color = {col.r, col.g, col.b, ctx.alpha};
    c.clipX = ctx.clipX, c.clipY = ctx.clipY, c.clipW = ctx.clipW, c.clipH = ctx.clipH;
    // The command points at the label's own lines, so the label must stay alive and not be laid
    // out again until the list has been used.
    c.lines = &ls;
    c.pixelScale = q.pixelScaleY;
    c.fontSize = static_cast<float>(finalSize_) * q.pixelScaleY;
    c.bold = bold_;
    if (effectStyle != Effect::None) {
        DrawCommand copy = c;
        // Multiplied by the context's alpha, so the effect fades together with the text.
        copy.color = {effectColor.r, effectColor.g, effectColor.b, effectColor.a * ctx.alpha};
        const float dx = effectDistance.x * q.pixelScaleX, dy = effectDistance.y * q.pixelScaleY;
        // An outline is a ring of copies: the four corners alone leave gaps beside thin strokes, which
        // read as stray copies of the text rather than its edge.
        const float offsets[8][2] = {{dx, dy}, {-dx, dy}, {dx, -dy}, {-dx, -dy}, {dx, 0}, {-dx, 0}, {0, dy}, {0, -dy}};
        // A shadow uses only the first offset, (dx, dy); other effects use the whole ring.
        const int count = effectStyle == Effect::Shadow ? 1 : 8;
        for (int i = 0; i < count; ++i) {
            copy.x = c.x + offsets[i][0];
            copy.y = c.y + offsets[i][1];
            list.commands.push_back(copy);
        }
    }
    // Added after its copies, so that drawing in list order puts the text on top of them.
    list.commands.push_back(c);
}

// ===== atlases =====

const UISpriteData* UIAtlas::GetSprite(std::string_view name) const {
    // A linear search: with duplicate names the first wins. The result points into the sprites
    // vector and lives only as long as the atlas.
    for (auto& s : sprites)
        if (s.name == name) return &s;
    return nullptr;
}

bool UIAtlas::IsAdditive() const {
    if (!spriteMaterial || !spriteMaterial->shader) return false;
    const std::string& name = spriteMaterial->shader->name;
    return name.find("Additive") != std::string::npos;
}

std::vector<std::string> UIAtlas::GetListOfSprites() const {
    std::vector<std::string> names;
    for (auto& s : sprites) names.push_back(s.name);
    return names;
}

std::shared_ptr<const UIAtlas> UIAtlas::Parse(std::string_view text, std::string sourceName) {
    // Text nested too deeply is never parsed; it becomes a discarded value, the same result a
    // syntax error gives with exceptions off, so one check below covers both.
    auto j = JsonNestsTooDeep(text) ? nlohmann::json(nlohmann::json::value_t::discarded)
                                   : nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("sprites") || !j["sprites"].is_array()) {
        Debug::LogError("Atlas '" + sourceName + "' is not an atlas description");
        return nullptr;
    }
    auto atlas = std::make_shared<UIAtlas>();
    atlas->path = sourceName;
    // Missing keys fall back to an empty path and zero sizes.
    atlas->texturePath = j.value("texture", std::string());
    atlas->textureWidth = j.value("width", 0);
    atlas->textureHeight = j.value("height", 0);
    for (auto& s : j["sprites"]) {
        if (!s.is_object() || !s.contains("name")) {
            Debug::LogError("Atlas '" + sourceName + "' has a sprite without a name");
            // One bad entry costs only itself; the remaining sprites still load.
            continue;
        }
        UISpriteData d;
        d.name = s.value("name", std::string());
        d.x = s.value("x", 0);
        d.y = s.value("y", 0);
        d.width = s.value("w", 0);
        d.height = s.value("h", 0);
        // A border with other than four entries is ignored, and the sprite then counts as having
        // none.
        if (s.contains("border") && s["border"].is_array() && s["border"].size() == 4) {
            d.borderLeft = s["border"][0].get<int>();
            d.borderBottom = s["border"][1].get<int>();
            d.borderRight = s["border"][2].get<int>();
            d.borderTop = s["border"][3].get<int>();
        }
        atlas->sprites.push_back(std::move(d));
    }
    return atlas;
}

std::shared_ptr<const UIAtlas> UIAtlas::Load(std::string_view path) {
    static std::mutex mutex;
    static ResourceCache<std::shared_ptr<const UIAtlas>> cache;
    // Held through reading and parsing, so two threads asking for the same new path do not both
    // load it.
    std::lock_guard lock(mutex);
    if (auto* found = cache.Find(path)) return *found;
    auto text = TextResources::Load(path);
    if (!text) {
        Debug::LogError("Atlas '" + std::string(path) + "' does not exist");
        return nullptr;
    }
    auto atlas = Parse(*text, std::string(path));
    // Only a success is remembered; a path that failed is read again at the next call.
    if (atlas) cache.Put(path, atlas);
    return atlas;
}

// ===== UISprite =====

void UISprite::SetAtlas(std::shared_ptr<const UIAtlas> atlas) {
    atlas_ = std::move(atlas);
    MarkAsChanged();
}

void UISprite::SetSpriteName(std::string name) {
    if (name == spriteName_) return;
    spriteName_ = std::move(name);
    MarkAsChanged();
}

const UISpriteData* UISprite::GetAtlasSprite() const {
    // Null means either no atlas or a name the atlas lacks; Fill tells the two apart by testing
    // atlas_ as well.
    return atlas_ ? atlas_->GetSprite(spriteName_) : nullptr;
}

void UISprite::SetType(Type t) {
    type_ = t;
    MarkAsChanged();
}

void UISprite::SetFillDirection(FillDirection d) {
    fillDirection_ = d;
    MarkAsChanged();
}

void UISprite::SetFillAmount(float amount) {
    amount = Clamp01(amount);
    // Compared after clamping, so a bar pushed repeatedly beyond full causes no further rebuilds.
    if (amount == fillAmount_) return;
    fillAmount_ = amount;
    MarkAsChanged();
}

void UISprite::SetInvert(bool i) {
    invert_ = i;
    MarkAsChanged();
}

int UISprite::minWidth() const {
    // The fixed borders must fit side by side: left and right borders of 16 give a minimum width
    // of 32.
    if (type_ == Type::Sliced || type_ == Type::Advanced)
        if (auto* s = GetAtlasSprite()) return std::max(2, s->borderLeft + s->borderRight);
    return 2;
}

int UISprite::minHeight() const {
    if (type_ == Type::Sliced || type_ == Type::Advanced)
        if (auto* s = GetAtlasSprite()) return std::max(2, s->borderBottom + s->borderTop);
    return 2;
}

void UISprite::MakePixelPerfect() {
    UIWidget::MakePixelPerfect();
    // These types are made to cover any size, so they keep the one they have; the others take the
    // picture's size from the atlas.
    if (type_ == Type::Sliced || type_ == Type::Tiled || type_ == Type::Advanced) return;
    if (auto* s = GetAtlasSprite()) SetDimensions(s->width, s->height);
}

void UISprite::Fill(DrawList& list, const DrawContext& ctx) const {
    const UISpriteData* s = GetAtlasSprite();
    if (atlas_ && !s) return;  // a sprite the atlas lacks draws nothing
    auto q = UISystem::Get(GetWorld()).QuadOf(*this);
    DrawCommand c;
    c.kind = s ? DrawCommand::Kind::Sprite : DrawCommand::Kind::Rect;
    c.x = q.x, c.y = q.y, c.w = q.w, c.h = q.h, c.rotation = q.rotation;
    Color col = color();
    c.color = {col.r, col.g, col.b, ctx.alpha};
    c.clipX = ctx.clipX, c.clipY = ctx.clipY, c.clipW = ctx.clipW, c.clipH = ctx.clipH;
    c.pixelScale = q.pixelScaleX;
    if (s) {
        // A plain pointer: the atlas must outlive the use of the list.
        c.atlas = atlas_.get();
        c.additive = atlas_->IsAdditive();
        c.sx = s->x, c.sy = s->y, c.sw = s->width, c.sh = s->height;
        c.borderLeft = s->borderLeft, c.borderBottom = s->borderBottom;
        c.borderRight = s->borderRight, c.borderTop = s->borderTop;
    }
    switch (type_) {
        case Type::Sliced:
        case Type::Advanced:
            c.spriteType = DrawCommand::SpriteType::Sliced;
            break;
        case Type::Tiled:
            c.spriteType = DrawCommand::SpriteType::Tiled;
            break;
        case Type::Filled:
            // Practically empty: no command is added at all.
            if (fillAmount_ <= 0.001f) return;
            // The cut is made with the clip rectangle, which has no rotation of its own, so a
            // rotated sprite takes the general path below.
            if (s && (s->borderLeft || s->borderRight || s->borderTop || s->borderBottom) && q.rotation == 0 &&
                (fillDirection_ == FillDirection::Horizontal || fillDirection_ == FillDirection::Vertical)) {
                // A bordered picture keeps its ends: the whole sliced picture is drawn and cut at the
                // amount, so a short fill starts as round as its bar instead of squeezed to a point.
                c.spriteType = DrawCommand::SpriteType::Sliced;
                const float f = std::min(fillAmount_, 1.0f);
                float x0 = c.x, y0 = c.y, x1 = c.x + c.w, y1 = c.y + c.h;
                // For a picture at x = 100, 200 wide and a quarter full, the visible part is 100
                // to 150, or 250 to 300 when inverted.
                if (fillDirection_ == FillDirection::Horizontal) {
                    if (invert_) x0 = x1 - c.w * f;
                    else x1 = x0 + c.w * f;
                } else if (invert_) {
                    y1 = y0 + c.h * f;
                } else {
                    // Screen y grows downwards, so keeping the lower edge y1 makes a vertical fill
                    // rise from the bottom; inverted, it hangs from the top.
                    y0 = y1 - c.h * f;
                }
                // A negative clip width means the context does not clip. Otherwise the cut is
                // intersected with the panel's clip, so the fill cannot show outside it.
                if (c.clipW >= 0) {
                    x0 = std::max(x0, c.clipX), y0 = std::max(y0, c.clipY);
                    x1 = std::min(x1, c.clipX + c.clipW), y1 = std::min(y1, c.clipY + c.clipH);
                }
                if (x1 <= x0 || y1 <= y0) return;
                c.clipX = x0, c.clipY = y0, c.clipW = x1 - x0, c.clipH = y1 - y0;
                break;
            }
            c.spriteType = DrawCommand::SpriteType::Filled;
            c.fillAmount = fillAmount_;
            // Passed as the enumerator's number, so reordering FillDirection changes what whoever
            // reads the command receives.
            c.fillDirection = static_cast<std::uint8_t>(fillDirection_);
            c.fillInvert = invert_;
            break;
        default:
            break;
    }
    list.commands.push_back(c);
}

// ===== UITexture =====

void UITexture::SetMainTexture(std::shared_ptr<const Texture2D> texture) {
    texture_ = std::move(texture);
    MarkAsChanged();
}

void UITexture::SetFillAmount(float amount) {
    amount = Clamp01(amount);
    if (amount == fillAmount_) return;
    fillAmount_ = amount;
    MarkAsChanged();
}

void UITexture::MakePixelPerfect() {
    UIWidget::MakePixelPerfect();
    // Only the part chosen by uvRect counts: a texture 512 wide with a uvRect width of 0.5 makes
    // the widget 256 wide.
    if (texture_)
        SetDimensions(static_cast<int>(std::lround(static_cast<float>(texture_->width) * uvRect.width)),
                      static_cast<int>(std::lround(static_cast<float>(texture_->height) * uvRect.height)));
}

void UITexture::Fill(DrawList& list, const DrawContext& ctx) const {
    if (!texture_ || fillAmount_ <= 0.001f) return;
    auto q = UISystem::Get(GetWorld()).QuadOf(*this);
    DrawCommand c;
    c.kind = DrawCommand::Kind::Texture;
    c.x = q.x, c.y = q.y, c.w = q.w, c.h = q.h, c.rotation = q.rotation;
    Color col = color();
    c.color = {col.r, col.g, col.b, ctx.alpha};
    c.clipX = ctx.clipX, c.clipY = ctx.clipY, c.clipW = ctx.clipW, c.clipH = ctx.clipH;
    c.texture = texture_;
    float tw = static_cast<float>(texture_->width), th = static_cast<float>(texture_->height);
    c.sx = static_cast<int>(uvRect.x * tw);
    c.sw = static_cast<int>(uvRect.width * tw);
    c.sh = static_cast<int>(uvRect.height * th);
    // uvRect measures from the bottom, while source rows count from the top. With a height of 128,
    // y = 0.25 and height = 0.25 the first row is (1 - 0.25 - 0.25) * 128 = 64.
    c.sy = static_cast<int>((1 - uvRect.y - uvRect.height) * th);
    // A full texture keeps the command's default type; the fill fields are set only for a partial
    // one.
    if (fillAmount_ < 1) {
        c.spriteType = DrawCommand::SpriteType::Filled;
        c.fillAmount = fillAmount_;
        c.fillDirection = static_cast<std::uint8_t>(fillDirection);
        c.fillInvert = invert;
    }
    list.commands.push_back(c);
}

}  // namespace engine
