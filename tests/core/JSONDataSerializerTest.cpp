/*
 * Covers how records, enumerations, maps, floats and nulls are written as JSON, how leniently they
 * are read back, and what the errors say. The macros tie member lists and enumerator names to the
 * sample types. Most tests then use the static ToJson and FromJson, which keep the default
 * settings, while others build a serializer and may pass their own. The last test calls JsonIO
 * directly to check the nesting limit and the length of messages.
 */
#include "core/JSONDataSerializer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Third has the number 5, not its position 2, so confusing the two would show. An enumeration
// registered this way is written as its number but can be read from a number or a name.
enum class Kind { First = 0, Second = 1, Third = 5 };
BINGO_JSON_ENUM(Kind, First, Second, Third)

enum class Shape { Round, Square };
// The string form writes the enumerator's name, yet a number is still accepted when reading.
BINGO_JSON_STRING_ENUM(Shape, Round, Square)

enum class Plain { Zero, One };

struct Inner {
    std::int32_t Count = 0;
    // Without a value this is left out under the default settings and written as null when nulls
    // are kept.
    std::optional<std::string> Label;
};
BINGO_JSON_RECORD(Inner, Count, Label)

struct Sample {
    // The default is not zero, so a test can tell a kept default from a value that was read or
    // cleared as zero.
    std::int32_t A = 5;
    std::optional<std::string> Name;
    float Rate = 0.1f;
    std::int64_t Big = 0;
    Kind Type = Kind::Second;
    Shape Form = Shape::Square;
    // Plain is not registered with a macro and travels as its bare number.
    Plain Mode = Plain::One;
    bool Flag = false;
    std::vector<std::int32_t> List;
    std::map<std::string, std::int32_t> Counts;
    Inner Child;
    std::vector<Inner> Children;
};
// The order of the names here is the order of the members in the written text.
BINGO_JSON_RECORD(Sample, A, Name, Rate, Big, Type, Form, Mode, Flag, List, Counts, Child, Children)

TEST(JSONDataSerializer, WritesMembersInOrderLeavingOutNulls) {
    Sample sample;
    // The magnitude is 2^53 + 1, which a double cannot hold, so any detour through floating point
    // would change the last digit.
    sample.Big = -9007199254740993;
    sample.List = {1, 2};
    // std::map keeps its keys sorted, so "a" is written before "b" although it is given second.
    sample.Counts = {{"b", 2}, {"a", 1}};
    sample.Child.Count = 3;
    sample.Children = {Inner{1, "one"}};
    EXPECT_EQ(
        JSONDataSerializer::ToJson(sample),
        R"({"A":5,"Rate":0.1,"Big":-9007199254740993,"Type":1,"Form":"Square","Mode":1,"Flag":false,)"
        R"("List":[1,2],"Counts":{"a":1,"b":2},"Child":{"Count":3},"Children":[{"Count":1,"Label":"one"}]})");
}

TEST(JSONDataSerializer, SerializeIndentsAndToJsonHasNoLineBreaks) {
    Inner inner{7, "x"};
    // Serialize indents by two spaces unless told otherwise, whereas the static ToJson is compact.
    EXPECT_EQ(JSONDataSerializer().Serialize(inner), "{\n  \"Count\": 7,\n  \"Label\": \"x\"\n}");
    EXPECT_EQ(JSONDataSerializer().Serialize(inner, Formatting::None), R"({"Count":7,"Label":"x"})");
    Sample sample;
    sample.List = {1, 2, 3};
    EXPECT_EQ(JSONDataSerializer::ToJson(sample).find('\n'), std::string::npos);
    EXPECT_NE(JSONDataSerializer().Serialize(sample).find("\n  \"List\": [\n    1,"), std::string::npos);
}

TEST(JSONDataSerializer, UnknownMembersAreIgnoredAndNullOrMissingKeepTheDefault) {
    // A is null and keeps its 5, and the unknown members are skipped at the top level as well as
    // inside Child.
    auto sample = JSONDataSerializer::FromJson<Sample>(
        R"({"A":null,"Unknown":{"deep":[1,2]},"Name":"n","Child":{"Count":4,"Extra":true},"Flag":true})");
    EXPECT_EQ(sample.A, 5);
    EXPECT_EQ(sample.Name, "n");
    EXPECT_EQ(sample.Child.Count, 4);
    EXPECT_TRUE(sample.Flag);
    EXPECT_EQ(sample.Rate, 0.1f);
    EXPECT_EQ(sample.Type, Kind::Second);

    // Null for a member that is not optional counts as missing, so Child and List stay as they
    // were built.
    auto nulls = JSONDataSerializer::FromJson<Sample>(R"({"Name":null,"Child":null,"List":null})");
    EXPECT_EQ(nulls.Name, std::nullopt);
    EXPECT_EQ(nulls.Child.Count, 0);
    EXPECT_TRUE(nulls.List.empty());
}

