/*
 * Checks how export files get their names, from cleaning one stem to naming the photos of a whole
 * package. The cases go from the inside out: the stem and extension rules, then the allocator that
 * numbers repeats and keeps a name within 160 UTF-16 units, then the choice of labels from client,
 * project, space, room and photo. Nothing is read or written on disk, since the names come from
 * the package's data. The last test feeds random stems through one allocator per extension length
 * and checks the rules together.
 */
#include "base/service_failures.h"
#include "model/viewer_project_package.h"
#include "workspace/export/viewer_export_file_names.h"
#include "workspace/export/viewer_export_name_allocator.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QSet>

using namespace korvane;

namespace {

// The budget counts UTF-16 units, not characters, and an emoji takes two of them.
struct StemCase
{
    QString text;
    int budget;
    QString expected;
};

KorvaneCapture photo(const QString &id, const QString &photoName, const QString &roomName = {})
{
    KorvaneCapture capture;
    capture.id = id;
    capture.photoName = photoName;
    capture.roomName = roomName;
    return capture;
}

ViewerProjectPackage packageOf(const QList<KorvaneCapture> &captures, const QString &client = {},
    const QString &name = QStringLiteral("Hiša"))
{
    ViewerProjectPackage package;
    package.project.clientName = client;
    package.project.name = name;
    // The order is kept because repeated names are numbered in package order.
    for (const KorvaneCapture &capture : captures) {
        package.captures.append(ViewerCapture{ .capture = capture });
    }
    return package;
}

} // namespace

TEST(ExportFileNames, SanitizeStemCases)
{
    // With 99 units taken, an emoji would end at 101 and is dropped whole instead of being cut in
    // half; after 98 it ends at exactly 100 and stays.
    const QString ninetyNine(99, u'a');
    // A Windows device name gets an underscore when it is the part before the first dot, whatever
    // its case and with blanks after it ignored: lpt3 and COM¹ count, COM0, LPT10 and CONSOLE do
    // not. Forbidden characters, controls and runs of white space become one blank, while a lone
    // surrogate vanishes without one. The cut comes before the last trim: abc.def in 4 units is
    // first "abc." and then "abc".
    const QList<StemCase> cases = {
        { QStringLiteral("Kuhinja: zahod."), 100, QStringLiteral("Kuhinja zahod") },
        { QStringLiteral("CON"), 100, QStringLiteral("_CON") },
        { QStringLiteral("con.txt"), 100, QStringLiteral("_con.txt") },
        { QStringLiteral("CONSOLE"), 100, QStringLiteral("CONSOLE") },
        { QStringLiteral("CONIN$"), 100, QStringLiteral("_CONIN$") },
        { QStringLiteral("conout$.txt"), 100, QStringLiteral("_conout$.txt") },
        { QStringLiteral("COM\u00B9"), 100, QStringLiteral("_COM\u00B9") },
        { QStringLiteral("lpt3  .x"), 100, QStringLiteral("_lpt3 .x") },
        { QStringLiteral("COM0"), 100, QStringLiteral("COM0") },
        { QStringLiteral("LPT10"), 100, QStringLiteral("LPT10") },
        { QStringLiteral(" . .. "), 100, QString() },
        { QStringLiteral("a\u202Eb\u0001\u001Fc\u2066d"), 100, QStringLiteral("a b c d") },
        { QStringLiteral("Ana\u00A0\u2003 \t\nBor\u3000"), 100, QStringLiteral("Ana Bor") },
        { QStringLiteral("a<b>c|d?e*f\"g/h\\i"), 100, QStringLiteral("a b c d e f g h i") },
        { ninetyNine + QStringLiteral("\U0001F600"), 100, ninetyNine },
        { ninetyNine.left(98) + QStringLiteral("\U0001F600"), 100,
            ninetyNine.left(98) + QStringLiteral("\U0001F600") },
        { QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b") + QChar(0xDC00), 100,
            QStringLiteral("ab") },
        { QStringLiteral("abc.def"), 4, QStringLiteral("abc") },
        { QStringLiteral("ab cd"), 3, QStringLiteral("ab") },
    };
    for (const StemCase &entry : cases) {
        SCOPED_TRACE(entry.text.toStdString());
        EXPECT_EQ(ViewerExportFileNames::sanitizeStem(entry.text, entry.budget), entry.expected);
    }
    // A budget of 0 is refused by an exception and not answered with an empty stem, which is the
    // result for text of dots and blanks.
    EXPECT_THROW(ViewerExportFileNames::sanitizeStem(QStringLiteral("a"), 0), ArgumentFailure);
}

