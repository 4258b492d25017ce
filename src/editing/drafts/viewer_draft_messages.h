#pragma once

#include <QString>

namespace korvane {

// The texts of the draft journal's failures, shown to the user as they are.
namespace draftMessages {

// Built without a local application-data folder (FileException).
inline QString localStorageUnavailable()
{
    return QStringLiteral("Lokalna shramba ni na voljo.");
}
// Another window holds the scope's lease (FileException).
inline QString usedByAnotherWindow()
{
    return QStringLiteral("Osnutek uporablja drugo okno Vovirovu.");
}
// A capture of another project, or base, current and saved document of different captures.
inline QString notOfProject()
{
    return QStringLiteral("Osnutek ne pripada projektu.");
}
// A photo or package whose bytes do not match their length and SHA-256.
inline QString sourceFailedVerification()
{
    return QStringLiteral("Vir osnutka ni prestal SHA-256 preverjanja.");
}
// A SHA-256 that is not 64 lower-case hexadecimal digits.
inline QString invalidSha256()
{
    return QStringLiteral("Neveljaven SHA-256 osnutka.");
}
// A stored capture entry whose sides and saved document name different captures.
inline QString invalidIdentity()
{
    return QStringLiteral("Identiteta osnutka ni veljavna.");
}
// A stored blob name that does not match the entry's SHA-256.
inline QString invalidSource()
{
    return QStringLiteral("Neveljaven vir osnutka.");
}

} // namespace draftMessages

} // namespace korvane
