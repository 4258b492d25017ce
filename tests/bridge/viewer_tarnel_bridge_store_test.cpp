/*
 * Runs ViewerTarnelBridgeStore directly on a real temporary folder: it reads requests, rejects bad
 * ones, writes receipts, reads them back and creates the folders. The tests put files, links and
 * pipes in place and compare the resulting message, code and receipt bytes. A second tree outside
 * the bridge folder is recorded before and after an operation, to show that nothing was written
 * through a link. initialize() has to come before a file is put into the requests folder, except
 * where a test places a link there instead.
 */
#include "base/files.h"
#include "base/sha256.h"
#include "bridge/requests/viewer_tarnel_bridge_exception.h"
#include "bridge/store/viewer_tarnel_bridge_store.h"
#include "bridge/store/viewer_tarnel_read_rejection.h"
#include "platform/app_paths.h"
#include "support/tarnel_request_builder.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sys/stat.h>

namespace korvane::viewer_tarnel_bridge_store_test {

using namespace Qt::StringLiterals;
using testing::kTarnelRequestId;
using testing::TarnelRequestBuilder;

const QString kRequestId = QString::fromLatin1(kTarnelRequestId);
// Built from the constant above and so must stay below it: such constants of one source file are
// initialized from top to bottom.
const QString kRequestName = kRequestId + u".json"_s;

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed ASSERT leaves only this helper, not the test that called it, so the test goes on with
// the failure recorded. The macro also requires the function to return void.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Gives the exact bytes of a rejection, compact and with the members in this order. The message is
// put in without JSON escaping, so it must not hold quotes, backslashes or control characters.
QByteArray errorReceipt(const QString &id, const QString &message)
{
    return (u"{\"schemaVersion\":1,\"requestId\":\""_s + id
        + u"\",\"status\":\"error\",\"code\":\"invalid_request\",\"message\":\""_s + message
        + u"\"}"_s)
        .toUtf8();
}

// Every file under a folder with its content (a link as its target), to show that nothing
// outside the bridge folder changed.
std::map<QString, QByteArray> treeOf(const QString &folder)
{
    std::map<QString, QByteArray> tree;
    // Hidden and System entries are included so that a hidden file, a pipe or a link without a
    // target shows up too. Links to folders are listed but not entered, since the iterator is not
    // told to follow them.
    QDirIterator entries(folder,
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        const QFileInfo info(path);
        // The link is tested first because isFile() looks through a link at its target. A link to
        // notes.txt would otherwise be recorded as the text "kept", like a real file.
        tree[path] = info.isSymLink() ? info.symLinkTarget().toUtf8()
            : info.isFile()           ? contentOf(path)
                                      : QByteArray("folder");
    }
    return tree;
}

// A user's local application-data folder holding the bridge folder, and beside it a sentinel
// tree that nothing may touch.
class ViewerTarnelBridgeStoreTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The folder must exist before the next line, because canonicalFilePath() gives an empty
        // string for a path that does not exist.
        ASSERT_TRUE(QDir().mkpath(appData));
        appData = QFileInfo(appData).canonicalFilePath(); // the store resolves it too
        outside = QFileInfo(dir.path()).canonicalFilePath() + u"/outside"_s;
        ASSERT_TRUE(QDir().mkpath(outside + u"/requests"_s));
        // The outside request is valid in name and content, so when a test is refused it, the
        // place or the link is the reason.
        writeBytes(outside + u"/requests/"_s + kRequestName,
            QByteArray::fromStdString(TarnelRequestBuilder::valid("sync").text()));
        writeBytes(outside + u"/notes.txt"_s, "kept");
    }

    // Makes a new store on each call, for the current value of `appData`. A test that changes
    // `appData` gets a store for the new folder, and nothing is carried over in memory.
    ViewerTarnelBridgeStore store(ViewerTarnelBridgeStore::Seams seams = {}) const
    {
        return ViewerTarnelBridgeStore(AppPaths(PathPolicy::portable(), appData), std::move(seams));
    }
    QString requests() const { return appData + u"/Ostrel/TarnelKorvane/dev/requests"_s; }
    QString requestPath() const { return requests() + u'/' + kRequestName; }
    QString receiptPath(const QString &id = kRequestId) const
    {
        return requests() + u'/' + id + u".receipt.json"_s;
    }
    // The store's files: the request folder's entries besides the request files put there.
    QStringList receipts() const
    {
        // The *.tmp files are listed along with the receipts, so one left behind makes the
        // comparisons of this list fail.
        return QDir(requests()).entryList({ u"*.receipt.json"_s, u"*.tmp"_s }, QDir::Files);
    }

    QTemporaryDir dir;
    // Only a path at first; SetUp() creates the folder and replaces this by its resolved form. It
    // uses `dir`, which must therefore be declared before it.
    QString appData = dir.filePath(u"AppData/Local"_s);
    QString outside = dir.filePath(u"outside"_s);
};