TEST(JSONDataSerializer, ReadsBackWhatItWrote) {
    Sample sample;
    sample.A = -1;
    // The quotes need escaping and the multi-byte character has to survive in both directions.
    sample.Name = "\"quoted\" \xE2\x9C\x93";
    sample.Rate = 3.4e38f;
    sample.Big = std::numeric_limits<std::int64_t>::min();
    sample.Type = Kind::Third;
    sample.Form = Shape::Round;
    sample.Mode = Plain::Zero;
    sample.List = {-3};
    sample.Counts = {{"k", 9}};
    sample.Children = {Inner{2, std::nullopt}, Inner{3, "c"}};
    auto back = JSONDataSerializer::FromJson<Sample>(JSONDataSerializer::ToJson(sample));
    // Comparing texts covers all written members at once, but it would miss one that the writer
    // itself got wrong, so the extreme values are also checked directly.
    EXPECT_EQ(JSONDataSerializer::ToJson(back), JSONDataSerializer::ToJson(sample));
    EXPECT_EQ(back.Rate, 3.4e38f);
    EXPECT_EQ(back.Big, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(back.Children[1].Label, "c");
}

TEST(JSONDataSerializer, EnumerationsReadNumbersAndNames) {
    auto sample = JSONDataSerializer::FromJson<Sample>(R"({"Type":"Third","Form":0,"Mode":0})");
    EXPECT_EQ(sample.Type, Kind::Third);
    EXPECT_EQ(sample.Form, Shape::Round);
    EXPECT_EQ(sample.Mode, Plain::Zero);
    // Enumerator names match regardless of case, but an unknown name is an error and does not fall
    // back to the default.
    EXPECT_EQ(JSONDataSerializer::FromJson<Sample>(R"({"Type":"third"})").Type, Kind::Third);
    EXPECT_THROW(JSONDataSerializer::FromJson<Sample>(R"({"Type":"Fourth"})"), JsonException);
}

TEST(JSONDataSerializer, FloatsAreWrittenShortestAndNonFiniteAsText) {
    std::vector<float> values{0.1f, 1.0f, -2.5f, std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN()};
    // A whole number keeps its ".0". JSON has no literal for infinity or NaN, so those go out as
    // quoted text.
    EXPECT_EQ(JSONDataSerializer::ToJson(values), R"([0.1,1.0,-2.5,"Infinity","NaN"])");
    // A number without a decimal point still reads as a float. 1e300 fits a double but not a
    // float, and becomes infinity instead of an error.
    auto back = JSONDataSerializer::FromJson<std::vector<float>>(R"([0.1,1,-2.5,"Infinity","NaN",1e300])");
    ASSERT_EQ(back.size(), 6u);
    EXPECT_EQ(back[0], 0.1f);
    EXPECT_EQ(back[1], 1.0f);
    EXPECT_EQ(back[3], std::numeric_limits<float>::infinity());
    // NaN never compares equal, not even to itself, so equality cannot be used here.
    EXPECT_TRUE(std::isnan(back[4]));
    EXPECT_EQ(back[5], std::numeric_limits<float>::infinity());
}

TEST(JSONDataSerializer, BadTextAndWrongTypesThrowWithTheMemberPath) {
    struct Case {
        const char* text;
        const char* message;
    };
    // The first two cases are syntax errors; the others parse and fail on a type or range. Paths
    // join members and map keys with dots and put array positions in brackets. 1.5 is refused for
    // an integer instead of being cut to 1, and 3000000000 exceeds the 32-bit maximum of
    // 2147483647. A wrong root has no path, so the type's name is expected.
    const Case cases[] = {
        {R"({"A":)", "parse error"},
        {R"({"A":1} trailing)", "parse error"},
        {R"({"A":"five"})", "Path 'A'."},
        {R"({"A":1.5})", "Path 'A'."},
        {R"({"A":3000000000})", "too large or small"},
        {R"({"Flag":"yes"})", "Path 'Flag'."},
        {R"({"Child":{"Count":[]}})", "Path 'Child.Count'."},
        {R"({"Children":[{"Count":1},{"Count":"x"}]})", "Path 'Children[1].Count'."},
        {R"({"Counts":{"a":"x"}})", "Path 'Counts.a'."},
        {R"({"List":{}})", "Path 'List'."},
        {R"([1,2])", "Sample"},
    };
    for (const auto& c : cases) {
        try {
            JSONDataSerializer::FromJson<Sample>(c.text);
            // ADD_FAILURE lets the loop go on to the remaining cases, where FAIL would return from
            // the test.
            ADD_FAILURE() << c.text << " was read";
        } catch (const JsonException& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.text << ": " << e.what();
        }
    }
}

TEST(JSONDataSerializer, EmptyTextAndNullGiveADefaultRecord) {
    EXPECT_EQ(JSONDataSerializer::FromJson<Sample>("").A, 5);
    EXPECT_EQ(JSONDataSerializer::FromJson<Sample>("  \n").A, 5);
    EXPECT_EQ(JSONDataSerializer::FromJson<Sample>("null").A, 5);
    // An optional at the root can express null itself, so it comes back empty and not as a default
    // record.
    EXPECT_EQ(JSONDataSerializer::FromJson<std::optional<Inner>>("null"), std::nullopt);
}

TEST(JSONDataSerializer, LenientReadsFollowTheGameServerData) {
    // Members match ignoring case when no exact match exists; numbers read into texts.
    auto inner = JSONDataSerializer::FromJson<Inner>(R"({"count":2,"Label":15})");
    EXPECT_EQ(inner.Count, 2);
    EXPECT_EQ(inner.Label, "15");
    // The number 1 is taken as true, although a text such as "yes" is refused for the same member.
    EXPECT_TRUE(JSONDataSerializer::FromJson<Sample>(R"({"Flag":1})").Flag);
    // Comments are allowed.
    EXPECT_EQ(JSONDataSerializer::FromJson<Inner>("/* c */ {\"Count\": 1} // end").Count, 1);
}

TEST(JSONDataSerializer, CallerSettingsCanKeepNullsAndRefuseUnknownMembers) {
    JsonSerializerSettings settings;
    // This works in both directions: empty optionals are written as null, and null for a plain
    // integer becomes an error where the defaults would keep the old value.
    settings.ignoreNullValues = false;
    settings.ignoreMissingMembers = false;
    JSONDataSerializer strict(settings);
    EXPECT_EQ(strict.Serialize(Inner{1, std::nullopt}, Formatting::None), R"({"Count":1,"Label":null})");
    EXPECT_EQ(strict.Deserialize<Inner>(R"({"Count":1,"Label":null})").Label, std::nullopt);
    EXPECT_THROW(strict.Deserialize<Inner>(R"({"Count":null})"), JsonException);
    EXPECT_THROW(strict.Deserialize<Inner>(R"({"Count":1,"Other":2})"), JsonException);
    // The static helpers keep the defaults.
    EXPECT_EQ(JSONDataSerializer::ToJson(Inner{1, std::nullopt}), R"({"Count":1})");
}

TEST(JSONDataSerializer, MapsKeyedByEnumerationsAndNumbersUseTextKeys) {
    std::map<Kind, std::int32_t> byKind{{Kind::First, 1}, {Kind::Third, 3}};
    std::map<std::int32_t, bool> byNumber{{-2, true}, {10, false}};
    // As a key, Kind is written by name, although as a value it is written as a number.
    EXPECT_EQ(JSONDataSerializer::ToJson(byKind), R"({"First":1,"Third":3})");
    EXPECT_EQ(JSONDataSerializer::ToJson(byNumber), R"({"-2":true,"10":false})");
    // Keys are read as leniently as values: "5" is Third's number and lands on the same entry as
    // its name would.
    EXPECT_EQ(JSONDataSerializer::FromJson<decltype(byKind)>(R"({"First":1,"5":3})"), byKind);
    EXPECT_EQ(JSONDataSerializer::FromJson<decltype(byNumber)>(R"({"-2":true,"10":false})"), byNumber);
    EXPECT_THROW(JSONDataSerializer::FromJson<decltype(byNumber)>(R"({"x":true})"), JsonException);
}

}  // namespace

