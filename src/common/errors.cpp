/*
 * Builds the user-facing messages of the error types and throws them. formatMessage puts one
 * argument into a msg pattern, and visibleControls escapes control bytes in quoted input. Each
 * throw helper joins the two and throws the matching error type.
 */
#include "common/errors.h"

namespace tarven {

std::string formatMessage(std::string_view pattern, std::string_view arg)
{
    std::string out(pattern);
    // Only the first "%s" is replaced and arg is not searched again; a pattern without "%s" comes
    // back unchanged.
    if (auto at = out.find("%s"); at != std::string::npos)
        out.replace(at, 2, arg);
    return out;
}

std::string visibleControls(std::string_view text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // Example: TAB (0x09) becomes "\x09" and DEL becomes "\x7F"; bytes 0x80 and above, such as
        // UTF-8 sequences, pass unchanged.
        if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 0xF];
        } else {
            out += ch;
        }
    }
    return out;
}

void throwNotInteger(std::string_view text) { throw ConvertError(formatMessage(msg::notInteger, visibleControls(text))); }
void throwNotFloat(std::string_view text) { throw ConvertError(formatMessage(msg::notFloat, visibleControls(text))); }
void throwFloatDivByZero() { throw MathError(std::string(msg::floatDivByZero)); }
void throwInvalidFloatOp() { throw MathError(std::string(msg::invalidFloatOp)); }
void throwIntDivByZero() { throw MathError(std::string(msg::intDivByZero)); }
void throwCannotOpen(std::string_view fileName) { throw FileError(formatMessage(msg::cannotOpenFile, fileName)); }

} // namespace tarven
