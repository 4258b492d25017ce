/*
 * Turns cloud states, failures, dates, sizes and waiting projects into the Slovenian texts shown
 * to the user. Failures go through friendlyCloudError, which picks a text by the exception's type
 * and falls back to the text of the classified load issue. The functions keep no state, and the
 * formatting ones give local times and 1024-based sizes with a decimal comma.
 */
#include "cloud/screens/viewer_cloud_texts.h"

#include "base/backend_failures.h"
#include "base/failure.h"
#include "base/instant.h"

#include <QDateTime>
#include <QStringList>

#include <cmath>

namespace korvane {

// The switch has no default, so compilers can warn when a new issue lacks a text. `unexpected`
// leaves the switch for the general text at the end.
QString viewerCloudLoadIssueMessage(ViewerCloudLoadIssue issue)
{
    switch (issue) {
    case ViewerCloudLoadIssue::signInRequired:
        return QStringLiteral(
            "Prijava ni več veljavna. Za nalaganje projektov se ponovno prijavi.");
    case ViewerCloudLoadIssue::accountBlocked:
        return QStringLiteral(
            "Dostop tega računa do Korvane Clouda je blokiran. Obrni se na skrbnika.");
    case ViewerCloudLoadIssue::unavailable:
        return QStringLiteral(
            "Projektov trenutno ni mogoče osvežiti. Preveri povezavo in poskusi znova.");
    case ViewerCloudLoadIssue::integrity:
        return QStringLiteral(
            "Podatkov projektov ni mogoče varno prebrati. Osveži seznam ali preveri posodobitve.");
    case ViewerCloudLoadIssue::unexpected:
        break;
    }
    return QStringLiteral(
        "Pri nalaganju projektov je prišlo do napake. Osveži seznam ali poskusi pozneje.");
}

// No notice is given for a remembered session; the other two modes tell the user that the sign-in
// belongs to this window.
std::optional<QString> viewerCloudSessionNotice(ViewerSessionStorageMode mode)
{
    switch (mode) {
    case ViewerSessionStorageMode::remembered:
        return std::nullopt;
    case ViewerSessionStorageMode::windowOnly:
        return QStringLiteral(
            "Ločena prijava za to okno. Prijava v drugih oknih ostane nespremenjena.");
    case ViewerSessionStorageMode::storageUnavailable:
        return QStringLiteral("Prijava bo shranjena samo za to okno.");
    }
    return std::nullopt;
}

namespace {

// Recognises the reason by fragments of the failure's message. The message is lowercased first, so
// fragments must be written in lower case: "Invalid login credentials" matches "invalid login".
// The first match wins, and an unrecognised message gets the general sign-in text.
QString signInFailureText(const SignInFailure &failure)
{
    const QString message = failure.message().toLower();
    const auto has = [&message](
                         const char16_t *text) { return message.contains(QStringView(text)); };
    if (has(u"invalid login") || has(u"invalid credentials")) {
        return QStringLiteral("E-pošta ali geslo ni pravilno. Preveri vnos in poskusi znova.");
    }
    if (has(u"email not confirmed")) {
        return QStringLiteral("Najprej potrdi e-poštni naslov s povezavo v prejetem sporočilu.");
    }
    if (has(u"already registered") || has(u"already been registered")) {
        return QStringLiteral("Račun s tem e-poštnim naslovom že obstaja. Izberi prijavo.");
    }
    if (has(u"rate limit") || has(u"too many")) {
        return QStringLiteral(
            "Preveč poskusov v kratkem času. Počakaj nekaj minut in poskusi znova.");
    }
    return QStringLiteral("Prijava ni uspela. Preveri podatke in internetno povezavo.");
}

} // namespace

// A blocked account is answered first, whatever type the exception has, so that no sign-in or
// storage text hides it.
QString friendlyCloudError(const std::exception_ptr &failure)
{
    const ViewerCloudLoadIssue issue = classifyViewerCloudLoadIssue(failure);
    if (issue == ViewerCloudLoadIssue::accountBlocked) {
        return viewerCloudLoadIssueMessage(issue);
    }
    try {
        // Rethrowing is how the stored exception's type is found. A null pointer must not be
        // rethrown, so it skips to the last return.
        if (failure) {
            std::rethrow_exception(failure);
        }
    } catch (const ViewerCloudLoadException &load) {
        // Uses the issue the exception itself carries rather than the classified one.
        return viewerCloudLoadIssueMessage(load.issue());
    } catch (const SignInFailure &signIn) {
        return signInFailureText(signIn);
    } catch (const BackendStorageFailure &) {
        return QStringLiteral(
            "Projektov trenutno ni mogoče naložiti. Osveži seznam ali poskusi pozneje.");
    } catch (const BackendDatabaseFailure &) {
        return QStringLiteral(
            "Projektov trenutno ni mogoče naložiti. Osveži seznam ali poskusi pozneje.");
    } catch (const FormatException &) {
        return QStringLiteral(
            "Projektne kopije ni mogoče varno odpreti. Osveži projekte ali preveri "
            "posodobitve aplikacije.");
    } catch (...) {
    }
    // Reached for a null failure and for exception types without a handler of their own.
    return viewerCloudLoadIssueMessage(issue);
}

// Gives, for example, "05.03.2024 14:07" in the computer's time zone.
QString formatCloudDate(const Instant &time)
{
    return time.toDateTime().toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

QString formatCloudRevisionDate(const Instant &time)
{
    // The quotes make "ob" literal text in the format, as in "05.03.2024 ob 14:07".
    return time.toDateTime().toLocalTime().toString(QStringLiteral("dd.MM.yyyy 'ob' HH:mm"));
}

// Shows whole kilobytes but one decimal for megabytes: 1536 bytes give "2 KB" (1.5 rounded away
// from zero) and 1572864 give "1,5 MB". Megabytes are the largest unit, so 2 GiB reads "2048,0
// MB".
QString formatBytes(qint64 bytes)
{
    constexpr qint64 kKilo = 1024;
    constexpr qint64 kMega = 1024 * 1024;
    if (bytes < kKilo) {
        return QString::number(bytes) + QStringLiteral(" B");
    }
    if (bytes < kMega) {
        return QString::number(std::llround(double(bytes) / kKilo)) + QStringLiteral(" KB");
    }
    return QString::number(double(bytes) / kMega, 'f', 1).replace(u'.', u',')
        + QStringLiteral(" MB");
}

// Unlike formatBytes, keeps one decimal for kilobytes too and goes up to gigabytes: 1536 bytes
// give "1,5 KB".
QString formatCloudBytes(qint64 bytes)
{
    if (bytes < 1024) {
        return QString::number(bytes) + QStringLiteral(" B");
    }
    double value = double(bytes) / 1024;
    QString unit = QStringLiteral(" KB");
    // Each pass moves up one unit while the value is at least 1024. For 5368709120 bytes, 5242880
    // KB becomes 5120 MB, then 5 GB. After " GB" the loop ends, so larger values stay in
    // gigabytes.
    for (const QString &larger : { QStringLiteral(" MB"), QStringLiteral(" GB") }) {
        if (value < 1024) {
            break;
        }
        value /= 1024;
        unit = larger;
    }
    // QString::number writes a dot whatever the locale, hence the replacement.
    return QString::number(value, 'f', 1).replace(u'.', u',') + unit;
}

// One project gives "Projekt A čaka", three give "3 projektov (A, B, C) čaka", with names in list
// order.
QString unavailableCloudProjectsHead(const QList<ViewerCloudUnavailableProject> &projects)
{
    if (projects.isEmpty()) {
        return {};
    }
    if (projects.size() == 1) {
        return QStringLiteral("Projekt ") + projects.first().projectName + QStringLiteral(" čaka");
    }
    QStringList names;
    for (const ViewerCloudUnavailableProject &project : projects) {
        names.append(project.projectName);
    }
    return QString::number(projects.size()) + QStringLiteral(" projektov (")
        + names.join(QStringLiteral(", ")) + QStringLiteral(") čaka");
}

QString unavailableCloudProjectsText(const QList<ViewerCloudUnavailableProject> &projects)
{
    // Without this check an empty list would show the end of the sentence without its head.
    if (projects.isEmpty()) {
        return {};
    }
    return unavailableCloudProjectsHead(projects)
        + QStringLiteral(" na varno Cloud uskladitev. Ostali preverjeni projekti so na voljo; "
                         "ponovna prijava ni potrebna.");
}

} // namespace korvane
