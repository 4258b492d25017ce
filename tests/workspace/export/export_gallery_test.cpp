/*
 * Draws the export menu, the export dialogs and the PDF documents, and saves them as pictures in
 * one gallery folder. Widgets are shown, given time to settle and then grabbed, while PDFs go
 * through pdftoppm, which turns their pages into images. The fixture holds the window that the
 * menu and dialogs are built on, and the helpers that take the pictures. What is drawn comes from
 * captures and project data made up here, so no real export has to run first.
 */
#include "export/export_fixture.h"
#include "look/viewer_downward_menu.h"
#include "look/viewer_modal_dialog.h"
#include "look/viewer_tarnel_backdrop.h"
#include "look/viewer_theme_scope.h"
#include "support/event_waits.h"
#include "support/gallery.h"
#include "workspace/export/korvane_viewer_export_service.h"
#include "workspace/export/project_export_dialog.h"
#include "workspace/export/project_report.h"
#include "workspace/export/viewer_export_menu.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QProcess>
#include <QTemporaryDir>

using namespace korvane;
using namespace korvane::testing;

namespace {

const QString kFolder = QStringLiteral("export");

class ExportGallery : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { applyViewerTheme(*qApp); }

    // The condition is never true, so the wait can end only at its limit, which gives widgets just
    // shown time to settle before a picture is taken.
    void pause()
    {
        runUntil([] { return false; }, 60);
    }

    // Takes over the dialog and deletes it once the picture is saved, so a caller must not use the
    // pointer afterwards. The fatal assertions of shootPdf below, by contrast, leave just that
    // helper: the calling test goes on.
    void shootDialog(ViewerModalDialog *dialog, const QString &name)
    {
        dialog->show();
        pause();
        saveGallery(*dialog, name, kFolder);
        delete dialog;
    }

    // Renders the PDF's pages with poppler at 60 dpi and saves them as `name`-<page>.
    void shootPdf(const QByteArray &pdf, const QString &name)
    {
        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("document.pdf")));
        file.open(QIODevice::WriteOnly);
        file.write(pdf);
        // Closing writes out what is still buffered, so pdftoppm reads a complete document.
        file.close();
        QProcess process;
        process.start(QStringLiteral("pdftoppm"),
            { QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), file.fileName(),
                folder.filePath(QStringLiteral("page")) });
        ASSERT_TRUE(process.waitForFinished(30000));
        // pdftoppm pads page numbers to equal width, so sorting by name gives page order. A run
        // that ends without writing pages is caught by the check on the empty list.
        const QStringList pages =
            QDir(folder.path()).entryList({ QStringLiteral("page*.png") }, QDir::Files, QDir::Name);
        ASSERT_FALSE(pages.isEmpty()) << "pdftoppm is missing: run scripts/install-deps.sh";
        for (qsizetype index = 0; index < pages.size(); ++index) {
            saveGalleryImage(QImage(folder.filePath(pages.at(index))),
                name + QStringLiteral("-%1").arg(index + 1), kFolder);
        }
    }

    QWidget m_window;
};

// Gives four captures with ids c0 to c3, one per room. The ids matter to the dialog test, which
// passes c1 to the dialog and clicks the box of c2.
QList<ViewerCapture> galleryCaptures()
{
    QList<ViewerCapture> captures;
    const QStringList rooms = { QStringLiteral("Kuhinja"), QStringLiteral("Dnevna soba"),
        QStringLiteral("Kopalnica"), QStringLiteral("Hodnik") };
    for (int index = 0; index < 4; ++index) {
        KorvaneCapture capture =
            exportCapture(QStringLiteral("c%1").arg(index), 4000, 3000, index + 1);
        capture.roomName = rooms.at(index);
        captures.append(ViewerCapture{ .capture = capture });
    }
    return captures;
}

} // namespace

