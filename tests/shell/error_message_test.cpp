/*
 * Pins down which text a user reads for each kind of failure. The tests are mostly tables: a row
 * wraps a failure in an exception pointer and names the text expected for it, and one shared loop
 * passes the rows to the mapper. Together the tables also fix the order of the mapper's decisions,
 * such as a full disk before a vetted message and a vetted message before the other file errors.
 * The last two tests compare the mapper's two overloads and feed it a failure from a real file
 * write.
 */
#include "shell/error_message.h"

#include "base/backend_failures.h"
#include "base/files.h"
#include "base/service_failures.h"
#include "bridge/viewer_tarnel_floor_plan_held.h"
#include "cloud/viewer_cloud_conflicts.h"
#include "floorplans/import/floor_plan_import_exception.h"
#include "model/viewer_package_exception.h"
#include "transfer/viewer_capture_move_exceptions.h"

#include <QTemporaryDir>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <gtest/gtest.h>

using namespace korvane;

namespace {

QString text(const char16_t *utf16)
{
    return QString::fromUtf16(utf16);
}

// These texts are the expected result in more than one place or serve as a fallback. They are
// written out here instead of being taken from the mapper, so a changed wording there fails a
// test.
const QString diskFull =
    text(u"Na računalniku ni dovolj prostora za shranjevanje. Sprosti prostor in poskusi znova.");
const QString notFound = text(u"Datoteka ali mapa ne obstaja več. Ponovno jo izberi.");
const QString accessDenied =
    text(u"Dostop do datoteke ali mape ni dovoljen. Izberi drugo mesto ali preveri dovoljenja.");
const QString fileGeneral =
    text(u"Datoteke ni mogoče prebrati ali shraniti. Preveri izbrano mesto in dostop.");
const QString dataInvalid =
    text(u"Podatki niso veljavni ali jih ni mogoče prebrati. Preveri izbrano datoteko in vnos.");
const QString general = text(u"Dejanja ni bilo mogoče dokončati. Poskusi znova; če se težava "
                             u"ponovi, ponovno odpri aplikacijo.");
const QString wrongPassword =
    text(u"E-pošta ali geslo ni pravilno. Preveri vnos in poskusi znova.");
const QString confirmEmail =
    text(u"Najprej potrdi e-poštni naslov s povezavo v prejetem sporočilu.");
const QString databaseGeneral =
    text(u"Podatkov trenutno ni mogoče naložiti ali shraniti. Poskusi znova pozneje.");
const QString photoChanged = text(u"Fotografija se je po preverjanju projekta spremenila. "
                                  u"Ponovno odpri preverjeno kopijo projekta.");

// Holding the failure as an exception pointer lets one table mix unrelated types, including a
// thrown int and no exception at all.
struct Case
{
    const char *name;
    std::exception_ptr failure;
    QString expected;
};

// The parameter is taken by value with its deduced type, so the pointer holds exactly the type
// named at the call. Passing a failure through a reference to its base class would slice it, and
// the mapper would see just the base. Inside this template the name Failure means the parameter,
// not the base class of the same name.
template <typename Failure>
std::exception_ptr fail(Failure failure)
{
    return std::make_exception_ptr(std::move(failure));
}

// The default message is in neither list, so rows that use it are decided by the OS error alone.
// Passing std::nullopt stands for a failure without any code.
std::exception_ptr fileFailure(
    std::optional<OsError> osError, const QString &message = QStringLiteral("Could not write x: y"))
{
    return fail(FileException(FileFailure::writeFailed, message, osError));
}

std::exception_ptr formatFailure(const char16_t *message)
{
    return fail(FormatException(text(message)));
}

// The trace adds the row's name to a failed check, and since the check is an EXPECT, the remaining
// rows still run.
void expectCases(const std::vector<Case> &cases)
{
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(viewerErrorMessage(row.failure), row.expected);
    }
}

} // namespace