// Turns the outcome of a step into text, so that a table can list success and failure side by
// side. `code` is set only for a bridge exception. Exceptions of other types pass through and fail
// the test.
QString messageOf(const std::function<void()> &step, QString *code = nullptr)
{
    try {
        step();
    } catch (const ViewerTarnelBridgeException &failure) {
        if (code) {
            *code = failure.code();
        }
        return failure.message();
    } catch (const FormatException &) {
        // A fixed text stands for any parse failure, so the expectations do not depend on the
        // wording of the parser.
        return u"format failure"_s;
    }
    return u"no failure"_s;
}

TEST_F(ViewerTarnelBridgeStoreTest, ReadsHostileFilesAndAnswersEachThatFailsWithItsReceipt)
{
    // Looked up by the label of each hostile file with at(), which throws for an unknown label; a
    // new hostile file therefore needs a row here. An empty file is refused with the same message
    // as one that is too large.
    const std::map<std::string, QString> readMessages = {
        { "largest", u"no failure"_s },
        { "one byte too many", u"Zahteva povezave Tarnel je prevelika."_s },
        { "empty", u"Zahteva povezave Tarnel je prevelika."_s },
        { "not UTF-8", u"format failure"_s },
        { "nested 300 deep", u"format failure"_s },
        { "an array", u"Zahteva povezave Tarnel ni veljavna."_s },
        { "another id inside", u"Ime zahteve ne ustreza njeni identiteti."_s },
    };
    // Only a parse failure gets a different text in its receipt, the general one for an invalid
    // request. Other failures put their own message there.
    const std::map<QString, QString> receiptMessages = {
        { u"format failure"_s, u"Zahteva povezave Tarnel ni veljavna."_s },
    };
    const ViewerTarnelBridgeStore bridge = store();
    bridge.initialize();
    for (const testing::TarnelRequestFile &file : testing::hostileTarnelRequestFiles()) {
        SCOPED_TRACE(file.label);
        // Removes the receipt of the previous file, so that the one compared below comes from this
        // round.
        QFile::remove(receiptPath());
        const QByteArray bytes = QByteArray::fromStdString(file.bytes);
        writeBytes(requestPath(), bytes);
        // Kept as a pointer because it is used twice: once to compare the message and once for
        // rejectFailedTarnelRead(), which takes the failure in this form.
        std::exception_ptr failure;
        try {
            const ViewerTarnelEnvelope envelope = bridge.read(requestPath());
            EXPECT_EQ(envelope.sha256, sha256Hex(bytes));
            // A read that succeeds must be of a file with exactly the largest permitted size, so
            // the limit itself is still accepted. The file with one byte more is refused.
            EXPECT_EQ(bytes.size(), ViewerTarnelBridgeStore::kMaxRequestBytes);
        } catch (...) {
            failure = std::current_exception();
        }
        // Throws the kept failure again so that messageOf() can sort it by type. Without a failure
        // the step does nothing and the text is "no failure".
        const QString readMessage = messageOf([&] {
            if (failure) {
                std::rethrow_exception(failure);
            }
        });
        EXPECT_EQ(readMessage, readMessages.at(file.label));
        if (!failure) {
            continue;
        }
        rejectFailedTarnelRead(bridge, requestPath(), failure);
        const auto mapped = receiptMessages.find(readMessage);
        // For a parse failure the mapped text is expected, for instance the general message for
        // "not UTF-8". For "one byte too many" the map has no entry, and the message of the read
        // is used as it is.
        EXPECT_EQ(contentOf(receiptPath()),
            errorReceipt(
                kRequestId, mapped == receiptMessages.end() ? readMessage : mapped->second));
        EXPECT_EQ(receipts(), QStringList{ kRequestId + u".receipt.json"_s });
    }
}