TEST_F(ExportGallery, MenuAndDialogs)
{
    m_window.resize(1000, 900);
    m_window.show();
    ViewerTarnelBackdrop backdrop; // has a layout of its own: the button goes in its child
    auto *holder = new QWidget;
    auto *layout = new QHBoxLayout(holder);
    auto *button = new ViewerExportMenuButton([] { return true; }, [] { return false; }, {});
    // The alignment keeps the button at its own size in the top right corner; without it the
    // layout would stretch the button over the holder.
    layout->addWidget(button, 0, Qt::AlignRight | Qt::AlignTop);
    backdrop.setChild(holder);
    backdrop.resize(520, 560);
    backdrop.move(0, 0);
    backdrop.show();
    pause();
    saveGallery(backdrop, QStringLiteral("export-menu-button"), kFolder);
    // The menu as the button opens it, below a button at the top of a tall window.
    ViewerDownwardMenuOptions options;
    options.anchorRect = QRectF(40, 40, 48, 48);
    auto *menu = new ViewerDownwardMenu(&m_window, exportMenuEntries(true), options, {});
    menu->open();
    // Waits for the opening animation to end, so that the picture shows the menu at rest and not
    // halfway open.
    runUntil([&] { return !menu->isAnimating(); }, 3000);
    pause();
    saveGallery(*menu, QStringLiteral("export-menu"), kFolder);
    menu->finish(std::nullopt);
    pause();

    ViewerModalDialog *dialog =
        createProjectExportDialog(galleryCaptures(), ViewerImageExportFormat::png,
            QStringLiteral("c1"), QStringLiteral("Pritličje"), &m_window, {});
    // Looks the box up by an object name that ends in the capture's id; a changed name would give
    // a null pointer here. Unlike setChecked, click() also emits clicked, as a user's press does.
    dialog->findChild<QCheckBox *>(QStringLiteral("project-export-capture-c2"))->click();
    shootDialog(dialog, QStringLiteral("project-export-dialog-folder-partial"));
    shootDialog(createProjectExportDialog(galleryCaptures(), ViewerImageExportFormat::jpg,
                    std::nullopt, std::nullopt, &m_window, {}),
        QStringLiteral("project-export-dialog"));
    // The result is written out by hand, so the folder and the two PDFs need not exist.
    shootDialog(createProjectExportResultDialog(
                    { QStringLiteral("/home/ana/Izvozi/Ana - Hiša - Izvoz - 20260305-140709"),
                        { QStringLiteral("a.pdf"), QStringLiteral("b.pdf") },
                        ViewerProjectExportMode::folderReports },
                    &m_window, {}),
        QStringLiteral("project-export-result"));
}

TEST_F(ExportGallery, SheetAndReportPages)
{
    const KorvaneViewerExportService service;
    KorvaneCapture capture = exportCapture(QStringLiteral("c"), 800, 600, 3);
    capture.photoName = QStringLiteral("Kuhinja – severna stena");
    // The same PNG serves both documents below: the single photo sheet and the report.
    const QByteArray png = awaitBytes(
        service.renderAnnotatedPng(capture, {}, {}, {}, true, exportPhotoBytes(800, 600)));
    shootPdf(KorvaneViewerExportService::renderPdf(png, capture), QStringLiteral("photo-sheet"));

    ViewerProjectPackage package;
    package.project.name = QStringLiteral("Hiša Novak");
    package.project.clientName = QStringLiteral("Ana Novak");
    package.project.address = QStringLiteral("Cesta v Gorice 12, Ljubljana");
    package.project.notes = QStringLiteral("Izmere pred prenovo kuhinje in kopalnice.");
    package.project.tags = { QStringLiteral("prenova"), QStringLiteral("2026") };
    package.sha256 = QString(64, u'c');
    // Both hashes are one letter repeated 64 times, the length of a SHA-256 in hex: 256 bits at 4
    // bits a digit.
    ViewerProjectExportItem item{ .source = ViewerCapture{ .capture = capture,
                                      .sha256 = QString(64, u'd') },
        .capture = capture,
        .hiddenLineIds = {},
        .overlayPainter = {} };
    // A fixed date and time, not the clock's, keeps the report's input the same from run to run.
    const QByteArray report = renderProjectReport(QDateTime(QDate(2026, 3, 5), QTime(14, 7)),
        package, { RenderedReportPhoto{ item, png, {} } }, true);
    shootPdf(report, QStringLiteral("report"));
}
