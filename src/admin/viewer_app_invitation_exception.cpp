/*
 * Gives each kind of failed invitation call the Slovenian text the user reads.
 * ViewerAppInvitationException passes its kind through here while it is being built, so the text
 * is fixed at the throw. The function keeps no state and can be called at any time.
 */
#include "admin/viewer_app_invitation_exception.h"

namespace korvane {

QString viewerAppInvitationFailureMessage(ViewerAppInvitationFailure failure)
{
    using F = ViewerAppInvitationFailure;
    // There is no default label, so a compiler that checks switches over enums can point at a new
    // kind that lacks a text.
    switch (failure) {
    case F::signInRequired:
        return QStringLiteral("Za pošiljanje povabil se najprej prijavi.");
    case F::permissionDenied:
        return QStringLiteral("Ta račun nima skrbniškega dostopa do povabil.");
    case F::accountChanged:
        return QStringLiteral("Račun se je spremenil. Zapri okno in ponovno odpri povabila.");
    case F::invalidInput:
        return QStringLiteral("Preveri e-poštni naslov, ime in dolžino sporočila.");
    case F::invalidResponse:
        return QStringLiteral("Odgovora ni bilo mogoče preveriti. Osveži seznam povabil.");
    case F::rateLimited:
        return QStringLiteral(
            "Pošiljanje je začasno omejeno. Isto povabilo lahko poskusiš poslati pozneje.");
    case F::unavailable:
        return QStringLiteral(
            "Povabila trenutno niso dosegljiva. Ohrani isto povabilo in poskusi pozneje.");
    case F::sendFailed:
        return QStringLiteral("E-pošta ni bila poslana. Preveri prejemnikov naslov in ponovi isti "
                              "poskus čez vsaj minuto.");
    case F::senderAuthFailed:
        return QStringLiteral("Poštni strežnik ni sprejel prijave pošiljatelja. Potrebna je "
                              "ureditev povezave za pošiljanje.");
    case F::senderNotConfigured:
        return QStringLiteral(
            "Pošiljatelj povabil še ni nastavljen. Potrebna je nastavitev pošiljanja.");
    case F::uncertain:
        return QStringLiteral("Izida pošiljanja ni mogoče potrditi. Osveži seznam in preveri "
                              "prejem. Povabilo se ne bo samodejno poslalo znova.");
    }
    // Reached only by a value outside the listed kinds, for example one made by a cast; the
    // message is then a null string.
    return {};
}

} // namespace korvane
