/*
 * Turns numbers, dates and other values into text from standard specifiers, custom patterns and
 * composite formats such as "{0,8:F2}". Format parses the composite text and gives each item's
 * format to FormatArg::ToString, which sends numbers to IntegerText or FloatingText and passes the
 * format on to dates, time spans and Formatter callbacks. Apart from plain and hexadecimal
 * integers, NaN and infinities, a number becomes a Number, a decimal digit string with a scale,
 * which RoundNumber cuts before an Append helper or CustomText writes it. That Number is changed
 * in place, so scaling, rounding and writing must stay in this order. Malformed formats throw
 * FormatException.
 */
#include "engine/runtime/Format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

namespace engine {
namespace {

// Precision beyond this is refused rather than allocating absurd texts.
constexpr int kMaxPrecision = 100'000;
// Significant digits taken from a floating-point value before a custom pattern is applied. This
// hides binary noise: 0.1 + 0.2 becomes exactly 0.3 here, and 1.005 with "0.00" gives 1.01, while
// "F2" works from the exact binary value and gives 1.00.
constexpr int kDoubleCustomDigits = 15;
constexpr int kFloatCustomDigits = 7;
// With G and no precision, these are the smallest scale limits before exponent notation sets in:
// the double 1e14 (scale 15) prints in full, 1e15 (scale 16) prints as "1E+15".
constexpr int kDoublePrecision = 15;
constexpr int kFloatPrecision = 7;
constexpr std::string_view kPerMille = "\xE2\x80\xB0";    // U+2030
constexpr std::string_view kCurrencySymbol = "\xC2\xA4";  // U+00A4, the invariant culture's

// Being noreturn, this can end a switch in a function that returns a value, as in StandardText.
[[noreturn]] void BadSpecifier() {
    throw FormatException(kBadFormatSpecifier);
}
[[noreturn]] void BadComposite() {
    throw FormatException(kInputStringNotInCorrectFormat);
}

// A decimal number: value = 0.d1d2d3... x 10^scale.
struct Number {
    std::string digits;  // no leading zeros; empty for zero
    // Can be negative: 0.005 is digits "5" with scale -2, and 1234.5 is digits "12345" with scale
    // 4.
    int scale = 0;
    bool negative = false;
    bool floating = false;  // floating-point values keep the sign of a zero

