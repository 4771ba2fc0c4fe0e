#pragma once

#include <string>
#include <string_view>

class UrlUtilities {
public:
    // For an absolute address ("scheme:" then, for http, https and file, "//authority"), the last
    // segment of its path in escaped form, without query or fragment ("http://h/a/b.zip?x=1" gives
    // "b.zip", a space in it becomes "%20"). Any other text, a relative path included, comes back
    // unchanged.
    static std::string GetFileNameByUrl(std::string_view url);
};
