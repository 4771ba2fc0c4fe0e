/*
 * Takes the file name out of an absolute address and returns it percent-escaped. GetFileNameByUrl
 * tests the scheme and then the authority, and hands the text back unchanged at the first test
 * that fails. After that it drops the query and the fragment, and passes what follows the last
 * slash to Escape. No state is kept between calls.
 */
#include "core/UrlUtilities.h"

#include <cctype>

namespace {

bool IsSchemeChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

// Characters an address may carry as they are; everything else is percent-escaped.
bool KeptInPath(unsigned char c) {
    if (std::isalnum(c)) return true;
    switch (c) {
        case '-':
        case '.':
        case '_':
        case '~':
        case '!':
        case '$':
        case '&':
        case '\'':
        case '(':
        case ')':
        case '*':
        case '+':
        case ',':
        case ';':
        case '=':
        case ':':
        case '@':
        // The percent sign passes through so that a name already escaped is not escaped twice:
        // "a%20b" stays as it is instead of becoming "a%2520b".
        case '%':
            return true;
        default:
            return false;
    }
}

std::string Escape(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (char ch : text) {
        // The byte must be unsigned before the shift below: a negative char would give a negative
        // index into hex. Byte 0xC3 gives hex[12] and hex[3], so "%C3".
        auto c = static_cast<unsigned char>(ch);
        if (KeptInPath(c)) {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace

std::string UrlUtilities::GetFileNameByUrl(std::string_view url) {
    // The checks that follow run left to right, so url[0] is read only once a colon at index 2 or
    // later proves the text is long enough.
    std::size_t colon = url.find(':');
    // Two letters at least, so "C:\file" is not taken for an address.
    if (colon == std::string_view::npos || colon < 2 || !std::isalpha(static_cast<unsigned char>(url[0])))
        return std::string(url);
    for (std::size_t i = 0; i < colon; ++i)
        if (!IsSchemeChar(url[i])) return std::string(url);

    std::string_view rest = url.substr(colon + 1);
    std::string scheme;
    for (std::size_t i = 0; i < colon; ++i)
        scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(url[i])));
    bool hierarchical = rest.starts_with("//");
    // These three schemes need "//", so "http:a/b" comes back whole. Another scheme may go without
    // it, and all that follows its colon is then treated as the path.
    if ((scheme == "http" || scheme == "https" || scheme == "file") && !hierarchical) return std::string(url);
    if (hierarchical) {
        rest.remove_prefix(2);
        std::size_t end = rest.find_first_of("/?#");
        std::string_view authority = rest.substr(0, end == std::string_view::npos ? rest.size() : end);
        for (char c : authority)
            if (std::isspace(static_cast<unsigned char>(c)) || c == '\\') return std::string(url);
        if (authority.empty() && scheme != "file") return std::string(url);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    }
    std::string_view path = rest.substr(0, rest.find_first_of("?#"));
    std::size_t slash = path.rfind('/');
    return Escape(slash == std::string_view::npos ? path : path.substr(slash + 1));
}
