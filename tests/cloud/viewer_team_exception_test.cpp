/*
 * Pins the user-facing Slovenian text of the listed ViewerTeamFailure kinds: an exception is built
 * from each kind and must give back both the kind and its exact message. A change to a text in the
 * exception class therefore has to be repeated in this table.
 */
#include "cloud/viewer_team_exception.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(ViewerTeamException, EachKindCarriesItsOwnText)
{
    const struct
    {
        ViewerTeamFailure failure;
        // Plain bytes of the source text. Adjacent literals, as in the "uncertain" row, join into
        // one string with no break between them.
        const char *message;
    } rows[] = {
        { ViewerTeamFailure::signInRequired, "Za dostop do ekipe se ponovno prijavi." },
        { ViewerTeamFailure::permissionDenied,
            "Za to dejanje nimaš dovoljenja. Osveži podatke o ekipi." },
        { ViewerTeamFailure::accountChanged,
            "Prijavljeni račun se je spremenil. Zapri to okno in znova odpri ekipo." },
        { ViewerTeamFailure::unavailable,
            "Ekipe trenutno ni mogoče osvežiti. Preveri povezavo in poskusi znova." },
        { ViewerTeamFailure::invalidData,
            "Podatkov ekipe ni mogoče varno prebrati. Osveži seznam ali preveri posodobitve." },
        { ViewerTeamFailure::invalidInput,
            "Preveri ime ekipe, e-poštni naslov in izbrane projekte." },
        { ViewerTeamFailure::conflict,
            "Podatki so se spremenili ali povabilo ni več veljavno. Osveži seznam." },
        { ViewerTeamFailure::rateLimited,
            "Preveč poskusov v kratkem času. Počakaj minuto in poskusi znova." },
        { ViewerTeamFailure::uncertain,
            "Izida pošiljanja ni mogoče potrditi. Preveri prejem pri uporabniku; povabila ne "
            "pošiljaj znova." },
        { ViewerTeamFailure::senderNotConfigured,
            "Pošiljatelj e-pošte še ni povezan. Nastavitev mora urediti skrbnik sistema." },
        { ViewerTeamFailure::senderAuthFailed,
            "Prijava pošiljatelja e-pošte ni uspela. Nastavitev mora preveriti skrbnik sistema." },
        { ViewerTeamFailure::sendFailed,
            "E-pošta ni bila poslana. Preveri stanje povabila in poskusi znova čez minuto." },
    };
    for (const auto &row : rows) {
        // The message names the row in a failure report, since the enumerator has no printed form
        // here.
        SCOPED_TRACE(row.message);
        const ViewerTeamException failure(row.failure);
        EXPECT_EQ(failure.failure(), row.failure);
        // The texts hold letters such as č and š, so the bytes must be decoded as UTF-8 before the
        // comparison.
        EXPECT_EQ(failure.message(), QString::fromUtf8(row.message));
    }
    // The shorthand factory must produce the same kind as the constructor called with it.
    EXPECT_EQ(ViewerTeamException::accountChanged().failure(), ViewerTeamFailure::accountChanged);
}

} // namespace
} // namespace korvane