// These types carry their meaning themselves, so the text follows from the type and, where there
// is one, from its argument. The card image conflict shows this: true reports that the project was
// updated elsewhere, false that just its picture changed.
TEST(ErrorMessageTest, OwnFailuresOfOtherAreas)
{
    expectCases({
        { "held floor plan", fail(ViewerTarnelFloorPlanHeld()),
            text(u"Tlorisa ni bilo mogoče varno shraniti. Lokalno delo je ohranjeno. Za ponovni "
                 u"poskus izberi Sinhroniziraj.") },
        { "move preflight",
            fail(ViewerCaptureMovePreflightException(ViewerCaptureMovePreflightFailure::timedOut)),
            text(
                u"Preverjanje pripravljenosti projektov je trajalo predolgo. Premik ni bil poslan. "
                u"Preveri povezavo in poskusi znova.") },
        { "move not dispatched", fail(ViewerCloudCaptureMoveNotDispatchedException()),
            text(u"Dostopa ni bilo mogoče preveriti. Premik še ni bil poslan.") },
        { "move uncertain", fail(ViewerCloudCaptureMoveUncertainException()),
            text(u"Strežnik še ni potrdil rezultata premika.") },
        { "move conflict",
            fail(ViewerCloudCaptureMoveConflictException(
                ViewerCloudCaptureMoveConflictSide::target)),
            text(u"Ciljni projekt se je med pripravo premika spremenil. Osveži oba projekta in "
                 u"poskusi znova.") },
        { "card image, head moved", fail(ViewerCloudProjectCardImageConflictException(true)),
            text(u"Projekt je bil posodobljen na drugi napravi. Osveži projekt in ponovno izberi "
                 u"sliko.") },
        { "card image changed", fail(ViewerCloudProjectCardImageConflictException(false)),
            text(u"Slika projekta se je spremenila na drugi napravi. Osveži projekt in ponovno "
                 u"izberi sliko.") },
        { "head conflict", fail(ViewerCloudHeadConflictException()),
            text(u"Projekt se je med nalaganjem spremenil na drugi napravi. Naloži najnovejšo "
                 u"različico in preveri svoje spremembe.") },
    });
}

TEST(ErrorMessageTest, PackageAndFloorPlanFailuresByKind)
{
    // Each package failure carries the same vetted message, which a FormatException would show
    // unchanged. No row expects it, so the table proves that the kind decides and the message does
    // not.
    const auto package = [](ViewerPackageFailure kind) {
        return fail(ViewerPackageException(kind, QStringLiteral("Manifest je prevelik.")));
    };
    // The import's own message is never shown, even when it is one of the vetted texts.
    const auto floorPlan = [](FloorPlanImportFailure kind) {
        return fail(FloorPlanImportException(kind, QStringLiteral("Manifest je prevelik.")));
    };
    // DWG and DXF have their own kinds next to the general unsupported format, because their texts
    // tell the user how to export the drawing again.
    expectCases({
        { "invalid file", package(ViewerPackageFailure::invalidFile),
            text(u"Datoteke projekta ni mogoče prebrati. Preveri, ali obstaja in je prenos "
                 u"končan.") },
        { "unsupported format", package(ViewerPackageFailure::unsupportedFormat),
            text(u"Oblika projekta ni podprta. Izberi datoteko .korvane in preveri posodobitve "
                 u"Vovirovu.") },
        { "unsafe archive", package(ViewerPackageFailure::unsafeArchive),
            text(u"Paket projekta ni varen za odpiranje. Pridobi novo kopijo projekta.") },
        { "limits exceeded", package(ViewerPackageFailure::limitsExceeded),
            text(u"Paket projekta presega dovoljeno velikost ali število fotografij. Izvozi manjši "
                 u"projekt.") },
        { "integrity mismatch", package(ViewerPackageFailure::integrityMismatch),
            text(u"Preverjanje celovitosti projekta ni uspelo. Datoteka je poškodovana ali "
                 u"nepopolna; prenesi novo kopijo.") },
        { "empty plan", floorPlan(FloorPlanImportFailure::emptyFile),
            text(u"Izbrana datoteka je prazna.") },
        { "plan too large", floorPlan(FloorPlanImportFailure::fileTooLarge),
            text(u"Tloris presega omejitev 100 MB.") },
        { "plan format", floorPlan(FloorPlanImportFailure::unsupportedFormat),
            text(u"Oblika tlorisa ni podprta. Uporabi sliko, PDF ali ASCII DXF.") },
        { "DWG", floorPlan(FloorPlanImportFailure::unsupportedDwg),
            text(u"Datoteko DWG v programu CAD izvozi kot PDF ali ASCII DXF in ponovi uvoz.") },
        { "DXF", floorPlan(FloorPlanImportFailure::unsupportedDxf),
            text(u"Datoteko DXF izvozi kot ASCII DXF z elementi 2D ali kot PDF.") },
        { "unreadable plan", floorPlan(FloorPlanImportFailure::unreadableFile),
            text(u"Tlorisa ni mogoče prebrati. Preveri datoteko ali jo ponovno izvozi kot PDF.") },
    });
}

