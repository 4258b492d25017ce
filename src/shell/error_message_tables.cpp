/*
 * Holds the fixed texts that the error message rules look up: pairs of an English message with its
 * Slovenian translation, and Slovenian messages that may be shown unchanged. Both are constant
 * arrays, so adding a text means adding a row. The two span functions expose the rows for listing,
 * while the two lookups copy them into a hash on first use and answer from there. Matching is by
 * the whole message in both lookups, so a text thrown elsewhere and its row here must stay
 * identical, character for character.
 */
#include "shell/error_message_tables_p.h"

#include <QHash>
#include <QSet>

namespace korvane {

namespace {

// English texts that the model and export checks throw, with the Slovenian text the user
// reads for each.
constexpr KnownErrorMessage knownMessageTable[] = {
    { u"The source photograph is empty.", u"Izvorna fotografija je prazna." },
    { u"The annotated PNG is empty.", u"Slika PNG z meritvami je prazna." },
    { u"The annotated PNG could not be encoded.",
        u"Slike PNG z meritvami ni bilo mogoče pripraviti." },
    { u"Select at least one photograph to export.", u"Za izvoz izberi vsaj eno fotografijo." },
    { u"Could not create a unique export folder.",
        u"Mape za izvoz ni bilo mogoče ustvariti. Izberi drugo mesto." },
    { u"Normalized coordinates must be finite values between 0 and 1.",
        u"Položaj oznake ni veljaven. Postavi jo znotraj fotografije." },
    { u"Korvane anchors are invalid.",
        u"Referenčne točke meritve niso veljavne. Preveri položaj merilne črte." },
    { u"Perspective corners must form a valid quadrilateral.",
        u"Štirje vogali morajo določati veljavno ravno površino. Preveri njihov vrstni red in "
        u"položaj." },
    { u"A sketch layer is invalid.",
        u"Sloj ni veljaven. Preveri njegovo ime, barvo in prosojnost." },
    { u"Sketch layer custom color is invalid.", u"Barva sloja ni veljavna." },
    { u"Duplicate sketch layer id or name.", u"Sloj s tem imenom že obstaja. Uporabi drugo ime." },
    { u"A measurement document needs layers.", u"Fotografija mora imeti vsaj en sloj za meritve." },
    { u"A measurement line is invalid.",
        u"Merilna črta ni veljavna. Preveri položaj in izmerjeno vrednost." },
    { u"A text note is invalid.", u"Zapis ni veljaven. Preveri besedilo in položaj." },
    { u"A marker is invalid.", u"Oznaka ni veljavna. Preveri njeno ime in položaj." },
    { u"A sketch area is invalid.", u"Površina ni veljavna. Preveri njeno ime in vogale." },
    { u"Unsupported Viewer settings version.",
        u"Shranjene nastavitve niso podprte. Preveri posodobitve Vovirovu." },
    { u"Viewer settings are invalid.",
        u"Shranjenih nastavitev ni mogoče prebrati. Ponastavi nastavitve." },
    { u"Viewer settings are too large.",
        u"Shranjenih nastavitev ni mogoče prebrati. Ponastavi nastavitve." },
};

// Texts that other areas' checks throw already worded for the user; they are shown as they
// are.
constexpr const char16_t *vettedMessageTable[] = {
    u"Ciljna mapa ne pripada izbranemu projektu.",
    u"Ciljna revizija premika ni veljavna.",
    u"Ciljne kote že sledijo tej smeri. Izberi drug rob ali drugo koto.",
    u"Ciljni projekt je dosegel omejitev 500 fotografij.",
    u"Ciljni projekt je dosegel omejitev map.",
    u"Ciljni projekt je dosegel omejitev prostorov.",
    u"Ciljni projekt nima veljavne korenske mape.",
    u"Ciljni projekt se ne ujema s Cloud revizijo.",
    u"Ciljni projekt se ne ujema s preverjeno Cloud revizijo.",
    u"Cloud ni vrnil objavljene identitete novega projekta.",
    u"Cloud odgovor za projektno sliko vsebuje napačno generacijo.",
    u"Cloud pot ne pripada prijavljenemu računu.",
    u"Del varnostne kopije je poškodovan ali nepopoln.",
    u"Fotografija s to identiteto že obstaja v ciljnem projektu.",
    u"Izberi drug aktiven projekt.",
    u"Izberi fotografije iz odprtega projekta.",
    u"Izvorna revizija premika ni veljavna.",
    u"Korvane paketa ni bilo mogoče prebrati v celoti.",
    u"Lokalna kopija ni prestala preverjanja SHA-256.",
    u"Dimenzije fotografije niso veljavne.",
    u"Dimenzije popravljene fotografije niso veljavne.",
    u"Dolžina ali SHA-256 prenesene kopije se ne ujema.",
    u"Etaže ni mogoče odstraniti, dokler vsebuje tlorise ali fotografije.",
    u"Fotografija ali ciljna mapa ne obstaja.",
    u"Fotografija je prazna ali presega varnostno omejitev 200 MB.",
    u"Fotografija je prazna.",
    u"Fotografija je že v izbrani mapi.",
    u"Fotografija ni prestala preverjanja SHA-256.",
    u"Fotografija nima veljavne mape in prostora.",
    u"Fotografija nima veljavnega prostora.",
    u"Fotografija projekta ne prestane ponovnega SHA-256 preverjanja.",
    u"Fotografije ni mogoče prebrati.",
    u"Ime fotografije mora vsebovati največ 80 znakov.",
    u"Ime fotografije ni veljavno.",
    u"Ime mape mora vsebovati največ 80 znakov.",
    u"Izbira projektne slike v tem Cloud okolju še ni na voljo.",
    u"Izbrana ciljna mapa ne obstaja.",
    u"Izbrana etaža ne pripada projektu.",
    u"Izbrana fotografija ne obstaja.",
    u"Izbrana fotografija ne pripada odprtemu projektu.",
    u"Izbrana kopija ne pripada prijavljenemu računu.",
    u"Izbrana nadrejena mapa ni veljavna.",
    u"Izbrana projektna slika ne pripada prijavljenemu računu.",
    u"Izbrane mape ni mogoče preimenovati.",
    u"Izbrani predogled ne pripada prijavljenemu računu.",
    u"Izbrani projekt ne pripada prijavljenemu računu.",
    u"Izbrani prostor ne pripada odprtemu Cloud projektu.",
    u"Izbrani vogali bi odrezali obstoječe oznake. Razširi izbrano ravnino, da bodo vse oznake "
    u"znotraj nje.",
    u"Izvorna fotografija je prazna.",
    u"Izvožene slike ni bilo mogoče prebrati.",
    u"Korenske mape ni mogoče izbrisati.",
    u"Manifest je prevelik.",
    u"Manifest ni veljaven objekt JSON.",
    u"Manifest nima pričakovanega števila delov.",
    u"Manifest se ne ujema z varnostno kopijo.",
    u"Manifest varnostne kopije ima neveljavno velikost.",
    u"Manifest varnostne kopije ni veljaven.",
    u"Manifest varnostne kopije uporablja neznan zapis.",
    u"Manifest vsebuje neveljaven opis dela.",
    u"Mapa ne pripada odprtemu projektu.",
    u"Mapa s tem imenom na tej ravni že obstaja.",
    u"Mape so lahko največ štiri nivoje globoko.",
    u"Mape za izvoz ni bilo mogoče ustvariti.",
    u"Najprej označi rob na fotografiji.",
    u"Namestitvenega programa ni bilo mogoče zagnati.",
    u"Naslov lahko vsebuje največ 240 znakov.",
    u"Nedovoljen naslov manifesta.",
    u"Neveljavna vrsta Viewer spremembe.",
    u"Nova Cloud revizija nima veljavne identitete.",
    u"Novi Cloud projekt nima veljavne identitete.",
    u"Novi projekt je objavljen, vendar ga knjižnica še ni potrdila.",
    u"Obstoječa fotografija ne prestane ponovnega SHA-256 preverjanja.",
    u"Obstoječa projektna slika ni prestala preverjanja celovitosti.",
    u"Obstoječi nespremenljivi objekt ima drugačne podatke.",
    u"Označi daljši del roba z dvema različnima točkama.",
    u"Označi rob z dvema klikoma ali izberi Samodejno ob bližnjem robu.",
    u"PNG slike ni bilo mogoče pretvoriti v JPG.",
    u"Paket premika ni popoln.",
    u"Podprti so JPG, PNG in WebP.",
    u"Popravek ne pripada izbrani fotografiji.",
    u"Popravek ne pripada odprtemu projektu.",
    u"Poravnava ne pripada izbrani fotografiji.",
    u"Posodobitev nima dovoljenega izvora.",
    u"Posodobitev presega pričakovano velikost.",
    u"Posodobljena struktura ne pripada odprtemu projektu.",
    u"Posodobljena struktura ne vsebuje vseh uporabljenih etaž.",
    u"Povezana fotografija nima veljavnega izvornega tlorisa ali točke.",
    u"Povezava med tlorisom in fotografijo ni veljavna.",
    u"Premik nima veljavne identitete projektov.",
    u"Prenesena Korvane datoteka ni prestala preverjanja.",
    u"Prenesena posodobitev ni prestala varnostnega preverjanja.",
    u"Preverjena revizija ne pripada izbranemu projektu.",
    u"Prijava v Korvane račun je potrebna.",
    u"Pripravljeni paket premika ni veljaven.",
    u"Projekt ima neveljavno povezavo fotografij.",
    u"Projekt ima več kot eno korensko mapo.",
    u"Projekt je dosegel omejitev 200 map.",
    u"Projekt je dosegel omejitev 500 fotografij.",
    u"Projekt nima dokumentov za shranjevanje.",
    u"Projekt nima fotografije JPEG, PNG ali WebP, ki jo Viewer lahko uporabi.",
    u"Projekt za izbiro slike ne pripada prijavljenemu računu.",
    u"Projektna slika ne pripada prijavljenemu računu.",
    u"Projektna slika ni veljaven 720 × 405 JPEG.",
    u"Prostor ne pripada veljavni mapi.",
    u"Prostorov fotografij ni mogoče varno premakniti.",
    u"Ravnina je preveč popačena.",
    u"Ravnina ni veljavna.",
    u"Seštevek delov varnostne kopije ni pravilen.",
    u"Shranjena revizija ni prestala zaključnega SHA-256 preverjanja.",
    u"Slika PNG z meritvami je prazna.",
    u"Slike PNG z meritvami ni bilo mogoče pripraviti.",
    u"Struktura etaž ni veljavna.",
    u"Struktura map ali prostorov ni veljavna.",
    u"Ta Viewer ne podpira varne Cloud objave.",
    u"Ta Viewer ne podpira varnega ustvarjanja projektov.",
    u"Ta smer bi premaknila del kote iz fotografije. Izberi bližji rob ali prilagodi samo izbrano "
    u"koto.",
    u"Tloris mora biti dodeljen etaži.",
    u"V izbrani mapi ni mogoče določiti varnega imena datoteke.",
    u"Velikost fotografije ni veljavna.",
    u"Velikost posodobitve se ne ujema z manifestom.",
    u"Videz črte ni veljaven.",
    u"Za izvoz izberi vsaj eno fotografijo.",
    // The publishing of tab edits and its rebase.
    u"Cloud stanja še ni mogoče potrditi. Osnutek je ohranjen.",
    u"Projekt ni več na voljo za objavo. Lokalni osnutek je ohranjen.",
    u"Lokalnega osnutka ni mogoče varno shraniti.",
    u"Vrste za prenos ni mogoče varno shraniti.",
    u"Potrditev Cloud ne ustreza poslanemu osnutku.",
    u"Cloud je potrdil prejem; lokalno potrdilo čaka na shranjevanje.",
    u"Cloud revizija ne pripada projektu.",
    u"Lokalni osnutek še ni varno shranjen.",
    u"Cloud projekt nima prostora za obnovo. Lokalni osnutek je ohranjen.",
    u"Obnovljena kopija ima druge spremembe. Lokalni osnutek je ohranjen.",
    // The linked structure's floor-plan revision.
    u"Cloud ni potrdil tlorisa.",
    u"Nova Cloud revizija še ni potrjena.",
};

} // namespace

// The span points into a constant array that lives as long as the program, so the caller may keep
// it and must not free anything. Rows come in the order of the table, which a walk over the hash
// in knownErrorMessageText() would not guarantee.
std::span<const KnownErrorMessage> knownErrorMessages()
{
    return knownMessageTable;
}

// Each entry is a pointer to a null-terminated UTF-16 literal with static lifetime. Long sentences
// are written as neighbouring literals that the compiler joins into one entry. A comma inside such
// a sentence would split it in two, and a missing comma between two sentences would join them; in
// either case the thrown message would no longer be found.
std::span<const char16_t *const> vettedErrorMessages()
{
    return vettedMessageTable;
}

// Answers with the translation, or with nullopt when the message is not in the table. The
// comparison is exact, including case and punctuation: "The source photograph is empty." gives
// "Izvorna fotografija je prazna.", but the same words without the full stop give nothing.
// Messages with a variable part, such as a file name, therefore cannot be served from this table.
std::optional<QString> knownErrorMessageText(const QString &message)
{
    // Built on the first call and kept until the program ends. The language makes this
    // initialization happen once even when several threads call together, and the hash is const
    // afterwards, so later calls only read it.
    static const QHash<QString, QString> texts = [] {
        QHash<QString, QString> byMessage;
        for (const KnownErrorMessage &entry : knownMessageTable) {
            // The English message is the key and must be unique, because insert() replaces an
            // earlier value and the last duplicate row would win. The translations may repeat: the
            // rows for invalid and for too large settings share one text.
            byMessage.insert(QString::fromUtf16(entry.message), QString::fromUtf16(entry.text));
        }
        return byMessage;
    }();
    const auto found = texts.constFind(message);
    // A miss is reported as nullopt and not as an empty string, so the caller can go on to the
    // vetted messages.
    if (found == texts.constEnd()) {
        return std::nullopt;
    }
    // Returns a QString of its own, which shares its data with the hash until one of them is
    // changed, so this is cheap and the caller cannot alter the table.
    return *found;
}

// Gives only yes or no, because the caller already holds the sentence and shows it as it is. Some
// entries equal a translation in the first table, for example "Izvorna fotografija je prazna.", so
// a check may throw either the English or the Slovenian form and the user reads the same sentence.
bool isVettedErrorMessage(const QString &message)
{
    // Set up in the same way as the hash above: filled once on first use, then only read. With a
    // set, a lookup does not have to compare the message with the rows one after another.
    static const QSet<QString> messages = [] {
        QSet<QString> set;
        for (const char16_t *entry : vettedMessageTable) {
            // fromUtf16() without a length reads up to the terminating null. A repeated entry
            // would do no harm here, since a set keeps one copy.
            set.insert(QString::fromUtf16(entry));
        }
        return set;
    }();
    // QString compares code units and does not normalize them. A message whose "č" is written as
    // "c" with a combining mark would not match a row that uses the single letter, even though
    // both look alike on screen.
    return messages.contains(message);
}

} // namespace korvane