    // Reading past the end gives '\0' instead of failing. The writers rely on this to tell a digit
    // that exists from a place to be filled with '0' or left out.
    char Digit(size_t i) const { return i < digits.size() ? digits[i] : '\0'; }
};

// Cuts the digits at pos (counted from the first digit). Values that are not already rounded
// there round halves up, away from zero.
void RoundNumber(Number& n, int pos, bool correctlyRounded) {
    // A negative pos leaves i at 0, so the number becomes zero without rounding up. This happens
    // when the first digit lies more than one place below the last kept one, as with 0.004 at one
    // decimal.
    int size = static_cast<int>(n.digits.size());
    int i = 0;
    while (i < pos && i < size) ++i;
    // Only the first dropped digit decides. Nines before it are dropped as the carry moves left:
    // "1996" cut at 3 sees the 6, skips both nines and becomes "2" with the scale unchanged.
    if (i == pos && i < size && !correctlyRounded && n.digits[i] >= '5') {
        while (i > 0 && n.digits[i - 1] == '9') --i;
        if (i > 0) {
            ++n.digits[i - 1];
        } else {
            // The carry ran past the first digit, so the value is now a power of ten: "996" with
            // scale 3 cut at 2 becomes "1" with scale 4, that is 1000. It also covers pos 0, where
            // 0.6 rounds to 1.
            ++n.scale;
            n.digits[0] = '1';
            i = 1;
        }
    } else {
        while (i > 0 && n.digits[i - 1] == '0') --i;
    }
    // Nothing is left, so the number is now zero. An integer loses its sign here, while a
    // floating-point value keeps it and can print as "-0".
    if (i == 0) {
        if (!n.floating) n.negative = false;
        n.scale = 0;
    }
    n.digits.resize(i);
}

// Digits and scale out of a plain digit run whose decimal point sits after intDigits digits.
void SetDigits(Number& n, std::string all, int intDigits) {
    size_t lead = 0;
    while (lead < all.size() && all[lead] == '0') ++lead;
    // Each leading zero removed lowers the scale by one: 0.005 arrives as "0005" with one integer
    // digit, three zeros go, and "5" with scale -2 remains. Trailing zeros carry no value, and the
    // writers put them back where a place needs filling.
    all.erase(0, lead);
    while (!all.empty() && all.back() == '0') all.pop_back();
    n.scale = all.empty() ? 0 : intDigits - static_cast<int>(lead);
    n.digits = std::move(all);
}

std::string Printf(const char* pattern, int precision, double value) {
    // The first call only measures. A fixed buffer would not do, since "%.*f" of a large double
    // has over 300 integer digits and the precision may be up to kMaxPrecision or slightly more.
    int size = std::snprintf(nullptr, 0, pattern, precision, value);
    std::vector<char> buffer(static_cast<size_t>(size) + 1);
    std::snprintf(buffer.data(), buffer.size(), pattern, precision, value);
    return std::string(buffer.data(), static_cast<size_t>(size));
}

// "d.ddde+XX" -> digits and scale.
void SetFromScientific(Number& n, std::string_view text) {
    size_t e = text.find_first_of("eE");
    std::string mantissa;
    for (char c : text.substr(0, e)) {
        if (c != '.') mantissa += c;
    }
    int exponent = 0;
    std::string_view exp = text.substr(e + 1);
    // std::from_chars does not accept a leading plus sign, so it has to go first; a minus sign is
    // read normally.
    if (!exp.empty() && exp[0] == '+') exp.remove_prefix(1);
    std::from_chars(exp.data(), exp.data() + exp.size(), exponent);
    // Scientific text has one digit before the point, but Number has none, hence the extra one:
    // "1.5e+01" gives digits "15" and scale 2, or 0.15 x 100.
    SetDigits(n, mantissa, exponent + 1);
}

Number FloatingNumber(double value) {
    Number n;
    n.floating = true;
    // signbit also sees the sign of -0.0, which a comparison with zero would miss.
    n.negative = std::signbit(value);
    return n;
}

// The exact value rounded to fractionDigits decimals.
Number FixedDigits(double value, int fractionDigits) {
    Number n = FloatingNumber(value);
    if (value == 0) return n;
    std::string text = Printf("%.*f", fractionDigits, std::fabs(value));
    size_t point = text.find('.');
    int intDigits = static_cast<int>(point == std::string::npos ? text.size() : point);
    std::string all;
    for (char c : text) {
        if (c != '.') all += c;
    }
    SetDigits(n, std::move(all), intDigits);
    return n;
}

// The exact value rounded to a number of significant digits.
Number SignificantDigits(double value, int significant) {
    Number n = FloatingNumber(value);
    if (value == 0) return n;
    // "%.*e" counts only the digits after the point, so one is taken off for the digit before it;
    // significant must be at least 1.
    SetFromScientific(n, Printf("%.*e", significant - 1, std::fabs(value)));
    return n;
}

// The fewest digits that read back to the same value.
template <typename T>
Number ShortestDigits(T value) {
    Number n = FloatingNumber(static_cast<double>(value));
    if (value == 0) return n;
    char buffer[64];
    // The type T matters: as a float, 0.1f gives the single digit "1", whereas the same value
    // widened to double would need many more digits to read back.
    auto result =
        std::to_chars(buffer, buffer + sizeof(buffer), std::fabs(value), std::chars_format::scientific);
    SetFromScientific(n, std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)));
    return n;
}

// Takes the magnitude unsigned so that the lowest int64_t fits too. Zero keeps empty digits and
// scale 0, as the rest of the code expects; trailing zeros stay until RoundNumber trims them.
Number IntegerNumber(uint64_t magnitude, bool negative) {
    Number n;
    n.negative = negative;
    if (magnitude != 0) {
        n.digits = std::to_string(magnitude);
        n.scale = static_cast<int>(n.digits.size());
    }
    return n;
}