// Each source of failure is read by a different key: network failures by kind, sign-in failures by
// words in the message, database failures by code and storage failures by status. An unrecognised
// key falls back to the general text of its own area, not to the general text for everything.
TEST(ErrorMessageTest, NetworkAndBackendFailures)
{
    const QString connection =
        text(u"Povezava s strežnikom ni uspela. Preveri internetno povezavo in poskusi znova.");
    // Sign-in failures offer nothing but a message here, so the mapper has to search it for known
    // words, whatever their case.
    const auto signIn = [](const char *message) {
        return fail(SignInFailure(QString::fromUtf8(message)));
    };
    // The default message matches no rule, so rows that leave it out are decided by the code
    // alone.
    const auto database = [](const char *code, const char *message = "denied") {
        return fail(BackendDatabaseFailure(QString::fromUtf8(code), QString::fromUtf8(message)));
    };
    // The status is passed as text, not as a number.
    const auto storage = [](const char *status) {
        return fail(BackendStorageFailure(QString::fromUtf8(status), QStringLiteral("x")));
    };
    const QString changed =
        text(u"Podatki so se med shranjevanjem spremenili. Osveži projekt in poskusi znova.");
    // The order of the rules shows where a message fits two of them: "Email not confirmed; email
    // rate limit" must give the confirmation text, since waiting would not help. Code 55000 is too
    // general to be enough alone; the move text needs the registered message as well, and with
    // another message the row gets the database fallback. Codes are compared exactly, so PT409 is
    // a conflict and pt409 is not.
    expectCases({
        { "time-out", fail(TimeoutFailure()),
            text(u"Čas za odgovor je potekel. Preveri internetno povezavo in poskusi znova.") },
        { "socket", fail(NetworkFailure(NetworkFailureKind::connection, QStringLiteral("reset"))),
            connection },
        { "HTTP",
            fail(NetworkFailure(NetworkFailureKind::httpProtocol, QStringLiteral("redirect"))),
            connection },
        { "TLS", fail(NetworkFailure(NetworkFailureKind::tlsHandshake, QStringLiteral("cert"))),
            text(u"Varne povezave ni mogoče vzpostaviti. Preveri povezavo ter datum in uro "
                 u"računalnika.") },
        { "login, partly capitals", signIn("Invalid LOGIN credentials"), wrongPassword },
        { "credentials", signIn("invalid credentials"), wrongPassword },
        { "confirmation before rate limit", signIn("Email not confirmed; email rate limit"),
            confirmEmail },
        { "registered", signIn("User already registered"),
            text(u"Račun s tem e-poštnim naslovom že obstaja. Izberi prijavo.") },
        { "been registered", signIn("A user has already been registered"),
            text(u"Račun s tem e-poštnim naslovom že obstaja. Izberi prijavo.") },
        { "too many", signIn("Too many requests"),
            text(u"Preveč poskusov v kratkem času. Počakaj nekaj minut in poskusi znova.") },
        { "other sign-in", signIn("JWT expired"),
            text(u"Prijava ni uspela ali je potekla. Preveri povezavo in se ponovno prijavi.") },
        { "move context", database("55000", "korvane_review_move_context_not_registered"),
            text(u"Premik ni bil izveden, ker podatki obeh projektov za prenos opomb še niso "
                 u"pripravljeni. Osveži oba projekta in poskusi znova.") },
        { "55000, other message", database("55000", "object not in prerequisite state"),
            databaseGeneral },
        { "permission", database("42501"),
            text(u"Za to dejanje nimaš dovoljenja. Preveri prijavljeni račun in dostop do "
                 u"projekta.") },
        { "serialization", database("40001"), changed },
        { "REST conflict", database("PT409"), changed },
        { "unique", database("23505"), changed },
        { "code compared exactly", database("pt409"), databaseGeneral },
        { "storage 401", storage("401"),
            text(u"Dostop do datoteke ni dovoljen. Preveri prijavljeni račun in dostop do "
                 u"projekta.") },
        { "storage 403", storage("403"),
            text(u"Dostop do datoteke ni dovoljen. Preveri prijavljeni račun in dostop do "
                 u"projekta.") },
        { "storage 404", storage("404"),
            text(u"Datoteka v oblaku ni več na voljo. Osveži projekt.") },
        { "storage 413", storage("413"), text(u"Datoteka presega dovoljeno velikost za prenos.") },
        { "storage 500", storage("500"),
            text(u"Datoteke trenutno ni mogoče prenesti. Preveri povezavo in poskusi znova.") },
    });
}