TEST_F(ViewerTarnelBridgeStoreTest, AnswersNothingForAPathThatIsNoRequestFileOfTheFolder)
{
    const QString inside = u"Zahteva mora biti v zasebni mapi povezave Tarnel."_s;
    const QString redirected = u"Mapa povezave Tarnel ne sme biti preusmerjena."_s;
    namespace fs = std::filesystem;
    struct Case
    {
        const char *name;
        // Prepares the case in the folder of the fixture and returns the path that is then given
        // to read().
        std::function<QString(const ViewerTarnelBridgeStoreTest &)> place; // gives the path
        QString message;
    };
    const Case cases[] = {
        { "upper-case name",
            [](const ViewerTarnelBridgeStoreTest &t) {
                // The id inside is in upper case too, so the name and the content agree and only
                // the case of the letters is left as a reason to refuse.
                const QString path = t.requests() + u'/' + kRequestId.toUpper() + u".json"_s;
                writeBytes(path,
                    QByteArray::fromStdString(
                        TarnelRequestBuilder::valid("sync")
                            .with("requestId", kRequestId.toUpper().toStdString())
                            .text()));
                return path;
            },
            inside },
        { "symlinked file",
            [](const ViewerTarnelBridgeStoreTest &t) {
                // The link has the right name in the right folder and leads to a valid request, so
                // it must be refused for being a link.
                fs::create_symlink((t.outside + u"/requests/"_s + kRequestName).toStdString(),
                    t.requestPath().toStdString());
                return t.requestPath();
            },
            inside },
        { "pipe",
            [](const ViewerTarnelBridgeStoreTest &t) {
                // An ordinary open of a pipe for reading waits until something opens it for
                // writing. The store has to see that this is no regular file before such an open,
                // or the test would hang.
                EXPECT_EQ(::mkfifo(t.requestPath().toLocal8Bit().constData(), 0600), 0);
                return t.requestPath();
            },
            inside },
        { "foreign path",
            [](const ViewerTarnelBridgeStoreTest &t) {
                return t.outside + u"/requests/"_s + kRequestName;
            },
            inside },
        { "folder named in other letters",
            [](const ViewerTarnelBridgeStoreTest &t) {
                // Differs from the real folder in one capital letter. Where the file system
                // ignores case this is the same folder, and the path is still to be refused.
                const QString other = t.appData + u"/Ostrel/TarnelKorvane/dev/Requests"_s;
                QDir().mkpath(other);
                writeBytes(other + u'/' + kRequestName,
                    QByteArray::fromStdString(TarnelRequestBuilder::valid("sync").text()));
                return other + u'/' + kRequestName;
            },
            inside },
        { "relative path",
            [](const ViewerTarnelBridgeStoreTest &) {
                // Would depend on the current directory of the process, so it is refused although
                // its last parts are right.
                return u"Ostrel/TarnelKorvane/dev/requests/"_s + kRequestName;
            },
            inside },
        { "symlinked requests folder",
            [](const ViewerTarnelBridgeStoreTest &t) {
                // Creates just the parents, so that the name "requests" is free for the link.
                QDir().mkpath(t.appData + u"/Ostrel/TarnelKorvane/dev"_s);
                fs::create_directory_symlink(
                    (t.outside + u"/requests"_s).toStdString(), t.requests().toStdString());
                return t.requestPath();
            },
            redirected },
        { "symlinked ancestor",
            [](const ViewerTarnelBridgeStoreTest &t) {
                // Here the link is higher up: "Ostrel" itself leads outside. The last part of the
                // path is no link, so the store has to look at the folders above it as well.
                fs::create_directory_symlink(
                    t.outside.toStdString(), (t.appData + u"/Ostrel"_s).toStdString());
                return t.requestPath();
            },
            redirected },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own home, so a link or pipe from one case is not met by the next. The
        // outside tree stays the one from SetUp().
        QTemporaryDir fresh;
        ASSERT_TRUE(QDir().mkpath(fresh.filePath(u"Local"_s)));
        // store(), requests() and the paths built from them follow this member, so they all move
        // to the new home with it.
        appData = QFileInfo(fresh.filePath(u"Local"_s)).canonicalFilePath();
        const std::map<QString, QByteArray> sentinel = treeOf(outside);
        // In these two cases the link has to take the place of a folder that initialize() would
        // create, so the folders are not made beforehand.
        if (std::string_view(c.name) != "symlinked requests folder"
            && std::string_view(c.name) != "symlinked ancestor") {
            store().initialize();
        }
        const QString path = c.place(*this);
        const ViewerTarnelBridgeStore bridge = store();
        std::exception_ptr failure;
        QString code;
        // The inner handler keeps the exception for the rejection below and throws it again, so
        // that messageOf() can still read its message and code.
        EXPECT_EQ(messageOf(
                      [&] {
                          try {
                              bridge.read(path);
                          } catch (...) {
                              failure = std::current_exception();
                              throw;
                          }
                      },
                      &code),
            c.message);
        EXPECT_EQ(code, u"invalid_path"_s);
        ASSERT_TRUE(failure);
        // With a redirected folder there is nowhere to put a receipt, so the rejection itself
        // fails with the same message. In the other cases it returns quietly and writes nothing.
        if (c.message == redirected) {
            EXPECT_EQ(
                messageOf([&] { rejectFailedTarnelRead(bridge, path, failure); }), redirected);
        } else {
            rejectFailedTarnelRead(bridge, path, failure);
        }
        // When the requests folder is a link, this list shows the content of the outside folder,
        // so a receipt written through the link would be found here too.
        EXPECT_TRUE(receipts().isEmpty()) << receipts().join(u' ').toStdString();
        EXPECT_EQ(treeOf(outside), sentinel);
    }
}