// A standard specifier: one ASCII letter and optional digits. Returns '\0' for a custom pattern.
char ParseSpecifier(std::string_view format, int& precision) {
    precision = -1;
    if (format.empty()) return 'G';
    char c = format[0];
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!letter) return '\0';
    int value = 0;
    size_t i = 1;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
        // Tested before the multiplication, so value never exceeds 1,000,009 and cannot overflow
        // an int. The test after the loop catches a limit passed by the last digit.
        if (value > kMaxPrecision) BadSpecifier();
        value = value * 10 + (format[i] - '0');
        ++i;
    }
    // Something follows the letter and its digits, so "E5x" is a custom pattern. A lone letter is
    // always taken as a standard specifier and is refused later if unknown.
    if (i < format.size()) return '\0';
    // A missing precision stays -1, which differs from an explicit 0: "F" gives two decimals, "F0"
    // none.
    if (format.size() > 1) precision = value;
    if (precision > kMaxPrecision) BadSpecifier();
    return c;
}

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Pads the exponent with zeros to minDigits without ever cutting it: 5 with three digits and a
// plus sign gives "E+005". A negative exponent gets its sign whatever positiveSign says.
void AppendExponent(std::string& out, int value, char expChar, int minDigits, bool positiveSign) {
    out += expChar;
    if (value < 0) {
        out += '-';
        value = -value;
    } else if (positiveSign) {
        out += '+';
    }
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < minDigits) out.append(minDigits - digits.size(), '0');
    out += digits;
}

// Expects n to be rounded already, because digits beyond fractionDigits are simply not written.
// Places that have no digit are filled with '0'.
void AppendFixed(std::string& out, const Number& n, int fractionDigits, bool grouped) {
    int digPos = n.scale;
    size_t d = 0;
    if (digPos > 0) {
        std::string integer;
        for (int k = 0; k < digPos; ++k) {
            char c = n.Digit(d);
            integer += c != '\0' ? (++d, c) : '0';
        }
        if (grouped) {
            for (size_t k = 0; k < integer.size(); ++k) {
                // Counts from the right: in "1234567" commas go before indexes 1 and 4, where 6
                // and 3 digits remain.
                if (k > 0 && (integer.size() - k) % 3 == 0) out += ',';
                out += integer[k];
            }
        } else {
            out += integer;
        }
    } else {
        out += '0';
    }
    if (fractionDigits > 0) {
        out += '.';
        // A negative scale means zeros between the point and the first digit. For 0.005 with four
        // decimals, scale -2 writes "00", leaving two places for "5" and a filling "0". The
        // minimum keeps a very small value from writing more places than asked.
        if (digPos < 0) {
            int zeros = std::min(-digPos, fractionDigits);
            out.append(zeros, '0');
            fractionDigits -= zeros;
        }
        for (; fractionDigits > 0; --fractionDigits) {
            char c = n.Digit(d);
            out += c != '\0' ? (++d, c) : '0';
        }
    }
}

// Here digits counts significant digits, including the one before the point, so 1 means that no
// point is written.
void AppendScientific(std::string& out, const Number& n, int digits, char expChar) {
    size_t d = 0;
    char first = n.Digit(d);
    out += first != '\0' ? (++d, first) : '0';
    if (digits != 1) {
        out += '.';
        for (int k = 1; k < digits; ++k) {
            char c = n.Digit(d);
            out += c != '\0' ? (++d, c) : '0';
        }
    }
    int exponent = n.digits.empty() ? 0 : n.scale - 1;
    AppendExponent(out, exponent, expChar, 3, true);
}

void AppendGeneral(std::string& out, const Number& n, int maxDigits, char expChar) {
    int digPos = n.scale;
    bool scientific = false;
    // Chooses exponent notation for numbers too long for maxDigits or with more than three zeros
    // after the point: 0.0001 has scale -3 and stays "0.0001", 0.00001 has scale -4 and becomes
    // "1E-05". Setting digPos to 1 leaves one digit before the point.
    if (digPos > maxDigits || digPos < -3) {
        digPos = 1;
        scientific = true;
    }
    size_t d = 0;
    if (digPos > 0) {
        do {
            char c = n.Digit(d);
            out += c != '\0' ? (++d, c) : '0';
        } while (--digPos > 0);
    } else {
        out += '0';
    }
    // The point appears only if digits remain or zeros must precede them, so whole numbers end
    // without one.
    if (n.Digit(d) != '\0' || digPos < 0) {
        out += '.';
        for (; digPos < 0; ++digPos) out += '0';
        while (n.Digit(d) != '\0') out += n.digits[d++];
    }
    if (scientific) AppendExponent(out, n.scale - 1, expChar, 2, true);
}

