/*
 * Checks the text encodings and hashes of the runtime against fixed values: Base64, two kinds of
 * URL escaping, MD5 and a 32-bit string hash. The encoders are also run back through their
 * decoders, which catches a mismatch between the two directions that separate literals could miss.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/runtime/Base64.h"
#include "engine/runtime/FormatException.h"
#include "engine/runtime/Md5.h"
#include "engine/runtime/StableHash.h"
#include "engine/runtime/Url.h"

namespace engine {
namespace {

// Turns decoded bytes into a string so that they can be compared with literals.
std::string Text(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// One leftover byte gives two symbols and "==", two leftover bytes give three and "=". The bytes
// FF FE FB split into the values 63, 63, 59, 59, which shows the standard alphabet with its slash.
TEST(Base64Test, EncodesWithPadding) {
    EXPECT_EQ("", ToBase64String(std::string_view("")));
    EXPECT_EQ("Zg==", ToBase64String(std::string_view("f")));
    EXPECT_EQ("Zm8=", ToBase64String(std::string_view("fo")));
    EXPECT_EQ("Zm9v", ToBase64String(std::string_view("foo")));
    EXPECT_EQ("Zm9vYmFy", ToBase64String(std::string_view("foobar")));
    std::vector<uint8_t> bytes{0xFF, 0xFE, 0xFB};
    EXPECT_EQ("//77", ToBase64String(bytes));
}

TEST(Base64Test, DecodesAndIgnoresWhiteSpace) {
    EXPECT_EQ("foobar", Text(FromBase64String("Zm9v YmFy\r\n")));
    // White space is skipped even inside the padding.
    EXPECT_EQ("f", Text(FromBase64String("Z g = =")));
    EXPECT_EQ("", Text(FromBase64String("")));
    EXPECT_EQ("", Text(FromBase64String("  ")));

    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
    // The lengths cover each remainder modulo 3, and the longest part contains every byte value.
    for (size_t length : {0u, 1u, 2u, 3u, 255u, 256u}) {
        std::vector<uint8_t> part(all.begin(), all.begin() + length);
        EXPECT_EQ(part, FromBase64String(ToBase64String(part))) << length;
    }
}

TEST(Base64Test, RejectsInvalidText) {
    // Misplaced or surplus padding is reported as a bad character, not as a bad length.
    // ADD_FAILURE, unlike FAIL, lets the loop go on to the next text.
    for (const char* bad : {"Zm9v!", "Zg===", "Z=g=", "====", "Zm9v-_8=", "=Zm9"}) {
        try {
            FromBase64String(bad);
            ADD_FAILURE() << "no exception for " << bad;
        } catch (const FormatException& e) {
            EXPECT_STREQ(kBadBase64Character, e.what()) << bad;
        }
    }
    // These contain valid symbols only, but their count is not a multiple of 4.
    for (const char* bad : {"Zm9", "Zm9vY", "Z"}) {
        try {
            FromBase64String(bad);
            ADD_FAILURE() << "no exception for " << bad;
        } catch (const FormatException& e) {
            EXPECT_STREQ(kBadBase64Length, e.what()) << bad;
        }
    }
}

TEST(UrlTest, DataStringEscaping) {
    EXPECT_EQ("a%20b%2Bc%2Fd%3D%C3%A9~-_.", UrlEscape("a b+c/d=\xC3\xA9~-_."));
    // A plus sign stays a plus here, hex digits may be in either case, and a percent sign without
    // two hex digits is copied as it is.
    EXPECT_EQ("a b+c+d%zz%4", UrlUnescape("a%20b%2bc+d%zz%4"));
    EXPECT_EQ("\xC3\xA9%", UrlUnescape("%C3%a9%"));
    std::string sample = "key=value&other=\xC3\xA9 100%";
    EXPECT_EQ(sample, UrlUnescape(UrlEscape(sample)));
}

TEST(UrlTest, FormEscaping) {
    // The form variant differs from UrlEscape: a space becomes a plus and hex digits are lower
    // case.
    EXPECT_EQ("a+b%2bc%2fd%3d%c3%a9~*()", WwwEscapeUrl("a b+c/d=\xC3\xA9~*()"));
    EXPECT_EQ("%40%26%3b%3a%3c%3e%3f%22%27%5c%21%23%25%24%2c%7b%7d%7c%5e%5b%5d%60%0a",
              WwwEscapeUrl("@&;:<>?\"'\\!#%$,{}|^[]`\n"));
    // A raw plus becomes a space but %2B becomes a plus, so pluses must not be replaced after the
    // escapes have been decoded.
    EXPECT_EQ("a b+c", WwwUnescapeUrl("a+b%2Bc"));
    std::string sample = "key=value&other=\xC3\xA9 100%+";
    EXPECT_EQ(sample, WwwUnescapeUrl(WwwEscapeUrl(sample)));
}

TEST(Md5Test, KnownDigests) {
    struct Case {
        std::string input;
        const char* digest;
    };
    // A block has 64 bytes, and padding needs one byte plus eight for the length: 55 + 1 + 8 fills
    // one block exactly, while 56 bytes already need a second.
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        // Lengths around the padding boundaries.
        {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
        {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
        {std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
        {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
        {std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435"},
        {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.digest, Md5Hex(c.input)) << c.input.size();
    std::array<uint8_t, 16> raw = Md5(std::string_view("abc"));
    EXPECT_EQ(0x90, raw[0]);
    EXPECT_EQ(0x72, raw[15]);
}

TEST(StableHashTest, Fnv1aValues) {
    // The static_assert also keeps StableHash32 usable in constant expressions.
    static_assert(StableHash32("") == 2166136261u);
    EXPECT_EQ(3826002220u, StableHash32("a"));
    EXPECT_EQ(3214735720u, StableHash32("foobar"));
    // The value is above the int32_t maximum, so the signed form is negative: 3214735720 -
    // 4294967296 = -1080231576.
    EXPECT_EQ(static_cast<int32_t>(3214735720u), StableHashInt32("foobar"));
    EXPECT_NE(StableHash32("ab"), StableHash32("ba"));
}

}  // namespace
}  // namespace engine
