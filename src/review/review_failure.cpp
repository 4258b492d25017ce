/*
 * Maps each review failure to its user sentence, which ReviewException fetches when it is
 * constructed, so the wording here is also the exception's message.
 */
#include "review/review_failure.h"

namespace korvane {

QString reviewFailureText(ReviewFailure failure)
{
    // There is no default case, so a compiler that warns about incomplete switches can point out a
    // new enumerator without a text.
    switch (failure) {
    case ReviewFailure::signInRequired:
        return QStringLiteral("Za pregled se najprej prijavite.");
    case ReviewFailure::permissionDenied:
        return QStringLiteral("Dostop do pregleda ni več dovoljen. Osvežite projekt.");
    case ReviewFailure::accountChanged:
        return QStringLiteral("Prijavljeni račun se je spremenil. Znova odprite pregled.");
    case ReviewFailure::unavailable:
        return QStringLiteral("Pregled trenutno ni dosegljiv. Preverite povezavo.");
    case ReviewFailure::invalidInput:
        return QStringLiteral("Preverite izbrano fotografijo in vnos.");
    case ReviewFailure::invalidData:
        return QStringLiteral("Podatkov pregleda ni mogoče varno prebrati. Osvežite projekt.");
    case ReviewFailure::conflict:
        return QStringLiteral("Projekt ali zapis se je spremenil. Osvežite pregled.");
    case ReviewFailure::contextNotRegistered:
        return QStringLiteral("Pregled fotografije še ni pripravljen. Lastnik naj odpre projekt.");
    case ReviewFailure::contextPinMismatch:
        return QStringLiteral("Pregled se ne ujema s trenutno fotografijo. Osvežite projekt.");
    case ReviewFailure::rateLimited:
        return QStringLiteral("Preveč poskusov. Počakajte in znova odprite pregled.");
    case ReviewFailure::uncertain:
        return QStringLiteral("Izida ni mogoče potrditi. Osvežite pregled pred novim poskusom.");
    }
    // Reached only by a value outside the enumeration, such as a cast integer; the caller then
    // gets a null string instead of undefined behaviour.
    return QString();
}

} // namespace korvane