// The standard specifiers other than D and X, on a number already turned into digits.
std::string StandardText(Number& n, char fmt, int maxDigits, bool correctlyRounded) {
    std::string out;
    switch (Upper(fmt)) {
        case 'C': {
            if (maxDigits < 0) maxDigits = 2;
            RoundNumber(n, n.scale + maxDigits, correctlyRounded);
            if (n.negative) out += '(';
            out += kCurrencySymbol;
            AppendFixed(out, n, maxDigits, true);
            if (n.negative) out += ')';
            return out;
        }
        case 'F':
        case 'N':
            if (maxDigits < 0) maxDigits = 2;
            RoundNumber(n, n.scale + maxDigits, correctlyRounded);
            if (n.negative) out += '-';
            AppendFixed(out, n, maxDigits, Upper(fmt) == 'N');
            return out;
        case 'E':
            if (maxDigits < 0) maxDigits = 6;
            ++maxDigits;
            RoundNumber(n, maxDigits, correctlyRounded);
            if (n.negative) out += '-';
            AppendScientific(out, n, maxDigits, fmt);
            return out;
        case 'G':
            if (maxDigits < 1) maxDigits = static_cast<int>(n.digits.size());
            RoundNumber(n, maxDigits, correctlyRounded);
            if (n.negative) out += '-';
            AppendGeneral(out, n, maxDigits, fmt == 'G' ? 'E' : 'e');
            return out;
        case 'P':
            if (maxDigits < 0) maxDigits = 2;
            // Multiplies by 100 by moving the decimal point, before the rounding position is
            // worked out from the scale. Zero is left alone because its scale must stay 0.
            if (!n.digits.empty()) n.scale += 2;
            RoundNumber(n, n.scale + maxDigits, correctlyRounded);
            if (n.negative) out += '-';
            AppendFixed(out, n, maxDigits, true);
            out += " %";
            return out;
        default:
            BadSpecifier();
    }
}

// Custom patterns ----------------------------------------------------------------------------

// Start of section 0, 1 (negative) or 2 (zero); 0 when that section is absent or empty.
size_t FindSection(std::string_view format, int section) {
    // Returning 0 doubles as the fallback: it is where the first section starts, so callers need
    // no separate check for an absent section.
    if (section == 0) return 0;
    size_t src = 0;
    while (src < format.size()) {
        char ch = format[src++];
        // Quoted text and escaped characters are skipped so that a ';' inside them does not split
        // the pattern.
        switch (ch) {
            case '\'':
            case '"':
                while (src < format.size() && format[src++] != ch) {
                }
                break;
            case '\\':
                if (src < format.size()) ++src;
                break;
            case ';':
                if (--section != 0) break;
                if (src < format.size() && format[src] != ';') return src;
                return 0;
            default:
                break;
        }
    }
    return 0;
}

bool IsPerMille(std::string_view format, size_t pos) {
    return format.substr(pos, kPerMille.size()) == kPerMille;
}

