#pragma once

// The RESULT line every benchmark ends with, which scripts/bench.sh reads:
// "RESULT name=value ...". Its figures are written with a decimal point
// whatever the user's language, while the benchmark itself runs in that
// language, as the program does.

#include <charconv>
#include <cstdio>
#include <string>

namespace bench
{

class Result
{
public:
    // A figure with `decimals` places after the point.
    Result &add(const char *name, double value, int decimals)
    {
        char digits[128];
        const auto end =
            std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
        return word(name, end.ec == std::errc() ? std::string(digits, end.ptr) : std::string("nan"));
    }
    // A whole number.
    Result &add(const char *name, long long value)
    {
        char digits[32];
        const auto end = std::to_chars(digits, digits + sizeof digits, value);
        return word(name, std::string(digits, end.ptr));
    }
    // A word ("yes", "no").
    Result &word(const char *name, const std::string &value)
    {
        line_ += ' ';
        line_ += name;
        line_ += '=';
        line_ += value;
        return *this;
    }
    void print() const
    {
        std::printf("RESULT%s\n", line_.c_str());
        std::fflush(stdout);
    }

private:
    std::string line_;
};

} // namespace bench
