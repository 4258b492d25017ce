/*
 * Runs the file-backed journal against a real temporary folder and checks both what save() leaves
 * on disk and what load() and pendingForOwner() make of it. Tests write through one store and
 * often read through a fresh one from newStore(), so the answer has to come from the files.
 * Expected drafts go through asLoaded(), because a loaded draft points to the stored blobs and not
 * to the photos it was saved from. Some tests change the folder between two calls, by renaming,
 * rewriting or deleting files, to reach states that plain saving would not produce.
 */
#include "base/files.h"
#include "base/sha256.h"
#include "editing/drafts/draft_store_test_support.h"

#include <QFile>
#include <QRegularExpression>

using namespace korvane;
using namespace korvane::testing;

namespace {

// Uses EXPECT because gtest's ASSERT macros need a void function. After a failed open the empty
// bytes still go on to parseJson().
Json readJsonFile(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return parseJson(file.readAll());
}

// Keys come in iteration order, and the lists they are compared with are not alphabetical, so
// these checks pin the order in which fields are written as well as their names.
std::vector<std::string> keysOf(const Json &object)
{
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it) {
        keys.push_back(it.key());
    }
    return keys;
}

} // namespace

TEST_F(DraftStoreTest, BuiltOnlyInTheLocalApplicationDataFolder)
{
    const auto store = newStore();
    EXPECT_EQ(store->rootFolder(), root());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^window-\\d+-\\d+-\\d+$"))
                    .match(store->writerId())
                    .hasMatch())
        << store->writerId().toStdString();
    // Two stores of one process must differ as well: with the same writer id they would end up in
    // the same scope.
    EXPECT_NE(newStore()->writerId(), store->writerId());

    // With no local folder given, the factory has to throw rather than choose some other place for
    // the drafts.
    try {
        FileViewerDraftStore::forCurrentChannel(AppPaths(PathPolicy::portable(), std::nullopt));
        FAIL() << "a store without a local application-data folder";
    } catch (const FileException &failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("Lokalna shramba ni na voljo."));
    }
}

// A draft with an upload, a new capture and a capture without a saved photo comes back whole,
// in the layout other windows read.
TEST_F(DraftStoreTest, SavedDraftLoadsBackFromItsScopeFolder)
{
    const auto store = newStore();
    ViewerEditDraft draft = oneCaptureDraft(draftScope(), QStringLiteral("kuhinja"));
    // The new capture has photo 3 on both sides, while the first capture has photos 1 and 2. With
    // the package that makes four blobs.
    const ViewerCapture added = draftSide(QStringLiteral("capture-new"), photo(3));
    draft.captures.append(draftCapture(added, added, true));
    // Cleared before the upload copies this capture below, so the missing digest is tested in both
    // lists.
    draft.captures[0].locallySavedPhotoSha256.reset();
    const DraftPhoto package = photo(9, 1000);
    draft.upload = ViewerDraftUpload{ package.path, package.sha256, package.byteLength,
        Instant::fromMilliseconds(1736000000123), QString(64, u'c'), { draft.captures[0] } };

    // Taken before the save, so it is a lower bound for the sequence checked further down.
    const Instant savedAfter = Instant::now();
    store->save(draft);
    EXPECT_EQ(store->load(draft.scope), asLoaded(draft));
    EXPECT_EQ(newStore()->load(draft.scope), asLoaded(draft)) << "another window reads it too";

    const QString folder = scopeFolder(draft.scope);
    EXPECT_EQ(filesIn(folder, QStringLiteral("writer.lease")).size(), 1);
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("/writer.lease")).size(), 0);
    const QStringList generations = filesIn(folder, QStringLiteral("*.json"));
    ASSERT_EQ(generations.size(), 1);
    // The first number is 20 digits wide, enough for any non-negative 64-bit value (at most 19
    // digits), so sorting by name sorts by stamp.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{20}-\\d{8}-\\d+\\.json$"))
                    .match(generations[0])
                    .hasMatch())
        << generations[0].toStdString();
    QStringList blobs = { photo(1).sha256, photo(2).sha256, photo(3).sha256,
        package.sha256 + QStringLiteral(".korvane") };
    // Digests fall in no useful order, while filesIn() returns names sorted.
    blobs.sort();
    EXPECT_EQ(filesIn(folder + QStringLiteral("/blobs")), blobs);

    const Json generation = readJsonFile(folder + u'/' + generations[0]);
    EXPECT_EQ(keysOf(generation), (std::vector<std::string>{ "payload", "sha256" }));
    // The payload is JSON text kept as a string inside the outer object. The digest covers exactly
    // those bytes, so it can be checked without writing the payload again in the same form.
    const std::string payloadText = generation["payload"].get<std::string>();
    EXPECT_EQ(
        qStringFromJson(generation["sha256"]), sha256Hex(QByteArray::fromStdString(payloadText)));
    const Json payload = parseJson(std::string_view(payloadText));
    EXPECT_EQ(keysOf(payload),
        (std::vector<std::string>{
            "schemaVersion", "scope", "baseRevisionSha256", "captures", "upload", "sequence" }));
    EXPECT_EQ(payload["schemaVersion"], 1);
    EXPECT_GE(payload["sequence"].get<qint64>(), savedAfter.microsecondsSinceEpoch)
        << "the clock, with nothing listed before it";
    EXPECT_EQ(payload["upload"]["blob"], package.sha256.toStdString() + ".korvane");
    // 1736000000123 ms is 1736000000 s and 123 ms; the fraction has to survive.
    EXPECT_EQ(payload["upload"]["projectUpdatedAt"], "2025-01-04T14:13:20.123Z");
    EXPECT_EQ(keysOf(payload["captures"][0]),
        (std::vector<std::string>{ "base", "current", "locallySavedDocument",
            "locallySavedPhotoSha256", "isNewCapture" }));
    // A missing digest is written as null and its key stays, so the list of fields is the same for
    // each capture.
    EXPECT_TRUE(payload["captures"][0]["locallySavedPhotoSha256"].is_null());
    EXPECT_EQ(keysOf(payload["captures"][0]["current"]),
        (std::vector<std::string>{ "capture", "mediaType", "byteLength", "sha256", "blob" }));
    // A photo's blob is named by its bare digest; only the package's name carries an extension.
    EXPECT_EQ(payload["captures"][0]["current"]["blob"], photo(2).sha256.toStdString());
}