TEST_F(ViewerTarnelBridgeStoreTest, ReadsARequestNamedOtherwiseAndReportsItsFile)
{
    const QByteArray bytes = QByteArray::fromStdString(TarnelRequestBuilder::valid("open").text());
    store().initialize();
    writeBytes(requestPath(), bytes);
    QFile file(requestPath());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The time has a part below one second, 123 ms, so that a loss of precision shows. The
    // envelope is expected to hold 1717400000123 * 1000 = 1717400000123000.
    const QDateTime modified = QDateTime::fromMSecsSinceEpoch(1717400000123, Qt::UTC);
    // Qt can set the time only on an open file, hence the open above. It comes after the content
    // was written, since writing would change the time again.
    ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    file.close();
    // The second spelling has a double slash, a "." and the detour "x/..". No folder "x" is ever
    // created, so the path must be cleaned as text before the file is looked up.
    for (const QString &written : { requestPath(),
             appData + u"//Ostrel/./TarnelKorvane/dev/x/../requests/"_s + kRequestName }) {
        SCOPED_TRACE(written.toStdString());
        const ViewerTarnelEnvelope envelope = store().read(written);
        EXPECT_EQ(envelope.request.action, ViewerTarnelAction::open);
        // Whatever spelling was given, the envelope reports the clean path.
        EXPECT_EQ(envelope.file, requestPath());
        EXPECT_EQ(envelope.modifiedAt, (Instant{ 1717400000123000, true }));
        EXPECT_EQ(envelope.sha256, sha256Hex(bytes));
    }
}

TEST_F(ViewerTarnelBridgeStoreTest, CreatesItsFoldersForTheOwnerOnly)
{
    store().initialize();
    const QFileDevice::Permissions ownerOnly =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    for (const QString &folder : { appData + u"/Ostrel"_s, appData + u"/Ostrel/TarnelKorvane"_s,
             appData + u"/Ostrel/TarnelKorvane/dev"_s, requests() }) {
        SCOPED_TRACE(folder.toStdString());
        // Qt reports the rights of the current user in addition to those of the owner. They are
        // masked out, so that what remains must be the owner's three bits, with none for the group
        // or others.
        EXPECT_EQ(QFile::permissions(folder)
                & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
            ownerOnly);
    }
    store().initialize(); // an existing folder is no failure
}

