/*
 * Runs the project export service on real photo files in a temporary folder and checks the folder
 * names, file names, progress steps and PDF text that come out. addPhoto writes a JPEG and
 * registers it in the fixture's package with its length and hash; run passes that package to the
 * service, so photos have to be added before it. failureOf turns a thrown Failure into its
 * message, and parentEntries shows what a run left on disk. The last test calls the report's text
 * helpers directly, without the service.
 */
#include "base/failure.h"
#include "base/sha256.h"
#include "export/export_fixture.h"
#include "support/event_waits.h"
#include "workspace/export/project_report_texts.h"
#include "workspace/export/viewer_project_export_service.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace korvane;
using namespace korvane::testing;

namespace {

// Stands in for the clock, so folder names can be foretold: this time becomes "20260305-140709".
// Two runs in one test also meet in the same second, which forces the numbered names.
const QDateTime kRunTime(QDate(2026, 3, 5), QTime(14, 7, 9));

class ProjectExportTest : public ::testing::Test
{
protected:
    // A photo file of the package and the item that exports it.
    ViewerProjectExportItem addPhoto(
        const QString &id, std::optional<QString> folderId = std::nullopt)
    {
        // The file, the length and the hash all come from these same bytes, so the package agrees
        // with the disk until a test alters the file.
        const QByteArray bytes = exportPhotoBytes(60, 40);
        const QString path = m_sources.filePath(id + QStringLiteral(".jpg"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.close();
        KorvaneCapture capture = exportCapture(id, 60, 40);
        capture.folderId = std::move(folderId);
        const ViewerCapture source{ .capture = capture,
            .sourcePath = path,
            .mediaType = QStringLiteral("image/jpeg"),
            .byteLength = bytes.size(),
            .sha256 = sha256Hex(bytes) };
        m_package.captures.append(source);
        // The capture is in the item twice, inside the source and on its own. A test can edit the
        // item's own one and leave the package as it was.
        return { .source = source, .capture = capture, .hiddenLineIds = {}, .overlayPainter = {} };
    }

    ViewerProjectExportResult run(const QList<ViewerProjectExportItem> &items,
        ViewerProjectExportMode mode, QList<ViewerProjectExportProgress> *progress = nullptr)
    {
        QFuture<ViewerProjectExportResult> future = m_service.exportCaptures(
            m_parent.path(), items, {}, mode,
            [progress](const ViewerProjectExportProgress &step) {
                if (progress) {
                    progress->append(step);
                }
            },
            m_package, true);
        // A failed wait is only recorded here. result() still blocks until the future is done and
        // rethrows an exception stored in it, which is how failures reach failureOf.
        EXPECT_TRUE(waitFor(future));
        return future.result();
    }

    QString failureOf(const QList<ViewerProjectExportItem> &items, ViewerProjectExportMode mode)
    {
        try {
            run(items, mode);
        } catch (const Failure &failure) {
            return failure.message();
        }
        // Returned when the run succeeds, so a comparison with an expected message fails with a
        // readable text.
        return QStringLiteral("(no failure)");
    }

    // Lists files and folders alike, so an empty list means that a failed run left neither.
    QStringList parentEntries() const
    {
        return QDir(m_parent.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

    QTemporaryDir m_sources;
    QTemporaryDir m_parent;
    ViewerProjectPackage m_package{ .project = KorvaneProject{ .name = QStringLiteral("H") } };
    ViewerProjectExportService m_service{ {}, {}, [] { return kRunTime; } };
};

QString fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

} // namespace

TEST_F(ProjectExportTest, NoItemsCreateNothing)
{
    // The empty selection has to be refused before the export folder is made, hence the check of
    // the parent folder afterwards.
    EXPECT_EQ(failureOf({}, ViewerProjectExportMode::annotatedPngs),
        QStringLiteral("Za izvoz izberi vsaj eno fotografijo."));
    EXPECT_TRUE(parentEntries().isEmpty());
}

TEST_F(ProjectExportTest, ImagesGoIntoANewFolderPerRunWithProgressFirst)
{
    const QList<ViewerProjectExportItem> items = { addPhoto(QStringLiteral("a")),
        addPhoto(QStringLiteral("b")), addPhoto(QStringLiteral("c")) };
    QList<ViewerProjectExportProgress> progress;
    const ViewerProjectExportResult first =
        run(items, ViewerProjectExportMode::annotatedJpgs, &progress);
    // The name is built from the project name, "Izvoz" and the clock's date and time down to the
    // second.
    EXPECT_EQ(fileName(first.directory), QStringLiteral("H - Izvoz - 20260305-140709"));
    ASSERT_EQ(progress.size(), 3);
    // There is one step per photo, counted from 1 and carrying the photo's label, so the first of
    // three is 1, 3, "Stena a".
    EXPECT_EQ(progress.first(), (ViewerProjectExportProgress{ 1, 3, QStringLiteral("Stena a") }));
    ASSERT_EQ(first.files.size(), 3);
    // Files come back in the order of the items: index 1 is photo "b".
    EXPECT_EQ(fileName(first.files.at(1)), QStringLiteral("H - Kuhinja - Stena b.jpg"));
    QFile written(first.files.at(0));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // JPEG data begins with these two bytes, so this checks the content and not just the file's
    // extension.
    EXPECT_TRUE(written.read(2) == "\xFF\xD8");

    // The same second again, and a plain file standing where the third name would go.
    const ViewerProjectExportResult second =
        run({ items.first() }, ViewerProjectExportMode::annotatedPngs);
    // The first run's folder holds the plain name, so numbering starts at 2.
    EXPECT_EQ(fileName(second.directory), QStringLiteral("H - Izvoz - 20260305-140709-2"));
    // An entry of any kind makes a name taken. With "-3" held by a file, the next run has to move
    // on to "-4" instead of failing or writing over it.
    QFile blocker(m_parent.filePath(QStringLiteral("H - Izvoz - 20260305-140709-3")));
    blocker.open(QIODevice::WriteOnly);
    blocker.close();
    const ViewerProjectExportResult third =
        run({ items.first() }, ViewerProjectExportMode::individualPdfs);
    EXPECT_EQ(fileName(third.directory), QStringLiteral("H - Izvoz - 20260305-140709-4"));
    EXPECT_TRUE(fileName(third.files.first()).endsWith(QStringLiteral(".pdf")));
}

TEST_F(ProjectExportTest, AChangedSourceFailsAndLeavesNoFolder)
{
    // The photo altered below is the second one, so work already done for the intact first photo
    // would show up as a left-over folder.
    const QList<ViewerProjectExportItem> items = { addPhoto(QStringLiteral("a")),
        addPhoto(QStringLiteral("b")) };
    QFile changed(items.at(1).source.sourcePath);
    // ReadWrite keeps the existing content; opening with WriteOnly alone would cut the file to
    // nothing and change its length.
    ASSERT_TRUE(changed.open(QIODevice::ReadWrite));
    // Overwrites the last three bytes only. The length still matches the package, so the checksum
    // alone can reveal the change.
    changed.seek(changed.size() - 3);
    changed.write("xyz"); // same length, other content
    changed.close();
    const QString failure = failureOf(items, ViewerProjectExportMode::annotatedPngs);
    EXPECT_TRUE(failure.startsWith(
        QStringLiteral("Fotografija Stena b je bila po preverjanju paketa spremenjena.")))
        << failure.toStdString();
    EXPECT_TRUE(failure.endsWith(QStringLiteral(" Kontrolna vsota se ne ujema.")));
    EXPECT_TRUE(parentEntries().isEmpty()) << parentEntries().join(u',').toStdString();
}

TEST_F(ProjectExportTest, FolderReportsAreOrderedByLabelAndNumberedWhenEqual)
{
    // Two folders share the name "b" under different ids, and "A" is listed between them, so
    // neither list order nor name alone gives the expected result.
    m_package.folders = { KorvaneFolder{ .id = QStringLiteral("fb"), .name = QStringLiteral("b") },
        KorvaneFolder{ .id = QStringLiteral("fa"), .name = QStringLiteral("A") },
        KorvaneFolder{ .id = QStringLiteral("fb2"), .name = QStringLiteral("b") } };
    const QList<ViewerProjectExportItem> items = { addPhoto(
                                                       QStringLiteral("1"), QStringLiteral("fb")),
        addPhoto(QStringLiteral("2")), addPhoto(QStringLiteral("3"), QStringLiteral("fa")),
        addPhoto(QStringLiteral("4"), QStringLiteral("fb2")) };
    // Four photos lie in three folders and outside any folder, which makes four reports.
    const ViewerProjectExportResult result = run(items, ViewerProjectExportMode::folderReports);
    QStringList names;
    for (const QString &file : result.files) {
        names.append(fileName(file));
    }
    // "A" comes first although its photo was added third. The second "b" gets " (2)" so that it
    // doesn't replace the first, and the photo without a folder goes last under the project name
    // alone.
    EXPECT_EQ(names,
        (QStringList{ QStringLiteral("H - A - Meritve.pdf"), QStringLiteral("H - b - Meritve.pdf"),
            QStringLiteral("H - b - Meritve (2).pdf"), QStringLiteral("H - Meritve.pdf") }));
}

TEST_F(ProjectExportTest, AReportCountsTheCoverAndShowsHiddenLinesAsNone)
{
    // The client name opens the file name without its final dot: "Naročnik d.o.o." becomes
    // "Naročnik d.o.o".
    m_package.project.clientName = QStringLiteral("Naročnik d.o.o.");
    m_package.sha256 = QString(64, u'a');
    ViewerProjectExportItem item = addPhoto(QStringLiteral("a"));
    // Moves every line to a layer that is added just below as invisible. Only the item's capture
    // is changed, so the count of 0 in the report shows that the item, not the package, is drawn.
    for (MeasurementLine &line : item.capture.document.lines) {
        line.layerId = QStringLiteral("hidden");
    }
    item.capture.document.layers.push_back(SketchLayer{
        .id = QStringLiteral("hidden"), .name = QStringLiteral("Skrito"), .isVisible = false });
    const ViewerProjectExportResult result = run({ item }, ViewerProjectExportMode::projectReport);
    ASSERT_EQ(result.files.size(), 1);
    EXPECT_EQ(fileName(result.files.first()), QStringLiteral("Naročnik d.o.o - H - Poročilo.pdf"));
    QFile file(result.files.first());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    const QString info = runPdfTool(QStringLiteral("pdfinfo"), {}, pdf);
    // One cover and one photo make two pages. The run of spaces is part of the searched text and
    // has to match pdfinfo's column layout.
    EXPECT_TRUE(info.contains(QStringLiteral("Pages:           2"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Poročilo projekta Korvane - H")));
    const QString text = runPdfTool(QStringLiteral("pdftotext"), {}, pdf);
    // The cover counts as page 1 but prints no number, so the photo page reads 2/2 and 1/2 is
    // nowhere.
    EXPECT_TRUE(text.contains(QStringLiteral("H - 2/2"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("H - 1/2")));
    EXPECT_TRUE(text.contains(QStringLiteral("Vidne meritve (0)")));
    EXPECT_TRUE(text.contains(QStringLiteral("Ni vidnih merilnih črt.")));
    // The package hash was set to 64 small letters "a"; the report prints it in capitals, and a
    // run of 16 is enough to find it.
    EXPECT_TRUE(text.contains(QStringLiteral("AAAAAAAAAAAAAAAA")));
    EXPECT_TRUE(text.contains(QStringLiteral("Prikazani so samo vidni sloji.")));
}

TEST(ProjectReportTexts, BoundedTextsAndJoinedNames)
{
    // The limit is 600 characters with the ellipsis included: 700 become 599 and "…", while
    // exactly 600 stay untouched.
    const QString notes(700, u'n');
    EXPECT_EQ(boundedReportText(notes), QString(599, u'n') + QStringLiteral("…"));
    EXPECT_EQ(boundedReportText(QString(600, u'n')), QString(600, u'n'));
    // Names are trimmed, absent ones dropped and repeats removed with case respected: " Klet " and
    // "Klet" merge, "klet" stays.
    EXPECT_EQ(joinPresent({ QStringLiteral(" Klet "), std::nullopt, QStringLiteral("Klet"),
                  QStringLiteral("klet") }),
        QStringLiteral("Klet / klet"));
    // A name of blanks counts as absent, and when nothing is left the placeholder text is used.
    EXPECT_EQ(joinPresent({ std::nullopt, QStringLiteral("  ") }), QStringLiteral("Ni zabeleženo"));
    EXPECT_EQ(reportTime(QDateTime(QDate(2025, 3, 5), QTime(14, 7, 9))),
        QStringLiteral("05.03.2025 14:07"));
}
