#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Which source folder may include which, as the folder map of docs/architecture.md states it, and a
// walk of the source tree that lists every include breaking it.
namespace includefloors {

// The map's markers: the table between them is what the check reads.
inline constexpr const char* kBegin = "<!-- include-floors -->";
inline constexpr const char* kEnd = "<!-- /include-floors -->";

struct Rules {
    // A folder ("core/config", no trailing slash) on a floor: it includes its own floor and those below.
    std::map<std::string, int> floorOf;
    // A folder outside the floors that includes only the folders named (itself among them).
    std::map<std::string, std::set<std::string>> only;
    // Folders with a row but no check: no game code, or code that may include anything.
    std::set<std::string> unchecked;

    bool Knows(const std::string& folder) const { return floorOf.count(folder) || only.count(folder); }
    // The listed folder a root-relative path lies in (the longest that holds it), or "" for none.
    std::string FolderOf(const std::string& path) const;
};

struct ReadResult {
    std::optional<Rules> rules;
    // Why the map could not be read, naming the line at fault.
    std::string error;
};

// Reads the rows between the markers: `| floor | `folder/` | subsystem | main classes |`, where the
// floor is a number, a list of folders ("`server/` `engine/`": includes only those), or "any" / "-"
// (not checked: the folder holds no game code or may include everything).
ReadResult ReadRules(const std::string& markdown);

struct Findings {
    // "ui/A.cpp:3 includes monetization/B.h (floor 4 includes floor 5)", in path order.
    std::vector<std::string> upward;
    // One line per include circle between units (a header with its .cpp) that spans two folders.
    std::vector<std::string> circles;
    bool Clean() const { return upward.empty() && circles.empty(); }
    std::string Describe() const;
};

// The top folders of root that build something (a CMakeLists.txt) but have no row in the map.
std::vector<std::string> Unlisted(const std::filesystem::path& root, const Rules& rules);

// Walks every .h/.cpp of the folders the rules check, under root.
Findings Check(const std::filesystem::path& root, const Rules& rules);

}  // namespace includefloors
