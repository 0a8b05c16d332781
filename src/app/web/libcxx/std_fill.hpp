// What the browser build's standard library (libc++ 13) lacks of C++20 that the game uses:
// std::bit_cast and std::from_chars for floating point. Included ahead of every source of that
// build only; the native build uses its own library's.
#pragma once
#include <bit>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>
#include <system_error>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
namespace std {

template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
    static_assert(sizeof(To) == sizeof(From), "bit_cast needs types of one size");
    return __builtin_bit_cast(To, from);
}

namespace fill_detail {
// from_chars's general format on top of strtod, which rounds correctly as from_chars does: no
// leading blank or '+', no hexadecimal, and the "C" locale's decimal point (the game never changes it).
template <class T>
from_chars_result parse_float(const char* first, const char* last, T& value) {
    const char* p = first;
    if (p != last && *p == '-') ++p;
    bool starts_right = p != last && (std::isdigit(static_cast<unsigned char>(*p)) || *p == '.' || *p == 'i' ||
                                      *p == 'I' || *p == 'n' || *p == 'N');
    bool hex = last - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
    if (!starts_right || hex) return {first, errc::invalid_argument};
    std::string text(first, last);
    char* end = nullptr;
    errno = 0;
    long double parsed = 0;
    if constexpr (sizeof(T) == sizeof(float)) parsed = std::strtof(text.c_str(), &end);
    else parsed = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return {first, errc::invalid_argument};
    const char* stop = first + (end - text.c_str());
    if (errno == ERANGE) return {stop, errc::result_out_of_range};
    value = static_cast<T>(parsed);
    return {stop, errc{}};
}
}  // namespace fill_detail

inline from_chars_result from_chars(const char* first, const char* last, float& value) {
    return fill_detail::parse_float(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value) {
    return fill_detail::parse_float(first, last, value);
}

}  // namespace std
#endif
