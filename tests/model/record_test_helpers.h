#pragma once

#include "base/failure.h"
#include "base/json.h"

#include <QString>

#include <optional>
#include <string>

namespace korvane::testing {

// The message a call fails with, or nothing when it succeeds.
template <typename Call>
std::optional<std::string> failureOf(Call &&call)
{
    try {
        call();
        return std::nullopt;
    } catch (const FormatException &error) {
        return error.message().toStdString();
    }
}

// For EXPECT_EQ against an expected message: "(no failure)" when the call succeeded.
template <typename Call>
std::string messageOf(Call &&call)
{
    return failureOf(std::forward<Call>(call)).value_or("(no failure)");
}

inline Json json(const char *text)
{
    return parseJson(std::string_view(text));
}

} // namespace korvane::testing
