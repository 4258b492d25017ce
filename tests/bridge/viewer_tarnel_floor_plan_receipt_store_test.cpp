/*
 * Checks a store that remembers floor plans by their identities, with one small file for each.
 * commit writes the receipts and contains later reads them back, accepting a file only if it holds
 * exactly the identity's 64 characters and is not a link. Before it writes, commit asks a callback
 * whether the caller is still current, and a refusal stops it with a failure but keeps the
 * receipts already written. Most tests put a wrong file or link on the disk by hand and then ask
 * the store about it. The last one does the same to the user's private root folder, on which the
 * store relies.
 */
#include "bridge/floor_plans/viewer_tarnel_floor_plan_receipt_store.h"

#include "base/files.h"
#include "platform/app_paths.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace korvane {
namespace {

// Repeats one character to the full length of 64. The store accepts digits and lower-case letters
// such as 'a', but refuses 'A'.
QString identity(char digit)
{
    return QString(64, QChar::fromLatin1(digit));
}

// An empty result means that the call did not fail. Only a Failure is caught; any other exception
// escapes and fails the test.
template <typename Call>
QString messageOf(Call call)
{
    try {
        call();
    } catch (const Failure &failure) {
        return failure.message();
    }
    return QString();
}

// The root must stay declared before the store, whose initializer asks it for a path. The
// "receipts" folder does not exist yet at that point.
struct ReceiptFolder
{
    QTemporaryDir root;
    ViewerTarnelFloorPlanReceiptStore store{ UserDataFolder(
        root.filePath(QStringLiteral("receipts")), std::nullopt) };
};

TEST(ViewerTarnelFloorPlanReceiptStore, LiesInTheUsersOwnFolder)
{
    const ViewerTarnelFloorPlanReceiptStore store(
        AppPaths(PathPolicy::portable(), QStringLiteral("/home/ana/.local/share")));
    EXPECT_EQ(store.folder(),
        QStringLiteral("/home/ana/.local/share/Ostrel/KorvaneViewerDev/tarnel-plan-receipts-v1"));
    // Without local application data the shared temporary folder holds a root of the user's.
    const ViewerTarnelFloorPlanReceiptStore fallback(
        AppPaths(PathPolicy::portable(), std::nullopt));
    // An ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(fallback.userDataFolder().privateRoot());
    EXPECT_TRUE(fallback.folder().startsWith(*fallback.userDataFolder().privateRoot()));
}

TEST(ViewerTarnelFloorPlanReceiptStore, OnlyAnExactReceiptCountsAndCommitMendsOthers)
{
    ReceiptFolder folder;
    const QString id = identity('a');
    EXPECT_FALSE(folder.store.contains(id));
    // Nothing has been committed yet, so the test has to make the folder before it can place a
    // file there.
    createFolders(folder.store.folder());
    writeFileAtomically(folder.store.file(id), id.toUtf8() + '\n');
    EXPECT_FALSE(folder.store.contains(id)) << "65 bytes";

    // The malformed file already lies at the receipt's path, so commit must look at the content
    // and replace it, not just see that a file exists.
    folder.store.commit({ id }, [] { return true; });
    EXPECT_TRUE(folder.store.contains(id));
    QFile receipt(folder.store.file(id));
    ASSERT_TRUE(receipt.open(QIODevice::ReadOnly));
    EXPECT_EQ(receipt.readAll(), id.toUtf8());
    // Nothing is left of the write's own folder.
    EXPECT_EQ(QDir(folder.store.folder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 0);
}

TEST(ViewerTarnelFloorPlanReceiptStore, RefusesMalformedIdentities)
{
    ReceiptFolder folder;
    // The length is right, so the letter case alone makes this identity malformed. All three entry
    // points have to refuse it.
    const QString upper = QString(64, u'A');
    const QString expected = QString::fromUtf16(u"Neveljavna identiteta tlorisa.");
    EXPECT_EQ(messageOf([&] { folder.store.file(upper); }), expected);
    EXPECT_EQ(messageOf([&] { folder.store.contains(upper); }), expected);
    EXPECT_EQ(messageOf([&] { folder.store.commit({ upper }, [] { return true; }); }), expected);
}

TEST(ViewerTarnelFloorPlanReceiptStore, AStaleCallerKeepsTheReceiptsWrittenBefore)
{
    ReceiptFolder folder;
    const QStringList ids = { identity('1'), identity('2'), identity('3'), identity('4'),
        identity('5') };
    // Questions 1 to 4 are answered with true and cover the first two identities. Question 5 gets
    // false before anything is written for ids[2], and the later ones are not reached.
    int asked = 0;
    // Each identity asks twice; the third one's first question is the fifth.
    EXPECT_EQ(messageOf([&] { folder.store.commit(ids, [&] { return ++asked < 5; }); }),
        QString::fromUtf16(u"Projekt se je spremenil."));
    EXPECT_TRUE(folder.store.contains(ids[0]));
    EXPECT_TRUE(folder.store.contains(ids[1]));
    EXPECT_FALSE(folder.store.contains(ids[2]));
    EXPECT_FALSE(folder.store.contains(ids[4]));

    int consulted = 0;
    // With no identities there is nothing to write, so the callback must not be asked at all.
    folder.store.commit({}, [&] { return ++consulted > 0; });
    EXPECT_EQ(consulted, 0);
}

TEST(ViewerTarnelFloorPlanReceiptStore, AReceiptReachedThroughALinkDoesNotCount)
{
    ReceiptFolder folder;
    const QString id = identity('c');
    createFolders(folder.store.folder());
    const QString elsewhere = folder.root.filePath(QStringLiteral("planted"));
    // The content is a correct receipt, so only the link can be the reason for the refusal.
    writeFileAtomically(elsewhere, id.toUtf8());
    ASSERT_TRUE(QFile::link(elsewhere, folder.store.file(id)));
    EXPECT_FALSE(folder.store.contains(id));
}

TEST(UserDataFolder, APlantedPrivateRootIsRefused)
{
    QTemporaryDir temp;
    const QString other = temp.filePath(QStringLiteral("other"));
    ASSERT_TRUE(QDir().mkdir(other));
    const QString root = temp.filePath(QStringLiteral("Ostrel-1000"));
    // The private root is itself a link to another existing folder, so a write below it would land
    // in that folder.
    ASSERT_TRUE(QFile::link(other, root));
    const UserDataFolder folder(root + QStringLiteral("/KorvaneViewerDev/receipts"), root);
    EXPECT_FALSE(folder.isUsable());
    EXPECT_THROW(folder.prepare(), FileException);
    // Refusing is not enough: prepare must also not have created anything on the far side of the
    // link before it threw.
    EXPECT_FALSE(QDir(other + QStringLiteral("/KorvaneViewerDev")).exists());

    const ViewerTarnelFloorPlanReceiptStore store(folder);
    // Reading answers quietly that there is no receipt, while writing reports the failure.
    EXPECT_FALSE(store.contains(identity('d')));
    EXPECT_THROW(store.commit({ identity('d') }, [] { return true; }), FileException);
}

} // namespace
} // namespace korvane
