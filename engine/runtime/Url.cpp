/*
 * Escapes and unescapes text one byte at a time, in a plain percent form and in a form-encoding
 * variant. The two unescape functions share one decoder and differ only in how '+' is treated; the
 * two escape functions share one helper and pass it the digits for their hex case. Bytes are not
 * grouped into characters, so an escaped multi-byte UTF-8 character becomes several %XX triples.
 */
#include "engine/runtime/Url.h"

namespace engine {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The high four bits pick the first digit and the low four the second: 0x2B gives '2' and 'B'.
void AppendEscaped(std::string& out, unsigned char byte, const char* hex) {
    out += '%';
    out += hex[byte >> 4];
    out += hex[byte & 0xF];
}

// Decodes in a single pass without looking at its own output again, so "%2541" gives "%41" and not
// "A".
std::string Unescape(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else if (plusIsSpace && c == '+') {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::string UrlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '_' || c == '.' || c == '~';
        if (unreserved) {
            out += c;
        } else {
            AppendEscaped(out, static_cast<unsigned char>(c), "0123456789ABCDEF");
        }
    }
    return out;
}

std::string UrlUnescape(std::string_view text) {
    return Unescape(text, false);
}

std::string WwwEscapeUrl(std::string_view text) {
    constexpr std::string_view kForbidden = "@&;:<>=?\"'/\\!#%+$,{}|^[]`";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte == ' ') {
            out += '+';
        } else if (byte < 32 || byte > 126 || kForbidden.find(c) != std::string_view::npos) {
            AppendEscaped(out, byte, "0123456789abcdef");
        } else {
            out += c;
        }
    }
    return out;
}

std::string WwwUnescapeUrl(std::string_view text) {
    return Unescape(text, true);
}

}  // namespace engine