// Works in two passes over one section: the first counts placeholders and fixes scaling and
// rounding, the second writes the text. Both passes must skip the same literals and exponents, or
// the counts would no longer match the placeholders met when writing.
std::string CustomText(Number& n, std::string_view format) {
    size_t section = FindSection(format, n.digits.empty() ? 2 : n.negative ? 1 : 0);
    int digitCount, decimalPos, firstDigit, lastDigit, thousandPos, thousandCount, scaleAdjust;
    bool scientific, thousandSeps;
    while (true) {
        digitCount = 0;
        decimalPos = -1;
        firstDigit = 0x7FFFFFFF;
        lastDigit = 0;
        scientific = false;
        thousandPos = -1;
        thousandCount = 0;
        thousandSeps = false;
        scaleAdjust = 0;
        size_t src = section;
        while (src < format.size() && format[src] != ';') {
            if (IsPerMille(format, src)) {
                scaleAdjust += 3;
                src += kPerMille.size();
                continue;
            }
            char ch = format[src++];
            switch (ch) {
                case '#':
                    ++digitCount;
                    break;
                case '0':
                    // Until the scan ends, firstDigit holds the number of placeholders before the
                    // first '0' and lastDigit the number up to and including the last one.
                    if (firstDigit == 0x7FFFFFFF) firstDigit = digitCount;
                    ++digitCount;
                    lastDigit = digitCount;
                    break;
                case '.':
                    if (decimalPos < 0) decimalPos = digitCount;
                    break;
                case ',':
                    // A comma may mean grouping or division by 1000, depending on where it stands.
                    // Adjacent commas at one position are counted together; a comma followed later
                    // by another at a new position must be a grouping one.
                    if (digitCount > 0 && decimalPos < 0) {
                        if (thousandPos >= 0) {
                            if (thousandPos == digitCount) {
                                ++thousandCount;
                                break;
                            }
                            thousandSeps = true;
                        }
                        thousandPos = digitCount;
                        thousandCount = 1;
                    }
                    break;
                case '%':
                    scaleAdjust += 2;
                    break;
                case '\'':
                case '"':
                    while (src < format.size() && format[src++] != ch) {
                    }
                    break;
                case '\\':
                    if (src < format.size()) ++src;
                    break;
                case 'E':
                case 'e':
                    if ((src < format.size() && format[src] == '0') ||
                        (src + 1 < format.size() && (format[src] == '+' || format[src] == '-') &&
                         format[src + 1] == '0')) {
                        // Steps over the sign and zeros of the exponent so that they are not
                        // counted as digit placeholders.
                        while (++src < format.size() && format[src] == '0') {
                        }
                        scientific = true;
                    }
                    break;
                default:
                    break;
            }
        }
        if (decimalPos < 0) decimalPos = digitCount;
        if (thousandPos >= 0) {
            // Commas right before the point, or at the end of the digits if there is none, divide
            // by 1000 each: "0,," has two of them, takes 6 off the scale and shows 5000000 as "5".
            if (thousandPos == decimalPos) {
                scaleAdjust -= thousandCount * 3;
            } else {
                thousandSeps = true;
            }
        }
        if (!n.digits.empty()) {
            n.scale += scaleAdjust;
            // Converts the pattern's decimals into a count of digits to keep. For 1234.56 with
            // "0.0" the scale is 4 and one placeholder follows the point, so 5 digits stay:
            // "12346", shown as 1234.6. In exponent notation the number of placeholders alone
            // decides.
            int pos = scientific ? digitCount : n.scale + digitCount - decimalPos;
            RoundNumber(n, pos, false);
            // The value rounded to zero under this section's pattern, so the zero section takes
            // over and is scanned afresh. The digits are now empty, so the next pass skips this
            // branch and the loop ends.
            if (n.digits.empty()) {
                size_t zeroSection = FindSection(format, 2);
                if (zeroSection != section) {
                    section = zeroSection;
                    continue;
                }
            }
        } else {
            if (!n.floating) n.negative = false;
            n.scale = 0;
        }
        break;
    }

    // Both now count from the decimal point: firstDigit is how many integer places must be shown,
    // lastDigit is minus the number of required decimals. "#,##0.00#" gives 1 and -2.
    firstDigit = firstDigit < decimalPos ? decimalPos - firstDigit : 0;
    lastDigit = lastDigit > decimalPos ? decimalPos - lastDigit : 0;
    int digPos, adjust;
    if (scientific) {
        digPos = decimalPos;
        adjust = 0;
    } else {
        // digPos is the place being written, counting down to 0 at the point and below it in the
        // decimals. A positive adjust counts integer digits with no placeholder of their own; a
        // negative one counts placeholders that come before the first digit.
        digPos = n.scale > decimalPos ? n.scale : decimalPos;
        adjust = n.scale - decimalPos;
    }

    // Positions (counted in digits before the point) after which a group separator goes.
    std::vector<int> separatorPositions;
    if (thousandSeps) {
        // Leaves out places without a digit unless a '0' forces them: 12 with "#,###" has two
        // digits and gets no comma, while "0,000" forces four and gives "0,012".
        int totalDigits = digPos + (adjust < 0 ? adjust : 0);
        int numDigits = firstDigit > totalDigits ? firstDigit : totalDigits;
        for (int group = 3; numDigits > group; group += 3) separatorPositions.push_back(group);
    }
    int separatorIndex = static_cast<int>(separatorPositions.size()) - 1;
    auto maybeSeparator = [&](std::string& out) {
        // Called after a digit is written and before digPos moves on. Positions were stored in
        // rising order and are used from the last one back, since writing runs left to right.
        if (thousandSeps && digPos > 1 && separatorIndex >= 0 &&
            digPos == separatorPositions[separatorIndex] + 1) {
            out += ',';
            --separatorIndex;
        }
    };

    std::string out;
    size_t d = 0;
    bool decimalWritten = false;
    size_t src = section;
    while (src < format.size() && format[src] != ';') {
        if (IsPerMille(format, src)) {
            out += kPerMille;
            src += kPerMille.size();
            continue;
        }
        char ch = format[src++];
        // For 1234.5 with "0.0" adjust is 3, so "123" is written here and the '0' itself then
        // takes the "4". A point triggers this too, for patterns such as ".00" that have no
        // integer placeholder.
        if (adjust > 0 && (ch == '#' || ch == '0' || ch == '.')) {
            // Integer digits beyond the pattern's own come out before its first placeholder.
            while (adjust > 0) {
                char c = n.Digit(d);
                out += c != '\0' ? (++d, c) : '0';
                maybeSeparator(out);
                --digPos;
                --adjust;
            }
        }
        switch (ch) {
            case '#':
            case '0': {
                char c;
                // This placeholder lies before the number's first digit. It shows '0' only from
                // the first required place onward: 5 gives "005" with "000" but "5" with "###".
                if (adjust < 0) {
                    ++adjust;
                    c = digPos <= firstDigit ? '0' : '\0';
                } else {
                    c = n.Digit(d);
                    if (c != '\0') {
                        ++d;
                    } else {
                        // The digits have run out. Integer places and required decimals still get
                        // a '0', optional decimals get nothing: with "0.0#", 1 becomes "1.0".
                        c = digPos > lastDigit ? '0' : '\0';
                    }
                }
                if (c != '\0') {
                    out += c;
                    maybeSeparator(out);
                }
                --digPos;
                break;
            }
            case '.':
                if (digPos != 0 || decimalWritten) break;
                // Writes the point only if a decimal is required or still to come, so 5 with
                // "0.##" gives "5" without a trailing point.
                if (lastDigit < 0 || (decimalPos < digitCount && n.Digit(d) != '\0')) {
                    out += '.';
                    decimalWritten = true;
                }
                break;
            case '%':
                out += '%';
                break;
            case ',':
                break;
            case '\'':
            case '"':
                while (src < format.size() && format[src] != ch) out += format[src++];
                if (src < format.size()) ++src;
                break;
            case '\\':
                if (src < format.size()) out += format[src++];
                break;
            case 'E':
            case 'e': {
                // An exponent after the first one, or a letter that starts none, is plain text.
                // Its sign and zeros are copied along with it because the scan did not count them
                // as placeholders.
                if (!scientific) {
                    out += ch;
                    if (src < format.size() && (format[src] == '+' || format[src] == '-'))
                        out += format[src++];
                    while (src < format.size() && format[src] == '0') out += format[src++];
                    break;
                }
                bool positiveSign = false;
                int minDigits = 0;
                if (src < format.size() && format[src] == '0') {
                    ++minDigits;
                } else if (src + 1 < format.size() && format[src] == '+' && format[src + 1] == '0') {
                    positiveSign = true;
                } else if (src + 1 < format.size() && format[src] == '-' && format[src + 1] == '0') {
                } else {
                    out += ch;
                    break;
                }
                while (++src < format.size() && format[src] == '0') ++minDigits;
                if (minDigits > 10) minDigits = 10;
                // The exponent makes up for the integer places of the pattern: 1234 with "0.0E+0"
                // has scale 4 and one integer place, giving "1.2E+3".
                int exponent = n.digits.empty() ? 0 : n.scale - decimalPos;
                AppendExponent(out, exponent, ch, minDigits, positiveSign);
                scientific = false;
                break;
            }
            default:
                out += ch;
                break;
        }
    }
    // Only the first section gets an automatic minus sign; a separate negative section has to show
    // the sign in its own way, for instance with parentheses.
    if (n.negative && section == 0 && (n.scale != 0 || !out.empty())) out.insert(0, "-");
    return out;
}

