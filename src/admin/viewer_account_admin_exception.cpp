/*
 * Maps each ViewerAccountAdminFailure to a fixed Slovenian sentence. ViewerAccountAdminException
 * calls it while it is being constructed, so the text is settled at the throw and travels with the
 * exception as its message.
 */
#include "admin/viewer_account_admin_exception.h"

namespace korvane {

QString viewerAccountAdminFailureMessage(ViewerAccountAdminFailure failure)
{
    using F = ViewerAccountAdminFailure;
    // There is no default case, so a compiler that warns about unhandled enumerators can point
    // here when a new kind is added without a text.
    switch (failure) {
    case F::signInRequired:
        return QStringLiteral("Za upravljanje uporabnikov se najprej prijavi.");
    case F::permissionDenied:
        return QStringLiteral("Ta račun nima pravice za upravljanje uporabnikov.");
    case F::accountChanged:
        return QStringLiteral(
            "Prijavljeni račun se je spremenil. Ponovno odpri upravljanje uporabnikov.");
    case F::invalidInput:
        return QStringLiteral("Preveri izbrani račun in potrditveni e-poštni naslov.");
    case F::targetProtected:
        return QStringLiteral(
            "Lastnega računa in skrbniških računov tukaj ni mogoče blokirati ali izbrisati.");
    case F::emailChanged:
        return QStringLiteral("E-poštni naslov uporabnika se je spremenil. Osveži podatke in "
                              "ponovno preveri račun.");
    case F::targetNotFound:
        return QStringLiteral("Ta uporabniški račun ne obstaja več. Osveži seznam.");
    case F::teamOwnership:
        return QStringLiteral(
            "Izbris je onemogočen, ker je račun lastnik ekipe z drugimi aktivnimi člani.");
    case F::operationConflict:
        return QStringLiteral("Za ta račun že poteka drug postopek. Osveži njegovo stanje.");
    case F::unavailable:
        return QStringLiteral("Upravljanje uporabnikov trenutno ni dosegljivo. Poskusi znova.");
    case F::uncertain:
        return QStringLiteral("Zaključka postopka ni mogoče potrditi. Preveri stanje in nadaljuj "
                              "isti postopek.");
    case F::invalidResponse:
        return QStringLiteral("Odgovora strežnika ni bilo mogoče preveriti. Preveri stanje pred "
                              "nadaljevanjem.");
    }
    // Reached only by a value outside the named enumerators, such as one made by a cast. The
    // result is a null QString, so the exception would carry no text.
    return {};
}

} // namespace korvane