// Outside JSON nests a few hundred levels at most: deeper text is refused before it is parsed, and
// no message carries a whole outside value.
TEST(JSONDataSerializerLimits, DeepTextIsRefusedAndMessagesStayShort) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    try {
        JsonIO::Parse(deep);
        FAIL() << "parsed";
    } catch (const JsonException& e) {
        EXPECT_NE(std::string(e.what()).find("nests deeper than 256 levels"), std::string::npos);
        EXPECT_LT(std::string(e.what()).size(), 200u);
    }
    // Within the limit it reads; brackets in texts and comments do not count.
    const std::string fine = std::string(200, '[') + "\"[[[[\" // [[[[\n" + std::string(200, ']');
    EXPECT_NO_THROW(JsonIO::Parse(fine));
    using Keyed = std::map<int, int>;
    // The brackets sit inside a key and do not count as depth; the read fails because the key is
    // not a number.
    EXPECT_THROW(JSONDataSerializer().Deserialize<Keyed>("{\"" + std::string(5000, '[') + "\": 1}"), JsonException);

    // A value of the wrong type is shown as a short excerpt, however large or deep.
    Json big = Json::array();
    for (int i = 0; i < 100000; ++i) big.push_back(i);
    Json nested = Json::array();
    // Each round wraps the previous value in another array, giving 201 levels in the end.
    for (int i = 0; i < 200; ++i) nested = Json::array({nested});
    // The three values are large in different ways: 100000 elements, 201 levels, and a text of
    // 1048576 characters. None can be read as an int, and none may be quoted whole in the message.
    for (const Json& value : {big, nested, Json(std::string(1 << 20, 'x'))}) {
        try {
            int number = 0;
            JsonIO::Read(value, number);
            FAIL() << "read";
        } catch (const JsonException& e) {
            EXPECT_LT(std::string(e.what()).size(), 200u) << e.what();
        }
    }
}