TEST_F(DraftStoreTest, KeepsTwoGenerationsAndARemovalHidesTheOlderDraft)
{
    const auto store = newStore();
    const ViewerDraftScope scope = draftScope();
    for (const char *note : { "first", "second", "third" }) {
        store->save(oneCaptureDraft(scope, QString::fromUtf8(note)));
    }
    const QString folder = scopeFolder(scope);
    // Three saves leave two files, so "first" is gone by now.
    EXPECT_EQ(filesIn(folder, QStringLiteral("*.json")).size(), 2);
    EXPECT_EQ(store->load(scope), asLoaded(oneCaptureDraft(scope, QStringLiteral("third"))));

    store->remove(scope);
    const QStringList generations = filesIn(folder, QStringLiteral("*.json"));
    // The removal is a generation of its own. It takes the place of "second", so the two files are
    // now "third" and the removal.
    ASSERT_EQ(generations.size(), 2);
    const Json older =
        parseJson(readJsonFile(folder + u'/' + generations[0])["payload"].get<std::string>());
    EXPECT_TRUE(older.contains("captures")) << "the older draft generation is still on disk";
    // load() has to stop at the newest generation. Falling back to the older one, which is still
    // readable, would bring a removed draft back.
    EXPECT_EQ(store->load(scope), std::nullopt);
    EXPECT_EQ(newStore()->load(scope), std::nullopt);
    EXPECT_TRUE(newStore()->pendingForOwner(kDraftOwnerId).isEmpty());
    EXPECT_FALSE(filesIn(folder + QStringLiteral("/blobs")).isEmpty()) << "blobs stay";

    // A removal does not close the scope: a later save is newer than it and shows again.
    store->save(oneCaptureDraft(scope, QStringLiteral("again")));
    EXPECT_EQ(store->load(scope), asLoaded(oneCaptureDraft(scope, QStringLiteral("again"))));
}

