/*
 * Downloads an installer from a TLS test server and checks what ends up on disk and in the
 * progress list. The fixture holds one canned answer for the server, describes an update that
 * matches the installer bytes, and turns the service's future into either a path or a failure
 * message. One test follows a good download and its reuse, and another runs through answers and
 * offers that must be refused. A separate test checks on the real file system that the update
 * folder is owner-only and not reached through a link.
 */
#include "shell/update/viewer_update_service.h"

#include "base/files.h"
#include "base/sha256.h"
#include "shell/update/update_test_server.h"
#include "shell/update/viewer_update_failure.h"
#include "shell/update/viewer_update_folder.h"
#include "support/event_waits.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;
using namespace korvane::testing;

// The text is 19 bytes long, so 40 copies make 760 bytes, enough to fill several chunks of 100.
const QByteArray kInstaller = QByteArray("MZ installer bytes ").repeated(40);

// A body sent in chunks, without a stated length.
QByteArray chunkedResponse(const QByteArray &body)
{
    QByteArray chunked;
    for (qsizetype at = 0; at < body.size(); at += 100) {
        const QByteArray piece = body.mid(at, 100);
        // Each chunk opens with its size in hexadecimal, as HTTP chunked coding demands: 760 bytes
        // go out as seven chunks marked 64 and a last one of 60 bytes marked 3c.
        chunked += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }
    // A chunk of size zero ends the body; without it the client could not tell a complete body
    // from a broken one.
    chunked += "0\r\n\r\n";
    return TlsTestServer::response(200, "OK", chunked, { "Transfer-Encoding: chunked" });
}

class UpdateDownloadTest : public ::testing::Test
{
protected:
    // The handler reads the answer at each request, so a test can swap it after the server is
    // built.
    TlsTestServer server{ updateTestTls(), [this](const QByteArray &) { return answer; } };
    QTemporaryDir temporary;
    QString folder = temporary.filePath(u"updates"_s);
    // Members are initialised in the order of declaration, so this must stay below the server and
    // the folder it is built from.
    ViewerUpdateService service{ updateTestOptions(server, folder) };
    QByteArray answer = TlsTestServer::response(200, "OK", kInstaller);
    QList<ViewerUpdateDownloadProgress> progress;

    ViewerUpdate update() const
    {
        ViewerUpdate found;
        found.channel = u"DEV"_s;
        found.currentBuild = 104;
        found.latestVersion = u"0.9.70"_s;
        found.latestBuild = 105;
        found.installerUrl = QUrl(server.url(u"/downloads/"_s + testInstallerName()));
        // Upper case is the form in which a parsed manifest stores the digest.
        found.sha256 = sha256Hex(kInstaller).toUpper();
        found.length = kInstaller.size();
        return found;
    }
    QString target() const { return QDir(folder).filePath(testInstallerName()); }

    // The installer's path, or the failure's message.
    std::pair<QString, QString> download(const ViewerUpdate &offered)
    {
        QFuture<QString> future = service.downloadAndVerify(
            offered, [this](const ViewerUpdateDownloadProgress &step) { progress.append(step); });
        EXPECT_TRUE(waitFor(future));
        try {
            // A failed download rethrows its exception from result(), which is how a refusal
            // reaches the catch below.
            return { future.result(), {} };
        } catch (const ViewerUpdateException &failure) {
            return { {}, failure.message() };
        }
    }
};

