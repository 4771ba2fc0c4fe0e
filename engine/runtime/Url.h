#pragma once

#include <string>
#include <string_view>

// Percent-escaping of UTF-8 text for addresses.
namespace engine {

// Every byte except the unreserved A-Z a-z 0-9 - _ . ~ becomes %XX (upper-case hex), so a space
// is "%20" and '+' is "%2B".
std::string UrlEscape(std::string_view text);
// %XX sequences (either case) become their bytes; '+' stays '+'; a '%' not followed by two hex
// digits stays as it is.
std::string UrlUnescape(std::string_view text);

// Form encoding: a space becomes '+'; control bytes, bytes above 126 and @&;:<>=?"'/\!#%+$,{}|^[]`
// become %xx (lower-case hex); everything else is kept.
std::string WwwEscapeUrl(std::string_view text);
// '+' becomes a space and %XX sequences their bytes; a '%' not followed by two hex digits stays.
std::string WwwUnescapeUrl(std::string_view text);

}  // namespace engine