TEST_F(DraftStoreTest, PendingDraftsOfEveryWriterOfTheOwner)
{
    const auto first = newStore();
    const auto second = newStore();
    const ViewerEditDraft mine =
        oneCaptureDraft(draftScope(first->writerId()), QStringLiteral("a"));
    const ViewerEditDraft theirs =
        oneCaptureDraft(draftScope(second->writerId()), QStringLiteral("b"));
    // The same writer as the first draft but another owner, so only the owner can keep it out of
    // the list.
    const ViewerEditDraft otherOwner = oneCaptureDraft(
        draftScope(first->writerId(), QStringLiteral("owner-2")), QStringLiteral("c"));
    // This writer id belongs to neither store; the first one saves and removes the draft for it.
    const ViewerEditDraft removed =
        oneCaptureDraft(draftScope(QStringLiteral("gone")), QStringLiteral("d"));
    first->save(mine);
    second->save(theirs);
    first->save(otherOwner);
    first->save(removed);
    first->remove(removed.scope);
    EXPECT_NE(scopeFolder(mine.scope), scopeFolder(theirs.scope));

    // Writer ids are made at run time, so both lists are sorted by them before they are compared.
    QList<ViewerEditDraft> pending = newStore()->pendingForOwner(kDraftOwnerId);
    std::sort(pending.begin(), pending.end(),
        [](const auto &a, const auto &b) { return a.scope.writerId < b.scope.writerId; });
    QList<ViewerEditDraft> expected = { asLoaded(mine), asLoaded(theirs) };
    std::sort(expected.begin(), expected.end(),
        [](const auto &a, const auto &b) { return a.scope.writerId < b.scope.writerId; });
    EXPECT_EQ(pending, expected);

    // A folder renamed by hand no longer matches its scope's key.
    ASSERT_TRUE(QDir().rename(scopeFolder(theirs.scope), root() + QStringLiteral("/renamed")));
    EXPECT_EQ(newStore()->pendingForOwner(kDraftOwnerId), QList<ViewerEditDraft>{ asLoaded(mine) });
    // An owner without drafts gets an empty list, not a failure.
    EXPECT_TRUE(newStore()->pendingForOwner(QStringLiteral("nobody")).isEmpty());
}

// A generation written before writer ids existed belongs to the writer "default".
TEST_F(DraftStoreTest, ScopeWithoutWriterIdIsTheDefaultWriter)
{
    const ViewerEditDraft draft =
        oneCaptureDraft(draftScope(QStringLiteral("default")), QStringLiteral("x"));
    newStore()->save(draft);
    const QString folder = scopeFolder(draft.scope);
    const QString generation = folder + u'/' + filesIn(folder, QStringLiteral("*.json")).first();
    Json payload = parseJson(readJsonFile(generation)["payload"].get<std::string>());
    // The folder keeps the name it got for the writer "default", so the draft is found only if the
    // missing id is read as exactly that.
    payload["scope"].erase("writerId");
    const std::string text = writeJson(payload);
    // The digest is worked out again over the edited text, since the old one would no longer
    // match. Writing under the same name keeps this the scope's only generation.
    writeFileAtomically(generation,
        writeJsonBytes(Json{ { "payload", text },
            { "sha256", sha256Hex(QByteArray::fromStdString(text)).toStdString() } }));

    EXPECT_EQ(newStore()->load(draft.scope), asLoaded(draft));
    EXPECT_EQ(
        newStore()->pendingForOwner(kDraftOwnerId), QList<ViewerEditDraft>{ asLoaded(draft) });
}

TEST_F(DraftStoreTest, SamePhotoIsStoredOnceAndNotHashedAgain)
{
    const auto store = newStore();
    const ViewerCapture side = draftSide(QStringLiteral("capture-1"), photo(5));
    const ViewerCapture other =
        draftSide(QStringLiteral("capture-2"), photo(5), { QStringLiteral("n") });
    const ViewerEditDraft draft =
        editDraft(draftScope(), { draftCapture(side, side), draftCapture(other, other) });
    store->save(draft);
    store->save(draft);
    // Four sides and two saves all name the same digest, which leaves one blob.
    EXPECT_EQ(filesIn(scopeFolder(draft.scope) + QStringLiteral("/blobs")),
        QStringList{ photo(5).sha256 });

    // Once stored, the photo's source may go: the blob serves.
    ASSERT_TRUE(QFile::remove(photo(5).path));
    // With the source gone this save can succeed only by finding the blob under the photo's
    // digest; reading the photo again would fail.
    EXPECT_NO_THROW(store->save(draft));
    EXPECT_EQ(store->load(draft.scope), asLoaded(draft));
}

// Names keep growing when the clock steps back: a generation from the far future is followed
// by its stamp plus one.
TEST_F(DraftStoreTest, GenerationStampsKeepGrowingWhenTheClockStepsBack)
{
    const auto store = newStore();
    const ViewerDraftScope scope = draftScope();
    store->save(oneCaptureDraft(scope, QStringLiteral("now")));
    const QString folder = scopeFolder(scope);
    const QString written = folder + u'/' + filesIn(folder, QStringLiteral("*.json")).first();
    // This stamp is far ahead of today's clock in microseconds (about 1.7e15) and still below the
    // 64-bit limit of about 9.2e18, so adding one does not overflow.
    ASSERT_TRUE(
        QFile::rename(written, folder + QStringLiteral("/05000000000000000000-00000000-7.json")));

    store->save(oneCaptureDraft(scope, QStringLiteral("later")));
    const QStringList generations = filesIn(folder, QStringLiteral("*.json"));
    ASSERT_EQ(generations.size(), 2);
    // Only the stamp and the number after it are fixed; the last number is left open.
    EXPECT_TRUE(generations[1].startsWith(QStringLiteral("05000000000000000001-00000001-")))
        << generations[1].toStdString();
    // A stamp taken from the clock alone would sort before the renamed file, and load() would then
    // return "now".
    EXPECT_EQ(store->load(scope), asLoaded(oneCaptureDraft(scope, QStringLiteral("later"))));
}