std::string IntegerText(uint64_t magnitude, bool negative, int bytes, std::string_view format) {
    int precision;
    char fmt = ParseSpecifier(format, precision);
    if (fmt == '\0') {
        Number n = IntegerNumber(magnitude, negative);
        return CustomText(n, format);
    }
    char upper = Upper(fmt);
    if ((upper == 'G' && precision < 1) || upper == 'D') {
        std::string digits = std::to_string(magnitude);
        std::string out = negative ? "-" : "";
        // The precision counts digits and not the sign, so -5 with "D3" gives "-005".
        if (static_cast<int>(digits.size()) < precision) out.append(precision - digits.size(), '0');
        return out + digits;
    }
    if (upper == 'X') {
        // Negative values show their two's complement in the type's own width.
        uint64_t bits = negative ? 0 - magnitude : magnitude;
        // For eight bytes the mask is skipped, because shifting a 64-bit value by 64 is undefined.
        // A one-byte -1 is masked to 0xFF and shows as "FF".
        if (bytes < 8) bits &= (uint64_t{1} << (bytes * 8)) - 1;
        const char* hex = fmt == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
        std::string digits;
        do {
            digits.insert(digits.begin(), hex[bits & 0xF]);
            bits >>= 4;
        } while (bits != 0);
        if (static_cast<int>(digits.size()) < precision) digits.insert(0, precision - digits.size(), '0');
        return digits;
    }
    if (upper == 'R') BadSpecifier();
    Number n = IntegerNumber(magnitude, negative);
    return StandardText(n, fmt, precision, false);
}

