/*
 * Turns a caught exception into one sentence for the user. Each rule looks at the exception's
 * dynamic type and gives either a text or nothing; viewerErrorMessage() walks the rules table from
 * top to bottom and stops at the first text. Rules for specific types therefore stand before the
 * lookup by message, which stands before the general file rule, and lastResortText() answers
 * whatever is left. The file rules and the two yes/no questions at the end share
 * fileSystemFailure(), so they read a system error code in the same way. No state is kept between
 * calls.
 */
#include "shell/error_message.h"

#include "base/backend_failures.h"
#include "base/files.h"
#include "base/service_failures.h"
#include "bridge/viewer_tarnel_floor_plan_held.h"
#include "cloud/viewer_cloud_conflicts.h"
#include "floorplans/import/floor_plan_import_exception.h"
#include "model/viewer_package_exception.h"
#include "shell/error_message_tables_p.h"
#include "transfer/viewer_capture_move_exceptions.h"

#include <cerrno>
#include <filesystem>
#include <optional>
#include <stdexcept>

namespace korvane {

namespace {

using Text = std::optional<QString>;
using Rule = Text (*)(const std::exception &);

// Gives null when the failure is not a T. The cast looks at the dynamic type, so a class derived
// from T matches too, and the order of checks matters wherever one type derives from another.
template <typename T>
const T *as(const std::exception &failure)
{
    return dynamic_cast<const T *>(&failure);
}

// Windows system error codes that the rules read, spelled out because this file also builds
// where winerror.h does not exist. POSIX codes come from <cerrno>.
constexpr int windowsFileNotFound = 2; // ERROR_FILE_NOT_FOUND
constexpr int windowsPathNotFound = 3; // ERROR_PATH_NOT_FOUND
constexpr int windowsAccessDenied = 5; // ERROR_ACCESS_DENIED
constexpr int windowsDiskFull = 112; // ERROR_DISK_FULL

// Used when nothing is known about the failure: a null pointer, a thrown value that is not a
// std::exception, or a type that no rule and no last resort names.
QString generalText()
{
    return QStringLiteral("Dejanja ni bilo mogoče dokončati. Poskusi znova; če se težava ponovi, "
                          "ponovno odpri aplikacijo.");
}

// A failed file or folder operation, ours or the standard library's, as the rules read it.
struct FileSystemFailure
{
    QString message;
    std::optional<OsError> osError;
};

// Brings two unrelated exception types into one shape, so the callers need not know which one was
// thrown. Anything else gives nullopt, which the callers take as "not a file operation".
std::optional<FileSystemFailure> fileSystemFailure(const std::exception &failure)
{
    if (const auto *file = as<FileException>(failure)) {
        return FileSystemFailure{ file->message(), file->osError() };
    }
    if (const auto *standard = as<std::filesystem::filesystem_error>(failure)) {
        // what() is a narrow string that can hold a path in the system's local encoding, so it is
        // not read as UTF-8 here.
        return FileSystemFailure{ QString::fromLocal8Bit(standard->what()),
            osErrorOf(standard->code()) };
    }
    return std::nullopt;
}

// A failure without a system code matches nothing. The wanted code is built with posix() or
// windows() because the same number differs between the systems: 5 is access denied on Windows,
// but EIO on Linux.
bool hasOsError(const std::optional<OsError> &error, OsError wanted)
{
    return error && *error == wanted;
}

// A failure can carry a code of either family, so both are asked; the same holds for isNotFound()
// and isAccessDenied().
bool isDiskFull(const std::optional<OsError> &error)
{
    return hasOsError(error, OsError::posix(ENOSPC))
        || hasOsError(error, OsError::windows(windowsDiskFull));
}

bool isNotFound(const std::optional<OsError> &error)
{
    // Windows tells a missing file (2) from a missing folder on the way to it (3), while POSIX
    // reports ENOENT for both. All three lead to the same text.
    return hasOsError(error, OsError::posix(ENOENT))
        || hasOsError(error, OsError::windows(windowsFileNotFound))
        || hasOsError(error, OsError::windows(windowsPathNotFound));
}

bool isAccessDenied(const std::optional<OsError> &error)
{
    return hasOsError(error, OsError::posix(EACCES))
        || hasOsError(error, OsError::windows(windowsAccessDenied));
}

bool isFormatFailure(const std::exception &failure)
{
    return as<FormatException>(failure) != nullptr;
}

// Our own argument failures and the standard library's argument, index and range failures.
bool isArgumentFailure(const std::exception &failure)
{
    return as<ArgumentFailure>(failure) || as<std::invalid_argument>(failure)
        || as<std::out_of_range>(failure);
}

Text heldFloorPlanText(const std::exception &failure)
{
    if (as<ViewerTarnelFloorPlanHeld>(failure)) {
        return QStringLiteral("Tlorisa ni bilo mogoče varno shraniti. Lokalno delo je ohranjeno. "
                              "Za ponovni poskus izberi Sinhroniziraj.");
    }
    return std::nullopt;
}

// The capture move's failures are worded for the user by the move itself.
Text captureMoveText(const std::exception &failure)
{
    if (as<ViewerCaptureMovePreflightException>(failure)
        || as<ViewerCloudCaptureMoveNotDispatchedException>(failure)
        || as<ViewerCloudCaptureMoveUncertainException>(failure)
        || as<ViewerCloudCaptureMoveConflictException>(failure)) {
        // The cast from std::exception is unchecked. It is valid only because one of the four
        // types has just matched and they derive from Failure; a type added to the condition must
        // do so as well.
        return static_cast<const Failure &>(failure).message();
    }
    return std::nullopt;
}

// Before any message lookup: a full disk is the one thing the user can mend, whatever the
// operation said.
Text diskFullText(const std::exception &failure)
{
    const std::optional<FileSystemFailure> fileSystem = fileSystemFailure(failure);
    // Without this early rule, a full disk with an unknown message would reach fileSystemText()
    // and get its closing text about the chosen place and access, which does not mention space.
    if (fileSystem && isDiskFull(fileSystem->osError)) {
        return QStringLiteral("Na računalniku ni dovolj prostora za shranjevanje. Sprosti prostor "
                              "in poskusi znova.");
    }
    return std::nullopt;
}

Text cardImageConflictText(const std::exception &failure)
{
    const auto *conflict = as<ViewerCloudProjectCardImageConflictException>(failure);
    if (!conflict) {
        return std::nullopt;
    }
    // Both cases ask the user to refresh and choose the image again; the flag only decides whether
    // the project or just its image is named as changed.
    if (conflict->headChanged()) {
        return QStringLiteral("Projekt je bil posodobljen na drugi napravi. Osveži projekt in "
                              "ponovno izberi sliko.");
    }
    return QStringLiteral("Slika projekta se je spremenila na drugi napravi. Osveži projekt in "
                          "ponovno izberi sliko.");
}

Text headConflictText(const std::exception &failure)
{
    if (as<ViewerCloudHeadConflictException>(failure)) {
        return QStringLiteral("Projekt se je med nalaganjem spremenil na drugi napravi. Naloži "
                              "najnovejšo različico in preveri svoje spremembe.");
    }
    return std::nullopt;
}

Text packageText(const std::exception &failure)
{
    const auto *package = as<ViewerPackageException>(failure);
    if (!package) {
        return std::nullopt;
    }
    // There is no default branch, so a compiler can warn when a new enumerator has no text here. A
    // value that matches no case leaves the switch, gives nullopt, and the later rules are still
    // tried.
    switch (package->failure()) {
    case ViewerPackageFailure::invalidFile:
        return QStringLiteral("Datoteke projekta ni mogoče prebrati. Preveri, ali obstaja in je "
                              "prenos končan.");
    case ViewerPackageFailure::unsupportedFormat:
        return QStringLiteral("Oblika projekta ni podprta. Izberi datoteko .korvane in preveri "
                              "posodobitve Vovirovu.");
    case ViewerPackageFailure::unsafeArchive:
        return QStringLiteral(
            "Paket projekta ni varen za odpiranje. Pridobi novo kopijo projekta.");
    case ViewerPackageFailure::limitsExceeded:
        return QStringLiteral("Paket projekta presega dovoljeno velikost ali število fotografij. "
                              "Izvozi manjši projekt.");
    case ViewerPackageFailure::integrityMismatch:
        return QStringLiteral("Preverjanje celovitosti projekta ni uspelo. Datoteka je poškodovana "
                              "ali nepopolna; prenesi novo kopijo.");
    }
    return std::nullopt;
}

// The import's own message is a detail for logs; the user reads the text of the kind.
Text floorPlanImportText(const std::exception &failure)
{
    const auto *import = as<FloorPlanImportException>(failure);
    if (!import) {
        return std::nullopt;
    }
    // Built like the switch in packageText(): every case returns, and an unmatched value falls
    // through to nullopt and the later rules.
    switch (import->failure()) {
    case FloorPlanImportFailure::emptyFile:
        return QStringLiteral("Izbrana datoteka je prazna.");
    case FloorPlanImportFailure::fileTooLarge:
        return QStringLiteral("Tloris presega omejitev 100 MB.");
    case FloorPlanImportFailure::unsupportedFormat:
        return QStringLiteral("Oblika tlorisa ni podprta. Uporabi sliko, PDF ali ASCII DXF.");
    case FloorPlanImportFailure::unsupportedDwg:
        return QStringLiteral("Datoteko DWG v programu CAD izvozi kot PDF ali ASCII DXF in ponovi "
                              "uvoz.");
    case FloorPlanImportFailure::unsupportedDxf:
        return QStringLiteral("Datoteko DXF izvozi kot ASCII DXF z elementi 2D ali kot PDF.");
    case FloorPlanImportFailure::unreadableFile:
        return QStringLiteral("Tlorisa ni mogoče prebrati. Preveri datoteko ali jo ponovno izvozi "
                              "kot PDF.");
    }
    return std::nullopt;
}

Text timeoutText(const std::exception &failure)
{
    if (as<TimeoutFailure>(failure)) {
        return QStringLiteral("Čas za odgovor je potekel. Preveri internetno povezavo in poskusi "
                              "znova.");
    }
    return std::nullopt;
}

Text networkText(const std::exception &failure)
{
    const auto *network = as<NetworkFailure>(failure);
    if (!network) {
        return std::nullopt;
    }
    // A wrong computer clock can make a valid certificate look expired or not yet valid, so this
    // text also asks for the date and time. Other network failures get the plain connection text.
    if (network->kind() == NetworkFailureKind::tlsHandshake) {
        return QStringLiteral("Varne povezave ni mogoče vzpostaviti. Preveri povezavo ter datum in "
                              "uro računalnika.");
    }
    return QStringLiteral("Povezava s strežnikom ni uspela. Preveri internetno povezavo in "
                          "poskusi znova.");
}

// The sign-in service's English messages, searched in this order; the first row that
// matches wins.
Text signInText(const std::exception &failure)
{
    const auto *signIn = as<SignInFailure>(failure);
    if (!signIn) {
        return std::nullopt;
    }
    // The message is lowered once, so the fragments below must be written in lower case or they
    // would never match. "Invalid login credentials" becomes "invalid login credentials" and is
    // caught by the first row.
    const QString message = signIn->message().toLower();
    const auto holds = [&message](QStringView first, QStringView second) {
        return message.contains(first) || message.contains(second);
    };
    if (holds(u"invalid login", u"invalid credentials")) {
        return QStringLiteral("E-pošta ali geslo ni pravilno. Preveri vnos in poskusi znova.");
    }
    if (message.contains(u"email not confirmed")) {
        return QStringLiteral("Najprej potrdi e-poštni naslov s povezavo v prejetem sporočilu.");
    }
    // Both forms are needed: "already registered" is not contained in "already been registered".
    if (holds(u"already registered", u"already been registered")) {
        return QStringLiteral("Račun s tem e-poštnim naslovom že obstaja. Izberi prijavo.");
    }
    if (holds(u"rate limit", u"too many")) {
        return QStringLiteral("Preveč poskusov v kratkem času. Počakaj nekaj minut in poskusi "
                              "znova.");
    }
    // Any other sign-in failure ends here, so a SignInFailure always gets its text from this rule
    // and never reaches the later ones.
    return QStringLiteral("Prijava ni uspela ali je potekla. Preveri povezavo in se ponovno "
                          "prijavi.");
}

// SQLSTATE codes of the database and one code of the backend's REST layer ("PT409").
Text databaseText(const std::exception &failure)
{
    const auto *database = as<BackendDatabaseFailure>(failure);
    if (!database) {
        return std::nullopt;
    }
    const QString &code = database->code();
    // Code and message must both match. The same code with another message passes the checks below
    // and gets the closing text.
    if (code == u"55000" && database->message() == u"korvane_review_move_context_not_registered") {
        return QStringLiteral("Premik ni bil izveden, ker podatki obeh projektov za prenos opomb "
                              "še niso pripravljeni. Osveži oba projekta in poskusi znova.");
    }
    if (code == u"42501") {
        return QStringLiteral("Za to dejanje nimaš dovoljenja. Preveri prijavljeni račun in "
                              "dostop do projekta.");
    }
    // These three codes share one text because the user's remedy is the same: refresh the project
    // and try again.
    if (code == u"40001" || code == u"PT409" || code == u"23505") {
        return QStringLiteral("Podatki so se med shranjevanjem spremenili. Osveži projekt in "
                              "poskusi znova.");
    }
    return QStringLiteral("Podatkov trenutno ni mogoče naložiti ali shraniti. Poskusi znova "
                          "pozneje.");
}

Text storageText(const std::exception &failure)
{
    const auto *storage = as<BackendStorageFailure>(failure);
    if (!storage) {
        return std::nullopt;
    }
    // The status is held as text, so it is compared with strings. A status without its own row,
    // such as "500", gets the closing text.
    const QString &status = storage->statusCode();
    if (status == u"401" || status == u"403") {
        return QStringLiteral("Dostop do datoteke ni dovoljen. Preveri prijavljeni račun in "
                              "dostop do projekta.");
    }
    if (status == u"404") {
        return QStringLiteral("Datoteka v oblaku ni več na voljo. Osveži projekt.");
    }
    if (status == u"413") {
        return QStringLiteral("Datoteka presega dovoljeno velikost za prenos.");
    }
    return QStringLiteral("Datoteke trenutno ni mogoče prenesti. Preveri povezavo in poskusi "
                          "znova.");
}

// The message that the lookup reads; only these kinds of failure have one.
std::optional<QString> lookupMessageOf(const std::exception &failure)
{
    if (const auto *format = as<FormatException>(failure)) {
        return format->message();
    }
    if (const std::optional<FileSystemFailure> fileSystem = fileSystemFailure(failure)) {
        return fileSystem->message;
    }
    if (const auto *state = as<StateFailure>(failure)) {
        return state->message();
    }
    // Must come before the isArgumentFailure() check, which is also true for this type and would
    // read what() instead of messageValue().
    if (const auto *argument = as<ArgumentFailure>(failure)) {
        return argument->messageValue();
    }
    // Only std::invalid_argument and std::out_of_range can still match here, since our own
    // argument failure has already returned.
    if (isArgumentFailure(failure)) {
        return QString::fromUtf8(failure.what());
    }
    return std::nullopt;
}

// Looks for the whole message in the two tables first, then tries the patterns for messages with a
// variable part. A miss is not final: a file failure goes on to fileSystemText(), and the other
// types go on to lastResortText().
Text messageLookupText(const std::exception &failure)
{
    const std::optional<QString> message = lookupMessageOf(failure);
    if (!message) {
        return std::nullopt;
    }
    if (Text known = knownErrorMessageText(*message)) {
        return known;
    }
    if (isVettedErrorMessage(*message)) {
        // The message is already the user's sentence, so it is returned unchanged.
        return message;
    }
    // Checks of a photo against the project name the photo, so these match by their frame.
    if (message->startsWith(u"Fotografija ")
        && (message->endsWith(u"Kontrolna vsota se ne ujema.")
            || message->endsWith(u"Velikost datoteke se ne ujema."))) {
        // For example, "Fotografija A: Kontrolna vsota se ne ujema." has the right start and end,
        // so it gets this text whatever name stands between them.
        return QStringLiteral("Fotografija se je po preverjanju projekta spremenila. Ponovno "
                              "odpri preverjeno kopijo projekta.");
    }
    // The phrase is searched with contains(), not endsWith(), so the message may go on after it,
    // for example with the sizes.
    if (message->startsWith(u"Dimenzije fotografije ")
        && message->contains(u"se ne ujemajo s podatki projekta")) {
        return QStringLiteral("Dimenzije fotografije se ne ujemajo s podatki projekta. Ponovno "
                              "odpri preverjeno kopijo projekta.");
    }
    return std::nullopt;
}

// Gives a text for every file system failure, so one of these never reaches lastResortText(). A
// full disk has already been answered by diskFullText().
Text fileSystemText(const std::exception &failure)
{
    const std::optional<FileSystemFailure> fileSystem = fileSystemFailure(failure);
    if (!fileSystem) {
        return std::nullopt;
    }
    if (isNotFound(fileSystem->osError)) {
        return QStringLiteral("Datoteka ali mapa ne obstaja več. Ponovno jo izberi.");
    }
    if (isAccessDenied(fileSystem->osError)) {
        return QStringLiteral("Dostop do datoteke ali mape ni dovoljen. Izberi drugo mesto ali "
                              "preveri dovoljenja.");
    }
    return QStringLiteral("Datoteke ni mogoče prebrati ali shraniti. Preveri izbrano mesto in "
                          "dostop.");
}

// Also a state failure whose message was not found, and every failure type of ours that no
// rule names: those carry their own texts and are not worded here.
QString lastResortText(const std::exception &failure)
{
    // Reached by format and argument failures whose message is in neither table and fits no
    // pattern.
    if (isFormatFailure(failure) || isArgumentFailure(failure)) {
        return QStringLiteral("Podatki niso veljavni ali jih ni mogoče prebrati. Preveri izbrano "
                              "datoteko in vnos.");
    }
    if (as<PlatformCallFailure>(failure)) {
        return QStringLiteral("Dejanja v sistemu Windows ni bilo mogoče dokončati. Poskusi znova.");
    }
    return generalText();
}

// Tried in this order; the first rule that gives a text wins.
constexpr Rule rules[] = {
    heldFloorPlanText,
    captureMoveText,
    diskFullText,
    cardImageConflictText,
    headConflictText,
    packageText,
    floorPlanImportText,
    timeoutText,
    networkText,
    signInText,
    databaseText,
    storageText,
    messageLookupText,
    fileSystemText,
};

} // namespace

// For example, a FileException with ENOENT and an unknown message passes diskFullText() and
// messageLookupText() without a text, and fileSystemText() then says that the file or folder no
// longer exists.
QString viewerErrorMessage(const std::exception &failure)
{
    for (const Rule rule : rules) {
        if (Text text = rule(failure)) {
            return *text;
        }
    }
    return lastResortText(failure);
}

// An exception_ptr cannot be inspected directly, so the exception is thrown again and caught here;
// nothing leaves this function through that throw.
QString viewerErrorMessage(const std::exception_ptr &failure)
{
    if (!failure) {
        return generalText();
    }
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        // Calls the overload for std::exception, not this one. The exception is caught by
        // reference, which keeps its dynamic type; a copy would be cut down to std::exception and
        // no rule would recognize it.
        return viewerErrorMessage(error);
    } catch (...) {
        return generalText();
    }
}

// Uses the same test as diskFullText(), so the answer agrees with that rule. A failure that is not
// a file operation gives false.
bool isDiskFullFailure(const std::exception &failure)
{
    const std::optional<FileSystemFailure> fileSystem = fileSystemFailure(failure);
    return fileSystem && isDiskFull(fileSystem->osError);
}

// Wider than isAccessDenied(), which fileSystemText() uses: EPERM and EROFS count here as well. A
// read-only file system is therefore a refused write here, while its message is the general file
// text.
bool isWriteRefusedFailure(const std::exception &failure)
{
    const std::optional<FileSystemFailure> fileSystem = fileSystemFailure(failure);
    return fileSystem
        && (isAccessDenied(fileSystem->osError)
            || hasOsError(fileSystem->osError, OsError::posix(EPERM))
            || hasOsError(fileSystem->osError, OsError::posix(EROFS)));
}

} // namespace korvane
