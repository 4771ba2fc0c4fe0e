#pragma once

#include <functional>
#include <string>

namespace engine {

// The desktop's way out for links: "xdg-open <url>" started directly (no shell) when the program is
// on the PATH, its exit collected in the background; without it the link is logged as not opened.
std::function<bool(const std::string&)> DesktopLinkOpener();

}  // namespace engine
