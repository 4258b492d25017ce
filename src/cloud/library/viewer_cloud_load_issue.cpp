/*
 * Turns a caught cloud failure into one of five load issues and gives each issue a stable name.
 * The classifier rethrows the exception pointer and lets the order of the catch clauses pick the
 * branch; database failures that are not an account block go on to a table of codes. What it
 * cannot place ends as unexpected. The names made here also form the text that a load exception
 * carries.
 */
#include "cloud/library/viewer_cloud_load_issue.h"

#include "base/service_failures.h"
#include "cloud/backend_client_failures.h"
#include "cloud/cloud_call_failures.h"

#include <nlohmann/json.hpp>

namespace korvane {

namespace {

bool isOneOf(const QString &code, std::initializer_list<const char16_t *> codes)
{
    for (const char16_t *candidate : codes) {
        if (code == QStringView(candidate)) {
            return true;
        }
    }
    return false;
}

ViewerCloudLoadIssue classifyRestFailure(const BackendDatabaseFailure &failure)
{
    const QString &code = failure.code();
    // HTTP statuses and PostgREST codes share one text field, so 401 is compared as a string
    // beside the codes for a rejected JWT.
    if (isOneOf(code, { u"401", u"PGRST301", u"PGRST302", u"PGRST303" })) {
        return ViewerCloudLoadIssue::signInRequired;
    }
    // Conditions that may pass without the user changing anything: timeouts, throttling, server
    // errors, and a database that is full, shutting down or unreachable. "503" gives unavailable
    // here, while "404" is in neither list and falls through to unexpected.
    if (isOneOf(code,
            { u"408", u"429", u"500", u"502", u"503", u"504", u"PGRST000", u"PGRST001", u"PGRST002",
                u"PGRST003", u"53300", u"57P01", u"57P02", u"57P03" })) {
        return ViewerCloudLoadIssue::unavailable;
    }
    return ViewerCloudLoadIssue::unexpected;
}

} // namespace

QString viewerCloudLoadIssueName(ViewerCloudLoadIssue issue)
{
    switch (issue) {
    case ViewerCloudLoadIssue::signInRequired:
        return QStringLiteral("signInRequired");
    case ViewerCloudLoadIssue::accountBlocked:
        return QStringLiteral("accountBlocked");
    case ViewerCloudLoadIssue::unavailable:
        return QStringLiteral("unavailable");
    case ViewerCloudLoadIssue::integrity:
        return QStringLiteral("integrity");
    // Leaves the switch for the shared return, so a value outside the enumerators also gets a
    // name.
    case ViewerCloudLoadIssue::unexpected:
        break;
    }
    return QStringLiteral("unexpected");
}

QString viewerCloudLoadIssueText(ViewerCloudLoadIssue issue)
{
    return QStringLiteral("ViewerCloudLoadIssue.") + viewerCloudLoadIssueName(issue);
}

ViewerCloudLoadException::ViewerCloudLoadException(ViewerCloudLoadIssue issue)
    : KindedFailure(
        issue, QStringLiteral("ViewerCloudLoadException(") + viewerCloudLoadIssueName(issue) + u')')
{
}

ViewerCloudLoadIssue classifyViewerCloudLoadIssue(const std::exception_ptr &failure)
{
    try {
        // The pointer must hold an exception, since rethrowing a null one is undefined.
        std::rethrow_exception(failure);
    } catch (const ViewerCloudLoadException &load) {
        // Already classified: the issue is kept, so classifying a failure again on its way up
        // changes nothing.
        return load.issue();
    } catch (const BackendAuthFailure &auth) {
        // Tested before the sign-in rule, so a banned user is told of the block and not asked to
        // sign in again.
        if (auth.errorCode() == u"user_banned") {
            return ViewerCloudLoadIssue::accountBlocked;
        }
        if (requiresViewerSignIn(failure) || auth.errorCode() == u"invalid_jwt"
            || auth.errorCode() == u"session_revoked") {
            return ViewerCloudLoadIssue::signInRequired;
        }
        return ViewerCloudLoadIssue::unexpected;
    } catch (const BackendDatabaseFailure &rest) {
        // 42501 is PostgreSQL's general code for missing privilege, so only the message tells a
        // blocked account from another refusal. With a different message the code table has no
        // entry for it and the result is unexpected.
        if (rest.code() == u"42501"
            && (rest.message() == u"korvane_account_blocked"
                || rest.message() == u"korvane_account_unavailable")) {
            return ViewerCloudLoadIssue::accountBlocked;
        }
        return classifyRestFailure(rest);
    } catch (const FormatException &) {
        return ViewerCloudLoadIssue::integrity;
    } catch (const nlohmann::json::exception &) {
        return ViewerCloudLoadIssue::integrity; // a value read as the wrong JSON type
    } catch (const TimeoutFailure &) {
        return ViewerCloudLoadIssue::unavailable;
    } catch (const NetworkFailure &) {
        return ViewerCloudLoadIssue::unavailable;
    } catch (...) {
        return requiresViewerSignIn(failure) ? ViewerCloudLoadIssue::signInRequired
                                             : ViewerCloudLoadIssue::unexpected;
    }
}

} // namespace korvane
