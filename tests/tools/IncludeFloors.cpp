/*
 * Reads a table of folder rules from markdown and holds the include lines of a source tree against
 * it. ReadRules turns the table into Rules or an error, and Check needs Rules that came through
 * it, because it relies on each listed folder having either a floor or a list of its own. Check
 * gathers the files first, then sorts each include into ignored, reported or kept as an edge
 * between units of one floor, and at last searches those edges for circles. Unlisted is a separate
 * look at the top folders alone.
 */
#include "tools/IncludeFloors.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <sstream>

namespace includefloors {

namespace fs = std::filesystem;

namespace {

// The lambda takes unsigned char because std::isspace is undefined for negative char values. Text
// of spaces only is emptied by the first erase, and the second then has nothing to do.
std::string Trim(std::string s) {
    auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    s.erase(s.begin(), std::find_if_not(s.begin(), s.end(), space));
    s.erase(std::find_if_not(s.rbegin(), s.rend(), space).base(), s.end());
    return s;
}

// "`core/config/`" -> "core/config/".
std::string Unquote(std::string s) {
    // Every backtick goes, not just the outer pair, so "`server/` `core/`" becomes "server/ core/"
    // and can be split into words.
    s.erase(std::remove(s.begin(), s.end(), '`'), s.end());
    return Trim(s);
}

// The row must hold more than spaces, since front() is read at once; ReadRules skips blank lines
// before calling. "| any | `tests/` | tests | |" gives "any", "`tests/`", "tests" and an empty
// cell.
std::vector<std::string> Cells(const std::string& row) {
    std::vector<std::string> cells;
    std::string inner = Trim(row);
    if (inner.front() == '|') inner.erase(0, 1);
    if (!inner.empty() && inner.back() == '|') inner.pop_back();
    std::stringstream in(inner);
    for (std::string cell; std::getline(in, cell, '|');) cells.push_back(Trim(cell));
    return cells;
}

// Every cell must be made of dashes, colons and spaces, so "| - | `tools/` | scripts | |" stays a
// data row although its first cell is a dash.
bool IsSeparator(const std::vector<std::string>& cells) {
    return std::all_of(cells.begin(), cells.end(), [](const std::string& c) {
        return !c.empty() && c.find_first_not_of("-: ") == std::string::npos;
    });
}

// "core/config/" -> "core/config"; none when the text is not one folder path.
std::optional<std::string> FolderName(const std::string& text) {
    // The size test comes first, so back() and front() are not called on empty text, and a lone
    // "/" is refused.
    if (text.size() < 2 || text.back() != '/' || text.front() == '/') return std::nullopt;
    if (std::any_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) || c == ','; }))
        return std::nullopt;
    return text.substr(0, text.size() - 1);
}

std::string Folders(const std::set<std::string>& folders) {
    std::string out;
    for (const std::string& f : folders) out += (out.empty() ? "" : ", ") + f + "/";
    return out;
}

// Cuts the extension so that a header and its source file share one name: "ui/Popup.h" and
// "ui/Popup.cpp" both give "ui/Popup". A dot before the last slash belongs to a folder name and is
// left alone.
std::string Unit(const std::string& path) {
    const auto dot = path.find_last_of('.');
    const auto slash = path.find_last_of('/');
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path : path.substr(0, dot);
}

// Check needs to know the form, because only a quoted path is also tried relative to the including
// file.
struct Include {
    bool quoted;
    std::string path;
};

// The path of an `#include "..."` or `#include <...>` line.
std::optional<Include> IncludeOf(const std::string& line) {
    // Blanks are allowed before and after the '#', so `  #  include "ui/Popup.h"` is found. A line
    // that starts with "//" is not, as its first character is no '#'.
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#') return std::nullopt;
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line.compare(i, 7, "include") != 0) return std::nullopt;
    i = line.find_first_not_of(" \t", i + 7);
    if (i == std::string::npos || (line[i] != '"' && line[i] != '<')) return std::nullopt;
    const char close = line[i] == '"' ? '"' : '>';
    const std::size_t end = line.find(close, i + 1);
    // A missing closing mark or an empty path counts as no include.
    if (end == std::string::npos || end == i + 1) return std::nullopt;
    return Include{close == '"', line.substr(i + 1, end - i - 1)};
}

