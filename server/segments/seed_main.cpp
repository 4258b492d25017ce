// korvane_cloud_seed: publishes a package file as a project of a user through a running gateway
// the way the viewer publishes one: under the package's own project id, as a segmented revision
// (only segments that are not stored yet travel), with the revision's card preview made by the
// viewer's own preview codec. Used by scripts/cloud-dev.sh to give the demo user a project.
// It remembers in its record file the revision it published last, and publishes only when the
// project does not exist or its head is that revision and the package changed: a revision the
// owner published is never written over. The password and the publishable key come from files,
// never from the command line.
#include "cloud/previews/viewer_cloud_preview_codec.h"
#include "model/korvane_viewer_package_reader.h"
#include "segments/gateway_segment_store.h"
#include "segments/seed_record.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <QUuid>

#include <cstdio>

using namespace korvane::server;

namespace {

[[noreturn]] void stopWith(const QString &message)
{
    std::fprintf(stderr, "korvane_cloud_seed: %s\n", qPrintable(message));
    std::exit(1);
}

QByteArray firstLineOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        stopWith(u"cannot read "_qs + path);
    }
    return file.readLine().trimmed();
}

QString packageSha256(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) {
        stopWith(u"cannot read "_qs + path);
    }
    return QString::fromLatin1(hash.result().toHex());
}

QString text(const nlohmann::ordered_json &row, const char *key)
{
    return QString::fromStdString(row.at(key).get<std::string>());
}

QString percentEncoded(const QString &value)
{
    return QString::fromUtf8(QUrl::toPercentEncoding(value));
}

// The project the package says it is, read and checked the way the viewer opens a package.
korvane::KorvaneProject projectOf(const QString &package)
{
    const korvane::ViewerProjectPackage opened =
        korvane::KorvaneViewerPackageReader().openPackage(package, true);
    opened.dispose().waitForFinished();
    return opened.project;
}