TEST(ExportFileNames, ExtensionsAreNormalisedOrRefused)
{
    EXPECT_EQ(ViewerExportFileNames::extension(QStringLiteral(".PNG")), QStringLiteral("png"));
    EXPECT_EQ(ViewerExportFileNames::extension(QStringLiteral(" jpg ")), QStringLiteral("jpg"));
    // Ten characters are the longest accepted extension; the eleven of abcdefghijk are refused
    // below.
    EXPECT_EQ(ViewerExportFileNames::extension(QStringLiteral("abcdefghij")),
        QStringLiteral("abcdefghij"));
    for (const QString &refused : { QStringLiteral("tar.gz"), QStringLiteral("abcdefghijk"),
             QString(), QStringLiteral(".."), QStringLiteral("ž"), QStringLiteral("p g") }) {
        SCOPED_TRACE(refused.toStdString());
        // Caught by hand and not with EXPECT_THROW, because the message is checked as well.
        try {
            ViewerExportFileNames::extension(refused);
            ADD_FAILURE() << "accepted";
        } catch (const ArgumentFailure &failure) {
            EXPECT_EQ(failure.message(), QStringLiteral("Neveljavna končnica izvoza."));
        }
    }
}

TEST(ExportFileNames, AllocatorNumbersWithoutRegardToCase)
{
    ViewerExportNameAllocator allocator;
    EXPECT_EQ(allocator.nextName(QStringLiteral("png"), QString()), QStringLiteral("Izvoz.png"));
    EXPECT_EQ(allocator.nextName(QStringLiteral("png"), QStringLiteral("Kuhinja")),
        QStringLiteral("Kuhinja.png"));
    EXPECT_EQ(allocator.nextName(QStringLiteral("png"), QStringLiteral("Kuhinja")),
        QStringLiteral("Kuhinja (2).png"));
    // The count ignores case, as on file systems where Kuhinja.png and kuhinja.png are one file,
    // but the name keeps the case it was asked with.
    EXPECT_EQ(allocator.nextName(QStringLiteral("PNG"), QStringLiteral("kuhinja")),
        QStringLiteral("kuhinja (3).png"));
}

TEST(ExportFileNames, LongStemsFillTheBudgetExactly)
{
    ViewerExportNameAllocator allocator;
    const QString stem(200, u'x');
    const QString first = allocator.nextName(QStringLiteral("png"), stem);
    EXPECT_EQ(first, QString(156, u'x') + QStringLiteral(".png"));
    EXPECT_EQ(first.size(), 160);
    // The stem makes room for the number: 152 units, 4 for " (2)" and 4 for ".png" are 160 again,
    // as 156 and 4 were.
    EXPECT_EQ(allocator.nextName(QStringLiteral("png"), stem),
        QString(152, u'x') + QStringLiteral(" (2).png"));
}

