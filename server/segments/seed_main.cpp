// korvane_cloud_seed: publishes a package file as a segmented revision of one project of a
// user, through a running gateway, the way the backend stores packages: only segments that
// are not stored yet travel. Used by scripts/cloud-dev.sh to give the demo user a project.
// The password and the publishable key come from files, never from the command line.
#include "segments/gateway_segment_store.h"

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
    const QCommandLineOption project(u"project"_qs, u"Cloud project id"_qs, u"id"_qs);
    const QCommandLineOption name(u"name"_qs, u"Project name"_qs, u"name"_qs);
    parser.addOptions({ url, keyFile, caFile, email, passwordFile, project, name });
    parser.addPositionalArgument(u"package"_qs, u"The .korvane file"_qs);
    parser.process(app);
    if (parser.positionalArguments().size() != 1 || !parser.isSet(url) || !parser.isSet(keyFile)
        || !parser.isSet(email) || !parser.isSet(passwordFile) || !parser.isSet(project)) {
        stopWith(
            u"--url, --key-file, --email, --password-file, --project and one package are required"_qs);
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
        const nlohmann::ordered_json session = GatewaySegmentStore::signIn(endpoint,
            parser.value(email), QString::fromUtf8(firstLineOf(parser.value(passwordFile))));
        GatewaySegmentStore store(
            endpoint, QByteArray::fromStdString(session["access_token"].get<std::string>()));

        SegmentedRevisionRequest request;
        request.packageFile = package;
        request.ownerId = QString::fromStdString(session["user"]["id"].get<std::string>());
        request.projectId = parser.value(project);
        request.projectName =
            parser.isSet(name) ? parser.value(name) : QFileInfo(package).completeBaseName();
        request.projectUpdatedAt = QFileInfo(package).lastModified();
        request.writerDeviceId = u"viewer-"_qs + QUuid::createUuid().toString(QUuid::WithoutBraces);
        const nlohmann::ordered_json heads = store.rows(u"korvane_project_heads"_qs,
            u"select=revision_key&project_id=eq."_qs
                + QString::fromUtf8(QUrl::toPercentEncoding(request.projectId)));
        if (!heads.empty()) {
            request.expectedRevisionKey =
                QString::fromStdString(heads[0]["revision_key"].get<std::string>());
            if (*request.expectedRevisionKey == packageSha256(package)) {
                std::printf("%s is already the current revision of %s\n", qPrintable(package),
                    qPrintable(request.projectId));
                return 0;
            }
        }
        const WrittenSegmentedRevision written = writeSegmentedRevision(request, store);
        std::printf("%s published as project %s: %d segments stored, %d already stored\n",
            qPrintable(package), qPrintable(request.projectId), written.storedSegments,
            written.keptSegments);
    } catch (const std::exception &failure) {
        stopWith(QString::fromUtf8(failure.what()));
    }
    return 0;
}
