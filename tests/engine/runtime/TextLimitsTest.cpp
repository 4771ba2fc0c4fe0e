/*
 * Checks that text is shortened at UTF-8 character boundaries, with limits counted in bytes.
 */
#include "engine/runtime/TextLimits.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(TextLimits, CutsFallBeforeTheFirstByteOfACharacter) {
    struct Case {
        std::string_view text;
        std::size_t limit;
        std::string_view cut;
    };
    // "é" takes two bytes, so "aé" cut at 2 gives "a", while a limit of 3 keeps it whole; "🎉"
    // needs all four of its bytes.
    for (const Case& c : {Case{"short", 10, "short"}, Case{"exact", 5, "exact"}, Case{"abcdef", 3, "abc"},
                          Case{"aé", 2, "a"}, Case{"aé", 3, "aé"}, Case{"日本", 4, "日"}, Case{"日本", 5, "日"},
                          Case{"日本", 3, "日"}, Case{"🎉x", 3, ""}, Case{"🎉x", 4, "🎉"}, Case{"x", 0, ""}}) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.limit));
        EXPECT_EQ(CutAtCharacter(c.text, c.limit), c.cut);
    }
    EXPECT_EQ(Excerpt("日本語", 4), "日... (9 bytes)");
}

}  // namespace
}  // namespace engine