TEST(ExportFileNames, LabelsThatSayNothingAreSkipped)
{
    // UUIDs, camera names with a counter, picker names, 24 hexadecimal digits and bare dots: names
    // that a device or program gives, with or without an extension.
    const QStringList nothing = {
        QStringLiteral("0b7f3c1e-9a2d-4c5e-8f10-123456789abc.jpg"),
        QStringLiteral("0B7F3C1E-9A2D-4C5E-8F10-123456789ABC"),
        QStringLiteral("IMG_0042"),
        QStringLiteral("img0042"),
        QStringLiteral("DSC 1234"),
        QStringLiteral("PXL_20240301"),
        QStringLiteral("image_picker7"),
        QStringLiteral("image_picker_0123abcd-77"),
        QStringLiteral("capture-0123456789abcdef01234567"),
        QStringLiteral("0123456789abcdef01234567.png"),
        QStringLiteral(" .. "),
    };
    for (const QString &text : nothing) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(ViewerExportFileNames::meaningfulLabel(text), std::nullopt);
    }
    // Near misses: a letter after IMG, 23 hexadecimal digits instead of 24, and a long s (U+017F),
    // which Unicode case folding would turn into the s of DSC.
    const QStringList kept = { QStringLiteral("Kuhinja"), QStringLiteral("IMGx"),
        QStringLiteral("Image of kitchen"), QStringLiteral("0123456789abcdef0123456"),
        QStringLiteral("D\u017FC_1") };
    for (const QString &text : kept) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(ViewerExportFileNames::meaningfulLabel(text), text);
    }
    EXPECT_EQ(ViewerExportFileNames::meaningfulLabel(std::nullopt), std::nullopt);
}

TEST(ExportFileNames, ProjectStemsAndFiles)
{
    struct Case
    {
        QString client;
        QString name;
        QString stem;
    };
    // A project name equal to the client's but for case is not repeated. IMG_1 and blanks say
    // nothing, which leaves the fallback Projekt.
    const QList<Case> cases = {
        { QStringLiteral("Ana"), QStringLiteral("ana"), QStringLiteral("Ana") },
        { QString(), QStringLiteral("Hiša"), QStringLiteral("Hiša") },
        { QStringLiteral("Ana"), QStringLiteral("Hiša"), QStringLiteral("Ana - Hiša") },
        { QStringLiteral("IMG_1"), QStringLiteral("  "), QStringLiteral("Projekt") },
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.stem.toStdString());
        const ViewerProjectPackage package = packageOf({}, entry.client, entry.name);
        EXPECT_EQ(ViewerExportFileNames::projectStem(package), entry.stem);
        EXPECT_EQ(ViewerExportFileNames::projectFileName(
                      package, QStringLiteral("Poročilo"), QStringLiteral("pdf")),
            entry.stem + QStringLiteral(" - Poročilo.pdf"));
    }
}

TEST(ExportFileNames, PhotoNamesFollowThePackage)
{
    KorvaneCapture plan = photo(QStringLiteral("c1"), QStringLiteral("IMG_0001.jpg"));
    // Without a photo name, the kind names the floor plan, and a null package adds no project
    // part.
    plan.photoName.reset();
    plan.kind = KorvaneCaptureKind::floorPlan;
    EXPECT_EQ(ViewerExportFileNames::photoFileName(plan, QStringLiteral("pdf"), nullptr),
        QStringLiteral("Tloris.pdf"));

    const KorvaneCapture first =
        photo(QStringLiteral("a"), QStringLiteral("Stena.JPG"), QStringLiteral("Kopalnica"));
    const KorvaneCapture second =
        photo(QStringLiteral("b"), QStringLiteral("stena.png"), QStringLiteral("kopalnica"));
    const ViewerProjectPackage package = packageOf({ first, second }, QStringLiteral("Ana"));
    // Asked for alone, the second photo still gets the (2) it has in the package, where it differs
    // from the first only in case and dropped extension.
    EXPECT_EQ(ViewerExportFileNames::photoFileName(second, QStringLiteral("png"), &package),
        QStringLiteral("Ana - kopalnica - stena (2).png"));
    // The request is in reverse, yet the (2) stays with the second photo: numbers follow the
    // package, not the request.
    EXPECT_EQ(
        ViewerExportFileNames::photoFileNames({ second, first }, QStringLiteral("jpg"), &package),
        (QStringList{ QStringLiteral("Ana - kopalnica - stena (2).jpg"),
            QStringLiteral("Ana - Kopalnica - Stena.jpg") }));
    // A photo asked for twice must still give two file names.
    EXPECT_EQ(
        ViewerExportFileNames::photoFileNames({ first, first }, QStringLiteral("png"), &package),
        (QStringList{ QStringLiteral("Ana - Kopalnica - Stena.png"),
            QStringLiteral("Ana - Kopalnica - Stena (2).png") }));

    // The space's name comes first; a project-root folder names nothing.
    ViewerProjectPackage structured = packageOf({}, QString(), QStringLiteral("IMG_9"));
    structured.spaces.append(
        KorvaneSpace{ .id = QStringLiteral("s"), .name = QStringLiteral("Dnevna") });
    structured.folders.append(KorvaneFolder{
        .id = QStringLiteral("root"), .name = QStringLiteral("Vse"), .isProjectRoot = true });
    KorvaneCapture inSpace =
        photo(QStringLiteral("x"), QStringLiteral("IMG_2.jpg"), QStringLiteral("Soba"));
    inSpace.spaceId = QStringLiteral("s");
    KorvaneCapture inRoot = photo(QStringLiteral("y"), QStringLiteral("PXL_1.jpg"));
    inRoot.folderId = QStringLiteral("root");
    // The project name IMG_9 and both photo names say nothing. The first photo is left with its
    // space, which also displaces the room Soba; the second has nothing usable and takes the
    // fallback.
    EXPECT_EQ(ViewerExportFileNames::photoFileNames(
                  { inSpace, inRoot }, QStringLiteral("png"), &structured),
        (QStringList{ QStringLiteral("Dnevna.png"), QStringLiteral("Fotografija.png") }));
}

