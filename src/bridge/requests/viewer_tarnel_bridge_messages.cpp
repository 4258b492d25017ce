/*
 * Holds the fixed catalogue of failure messages and answers two questions from it: which rows
 * there are, and whether a failure kind is reported as pending or as an error. Each row joins a
 * kind, a status and one sentence, and a kind may have several rows for different situations. The
 * rows of a kind stand together and agree on the status, which lets the lookup stop at the first
 * match. A further function turns the status into text. The table is constant, so calls share no
 * changing state and may come in any order.
 */
#include "bridge/requests/viewer_tarnel_bridge_messages.h"

namespace korvane {

namespace {

// Receipts of every request are read by the sibling program, which shows the message: keep
// each text exactly as it is.
constexpr ViewerTarnelBridgeMessage kMessages[] = {
    { ViewerTarnelBridgeFailure::accessDenied, ViewerTarnelReceiptStatus::pending,
        u"Izbrani projekt ne pripada prijavljenemu računu." },
    { ViewerTarnelBridgeFailure::accessDenied, ViewerTarnelReceiptStatus::pending,
        u"V računu Korvane nimaš dostopa do tega projekta. Lastnik ti ga lahko omogoči v Korvane "
        u"Cloud." },
    { ViewerTarnelBridgeFailure::accessDenied, ViewerTarnelReceiptStatus::pending,
        u"Za ta projekt ni enoličnega veljavnega dostopa Korvane." },
    { ViewerTarnelBridgeFailure::accountMismatch, ViewerTarnelReceiptStatus::pending,
        u"Račun Korvane se je med odpiranjem spremenil." },
    { ViewerTarnelBridgeFailure::accountMismatch, ViewerTarnelReceiptStatus::pending,
        u"Račun Korvane se je spremenil." },
    { ViewerTarnelBridgeFailure::accountMismatch, ViewerTarnelReceiptStatus::pending,
        u"Račun Korvane se je spremenil. Povezavo ponovno preveri." },
    { ViewerTarnelBridgeFailure::accountMismatch, ViewerTarnelReceiptStatus::pending,
        u"Ta Tarnel projekt je povezan z drugim računom Korvane. Prijavi se v račun, ki ga je "
        u"povezal." },
    { ViewerTarnelBridgeFailure::busy, ViewerTarnelReceiptStatus::pending,
        u"Najprej zaključi odprto okno Vovirovu, nato poskusi znova v Tarnelu." },
    { ViewerTarnelBridgeFailure::busy, ViewerTarnelReceiptStatus::pending,
        u"Pred spremembo povezave shrani odprto urejanje obeh projektov." },
    { ViewerTarnelBridgeFailure::busy, ViewerTarnelReceiptStatus::pending,
        u"Pred spremembo povezave shrani odprto urejanje projekta." },
    { ViewerTarnelBridgeFailure::busy, ViewerTarnelReceiptStatus::pending,
        u"Projekt ima odprto urejanje. Shrani spremembe; Tarnel bo usklajevanje ponovil." },
    { ViewerTarnelBridgeFailure::busy, ViewerTarnelReceiptStatus::pending,
        u"Projekt trenutno obdeluje Viewer. Poskusi znova." },
    { ViewerTarnelBridgeFailure::busy, ViewerTarnelReceiptStatus::pending,
        u"Viewer trenutno obdeluje projekt. Poskusi znova." },
    { ViewerTarnelBridgeFailure::cancelled, ViewerTarnelReceiptStatus::pending,
        u"Povezava projekta ni bila potrjena." },
    { ViewerTarnelBridgeFailure::cancelled, ViewerTarnelReceiptStatus::pending,
        u"Sprememba povezave je preklicana." },
    { ViewerTarnelBridgeFailure::conflict, ViewerTarnelReceiptStatus::pending,
        u"Projekt se hkrati spreminja na drugi napravi. Tarnel bo usklajevanje ponovil." },
    { ViewerTarnelBridgeFailure::folderLimit, ViewerTarnelReceiptStatus::error,
        u"Projekt Korvane lahko vsebuje največ 200 map, vključno s korensko mapo. Zmanjšaj število "
        u"prostorov za povezavo." },
    { ViewerTarnelBridgeFailure::folderLimit, ViewerTarnelReceiptStatus::error,
        u"Projekt Korvane lahko vsebuje največ 200 map. Za povezane prostore ni dovolj prostora; "
        u"obstoječe mape so ohranjene." },
    { ViewerTarnelBridgeFailure::invalidPath, ViewerTarnelReceiptStatus::pending,
        u"Cilj povezave Tarnel ne sme biti preusmerjen." },
    { ViewerTarnelBridgeFailure::invalidPath, ViewerTarnelReceiptStatus::pending,
        u"Mapa povezave Tarnel ne sme biti preusmerjena." },
    { ViewerTarnelBridgeFailure::invalidPath, ViewerTarnelReceiptStatus::pending,
        u"Mapa povezave Tarnel ni na voljo." },
    { ViewerTarnelBridgeFailure::invalidPath, ViewerTarnelReceiptStatus::pending,
        u"Zahteva mora biti v zasebni mapi povezave Tarnel." },
    { ViewerTarnelBridgeFailure::invalidProject, ViewerTarnelReceiptStatus::error,
        u"Cloud paket ne pripada povezavi Tarnel." },
    { ViewerTarnelBridgeFailure::invalidProject, ViewerTarnelReceiptStatus::error,
        u"Cloud projekt ne pripada povezavi Tarnel." },
    { ViewerTarnelBridgeFailure::invalidProject, ViewerTarnelReceiptStatus::error,
        u"Izberi drug obstoječi lastni projekt Korvane." },
    { ViewerTarnelBridgeFailure::invalidProject, ViewerTarnelReceiptStatus::error,
        u"Mapa za povezani prostor je že uporabljena. Obstoječe vsebine ni mogoče samodejno "
        u"premakniti." },
    { ViewerTarnelBridgeFailure::invalidProject, ViewerTarnelReceiptStatus::error,
        u"Predogled ne ustreza potrjenemu ciljnemu projektu." },
    { ViewerTarnelBridgeFailure::invalidRequest, ViewerTarnelReceiptStatus::error,
        u"Ciljna identiteta Korvane ni veljavna." },
    { ViewerTarnelBridgeFailure::invalidRequest, ViewerTarnelReceiptStatus::error,
        u"Etaže Tarnel niso enolične ali veljavne." },
    { ViewerTarnelBridgeFailure::invalidRequest, ViewerTarnelReceiptStatus::error,
        u"Etaže Tarnel niso veljavne." },
    { ViewerTarnelBridgeFailure::invalidRequest, ViewerTarnelReceiptStatus::error,
        u"Tarnel projekt lahko vsebuje največ 1000 prostorov." },
    { ViewerTarnelBridgeFailure::invalidRequest, ViewerTarnelReceiptStatus::error,
        u"Tarnel zahteva vsebuje podvojen prostor." },
    { ViewerTarnelBridgeFailure::invalidRequest, ViewerTarnelReceiptStatus::error,
        u"Identiteta povezave Tarnel ni veljavna." },
    { ViewerTarnelBridgeFailure::invalidRequest, ViewerTarnelReceiptStatus::error,
        u"Ime projekta in vsakega prostora mora vsebovati od 1 do 80 znakov." },
    { ViewerTarnelBridgeFailure::invalidRequest, ViewerTarnelReceiptStatus::error,
        u"Ime zahteve ne ustreza njeni identiteti." },
    { ViewerTarnelBridgeFailure::invalidRequest, ViewerTarnelReceiptStatus::error,
        u"Izbrani prostor ne pripada projektu Tarnel." },
    { ViewerTarnelBridgeFailure::invalidRequest, ViewerTarnelReceiptStatus::error,
        u"Način odpiranja projekta ni veljaven." },
    { ViewerTarnelBridgeFailure::invalidRequest, ViewerTarnelReceiptStatus::error,
        u"Potrjene ciljne povezave prostorov niso veljavne." },
    { ViewerTarnelBridgeFailure::invalidRequest, ViewerTarnelReceiptStatus::error,
        u"Potrjene zahteve za spremembo ni dovoljeno spreminjati. Za nov cilj začni novo spremembo "
        u"v Tarnelu." },
    { ViewerTarnelBridgeFailure::invalidRequest, ViewerTarnelReceiptStatus::error,
        u"Povezava prostorov ni veljavna." },
    { ViewerTarnelBridgeFailure::invalidRequest, ViewerTarnelReceiptStatus::error,
        u"Povezava prostorov vsebuje podvojene identitete." },
    { ViewerTarnelBridgeFailure::invalidRequest, ViewerTarnelReceiptStatus::error,
        u"Prostor Tarnel se sklicuje na neznano etažo." },
    { ViewerTarnelBridgeFailure::invalidRequest, ViewerTarnelReceiptStatus::error,
        u"Različica povezave Tarnel ni podprta." },
    { ViewerTarnelBridgeFailure::invalidRequest, ViewerTarnelReceiptStatus::error,
        u"Skupna povezava je namenjena samo odpiranju prostora." },
    { ViewerTarnelBridgeFailure::invalidRequest, ViewerTarnelReceiptStatus::error,
        u"Sprememba cilja zahteva izrecno dejanje retarget." },
    { ViewerTarnelBridgeFailure::invalidRequest, ViewerTarnelReceiptStatus::error,
        u"Sprememba povezave zahteva celoten potrjen seznam etaž Tarnel." },
    { ViewerTarnelBridgeFailure::invalidRequest, ViewerTarnelReceiptStatus::error,
        u"Sprememba povezave zahteva točno obstoječo povezavo in svežo potrditev Tarnela." },
    { ViewerTarnelBridgeFailure::invalidRequest, ViewerTarnelReceiptStatus::error,
        u"Vrstni red prostorov Tarnel ni veljaven." },
    { ViewerTarnelBridgeFailure::invalidRequest, ViewerTarnelReceiptStatus::error,
        u"Za zahtevane prostore ni popolne povezave z Korvaneom." },
    { ViewerTarnelBridgeFailure::invalidRequest, ViewerTarnelReceiptStatus::error,
        u"Zahteva povezave Tarnel je prevelika." },
    { ViewerTarnelBridgeFailure::invalidRequest, ViewerTarnelReceiptStatus::error,
        u"Zahteva povezave Tarnel ni veljavna." },
    { ViewerTarnelBridgeFailure::invalidRequest, ViewerTarnelReceiptStatus::error,
        u"Že uporabljena zahteva Tarnel ne sme spremeniti vsebine." },
    { ViewerTarnelBridgeFailure::invalidStore, ViewerTarnelReceiptStatus::pending,
        u"Evidenca spremembe povezave ni veljavna." },
    { ViewerTarnelBridgeFailure::invalidStore, ViewerTarnelReceiptStatus::pending,
        u"Lokalna evidenca povezave Tarnel ni veljavna." },
    { ViewerTarnelBridgeFailure::liveUnavailable, ViewerTarnelReceiptStatus::pending,
        u"Samodejna povezava trenutno ni na voljo. Obstoječi projekt je ohranjen." },
    { ViewerTarnelBridgeFailure::mappingConflict, ViewerTarnelReceiptStatus::pending,
        u"Ciljnih identitet prostorov ni mogoče varno pripraviti." },
    { ViewerTarnelBridgeFailure::mappingConflict, ViewerTarnelReceiptStatus::pending,
        u"Povezane oznake prostorov so se spremenile. Obstoječe izmere so ohranjene." },
    { ViewerTarnelBridgeFailure::needsConfirmation, ViewerTarnelReceiptStatus::pending,
        u"Povezavo projekta potrdi v Korvane Viewerju." },
    { ViewerTarnelBridgeFailure::needsSignIn, ViewerTarnelReceiptStatus::pending,
        u"Za povezavo Tarnel se prijavi v Korvane Cloud in ponovi zahtevo." },
    { ViewerTarnelBridgeFailure::ownerConnectionRequired, ViewerTarnelReceiptStatus::pending,
        u"Cloud ni potrdil aktivne obstoječe povezave. Sprememba je ustavljena." },
    { ViewerTarnelBridgeFailure::ownerConnectionRequired, ViewerTarnelReceiptStatus::pending,
        u"Obstoječa povezava ne ustreza prijavljenemu lastniku in pričakovanemu projektu." },
    { ViewerTarnelBridgeFailure::ownerConnectionRequired, ViewerTarnelReceiptStatus::pending,
        u"Samodejno povezavo obstoječega projekta naj potrdi lastnik povezave." },
    { ViewerTarnelBridgeFailure::packageLimit, ViewerTarnelReceiptStatus::error,
        u"Paket Korvane je prevelik za Cloud. Obstoječi projekt ni bil spremenjen." },
    { ViewerTarnelBridgeFailure::projectUnavailable, ViewerTarnelReceiptStatus::pending,
        u"Izbranega lastnega projekta Korvane ni mogoče potrditi." },
    { ViewerTarnelBridgeFailure::projectUnavailable, ViewerTarnelReceiptStatus::pending,
        u"Povezani projekt Korvane ni na voljo. Preveri Cloud in povezavo." },
    { ViewerTarnelBridgeFailure::projectUnavailable, ViewerTarnelReceiptStatus::pending,
        u"Povezani projekt ni več na voljo." },
    { ViewerTarnelBridgeFailure::projectUnavailable, ViewerTarnelReceiptStatus::pending,
        u"Povezave projekta trenutno ni mogoče potrditi. Poskusi znova v Tarnelu." },
    { ViewerTarnelBridgeFailure::projectUnavailable, ViewerTarnelReceiptStatus::pending,
        u"Projekta ni mogoče odpreti v Viewerju." },
    { ViewerTarnelBridgeFailure::readOnly, ViewerTarnelReceiptStatus::pending,
        u"Ta povezava omogoča ogled. Prostore iz Tarnela usklajuje lastnik projekta." },
    { ViewerTarnelBridgeFailure::requiresInteraction, ViewerTarnelReceiptStatus::pending,
        u"Odpiranje prostora zahteva vidno okno Vovirovu." },
    { ViewerTarnelBridgeFailure::retargetConflict, ViewerTarnelReceiptStatus::pending,
        u"Potrjeno stanje povezave ali projekta se je spremenilo. V Tarnelu začni novo spremembo "
        u"povezave in ponovno izberi cilj." },
    { ViewerTarnelBridgeFailure::retargetUnconfirmed, ViewerTarnelReceiptStatus::pending,
        u"Cloud spremembe povezave še ni potrdil. Ponovi isto zahtevo v Tarnelu." },
    { ViewerTarnelBridgeFailure::roomUnavailable, ViewerTarnelReceiptStatus::pending,
        u"Izbrani prostor še ni povezan. Lastnik naj najprej uskladi prostore." },
    { ViewerTarnelBridgeFailure::roomUnavailable, ViewerTarnelReceiptStatus::pending,
        u"Povezani prostor ni na voljo. Najprej uskladi projekt." },
    { ViewerTarnelBridgeFailure::roomUnavailable, ViewerTarnelReceiptStatus::pending,
        u"Prostor ni v trenutno dostopnem projektu Korvane. Lastnik naj najprej uskladi "
        u"prostore." },
    { ViewerTarnelBridgeFailure::sharedBindingLimit, ViewerTarnelReceiptStatus::pending,
        u"Povezave izbranih prostorov presegajo omejitev skupne povezave Tarnel. Izberi drug "
        u"projekt ali najprej poenostavi povezave prostorov." },
    { ViewerTarnelBridgeFailure::sourceAuthorityRequired, ViewerTarnelReceiptStatus::pending,
        u"Za samodejno povezavo je potrebna potrjena povezava s projektom Tarnel." },
    { ViewerTarnelBridgeFailure::sourceAuthorityRequired, ViewerTarnelReceiptStatus::pending,
        u"Tarnel mora sveže potrditi izvorni projekt. Ponovi isto zahtevo iz Tarnela." },
    { ViewerTarnelBridgeFailure::staleSnapshot, ViewerTarnelReceiptStatus::pending,
        u"Starejša zahteva Tarnel je preskočena; novejša struktura je že usklajena." },
    { ViewerTarnelBridgeFailure::targetIncompatible, ViewerTarnelReceiptStatus::pending,
        u"Izbrani projekt ne more varno sprejeti strukture Tarnel ob ohranjenih fotografijah in "
        u"etažah. Izberi drug projekt ali najprej uredi njegovo strukturo." },
    { ViewerTarnelBridgeFailure::unknownConnection, ViewerTarnelReceiptStatus::pending,
        u"Projekt najprej izrecno poveži v Korvane Viewerju." },
    { ViewerTarnelBridgeFailure::unknownConnection, ViewerTarnelReceiptStatus::pending,
        u"Projekt najprej poveži v Korvane Viewerju." },
    { ViewerTarnelBridgeFailure::unknownConnection, ViewerTarnelReceiptStatus::pending,
        u"Za izbrani prostor ni veljavne skupne povezave." },
};

} // namespace

// Takes the result of viewerTarnelReceiptStatus() directly: packageLimit, for example, gives the
// error status there and "error" here, while busy ends as "pending". These words are separate from
// the codes of viewerTarnelBridgeCode(), which say what went wrong; this text only tells the
// statuses apart. Both texts are literals, so renaming an enumerator does not change them.
QString viewerTarnelReceiptStatusName(ViewerTarnelReceiptStatus status)
{
    // Only the error status is tested, and everything else becomes "pending". That covers the two
    // statuses used in the table, but a further one would also come out as "pending" without a
    // compiler warning, because there is no switch here to report the gap. Anyone who adds a
    // status has to extend this line as well.
    return status == ViewerTarnelReceiptStatus::error ? QStringLiteral("error")
                                                      : QStringLiteral("pending");
}

// A view of the whole table in its written order, with no copy made. Rows are grouped by kind in
// the order of the enum, so the sentences of one kind are neighbours. The kind alone does not pick
// out a row: busy has six, conflict has one. A long sentence is split into adjacent literals that
// the compiler joins, so the space before the closing quote of a part belongs to the text; without
// it two words would run together, as in "številoprostorov".
std::span<const ViewerTarnelBridgeMessage> viewerTarnelBridgeMessages()
{
    // The array converts to a span that carries its length, so adding or removing a row needs no
    // count to be updated. The array has static storage duration, so the span does not dangle
    // after the return, and its elements are const. Limits named in the sentences are plain text:
    // the 80 characters of a name are also kMaxNameLength in tarnel_identifiers.cpp, whose own
    // copy of the sentence has to change along with the row here.
    return kMessages;
}

// Decides the status from the kind alone; the sentence that a particular exception carries is not
// looked at. As the table stands, folderLimit, invalidProject, invalidRequest and packageLimit
// give error and the other kinds give pending. The refusals in tarnel_identifiers.cpp are
// invalidRequest, so a trimmed name of 81 characters counts as an error, whereas accountMismatch
// gives pending whichever of its four sentences was used. Two sentences that need different
// statuses therefore need different kinds.
ViewerTarnelReceiptStatus viewerTarnelReceiptStatus(ViewerTarnelBridgeFailure kind)
{
    // The search runs from the top of the table. For folderLimit it passes the sixteen rows of
    // accessDenied, accountMismatch, busy, cancelled and conflict, then returns error from the
    // seventeenth. The order of the kinds does not affect the result, only how many rows are
    // passed.
    for (const ViewerTarnelBridgeMessage &row : kMessages) {
        // The first row of the kind decides. If a later row of the same kind were given another
        // status, it would show in viewerTarnelBridgeMessages() but have no effect here, so a
        // change of status has to be made in every row of that kind. For invalidProject that means
        // all five.
        if (row.kind == kind) {
            return row.status;
        }
    }
    // Reached when no row has the kind. Each enumerator has at least one row at present, so this
    // serves a value outside the enum or an enumerator added without a row; such a kind counts as
    // pending, not as an error. A new failure that must be reported as an error therefore needs a
    // row in the table, besides its code in viewerTarnelBridgeCode(), where a missing case gives
    // an empty string.
    return ViewerTarnelReceiptStatus::pending;
}

} // namespace korvane
