/*
 * Looks up UI texts in one key table shared by all callers and built from a text resource.
 * GetString loads the resource while the table is unset, hands its text to Parse and searches the
 * result. Parse works on views into that text and copies out only the final keys and values. Reset
 * unsets the table, so the next GetString loads again.
 */
#include "core/config/Localisation.h"

#include <optional>
#include <vector>

#include "engine/storage/TextResources.h"

namespace {

// Unset means not loaded yet; a loaded table without entries is set and is not loaded again.
std::optional<std::map<std::string, std::string, std::less<>>>& Table() {
    static std::optional<std::map<std::string, std::string, std::less<>>> table;
    return table;
}

// The pieces between separators, empty ones dropped.
std::vector<std::string_view> SplitDroppingEmpty(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

std::string_view Trim(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

std::string UnescapeLineFeeds(std::string_view value) {
    std::string result;
    result.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == 'n') {
            result += '\n';
            ++i;
        } else {
            result += value[i];
        }
    }
    return result;
}

}  // namespace

std::map<std::string, std::string, std::less<>> Localisation::Parse(std::string_view text) {
    std::map<std::string, std::string, std::less<>> table;
    for (std::string_view line : SplitDroppingEmpty(text, '\n')) {
        // Comments, and any line with an address in it.
        if (line.find("//") != std::string_view::npos) continue;
        std::vector<std::string_view> pieces = SplitDroppingEmpty(line, '=');
        // A line "key=" leaves one piece and is skipped, so its lookup gives the same "" as an
        // unknown key.
        if (pieces.size() < 2) continue;
        std::string key(Trim(pieces[0]));
        std::string value;
        for (std::size_t i = 1; i < pieces.size(); ++i) {
            // Puts back the sign that splitting removed: "k = a=b" gives " a" and "b", joined and
            // trimmed to "a=b".
            if (i > 1) value += '=';
            value += pieces[i];
        }
        // Trimming comes before unescaping, so a line feed written as backslash-n at either end of
        // the value survives.
        table.emplace(std::move(key), UnescapeLineFeeds(Trim(value)));
    }
    return table;
}

std::string Localisation::GetString(std::string_view key) {
    auto& table = Table();
    if (!table) {
        std::optional<std::string> text = engine::TextResources::Load(RESOURCE_PATH);
        if (!text) return "";
        table = Parse(*text);
    }
    auto it = table->find(key);
    return it == table->end() ? std::string() : it->second;
}

void Localisation::Reset() {
    Table().reset();
}