// Publishes the revision's card preview as the viewer does after a publish: the contact sheet
// of the package at "<owner>/<project>/<revision>/preview-v1-<sha256>.jpg", then its row.
void publishPreview(GatewaySegmentStore &store, const QString &package, const QString &ownerId,
    const nlohmann::ordered_json &revision)
{
    const QString projectId = text(revision, "project_id");
    const QString revisionKey = text(revision, "revision_key");
    const std::optional<korvane::ViewerCloudGeneratedPreview> preview =
        korvane::createPreviewFromPackage(package, projectId);
    if (!preview) {
        std::printf("%s has no photo to preview\n", qPrintable(package));
        return;
    }
    const QString sha256 = QString::fromLatin1(
        QCryptographicHash::hash(preview->jpegBytes, QCryptographicHash::Sha256).toHex());
    const QString path =
        ownerId + u'/' + projectId + u'/' + revisionKey + u"/preview-v1-"_qs + sha256 + u".jpg"_qs;
    store.storeObject(path, preview->jpegBytes, QByteArrayLiteral("image/jpeg"));
    store.call(u"publish_korvane_viewer_preview"_qs,
        { { "p_backup_id", revision.at("id") }, { "p_project_id", projectId.toStdString() },
            { "p_revision_key", revisionKey.toStdString() },
            { "p_storage_path", path.toStdString() },
            { "p_byte_length", preview->jpegBytes.size() }, { "p_sha256", sha256.toStdString() },
            { "p_media_type", "image/jpeg" }, { "p_width", 720 }, { "p_height", 405 },
            { "p_capture_count", preview->captureCount }, { "p_variant_version", 1 } });
    std::printf(
        "%s: preview of %d photos published\n", qPrintable(projectId), preview->captureCount);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption url(u"url"_qs, u"Gateway address"_qs, u"url"_qs);
    const QCommandLineOption keyFile(
        u"key-file"_qs, u"File holding the publishable key"_qs, u"file"_qs);
    const QCommandLineOption caFile(u"ca-file"_qs,
        u"Certificate authority the gateway's certificate comes from"_qs, u"file"_qs);
    const QCommandLineOption email(u"email"_qs, u"Owner's e-mail"_qs, u"email"_qs);
    const QCommandLineOption passwordFile(
        u"password-file"_qs, u"File holding the owner's password"_qs, u"file"_qs);
    const QCommandLineOption name(
        u"name"_qs, u"Project name (the package's own when not given)"_qs, u"name"_qs);
    const QCommandLineOption recordFile(u"record"_qs,
        u"File remembering the revision this seed published last, per project"_qs, u"file"_qs);
    parser.addOptions({ url, keyFile, caFile, email, passwordFile, name, recordFile });
    parser.addPositionalArgument(u"package"_qs, u"The .korvane file"_qs);
    parser.process(app);
    if (parser.positionalArguments().size() != 1 || !parser.isSet(url) || !parser.isSet(keyFile)
        || !parser.isSet(email) || !parser.isSet(passwordFile) || !parser.isSet(recordFile)) {
        stopWith(u"--url, --key-file, --email, --password-file, --record and one package are "
                 "required"_qs);
    }
    const QString package = parser.positionalArguments().front();

    GatewayEndpoint endpoint;
    endpoint.url = QUrl(parser.value(url));
    endpoint.publishableKey = firstLineOf(parser.value(keyFile));
    if (parser.isSet(caFile)) {
        const QList<QSslCertificate> authority = QSslCertificate::fromPath(parser.value(caFile));
        if (authority.isEmpty()) {
            stopWith(u"no certificate in "_qs + parser.value(caFile));
        }
        endpoint.tls.setCaCertificates(authority);
    }
    try {
        const korvane::KorvaneProject project = projectOf(package);
        const nlohmann::ordered_json session = GatewaySegmentStore::signIn(endpoint,
            parser.value(email), QString::fromUtf8(firstLineOf(parser.value(passwordFile))));
        GatewaySegmentStore store(
            endpoint, QByteArray::fromStdString(session["access_token"].get<std::string>()));

        SegmentedRevisionRequest request;
        request.packageFile = package;
        request.ownerId = QString::fromStdString(session["user"]["id"].get<std::string>());
        request.projectId = project.id;
        request.projectName = parser.isSet(name) ? parser.value(name) : project.name;
        request.projectUpdatedAt = project.updatedAt.toDateTime();
        request.writerDeviceId = u"viewer-"_qs + QUuid::createUuid().toString(QUuid::WithoutBraces);
        const nlohmann::ordered_json heads = store.rows(u"korvane_project_heads"_qs,
            u"select=revision_key&project_id=eq."_qs + percentEncoded(request.projectId));
        if (!heads.empty()) {
            request.expectedRevisionKey = text(heads[0], "revision_key");
        }
        const QString packageKey = packageSha256(package);
        SeedRecord record(parser.value(recordFile));
        nlohmann::ordered_json revision;
        switch (seedStep(
            request.expectedRevisionKey, record.lastSeeded(request.projectId), packageKey)) {
        case SeedStep::keepOwnersHead:
            std::printf("%s keeps its current revision %s, which is not the one this seed "
                        "published last; %s is not published over it\n",
                qPrintable(request.projectId), qPrintable(*request.expectedRevisionKey),
                qPrintable(package));
            return 0;
        case SeedStep::keepPackage: {
            // A rerun: the package is the head already; its preview follows when it is missing.
            record.remember(request.projectId, packageKey);
            revision = store
                           .rows(u"korvane_project_backups"_qs,
                               u"select=id,project_id,revision_key&project_id=eq."_qs
                                   + percentEncoded(request.projectId) + u"&revision_key=eq."_qs
                                   + percentEncoded(packageKey))
                           .at(0);
            const nlohmann::ordered_json previews = store.rows(u"korvane_project_previews"_qs,
                u"select=backup_id&backup_id=eq."_qs + text(revision, "id"));
            if (!previews.empty()) {
                std::printf("%s is already the current revision of %s\n", qPrintable(package),
                    qPrintable(request.projectId));
                return 0;
            }
            break;
        }
        case SeedStep::publish: {
            const WrittenSegmentedRevision written = writeSegmentedRevision(request, store);
            record.remember(request.projectId, packageKey);
            std::printf("%s published as project %s: %d segments stored, %d already stored\n",
                qPrintable(package), qPrintable(request.projectId), written.storedSegments,
                written.keptSegments);
            revision = written.revisionRow;
            break;
        }
        }
        publishPreview(store, package, request.ownerId, revision);
    } catch (const std::exception &failure) {
        stopWith(QString::fromUtf8(failure.what()));
    }
    return 0;
}