TEST_F(UpdateDownloadTest, VerifiedInstallerLandsInTheUpdateFolder)
{
    const auto [path, failure] = download(update());
    EXPECT_EQ(failure, QString());
    EXPECT_EQ(path, target());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), kInstaller);
    EXPECT_FALSE(QFile::exists(path + u".part"_s));
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.constLast(),
        (ViewerUpdateDownloadProgress{ kInstaller.size(), kInstaller.size() }));
    // Header names may come in any case, so the whole request head is lowered before the search.
    const QByteArray head = server.requests().constFirst().toLower();
    EXPECT_TRUE(head.contains("accept: application/octet-stream")) << head.constData();

    // An intact installer is reused at 100 % at once, without a request.
    progress.clear();
    const auto [again, none] = download(update());
    EXPECT_EQ(again, target());
    EXPECT_EQ(progress,
        (QList<ViewerUpdateDownloadProgress>{ { kInstaller.size(), kInstaller.size() } }));
    // The count still stands at one from the first download, which proves that the second was
    // answered from disk.
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(UpdateDownloadTest, EveryFailureLeavesNoFileBehind)
{
    QByteArray wrongDigest = kInstaller;
    // One changed letter keeps the length at 760 bytes, so only the digest can give this body
    // away.
    wrongDigest[5] = 'X';
    ViewerUpdate otherChannel = update();
    otherChannel.channel = u"WORK"_s;
    struct Case
    {
        const char *name;
        QByteArray answer;
        ViewerUpdate offered;
        QString message;
        bool written; // whether bytes may have reached the partial file
    };
    // The bodies sit right at the limits: 761 bytes are too many, whether stated up front or found
    // while reading chunks, and 759 end in the same message as a wrong digest. The last case keeps
    // the good answer, so its refusal can only come from the offered channel.
    const Case cases[] = {
        { "redirect",
            TlsTestServer::response(302, "Found", {},
                { "Location: " + server.url(u"/downloads/other.exe"_s).toUtf8() }),
            update(), u"Strežnik je vrnil 302."_s, false },
        { "stated length differs", TlsTestServer::response(200, "OK", kInstaller + "x"), update(),
            u"Velikost posodobitve se ne ujema z manifestom."_s, false },
        { "one byte over", chunkedResponse(kInstaller + "x"), update(),
            u"Posodobitev presega pričakovano velikost."_s, true },
        { "one byte under", chunkedResponse(kInstaller.chopped(1)), update(),
            u"Prenesena posodobitev ni prestala varnostnega preverjanja."_s, true },
        { "wrong digest", TlsTestServer::response(200, "OK", wrongDigest), update(),
            u"Prenesena posodobitev ni prestala varnostnega preverjanja."_s, true },
        { "other channel", answer, otherChannel, u"Posodobitev nima dovoljenega izvora."_s, false },
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.name);
        answer = entry.answer;
        progress.clear();
        const auto [path, failure] = download(entry.offered);
        EXPECT_EQ(path, QString());
        EXPECT_EQ(failure, entry.message);
        if (!entry.written) {
            EXPECT_TRUE(progress.isEmpty()) << "failed before any write";
        }
        // Even the body of 761 bytes must not be reported as more than the 760 expected.
        for (const ViewerUpdateDownloadProgress &step : progress) {
            EXPECT_LE(step.received, kInstaller.size());
        }
        EXPECT_FALSE(QFile::exists(target() + u".part"_s));
        // A file left here would also upset the next case, because an intact installer is reused
        // without a request.
        EXPECT_FALSE(QFile::exists(target()));
    }
}

TEST(UpdateFolderTest, OnlyThisUsersOwnFolderIsUsed)
{
    QTemporaryDir temporary;
    // Neither of the two levels exists yet, so the call has to create the parent as well.
    const QString folder = temporary.filePath(u"Ostrel-x/KorvaneViewerUpdates"_s);
    prepareViewerUpdateFolder(folder);
    struct stat status
    {
    };
    // lstat looks at the entry itself and does not follow a link, so the mode read is that of the
    // folder.
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    // An existing folder that others may write to is made owner-only.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    prepareViewerUpdateFolder(folder);
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    // A link in place of the folder could point anywhere: refused.
    const QString elsewhere = temporary.filePath(u"elsewhere"_s);
    QDir().mkpath(elsewhere);
    const QString linked = temporary.filePath(u"Ostrel-y"_s);
    ASSERT_TRUE(QFile::link(elsewhere, linked));
    // The link is tried both as the parent of the folder and as the folder itself.
    EXPECT_THROW(prepareViewerUpdateFolder(linked + u"/KorvaneViewerUpdates"_s), FileException);
    EXPECT_THROW(prepareViewerUpdateFolder(linked), FileException);
    // Nothing may have been created through the link before the refusal.
    EXPECT_TRUE(QDir(elsewhere).isEmpty());

    EXPECT_TRUE(viewerUpdateFolderPath().endsWith(u"/KorvaneViewerUpdates"_s));
    EXPECT_TRUE(viewerUpdateFolderPath().contains(u"Ostrel-"_s));
}

} // namespace
} // namespace korvane