bool IsSource(const fs::path& p) {
    const std::string ext = p.extension().string();
    return ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc";
}

}  // namespace

std::string Rules::FolderOf(const std::string& path) const {
    // The added "/" keeps "core/startupish/X.h" out of core/startup, and the longest match puts
    // "core/startup/Launch.h" there and not in core. Unchecked folders are not considered, so a
    // path that lies only in one of them gives "".
    std::string best;
    auto consider = [&](const std::string& folder) {
        if ((path == folder || path.rfind(folder + "/", 0) == 0) && folder.size() > best.size()) best = folder;
    };
    for (const auto& [folder, floor] : floorOf) consider(folder);
    for (const auto& [folder, allowed] : only) consider(folder);
    return best;
}

ReadResult ReadRules(const std::string& markdown) {
    ReadResult result;
    const auto begin = markdown.find(kBegin);
    if (begin == std::string::npos) {
        result.error = std::string("the folder map has no include floors: no line ") + kBegin;
        return result;
    }
    const auto end = markdown.find(kEnd, begin);
    if (end == std::string::npos) {
        result.error = std::string("the include floors table is not closed by ") + kEnd;
        return result;
    }
    // Line numbers count from 1 through the whole document, so that errors point at the real line.
    const int firstLine = static_cast<int>(std::count(markdown.begin(), markdown.begin() + begin, '\n')) + 1;
    const std::string block = markdown.substr(begin + std::string(kBegin).size(), end - begin - std::string(kBegin).size());

    Rules rules;
    std::set<std::string>& unchecked = rules.unchecked;
    std::map<std::string, int> onlyLine;
    std::stringstream in(block);
    // The block starts right behind the opening marker, so the first getline yields the rest of
    // the marker's own line. Starting one lower makes that line number come out as firstLine.
    int lineNo = firstLine - 1;
    // The rules are set only at the very end, so a result that carries an error never carries
    // rules.
    auto fail = [&](int line, const std::string& why) {
        result.error = "docs/architecture.md line " + std::to_string(line) + ": " + why;
        return result;
    };
    bool header = false;
    for (std::string line; std::getline(in, line);) {
        ++lineNo;
        const std::string text = Trim(line);
        if (text.empty()) continue;
        if (text.front() != '|') return fail(lineNo, "not a table row in the include floors table: \"" + text + "\"");
        const std::vector<std::string> cells = Cells(text);
        // Separators are skipped before the header test, so one may stand above the header row.
        if (IsSeparator(cells)) continue;
        if (!header) {
            header = true;
            if (cells.size() >= 2 && cells[0] == "Floor" && cells[1] == "Folder") continue;
            return fail(lineNo, "the include floors table starts with a row other than | Floor | Folder | ...");
        }
        if (cells.size() < 2) return fail(lineNo, "a row of the include floors table needs a floor and a folder");
        const std::string floorCell = Unquote(cells[0]);
        const std::optional<std::string> folder = FolderName(Unquote(cells[1]));
        if (!folder) return fail(lineNo, "\"" + cells[1] + "\" is not one folder ending in '/'");
        // Looks in all three collections, so a folder cannot be both on a floor and unchecked.
        if (rules.Knows(*folder) || unchecked.count(*folder))
            return fail(lineNo, "the folder " + *folder + "/ has a second row");
        if (!floorCell.empty() && std::all_of(floorCell.begin(), floorCell.end(), [](unsigned char c) { return std::isdigit(c); })) {
            // Six digits at most keeps std::stoi within int; a longer number could make it throw.
            if (floorCell.size() > 6) return fail(lineNo, "the floor \"" + floorCell + "\" is too large");
            rules.floorOf[*folder] = std::stoi(floorCell);
            continue;
        }
        if (floorCell == "any" || floorCell == "-") {
            unchecked.insert(*folder);
            continue;
        }
        // A list such as "server/ core/" is split at blanks, with a comma allowed after each name.
        // An empty floor cell also arrives here, yields no words and is refused below.
        std::set<std::string> allowed;
        std::stringstream words(floorCell);
        for (std::string word; words >> word;) {
            if (word.back() == ',') word.pop_back();
            const std::optional<std::string> name = FolderName(word);
            if (!name)
                return fail(lineNo, "the floor of " + *folder + "/ is \"" + floorCell +
                                        "\": neither a number, a list of folders, \"any\" nor \"-\"");
            allowed.insert(*name);
        }
        if (allowed.empty()) return fail(lineNo, "the folder " + *folder + "/ has no floor");
        rules.only[*folder] = allowed;
        // Kept for the check after the loop, when lineNo already stands at the last line.
        onlyLine[*folder] = lineNo;
    }
    if (rules.floorOf.empty()) return fail(lineNo, "the include floors table puts no folder on a floor");
    // Waits until all rows are read, because a list may name a folder whose row comes further
    // down. Naming an unchecked folder fails too, as Knows does not count those.
    for (const auto& [folder, allowed] : rules.only)
        for (const std::string& name : allowed)
            if (!rules.Knows(name))
                return fail(onlyLine[folder], folder + "/ may include " + name + "/, which has no row of its own");
    result.rules = std::move(rules);
    return result;
}

