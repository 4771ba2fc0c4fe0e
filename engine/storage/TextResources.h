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
class TextResources {
public:
    static std::filesystem::path Root();
    static void SetRoot(std::filesystem::path root);  // empty restores the default

    static std::optional<std::string> Load(std::string_view path);

    // A path checked as Load checks it.
    static bool IsValidPath(std::string_view path);

    // Tests put texts in place of files; an override wins over the folder.
    static void SetOverride(std::string path, std::string text);
    static void ClearOverrides();
};

}  // namespace engine
