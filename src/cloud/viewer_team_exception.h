#pragma once

#include "base/failure.h"

namespace korvane {

// Why a team-sharing call, or any call on the cloud transport's guarded path, failed. The
// shell raises accountChanged and invalidData while it opens a shared download.
enum class ViewerTeamFailure {
    signInRequired,
    permissionDenied,
    accountChanged,
    unavailable,
    invalidData,
    invalidInput,
    conflict,
    rateLimited,
    uncertain,
    senderNotConfigured,
    senderAuthFailed,
    sendFailed,
};

// The Slovenian text of each kind; the exception's message is exactly this text.
inline QString viewerTeamFailureMessage(ViewerTeamFailure failure)
{
    switch (failure) {
    case ViewerTeamFailure::signInRequired:
        return QStringLiteral("Za dostop do ekipe se ponovno prijavi.");
    case ViewerTeamFailure::permissionDenied:
        return QStringLiteral("Za to dejanje nimaš dovoljenja. Osveži podatke o ekipi.");
    case ViewerTeamFailure::accountChanged:
        return QStringLiteral("Prijavljeni račun se je spremenil. Zapri to okno in znova odpri "
                              "ekipo.");
    case ViewerTeamFailure::unavailable:
        return QStringLiteral("Ekipe trenutno ni mogoče osvežiti. Preveri povezavo in poskusi "
                              "znova.");
    case ViewerTeamFailure::invalidData:
        return QStringLiteral("Podatkov ekipe ni mogoče varno prebrati. Osveži seznam ali "
                              "preveri posodobitve.");
    case ViewerTeamFailure::invalidInput:
        return QStringLiteral("Preveri ime ekipe, e-poštni naslov in izbrane projekte.");
    case ViewerTeamFailure::conflict:
        return QStringLiteral("Podatki so se spremenili ali povabilo ni več veljavno. Osveži "
                              "seznam.");
    case ViewerTeamFailure::rateLimited:
        return QStringLiteral("Preveč poskusov v kratkem času. Počakaj minuto in poskusi znova.");
    case ViewerTeamFailure::uncertain:
        return QStringLiteral("Izida pošiljanja ni mogoče potrditi. Preveri prejem pri "
                              "uporabniku; povabila ne pošiljaj znova.");
    case ViewerTeamFailure::senderNotConfigured:
        return QStringLiteral("Pošiljatelj e-pošte še ni povezan. Nastavitev mora urediti "
                              "skrbnik sistema.");
    case ViewerTeamFailure::senderAuthFailed:
        return QStringLiteral("Prijava pošiljatelja e-pošte ni uspela. Nastavitev mora preveriti "
                              "skrbnik sistema.");
    case ViewerTeamFailure::sendFailed:
        return QStringLiteral("E-pošta ni bila poslana. Preveri stanje povabila in poskusi znova "
                              "čez minuto.");
    }
    return {};
}

// The one failure of team sharing; its message is the text of its kind and nothing else. A
// failure the backend's database reported keeps the database's code ("42501", "PGRST202") for
// the callers that act on it.
class ViewerTeamException : public KindedFailure<ViewerTeamFailure>
{
public:
    explicit ViewerTeamException(ViewerTeamFailure failure, QString backendCode = QString())
        : KindedFailure(failure, viewerTeamFailureMessage(failure))
        , m_backendCode(std::move(backendCode))
    {
    }

    ViewerTeamFailure failure() const noexcept { return kind(); }
    // The database's code; empty for a failure of another kind.
    const QString &backendCode() const noexcept { return m_backendCode; }

    static ViewerTeamException accountChanged()
    {
        return ViewerTeamException(ViewerTeamFailure::accountChanged);
    }
    static ViewerTeamException invalidData()
    {
        return ViewerTeamException(ViewerTeamFailure::invalidData);
    }

private:
    QString m_backendCode;
};

} // namespace korvane