std::string Findings::Describe() const {
    std::string out = std::to_string(upward.size()) + " includes point up a floor:\n";
    for (const std::string& u : upward) out += "  " + u + "\n";
    out += std::to_string(circles.size()) + " include circles span two folders or more:\n";
    for (const std::string& c : circles) out += "  " + c + "\n";
    return out;
}

std::vector<std::string> Unlisted(const fs::path& root, const Rules& rules) {
    std::vector<std::string> unlisted;
    std::error_code ec;
    // The error_code forms keep a missing or unreadable root from throwing; the walk just ends.
    for (fs::directory_iterator it(root, ec), done; !ec && it != done; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (it->is_directory(ec) && fs::exists(it->path() / "CMakeLists.txt", ec) && !rules.Knows(name) &&
            !rules.unchecked.count(name))
            unlisted.push_back(name + "/");
    }
    // Directory order is unspecified, so sorting makes the result repeatable.
    std::sort(unlisted.begin(), unlisted.end());
    return unlisted;
}

Findings Check(const fs::path& root, const Rules& rules) {
    Findings findings;
    // Folders can nest: a file in core/startup is met under core as well, and the set keeps it
    // once. Its order is also the order of the reported includes.
    std::set<std::string> files;
    std::set<std::string> tops;
    for (const auto& [folder, floor] : rules.floorOf) tops.insert(folder);
    for (const auto& [folder, allowed] : rules.only) tops.insert(folder);
    for (const std::string& top : tops) {
        std::error_code ec;
        if (!fs::is_directory(root / top, ec)) continue;
        for (fs::recursive_directory_iterator it(root / top, ec), done; !ec && it != done; it.increment(ec))
            if (it->is_regular_file(ec) && IsSource(it->path()))
                files.insert(it->path().lexically_relative(root).generic_string());
    }

    // Includes between units of one floor: the circles are looked for among these only, since one
    // that runs through an upward include goes when that include is fixed.
    std::map<std::string, std::map<std::string, std::string>> edges;
    for (const std::string& file : files) {
        const std::string source = rules.FolderOf(file);
        std::ifstream in(root / file);
        int lineNo = 0;
        for (std::string line; std::getline(in, line);) {
            ++lineNo;
            const std::optional<Include> include = IncludeOf(line);
            if (!include) continue;
            // The path is first taken as relative to the root, which needs no file to exist.
            std::string target = include->path;
            std::string folder = rules.FolderOf(target);
            if (folder.empty() && include->quoted) {
                // A path relative to the including file still names a project file.
                std::error_code ec;
                const fs::path beside = (root / file).parent_path() / target;
                if (fs::exists(beside, ec)) {
                    // From core/Other.cpp, "../lobby/Lobby.h" becomes "core/../lobby/Lobby.h" and
                    // then "lobby/Lobby.h", the form in which FolderOf can place it.
                    target = beside.lexically_normal().lexically_relative(root).generic_string();
                    folder = rules.FolderOf(target);
                }
            }
            // Standard and library headers lie in no listed folder and end here.
            if (folder.empty()) continue;
            const std::string where = file + ":" + std::to_string(lineNo) + " includes " + target;
            // A folder with its own list is judged by that list alone and adds no edges, so it
            // takes no part in the circle search.
            if (const auto only = rules.only.find(source); only != rules.only.end()) {
                if (!only->second.count(folder))
                    findings.upward.push_back(where + " (" + source + "/ includes only " + Folders(only->second) + ")");
                continue;
            }
            if (rules.only.count(folder)) {
                findings.upward.push_back(where + " (" + folder + "/ is outside the floors)");
                continue;
            }
            // Both lookups must succeed: source and folder are listed, and the two tests above
            // have dealt with those that have no floor.
            const int from = rules.floorOf.at(source);
            const int to = rules.floorOf.at(folder);
            // Floor 1 including floor 2 is reported, while floor 2 including floor 1 passes
            // silently. On equal floors a source file including its own header makes no edge, and
            // emplace keeps the first include found between two units as the evidence.
            if (to > from)
                findings.upward.push_back(where + " (floor " + std::to_string(from) + " includes floor " +
                                          std::to_string(to) + ")");
            else if (to == from && Unit(file) != Unit(target))
                edges[Unit(file)].emplace(Unit(target), file + " -> " + target);
        }
    }

    // Tarjan's strongly connected components over the units.
    std::map<std::string, int> index, low;
    std::vector<std::string> stack;
    std::set<std::string> onStack;
    std::vector<std::vector<std::string>> components;
    int next = 0;
    // A std::function because the lambda calls itself. The index is the order of first visit, and
    // low is the smallest index v is known to reach among units still on the stack.
    std::function<void(const std::string&)> strong = [&](const std::string& v) {
        index[v] = low[v] = next++;
        stack.push_back(v);
        onStack.insert(v);
        if (auto e = edges.find(v); e != edges.end())
            for (const auto& [w, evidence] : e->second) {
                if (!index.count(w)) {
                    strong(w);
                    low[v] = std::min(low[v], low[w]);
                } else if (onStack.count(w)) {
                    // A unit already off the stack belongs to a finished component, so an edge to
                    // it closes no circle.
                    low[v] = std::min(low[v], index[w]);
                }
            }
        // No earlier unit is reachable, so v and everything above it on the stack form one
        // component. With A -> B -> C -> A, visited as 0, 1, 2, low drops to 0 for all three and
        // they are popped together at A.
        if (low[v] == index[v]) {
            std::vector<std::string> component;
            std::string w;
            do {
                w = stack.back();
                stack.pop_back();
                onStack.erase(w);
                component.push_back(w);
            } while (w != v);
            components.push_back(std::move(component));
        }
    };
    // Units without outgoing edges are reached as targets or can be in no circle.
    for (const auto& [v, out] : edges)
        if (!index.count(v)) strong(v);

    for (auto& component : components) {
        std::set<std::string> folders;
        for (const std::string& unit : component) folders.insert(rules.FolderOf(unit));
        // Also drops single units, which make up a component of their own when no circle holds
        // them.
        if (folders.size() < 2) continue;
        std::sort(component.begin(), component.end());
        const std::set<std::string> members(component.begin(), component.end());
        std::string line = std::to_string(component.size()) + " units over " + Folders(folders) + ":";
        for (const std::string& unit : component) line += " " + unit;
        line += "; through";
        // Lists only the includes that stay inside the component, since others do not help to
        // close the circle.
        for (const std::string& unit : component)
            for (const auto& [w, evidence] : edges[unit])
                if (members.count(w)) line += " " + evidence + ",";
        // Removes the last comma; there is one, because two or more units in a component must be
        // joined by edges.
        line.pop_back();
        findings.circles.push_back(line);
    }
    std::sort(findings.circles.begin(), findings.circles.end());
    return findings;
}

}  // namespace includefloors