// Format, state, argument and file failures share the two message lists but differ in what follows
// when nothing matches: format and argument failures report invalid data, state failures get the
// general text, and file failures get the file text.
TEST(ErrorMessageTest, MessagesAreLookedUpByKindOfFailure)
{
    const auto state = [](const char16_t *message) { return fail(StateFailure(text(message))); };
    const auto argument = [](const char16_t *message) {
        return fail(ArgumentFailure(ArgumentFailureKind::invalidValue, text(message)));
    };
    // Two kinds of message are matched by their pattern because they contain a file name. A
    // checksum or size message counts as a changed photo when it begins with "Fotografija"; the
    // same ending after "Slika a.png." does not. The text for changed dimensions leaves out the
    // name and the numbers. For files, ENOENT alone would give the not-found text, but a vetted
    // message is more exact and wins.
    expectCases({
        { "format, vetted", formatFailure(u"Manifest je prevelik."),
            text(u"Manifest je prevelik.") },
        { "format, known", formatFailure(u"A marker is invalid."),
            text(u"Oznaka ni veljavna. Preveri njeno ime in položaj.") },
        { "format, other", formatFailure(u"Unexpected token."), dataInvalid },
        { "format, known message differs in case", formatFailure(u"a marker is invalid."),
            dataInvalid },
        { "photo checksum",
            formatFailure(u"Fotografija IMG_0001.jpg: Kontrolna vsota se ne ujema."),
            photoChanged },
        { "photo size", formatFailure(u"Fotografija a.png. Velikost datoteke se ne ujema."),
            photoChanged },
        { "checksum of something else", formatFailure(u"Slika a.png. Kontrolna vsota se ne ujema."),
            dataInvalid },
        { "photo dimensions",
            formatFailure(u"Dimenzije fotografije a.jpg (4000 × 3000) se ne ujemajo s podatki "
                          u"projekta."),
            text(
                u"Dimenzije fotografije se ne ujemajo s podatki projekta. Ponovno odpri preverjeno "
                u"kopijo projekta.") },
        { "state, vetted", state(u"Prijava v Korvane račun je potrebna."),
            text(u"Prijava v Korvane račun je potrebna.") },
        { "state, known", state(u"Viewer settings are invalid."),
            text(u"Shranjenih nastavitev ni mogoče prebrati. Ponastavi nastavitve.") },
        { "state, other", state(u"Session is closed."), general },
        { "argument, vetted", argument(u"Ravnina ni veljavna."), text(u"Ravnina ni veljavna.") },
        { "argument, other", argument(u"Bad index."), dataInvalid },
        { "argument without message", fail(ArgumentFailure()), dataInvalid },
        { "standard argument", fail(std::invalid_argument("stoi")), dataInvalid },
        { "standard range, known", fail(std::out_of_range("A marker is invalid.")),
            text(u"Oznaka ni veljavna. Preveri njeno ime in položaj.") },
        { "file, vetted message before its code",
            fileFailure(OsError::posix(ENOENT), text(u"Izbrana fotografija ne obstaja.")),
            text(u"Izbrana fotografija ne obstaja.") },
        { "file, checksum of something else",
            fileFailure(std::nullopt, text(u"Slika a.png. Kontrolna vsota se ne ujema.")),
            fileGeneral },
    });
}