TEST(ExportFileNames, NamesStayWithinBudgetSafeAndUnique)
{
    // The pool holds both halves of surrogate pairs, so random stems can contain whole pairs as
    // well as lone halves, besides forbidden and direction characters and the letters of CON.
    const QList<QChar> pool = { u'a', u'Z', u'ž', u' ', u'.', u':', u'?', u'*', u'\\',
        QChar(0x202E), QChar(0x2067), QChar(0x0007), QChar(0x009B), QChar(0x00A0), QChar(0xD83D),
        QChar(0xDE00), QChar(0xDC00), u'C', u'O', u'N', u'$', u'1', u'(', u')' };
    // A fixed seed makes a failing name come up again on the next run.
    QRandomGenerator random(34);
    for (int extensionLength = 1; extensionLength <= 10; ++extensionLength) {
        const QString extension(extensionLength, u'q');
        ViewerExportNameAllocator allocator;
        QSet<QString> seen;
        for (int round = 0; round < 150; ++round) {
            QString stem;
            const int length = int(random.bounded(400));
            for (int index = 0; index < length; ++index) {
                stem.append(pool.at(int(random.bounded(pool.size()))));
            }
            // Every third round asks for the same stem, so the allocator has to number up to 50
            // within the 150 rounds.
            const QString name =
                allocator.nextName(extension, round % 3 == 0 ? QStringLiteral("same") : stem);
            SCOPED_TRACE(name.toStdString());
            EXPECT_LE(name.size(), 160);
            EXPECT_TRUE(name.endsWith(u'.' + extension));
            EXPECT_FALSE(seen.contains(name.toLower()));
            seen.insert(name.toLower());
            const QString stemPart = name.chopped(extension.size() + 1);
            EXPECT_FALSE(stemPart.endsWith(u'.') || stemPart.endsWith(u' '));
            for (qsizetype index = 0; index < name.size(); ++index) {
                const QChar unit = name.at(index);
                EXPECT_FALSE(QStringLiteral(":?*\\").contains(unit) || unit.unicode() < 0x20
                    || unit.unicode() == 0x202E || unit.unicode() == 0x2067
                    || unit.unicode() == 0x9B);
                if (unit.isHighSurrogate()) {
                    ASSERT_TRUE(index + 1 < name.size() && name.at(index + 1).isLowSurrogate());
                    // Steps over the low half just checked; otherwise the else branch would take
                    // it for a lone one.
                    ++index;
                } else {
                    EXPECT_FALSE(unit.isLowSurrogate());
                }
            }
        }
    }
}
