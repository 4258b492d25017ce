#pragma once

#include <QString>

#include <optional>
#include <span>

namespace korvane {

// The two fixed lists behind viewerErrorMessage's lookup of a failure's message.

struct KnownErrorMessage
{
    const char16_t *message; // English, as the check throws it
    const char16_t *text; // Slovenian, as the user reads it
};

std::span<const KnownErrorMessage> knownErrorMessages();
std::span<const char16_t *const> vettedErrorMessages();

// The Slovenian text for an English message of the known list (exact, case-sensitive match
// of the whole text); none for any other message.
std::optional<QString> knownErrorMessageText(const QString &message);

// Whether the message is one of the texts that are already worded for the user.
bool isVettedErrorMessage(const QString &message);

} // namespace korvane
