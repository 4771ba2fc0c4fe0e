#include "engine/DesktopLinkOpener.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "engine/Debug.h"

extern char** environ;

namespace engine {

namespace {

std::string FindOnPath(const char* program) {
    const char* path = std::getenv("PATH");
    if (!path) return {};
    std::istringstream folders(path);
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (folder.empty()) continue;
        std::filesystem::path candidate = std::filesystem::path(folder) / program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

// What a log line may say of a link: its scheme and where it goes, never its query (a mail's body).
std::string Describe(const std::string& url) {
    return url.substr(0, url.find('?'));
}

}  // namespace

std::function<bool(const std::string&)> DesktopLinkOpener() {
    return [](const std::string& url) {
        std::string program = FindOnPath("xdg-open");
        if (program.empty()) {
            Debug::LogError("No program opens links on this machine (xdg-open is missing): " + Describe(url));
            return false;
        }
        std::string argument = url;
        char* argv[] = {const_cast<char*>("xdg-open"), argument.data(), nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
            Debug::LogError("xdg-open could not be started for " + Describe(url));
            return false;
        }
        // Collected off the main thread, so no exited child lingers.
        std::thread([pid] {
            int status = 0;
            ::waitpid(pid, &status, 0);
        }).detach();
        return true;
    };
}

}  // namespace engine
