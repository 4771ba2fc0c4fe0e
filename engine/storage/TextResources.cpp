/*
 * Turns slash-separated resource paths into text or file locations. Load checks the path, then
 * tries the in-memory overrides, the overlay folder and the root; Locate goes straight to the
 * folders. One mutex guards the root, the overrides and the overlay with its id. It is not
 * recursive, so Load and SetOverlay call Root, Overlay or IsValidPath only while they do not hold
 * it. File contents are not kept, so a changed setting counts from the next call.
 */
#include "engine/storage/TextResources.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <system_error>
#include <vector>

#include "engine/Debug.h"
#include "engine/storage/FileSystem.h"

namespace engine {
namespace {

std::mutex mutex;
std::filesystem::path rootOverride;
std::map<std::string, std::string, std::less<>> overrides;
std::string overlay;
int overlayId = 0;
// Every overlay set so far; an overlay's id is its place in this list, plus one.
std::vector<std::string> overlaysSeen;

// The empty entry comes last and lets a path that already has an extension match: "a/b.csv" is
// tried with the three suffixes added, then as itself.
constexpr std::string_view kExtensions[] = {".json", ".txt", ".xml", ""};

// Compares whole path components, not characters: under "/data/res", "/data/res/a.txt" is inside
// and "/data/res2/a.txt" is not. It resolves no links, so both paths must be canonical.
bool IsInside(const std::filesystem::path& root, const std::filesystem::path& candidate) {
    auto [rootEnd, candidateEnd] =
        std::mismatch(root.begin(), root.end(), candidate.begin(), candidate.end());
    return rootEnd == root.end();
}

}  // namespace

std::filesystem::path TextResources::Root() {
    {
        std::lock_guard lock(mutex);
        if (!rootOverride.empty()) return rootOverride;
    }
    const char* env = std::getenv("BINGO_RESOURCES_DIR");
    if (env != nullptr && *env != '\0') return env;
    return BINGO_RESOURCES_DIR;
}

void TextResources::SetRoot(std::filesystem::path root) {
    std::lock_guard lock(mutex);
    rootOverride = std::move(root);
}

void TextResources::SetOverlay(std::string folder) {
    if (!folder.empty() && !IsValidPath(folder)) {
        Debug::LogError("TextResources: \"" + folder + "\" is not a resource folder; no overlay");
        folder.clear();
    }
    std::lock_guard lock(mutex);
    overlay = std::move(folder);
    overlayId = 0;
    if (overlay.empty()) return;
    auto it = std::find(overlaysSeen.begin(), overlaysSeen.end(), overlay);
    // The list only grows, which keeps ids stable for caches keyed by them: setting A, B, then A
    // again gives 1, 2, 1.
    if (it == overlaysSeen.end()) it = overlaysSeen.insert(overlaysSeen.end(), overlay);
    overlayId = static_cast<int>(it - overlaysSeen.begin()) + 1;
}

std::string TextResources::Overlay() {
    std::lock_guard lock(mutex);
    return overlay;
}

int TextResources::OverlayId() {
    std::lock_guard lock(mutex);
    return overlayId;
}

bool TextResources::IsValidPath(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    std::size_t start = 0;
    // With <= a trailing slash still yields its empty last segment: for "a/" the size is 2 and
    // start reaches 2. For "a/b" start becomes 4, past 3, and the loop ends.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (!FileSystem::IsSinglePathSegment(path.substr(start, end - start))) return false;
        start = end + 1;
    }
    return true;
}

std::optional<std::string> TextResources::Load(std::string_view path) {
    if (!IsValidPath(path)) {
        Debug::LogError("TextResources: \"" + std::string(path) + "\" is not a resource path; refused");
        return std::nullopt;
    }
    {
        std::lock_guard lock(mutex);
        // Matched on the exact path, with no extension added: a text set under "a.json" is not
        // found by loading "a".
        auto it = overrides.find(path);
        if (it != overrides.end()) return it->second;
    }

    std::error_code ec;
    std::filesystem::path root = std::filesystem::weakly_canonical(Root(), ec);
    if (ec) return std::nullopt;
    const std::string folder = Overlay();
    std::vector<std::filesystem::path> bases;
    if (!folder.empty()) bases.push_back(root / folder);
    bases.push_back(root);
    // Every extension is tried in the overlay before the root, so an overlay's "x.xml" wins over
    // the root's "x.json".
    for (const std::filesystem::path& base : bases) {
        for (std::string_view extension : kExtensions) {
            std::filesystem::path candidate = base / (std::string(path) + std::string(extension));
            if (!std::filesystem::is_regular_file(candidate, ec)) continue;
            // A link inside the folder must not lead out of it.
            std::filesystem::path real = std::filesystem::canonical(candidate, ec);
            // Compared with the root, not the base, so an overlay link may lead elsewhere under
            // the root. A refusal ends the search without falling back to the next candidate.
            if (ec || !IsInside(root, real)) {
                Debug::LogError("TextResources: " + candidate.string() + " leads outside " + root.string() +
                                "; refused");
                return std::nullopt;
            }
            auto text = FileSystem::ReadAllText(real);
            if (!text) return std::nullopt;
            if (text->starts_with("\xEF\xBB\xBF")) text->erase(0, 3);
            return text;
        }
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> TextResources::Locate(std::string_view file) {
    if (!IsValidPath(file)) return std::nullopt;
    const std::filesystem::path root = Root();
    const std::string folder = Overlay();
    if (!folder.empty()) {
        std::filesystem::path candidate = root / folder / std::string(file);
        std::error_code ec;
        if (std::filesystem::exists(candidate, ec)) return candidate;
    }
    return root / std::string(file);
}

void TextResources::SetOverride(std::string path, std::string text) {
    std::lock_guard lock(mutex);
    overrides[std::move(path)] = std::move(text);
}

void TextResources::ClearOverrides() {
    std::lock_guard lock(mutex);
    overrides.clear();
}

}  // namespace engine
