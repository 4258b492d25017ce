/*
 * Supplies the service with its real clock, process and folder functions, and runs the update
 * check. A check loads the manifest from the update host and passes the decoded object to the
 * origin's rules. Loading reports its failures through the future, and the check folds them all
 * into the unavailable status, so its callers need to look only at the result. Later steps run as
 * continuations on the service object.
 */
#include "shell/update/viewer_update_service.h"

#include "base/shared_future.h"
#include "build_constants.h"
#include "shell/update/update_http_get.h"
#include "shell/update/viewer_update_failure.h"
#include "shell/update/viewer_update_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include <memory>

namespace korvane {

using namespace Qt::StringLiterals;

ViewerUpdateServiceOptions ViewerUpdateServiceOptions::system()
{
    ViewerUpdateServiceOptions options;
    // The values follow the field order of ViewerUpdateOrigin. Host, channel and app id are all
    // texts, so swapping two of them would still compile.
    options.origin = { build::updateHost(), build::channel(), build::appId(),
        { build::version(), build::buildNumber } };
    options.now = [] { return Instant::now().toUtc(); };
    // Read once here, unlike the functions around it, so relative paths keep resolving against
    // this folder even if the process changes its current one later.
    options.workingDir = QDir::currentPath();
    options.processId = [] { return QCoreApplication::applicationPid(); };
    options.executablePath = [] { return QCoreApplication::applicationFilePath(); };
    options.updateFolder = &ViewerUpdateService::defaultDownloadDirectory;
    options.prepareUpdateFolder = &prepareViewerUpdateFolder;
    options.startProcess = [](const QString &program, const QStringList &arguments) {
        return QProcess::startDetached(program, arguments);
    };
    options.helperProgram = [] {
        return QDir(QCoreApplication::applicationDirPath())
            .filePath(QString::fromLatin1(kViewerUpdateHelperProgramName));
    };
    options.environmentValue = [](const QString &name) {
        return qEnvironmentVariable(name.toLocal8Bit().constData());
    };
    return options;
}

ViewerUpdateService::ViewerUpdateService(ViewerUpdateServiceOptions options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
{
}

ViewerUpdateCheckResult ViewerUpdateService::parseManifest(
    const Json &manifest, const Instant &checkTime) const
{
    return m_options.origin.parseManifest(manifest, checkTime);
}

bool ViewerUpdateService::isTrustedInstallerUrl(const QUrl &address) const
{
    return m_options.origin.isTrustedInstallerUrl(address);
}

QFuture<ViewerUpdateCheckResult> ViewerUpdateService::checkDetailed()
{
    // Taken before the load begins, so a result carries the time the check started, whether it
    // succeeds or fails.
    const Instant checkTime = m_options.now ? m_options.now() : Instant::now().toUtc();
    const ViewerUpdateCheckResult unavailable{ ViewerUpdateCheckStatus::unavailable, checkTime,
        std::nullopt };
    return continueOn(this, loadManifest(manifestAddress()),
        [this, checkTime, unavailable](QFuture<Json> loaded) {
            // Covers the load and the parsing alike: a refused address, a failed transfer and
            // broken JSON all end as unavailable.
            try {
                return parseManifest(finishedResult(loaded), checkTime);
            } catch (...) {
                return unavailable;
            }
        });
}

QFuture<Json> ViewerUpdateService::loadManifest(const QUrl &address)
{
    // A refused address comes back as a failed future rather than a throw, so callers handle it
    // like a failed download. No request is made for it.
    if (!m_options.origin.isOnUpdateHost(address)
        || !address.path(QUrl::FullyEncoded).startsWith(u"/updates/viewer/"_s)) {
        SharedPromise<Json> refused;
        refused.fail(ViewerUpdateException(
            ViewerUpdateFailureKind::format, u"Nedovoljen naslov manifesta."_s));
        return refused.future();
    }
    UpdateHttpGet get;
    get.address = address;
    get.accept = "application/json";
    get.tls = m_options.tls;
    get.headTimeout = m_options.networkTimeout;
    get.chunkTimeout = m_options.networkTimeout;
    get.overallTimeout = m_options.networkTimeout; // the whole load, too
    // Shared by the chunk handler and the continuation, which both still need it after this
    // function has returned.
    auto body = std::make_shared<QByteArray>();
    const auto onHead = [](const UpdateHttpHead &head) {
        // Other success codes are refused too: a 204 or 206 would not bring a complete manifest.
        if (head.status != 200) {
            throw ViewerUpdateException(ViewerUpdateFailureKind::http,
                u"Strežnik je vrnil "_s + QString::number(head.status) + u'.');
        }
    };
    const auto onChunk = [body](const QByteArray &chunk) {
        // Tested before appending, so the body never grows past the limit. With 10 bytes left, a
        // chunk of 10 is still taken and one of 11 fails the load.
        if (body->size() + chunk.size() > kMaxManifestBytes) {
            throw ViewerUpdateException(
                ViewerUpdateFailureKind::format, u"Manifest je prevelik."_s);
        }
        body->append(chunk);
    };
    return continueOn(this, runUpdateHttpGet(get, onHead, onChunk), [body](QFuture<void> read) {
        finishedResult(read); // rethrows the download's failure
        // Parsing waits for the complete body, since a chunk may end in the middle of a value or
        // even of a UTF-8 character.
        Json manifest = parseJson(*body);
        // A bare array, number or text can be valid JSON and is still refused, so a successful
        // load always yields an object.
        if (!manifest.is_object()) {
            throw ViewerUpdateException(
                ViewerUpdateFailureKind::format, u"Manifest ni veljaven objekt JSON."_s);
        }
        return manifest;
    });
}

} // namespace korvane