// A home behind a link is resolved once; from "Ostrel" down nothing may be redirected.
TEST_F(ViewerTarnelBridgeStoreTest, ResolvesTheApplicationDataFolderOnce)
{
    // The link stands for the parent, AppData, and the path goes on through it with "/./Local".
    // The root must come out under the real folder, with neither the link nor the dot left in it.
    const QString linkedHome = dir.filePath(u"home-link"_s);
    std::filesystem::create_directory_symlink(
        dir.filePath(u"AppData"_s).toStdString(), linkedHome.toStdString());
    const ViewerTarnelBridgeStore bridge(
        AppPaths(PathPolicy::portable(), linkedHome + u"/./Local"_s));
    EXPECT_EQ(bridge.root(), appData + u"/Ostrel/TarnelKorvane/dev"_s);
    // The link lies above "Ostrel", so it is no redirection of the bridge folder and creating the
    // folders has to work.
    bridge.initialize();
    EXPECT_TRUE(QFileInfo(requests()).isDir());
}

TEST_F(ViewerTarnelBridgeStoreTest, WithoutAnApplicationDataFolderEveryOperationFails)
{
    const QString message = u"Mapa povezave Tarnel ni na voljo."_s;
    for (const PathPolicy &policy : { PathPolicy::portable(), PathPolicy::windows() }) {
        // The nullopt stands for a system that gives no application-data folder. Constructing the
        // store must still succeed; the failure comes with the first operation.
        const ViewerTarnelBridgeStore bridge(AppPaths(policy, std::nullopt));
        const ViewerTarnelBridgeException invalid(
            ViewerTarnelBridgeFailure::invalidRequest, u"x"_s);
        // Neither the request nor its folder exists here, yet the message is about the missing
        // application-data folder, so that is checked first in all three operations.
        EXPECT_EQ(messageOf([&] { bridge.read(requestPath()); }), message);
        EXPECT_EQ(messageOf([&] { bridge.reject(requestPath(), invalid); }), message);
        EXPECT_EQ(messageOf([&] { bridge.write(receiptPath(), Json::object()); }), message);
    }
}

TEST_F(ViewerTarnelBridgeStoreTest, WritesReceiptsCompactAndReplacesThem)
{
    store().initialize();
    writeBytes(
        requestPath(), QByteArray::fromStdString(TarnelRequestBuilder::valid("sync").text()));
    const ViewerTarnelEnvelope envelope = store().read(requestPath());
    // Two receipts for one request. The "code" of the first must be gone from the second, which
    // shows that the file is replaced and not merged.
    store().receipt(envelope, Json{ { "status", "pending" }, { "code", "busy" } });
    store().receipt(envelope,
        Json{ { "status", "synced" }, { "message", "Projekt in prostori so usklajeni." } });
    // The test passed only the status and the message; the store puts schemaVersion and the id
    // from the envelope in front of them.
    EXPECT_EQ(contentOf(receiptPath()),
        (u"{\"schemaVersion\":1,\"requestId\":\""_s + kRequestId
            + u"\",\"status\":\"synced\",\"message\":\"Projekt in prostori so usklajeni.\"}"_s)
            .toUtf8());
    EXPECT_EQ(receipts(), QStringList{ kRequestId + u".receipt.json"_s });
}

// A receipt is read back as a request is read: a linked, oversize or non-object one is none.
TEST_F(ViewerTarnelBridgeStoreTest, ReadsBackOnlyAPlainReceiptObject)
{
    store().initialize();
    writeBytes(
        requestPath(), QByteArray::fromStdString(TarnelRequestBuilder::valid("sync").text()));
    const ViewerTarnelEnvelope envelope = store().read(requestPath());
    // No receipt yet is a normal state and gives nullopt, not an exception.
    EXPECT_EQ(store().readReceipt(envelope), std::nullopt);

    store().receipt(envelope, Json{ { "status", "error" }, { "code", "needs_sign_in" } });
    const std::optional<Json> written = store().readReceipt(envelope);
    ASSERT_TRUE(written);
    EXPECT_EQ((*written)["code"], "needs_sign_in");
    EXPECT_EQ((*written)["requestId"], kRequestId.toStdString());

    // The text alone is as long as the limit, and the JSON around it adds 31 bytes. It is a valid
    // object otherwise, so only its size can be the reason to refuse it.
    const QByteArray padded = "{\"status\":\"error\",\"message\":\""
        + QByteArray(ViewerTarnelBridgeStore::kMaxRequestBytes, 'a') + "\"}";
    // One case for each reason: JSON that is not an object, JSON that breaks off, and a file that
    // is too large.
    for (const QByteArray &bytes : { QByteArray("[1]"), QByteArray("{"), padded }) {
        writeBytes(receiptPath(), bytes);
        EXPECT_EQ(store().readReceipt(envelope), std::nullopt);
    }
    // Creating a link fails while its name is taken, so the last receipt has to go first.
    QFile::remove(receiptPath());
    // The linked file holds a small valid object, so the nullopt below is due to the link alone.
    writeBytes(outside + u"/receipt.json"_s, "{\"status\":\"error\"}");
    std::filesystem::create_symlink(
        (outside + u"/receipt.json"_s).toStdString(), receiptPath().toStdString());
    EXPECT_EQ(store().readReceipt(envelope), std::nullopt);
}

