/*
 * Checks how project names become file names and how a download picks its place in a folder. A
 * name is first turned into a safe stem; the stem is then tried plain and with -2, -3 and so on
 * until a name is free or its file already holds the revision. Files are matched by content, and a
 * reservation occupies its name on disk, so the later checks depend on files left by the earlier
 * ones.
 */
#include "transfer/viewer_cloud_bulk_download_names.h"

#include "base/sha256.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace korvane::viewer_cloud_bulk_download_names_test {

using namespace Qt::StringLiterals;

TEST(ViewerCloudBulkDownloadNamesTest, StemsAreSafeOnEverySystem)
{
    const QString hundred(100, u'a');
    // After 99 letters this pair would fill units 100 and 101. A cut at 100 would split it, so the
    // whole pair is dropped and 99 letters remain.
    const QString pair = QString::fromUtf16(u"\U0001F3E0"); // two UTF-16 units
    // Trailing spaces and dots are removed after the cut to 100 units: 99 letters plus " y" is cut
    // to end in a space, which then goes too. Device names are recognised by the part before the
    // dot, in either case and with a space before the dot, but `com0` and `com10` are ordinary
    // names.
    const struct
    {
        QString name;
        QString stem;
    } cases[] = {
        { u"  Hiša: Novak/Kranj? "_s, u"Hiša_ Novak_Kranj_"_s },
        { u"<a>|\"b\\*"_s, u"_a___b__"_s },
        { u"a\u0001b\tc"_s, u"a_b_c"_s },
        { u"Stanovanje. . .."_s, u"Stanovanje"_s },
        { u" . .. "_s, u"Korvane-projekt"_s },
        { QString(), u"Korvane-projekt"_s },
        { u"NUL"_s, u"_NUL"_s },
        { u"Com7"_s, u"_Com7"_s },
        { u"lpt1"_s, u"_lpt1"_s },
        { u"nul.old"_s, u"_nul.old"_s },
        { u"aux .txt"_s, u"_aux .txt"_s },
        { u"com10"_s, u"com10"_s },
        { u"com0"_s, u"com0"_s },
        { u"console"_s, u"console"_s },
        { QString(150, u'x'), QString(100, u'x') },
        { QString(99, u'x') + pair + u"zz"_s, QString(99, u'x') },
        { QString(99, u'x') + u" y"_s, QString(99, u'x') },
        { QString(99, u'x') + u".y"_s, QString(99, u'x') },
        { hundred, hundred },
        // Named by the same rule as exports: every device name Windows knows, and no
        // invisible character that makes a name read as another.
        { u"COM\u00B9"_s, u"_COM\u00B9"_s },
        { u"LPT\u00B3"_s, u"_LPT\u00B3"_s },
        { u"CONIN$"_s, u"_CONIN$"_s },
        { u"conout$.korvane"_s, u"_conout$.korvane"_s },
        { u"Hiša\u202Eenavrok.exe"_s, u"Hiša_enavrok.exe"_s },
        { u"A\u2067B\u009BC\u007F"_s, u"A_B_C_"_s },
        { u".skrit"_s, u"skrit"_s },
    };
    for (const auto &[name, stem] : cases) {
        EXPECT_EQ(viewerCloudSafeFileStem(name), stem) << name.toStdString();
    }
}

// Sets only length and hash, which is all that matching a file needs.
ViewerCloudBackup revisionHolding(const QByteArray &bytes)
{
    ViewerCloudBackup revision;
    revision.byteLength = bytes.size();
    revision.sha256 = sha256Hex(bytes);
    return revision;
}

// A failed ASSERT_TRUE leaves only this helper, not the test that called it.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(ViewerCloudBulkDownloadNamesTest, ChoosesTheFirstFreeOrMatchingCandidate)
{
    QTemporaryDir folder;
    const QDir dir(folder.path());
    const ViewerCloudBackup revision = revisionHolding("paket");

    EXPECT_EQ(viewerCloudBulkDestinationFor(revision, folder.path(), u"Hiša"_s),
        (ViewerCloudBulkDestination{ dir.filePath(u"Hiša.korvane"_s), false }));

    // Both contents are 5 bytes long, so the length cannot tell them apart and the hash has to
    // decide.
    writeBytes(dir.filePath(u"Hiša.korvane"_s), "drugo");
    writeBytes(dir.filePath(u"Hiša-2.korvane"_s), "paket");
    EXPECT_EQ(viewerCloudBulkDestinationFor(revision, folder.path(), u"Hiša"_s),
        (ViewerCloudBulkDestination{ dir.filePath(u"Hiša-2.korvane"_s), true }));
    EXPECT_FALSE(viewerCloudFileMatches(dir.filePath(u"Hiša.korvane"_s), revision));
    // A file that does not exist counts as not matching rather than as an error.
    EXPECT_FALSE(viewerCloudFileMatches(dir.filePath(u"manjka.korvane"_s), revision));

    // A reservation creates the empty file, so the next choice passes it over.
    const ViewerCloudBackup other = revisionHolding("tretji");
    // The first two names hold other contents, so the third is the first free one.
    const ViewerCloudBulkDestination reserved =
        viewerCloudReserveBulkDestination(other, folder.path(), u"Hiša"_s);
    EXPECT_EQ(reserved, (ViewerCloudBulkDestination{ dir.filePath(u"Hiša-3.korvane"_s), false }));
    EXPECT_EQ(QFileInfo(reserved.file).size(), 0);
    EXPECT_EQ(viewerCloudBulkDestinationFor(other, folder.path(), u"Hiša"_s).file,
        dir.filePath(u"Hiša-4.korvane"_s));
    // Still the 5 bytes written above: choosing and reserving did not touch the occupied file.
    EXPECT_EQ(QFile(dir.filePath(u"Hiša.korvane"_s)).size(), 5);
}

} // namespace korvane::viewer_cloud_bulk_download_names_test