// A draft that does not hold together is refused before anything is written.
TEST_F(DraftStoreTest, InconsistentDraftIsRefusedAndNothingIsWritten)
{
    struct Case
    {
        const char *name;
        // Gets a fresh, consistent draft and breaks one thing in it.
        std::function<void(ViewerEditDraft &)> breakIt;
        QString message;
    };
    const QString notOfProject = QStringLiteral("Osnutek ne pripada projektu.");
    const QString failedCheck = QStringLiteral("Vir osnutka ni prestal SHA-256 preverjanja.");
    const Case cases[] = {
        { "capture of another project",
            [](ViewerEditDraft &d) {
                d.captures[0].current.capture.projectId = QStringLiteral("p2");
            },
            notOfProject },
        { "base of another project",
            [](ViewerEditDraft &d) { d.captures[0].base.capture.projectId = QStringLiteral("p2"); },
            notOfProject },
        { "base and current of different captures",
            [](ViewerEditDraft &d) { d.captures[0].base.capture.id = QStringLiteral("capture-9"); },
            notOfProject },
        { "saved document of another capture",
            [](ViewerEditDraft &d) {
                d.captures[0].locallySavedDocument.captureId = QStringLiteral("capture-9");
            },
            notOfProject },
        { "upper-case SHA-256",
            [](ViewerEditDraft &d) {
                // Both sides hold the same photo and are changed alike. A side left valid could
                // have its photo stored before the other is refused, and the check for an empty
                // blob folder would then mean nothing.
                for (ViewerCapture *side : { &d.captures[0].base, &d.captures[0].current }) {
                    side->sha256 = side->sha256.toUpper();
                }
            },
            QStringLiteral("Neveljaven SHA-256 osnutka.") },
        { "photo that does not match its SHA-256",
            [](ViewerEditDraft &d) {
                for (ViewerCapture *side : { &d.captures[0].base, &d.captures[0].current }) {
                    // Well formed, so the refusal has to come from comparing the digest with the
                    // photo's content and not from the check of its form.
                    side->sha256 = QString(64, u'0');
                }
            },
            failedCheck },
        { "photo of another length",
            [](ViewerEditDraft &d) {
                for (ViewerCapture *side : { &d.captures[0].base, &d.captures[0].current }) {
                    // The digest still matches the photo here; the recorded length alone must be
                    // enough for a refusal.
                    side->byteLength += 1;
                }
            },
            failedCheck },
        { "missing photo",
            [](ViewerEditDraft &d) {
                for (ViewerCapture *side : { &d.captures[0].base, &d.captures[0].current }) {
                    // A photo that cannot be read is reported with the same FormatException as one
                    // with the wrong content, not with a file error.
                    side->sourcePath += QStringLiteral(".gone");
                }
            },
            failedCheck },
        { "upload with an upper-case SHA-256",
            [](ViewerEditDraft &d) {
                // The captures are sound in this case, so their photo could be stored. The empty
                // blob folder checked below shows that the upload is examined before anything is
                // written.
                d.upload = ViewerDraftUpload{ d.captures[0].current.sourcePath,
                    d.captures[0].current.sha256.toUpper(), d.captures[0].current.byteLength,
                    Instant(), QString(64, u'c'), {} };
            },
            QStringLiteral("Neveljaven SHA-256 osnutka.") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own scope, so files left by one cannot show up in the checks of
        // another.
        const ViewerDraftScope scope = draftScope(QString::fromUtf8(c.name));
        ViewerEditDraft draft = oneCaptureDraft(scope, QStringLiteral("x"));
        draft.captures[0].base = draft.captures[0].current; // a single photo to store
        c.breakIt(draft);
        try {
            // Only FormatException is caught. Any other exception leaves the test body, and gtest
            // reports it as a failure.
            newStore()->save(draft);
            ADD_FAILURE() << "saved";
        } catch (const FormatException &failure) {
            EXPECT_EQ(failure.message(), c.message);
        }
        const QString folder = scopeFolder(scope);
        // These checks also hold when the scope's folder was never made, as filesIn() then returns
        // nothing.
        EXPECT_TRUE(filesIn(folder, QStringLiteral("*.json")).isEmpty());
        EXPECT_TRUE(filesIn(folder, QStringLiteral("*.pending")).isEmpty());
        EXPECT_TRUE(filesIn(folder + QStringLiteral("/blobs")).isEmpty());
    }
}