std::string FloatingText(double value, bool single, std::string_view format) {
    // Comes before the format is read, so for NaN and the infinities even an invalid format is
    // accepted and ignored.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    int precision;
    char fmt = ParseSpecifier(format, precision);
    if (fmt == '\0') {
        Number n = SignificantDigits(value, single ? kFloatCustomDigits : kDoubleCustomDigits);
        return CustomText(n, format);
    }
    Number n;
    int maxDigits = precision;
    switch (Upper(fmt)) {
        case 'R':
            fmt = fmt == 'R' ? 'G' : 'g';
            // Any precision given with R is dropped, since fewer digits might not read back to the
            // same value.
            precision = -1;
            [[fallthrough]];
        case 'G':
            if (precision <= 0) {
                // Narrowing back to float loses nothing, as the value was a float before the call,
                // and selects the shorter float digits. The limit below is raised to the digit
                // count so that StandardText does not cut a 17-digit double down to 15.
                n = single ? ShortestDigits(static_cast<float>(value)) : ShortestDigits(value);
                maxDigits =
                    std::max(static_cast<int>(n.digits.size()), single ? kFloatPrecision : kDoublePrecision);
            } else {
                n = SignificantDigits(value, precision);
            }
            break;
        case 'E':
            // The defaults used from here on must agree with those in StandardText, which is told
            // that the digits are already rounded and would only cut them.
            n = SignificantDigits(value, (precision < 0 ? 6 : precision) + 1);
            break;
        case 'F':
        case 'N':
        case 'C':
            n = FixedDigits(value, precision < 0 ? 2 : precision);
            break;
        case 'P':
            // Two more decimals, because StandardText moves the point two places for the
            // percentage: 0.256 with "P0" is rounded to 0.26 here and shown as "26 %".
            n = FixedDigits(value, (precision < 0 ? 2 : precision) + 2);
            break;
        default:
            BadSpecifier();
    }
    return StandardText(n, fmt, maxDigits, true);
}

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx), so that padding goes by code
// points and not by bytes.
size_t CodePoints(std::string_view text) {
    size_t count = 0;
    for (char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    }
    return count;
}

}  // namespace