// An OS error number means nothing without its category, so the rows use the same numbers on both
// sides. 3 is a missing path on Windows but ESRCH in POSIX, 5 is denied access on Windows but EIO
// in POSIX, and 13 and 28 have their meaning just on the POSIX side. A mapper that compared bare
// numbers would fail here; 2 is the one number that means a missing file in both.
TEST(ErrorMessageTest, FileFailuresReadTheOsErrorWithItsCategory)
{
    // A full disk is the exception to the rule that a vetted message goes first: with Windows code
    // 112 the disk text is shown even though the message is vetted. The standard library rows use
    // std::make_error_code with std::errc, which gives the generic category with errno values, so
    // they must be read like POSIX codes.
    expectCases({
        { "POSIX ENOSPC", fileFailure(OsError::posix(28)), diskFull },
        { "Windows disk full", fileFailure(OsError::windows(112)), diskFull },
        { "disk full before a vetted message",
            fileFailure(OsError::windows(112), QStringLiteral("Manifest je prevelik.")), diskFull },
        { "Windows 28 is no full disk", fileFailure(OsError::windows(28)), fileGeneral },
        { "POSIX ENOENT", fileFailure(OsError::posix(2)), notFound },
        { "Windows file not found", fileFailure(OsError::windows(2)), notFound },
        { "Windows path not found", fileFailure(OsError::windows(3)), notFound },
        { "POSIX ESRCH is no missing file", fileFailure(OsError::posix(3)), fileGeneral },
        { "POSIX EACCES", fileFailure(OsError::posix(13)), accessDenied },
        { "Windows access denied", fileFailure(OsError::windows(5)), accessDenied },
        { "POSIX EIO is no denied access", fileFailure(OsError::posix(5)), fileGeneral },
        { "Windows 13 is no denied access", fileFailure(OsError::windows(13)), fileGeneral },
        { "no OS error", fileFailure(std::nullopt), fileGeneral },
        { "standard library, ENOSPC",
            fail(std::filesystem::filesystem_error(
                "copy", std::make_error_code(std::errc::no_space_on_device))),
            diskFull },
        { "standard library, ENOENT",
            fail(std::filesystem::filesystem_error(
                "open", std::make_error_code(std::errc::no_such_file_or_directory))),
            notFound },
    });
}

// A vetted message does not help a type that has no rule: the plain Failure row carries one and
// still gets the general text. The last two rows go beyond std::exception. A thrown int can be
// caught by catch (...) alone, and rethrowing an empty exception pointer is undefined behaviour,
// so the mapper has to recognise it without rethrowing.
TEST(ErrorMessageTest, EverythingElseGetsAGeneralText)
{
    expectCases({
        { "platform call", fail(PlatformCallFailure(QStringLiteral("ShellExecute failed"))),
            text(u"Dejanja v sistemu Windows ni bilo mogoče dokončati. Poskusi znova.") },
        { "standard runtime error", fail(std::runtime_error("boom")), general },
        { "unnamed failure type of ours", fail(Failure(QStringLiteral("Manifest je prevelik."))),
            general },
        { "not a std::exception", std::make_exception_ptr(42), general },
        { "empty pointer", std::exception_ptr(), general },
    });
}

// Callers may hold either a caught reference or an exception pointer. The message is a known one,
// so both overloads must reach the list lookup and not merely agree on a fallback.
TEST(ErrorMessageTest, ReferenceOverloadAgreesWithCaughtPointer)
{
    const FormatException failure(QStringLiteral("A text note is invalid."));
    EXPECT_EQ(
        viewerErrorMessage(failure), text(u"Zapis ni veljaven. Preveri besedilo in položaj."));
    EXPECT_EQ(viewerErrorMessage(failure), viewerErrorMessage(std::make_exception_ptr(failure)));
}

// Ties the made-up codes of the other tests to what the file code really throws. The folder
// "missing" is never created, so the write fails; the code may be 2 or, on Windows, 3, and both
// read as not found.
TEST(ErrorMessageTest, RealWriteIntoMissingFolderReadsAsNotFound)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    try {
        writeFileAtomically(dir.filePath(QStringLiteral("missing/state.json")), "{}");
        // Reached if the write succeeds; it records the failure and returns from the test, so the
        // handler below does not run.
        FAIL() << "expected a failure";
    } catch (...) {
        // std::current_exception() gives the failure just while it is being handled, so the call
        // has to stay inside the handler.
        EXPECT_EQ(viewerErrorMessage(std::current_exception()), notFound);
    }
}