TEST_F(ViewerTarnelBridgeStoreTest, RefusesToWriteThroughALinkAtTheTarget)
{
    store().initialize();
    // The second target does not exist. A check with exists() would report nothing there, because
    // it follows the link, and a plain write would then create the file outside.
    for (const QString &target : { outside + u"/notes.txt"_s, outside + u"/missing.txt"_s }) {
        SCOPED_TRACE(target.toStdString());
        // Removes the link of the previous round, not the file it leads to.
        QFile::remove(receiptPath());
        std::filesystem::create_symlink(target.toStdString(), receiptPath().toStdString());
        const std::map<QString, QByteArray> sentinel = treeOf(outside);
        EXPECT_EQ(messageOf([&] {
            store().write(receiptPath(), Json{ { "x", 1 } });
        }),
            u"Cilj povezave Tarnel ne sme biti preusmerjen."_s);
        EXPECT_EQ(treeOf(outside), sentinel);
    }
}

// The sibling program holds the receipt open while it reads it: the rename is tried eight
// times, 40 to 280 ms apart, and a failed write leaves the old receipt and no temporary file.
TEST_F(ViewerTarnelBridgeStoreTest, TriesTheRenameAgainWhileTheTargetIsHeld)
{
    // The two sides of the limit: after 7 refused renames the eighth succeeds, and with 8 refused
    // the last attempt fails too.
    for (const int heldRenames : { 7, 8 }) {
        SCOPED_TRACE(heldRenames);
        int renames = 0;
        std::chrono::milliseconds waited{ 0 };
        ViewerTarnelBridgeStore::Seams seams;
        // Adds up the delays without sleeping, so the test can check the total and still finish at
        // once.
        seams.wait = [&](std::chrono::milliseconds delay) { waited += delay; };
        seams.rename = [&](const QString &from, const QString &to) -> std::optional<OsError> {
            if (++renames <= heldRenames) {
                // Windows error 32 is the sharing violation, reported while another process has
                // the file open.
                return OsError::windows(32);
            }
            // This rename replaces an existing file, which is needed because the old receipt is
            // still at the target.
            std::filesystem::rename(from.toStdString(), to.toStdString());
            return std::nullopt;
        };
        store().initialize();
        // Gives the failing case something to preserve, and the succeeding case something to
        // replace.
        writeBytes(receiptPath(), "old");
        const ViewerTarnelBridgeStore bridge = store(seams);
        if (heldRenames == 7) {
            bridge.write(receiptPath(), Json{ { "new", true } });
            EXPECT_EQ(contentOf(receiptPath()), "{\"new\":true}");
        } else {
            try {
                bridge.write(receiptPath(), Json{ { "new", true } });
                ADD_FAILURE() << "written";
            } catch (const FileException &failure) {
                // The error of the refused rename reaches the caller unchanged.
                EXPECT_EQ(failure.osError(), OsError::windows(32));
            }
            EXPECT_EQ(contentOf(receiptPath()), "old");
        }
        EXPECT_EQ(renames, 8);
        // Seven waits lie between eight attempts, rising by 40 ms: 40 + 80 + 120 + 160 + 200 + 240
        // + 280 = 1120. The total is the same when the last attempt fails, so there is no wait
        // after it.
        EXPECT_EQ(waited, std::chrono::milliseconds(1120));
        EXPECT_EQ(receipts(), QStringList{ kRequestId + u".receipt.json"_s });
    }
}

} // namespace korvane::viewer_tarnel_bridge_store_test