// Strings, characters and booleans ignore the format, and an empty argument or an unset Formatter
// gives empty text.
std::string FormatArg::ToString(std::string_view format) const {
    struct Visitor {
        std::string_view format;
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(const Integer& v) const {
            bool negative = v.value < 0;
            // Negating after the conversion to unsigned is well defined for the lowest int64_t as
            // well, whose magnitude does not fit in the signed type.
            uint64_t magnitude =
                negative ? 0 - static_cast<uint64_t>(v.value) : static_cast<uint64_t>(v.value);
            return IntegerText(magnitude, negative, v.bytes, format);
        }
        std::string operator()(const Unsigned& v) const {
            return IntegerText(v.value, false, v.bytes, format);
        }
        std::string operator()(double v) const { return FloatingText(v, false, format); }
        std::string operator()(float v) const { return FloatingText(v, true, format); }
        std::string operator()(bool v) const { return v ? "True" : "False"; }
        std::string operator()(char v) const { return std::string(1, v); }
        std::string operator()(const std::string& v) const { return v; }
        std::string operator()(const DateTime& v) const { return v.ToString(format); }
        std::string operator()(const TimeSpan& v) const { return v.ToString(format); }
        std::string operator()(const Formatter& v) const { return v ? v(format) : std::string(); }
    };
    return std::visit(Visitor{format}, value_);
}

std::string Format(std::string_view format, std::span<const FormatArg> args) {
    // Bounds index and width while they are being read, which also keeps the multiplication by ten
    // within an int.
    constexpr int kLimit = 1'000'000;
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::string out;
    size_t pos = 0;
    const size_t len = format.size();
    while (true) {
        while (pos < len) {
            char ch = format[pos++];
            if (ch == '}') {
                if (pos < len && format[pos] == '}') {
                    ++pos;
                    out += '}';
                    continue;
                }
                BadComposite();
            }
            if (ch == '{') {
                if (pos < len && format[pos] == '{') {
                    ++pos;
                    out += '{';
                    continue;
                }
                // Steps back onto the brace so that the end test below is true only when the text
                // has really run out. A lone '{' as the last character thus goes on to be
                // rejected.
                --pos;
                break;
            }
            out += ch;
        }
        if (pos >= len) break;
        ++pos;  // the opening brace

        if (pos >= len || !isDigit(format[pos])) BadComposite();
        int index = 0;
        do {
            index = index * 10 + (format[pos++] - '0');
            if (index >= kLimit) BadComposite();
        } while (pos < len && isDigit(format[pos]));
        while (pos < len && format[pos] == ' ') ++pos;

        int width = 0;
        bool leftAlign = false;
        if (pos < len && format[pos] == ',') {
            ++pos;
            while (pos < len && format[pos] == ' ') ++pos;
            if (pos < len && format[pos] == '-') {
                leftAlign = true;
                ++pos;
            }
            if (pos >= len || !isDigit(format[pos])) BadComposite();
            do {
                width = width * 10 + (format[pos++] - '0');
                if (width >= kLimit) BadComposite();
            } while (pos < len && isDigit(format[pos]));
            while (pos < len && format[pos] == ' ') ++pos;
        }

        std::string_view itemFormat;
        if (pos < len && format[pos] == ':') {
            size_t start = ++pos;
            // The item format runs to the first '}' and braces cannot be escaped in it. Further
            // colons belong to it, so "{0:HH:mm}" passes on "HH:mm".
            while (true) {
                if (pos >= len) BadComposite();
                if (format[pos] == '}') break;
                if (format[pos] == '{') BadComposite();
                ++pos;
            }
            itemFormat = format.substr(start, pos - start);
        }
        if (pos >= len || format[pos] != '}') BadComposite();
        ++pos;

        if (static_cast<size_t>(index) >= args.size()) throw FormatException(kIndexOutOfArgumentList);
        std::string text = args[static_cast<size_t>(index)].ToString(itemFormat);
        size_t length = CodePoints(text);
        // Width is a minimum and longer text is never cut: "42" gives "   42" with "{0,5}" and "42
        // " with "{0,-5}". The comparison comes first because the unsigned subtraction would wrap
        // around.
        size_t padding = static_cast<size_t>(width) > length ? static_cast<size_t>(width) - length : 0;
        if (!leftAlign) out.append(padding, ' ');
        out += text;
        if (leftAlign) out.append(padding, ' ');
    }
    return out;
}

}  // namespace engine
