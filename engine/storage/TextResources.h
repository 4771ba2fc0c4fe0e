#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The text resources shipped with the game ("Configuration/loggerConfig", "Localization/eng" ...),
// read from a root folder. The root is the one given to SetRoot, else the environment variable
// BINGO_RESOURCES_DIR at the time of the call, else the folder the build was configured with.
//
// A resource path names a file under the root without its extension: Load tries ".json", ".txt",
// ".xml" and then no extension, in that order, and answers the first regular file found (a
// leading UTF-8 byte order mark is dropped). A path that could leave the root (absolute, "..",
// ".", empty segments, backslashes, NUL) is refused with an error; a missing resource answers
// nullopt without a log line, the caller knows whether it is optional.
//
// An overlay is a folder under the root (a product's "Products/<bundle id>") whose files replace the
// resources of the same path while it is set: Load and Locate look there first, then in the root.
// Caches of things read from resources keep one set per overlay (OverlayId), so two products run in
// one process never share what differs between them.
class TextResources {
public:
    static std::filesystem::path Root();
    static void SetRoot(std::filesystem::path root);  // empty restores the default

    // The overlay folder, a resource path ("Products/com.x"); empty: none. A path that is not a
    // resource path is refused with an error and leaves no overlay.
    static void SetOverlay(std::string folder);
    static std::string Overlay();
    // A small number naming the overlay in use: 0 for none, the same number each time one folder is
    // set again.
    static int OverlayId();

    static std::optional<std::string> Load(std::string_view path);

    // The file of a resource given with its extension ("Atlases/UI.png"): the overlay's when it has
    // one, else the root's (which may not exist); nullopt for a path Load would refuse.
    static std::optional<std::filesystem::path> Locate(std::string_view file);

    // A path checked as Load checks it.
    static bool IsValidPath(std::string_view path);

    // Tests put texts in place of files; an override wins over the folder.
    static void SetOverride(std::string path, std::string text);
    static void ClearOverrides();
};

}  // namespace engine
