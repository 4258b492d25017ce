// The result dialog of saving all cloud projects: what closes it, and how it looks when every
// project was saved and when some failed.
#include "bulk_save_fixture.h"
#include "look/viewer_tarnel_backdrop.h"
#include "support/gallery.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QTest>

namespace korvane::viewer_cloud_bulk_download_result_dialog_test {
namespace {

using namespace korvane::testing;
using Disposition = ViewerCloudBulkDownloadDisposition;

// Only a disposition other than failed gets a path, because a failed project has no saved file to
// show. `Hiša` with `downloaded` gives a `file` ending in `/Hiša.korvane`, while a failed item
// keeps the default `file`.
ViewerCloudBulkDownloadItem itemOf(const QString &id, const QString &name, Disposition disposition)
{
    ViewerCloudBulkDownloadItem item;
    item.project.projectId = id;
    item.project.projectName = name;
    item.disposition = disposition;
    if (disposition != Disposition::failed) {
        item.file =
            QStringLiteral("/home/ana/Korvane projekti/") + name + QStringLiteral(".korvane");
    }
    return item;
}

// The list is taken by value and moved on, so a braced list of items goes into the result without
// a second copy.
ViewerCloudBulkDownloadResult resultOf(QList<ViewerCloudBulkDownloadItem> items)
{
    return { QStringLiteral("/home/ana/Korvane projekti"), std::move(items) };
}

// The dialog over a window of the page's size.
struct ResultWindow
{
    ViewerTarnelBackdrop window;
    // A QPointer becomes null when the dialog is deleted, which is how the test below sees that
    // the dialog is gone and not merely hidden.
    QPointer<ViewerCloudBulkDownloadResultDialog> dialog;

    // The backdrop gets its child, its size and a first round of events before the dialog opens,
    // so the dialog is laid out over a window that already has its geometry.
    explicit ResultWindow(const ViewerCloudBulkDownloadResult &result)
    {
        window.setChild(new QWidget);
        window.resize(1000, 720);
        window.show();
        QApplication::processEvents();
        dialog = ViewerCloudBulkDownloadResultDialog::showOver(&window, result);
        // Handling one event can post another, so a single pass could leave the dialog half laid
        // out. Several passes let such follow-up events run before a test looks at it.
        for (int round = 0; round < 5; ++round) {
            QApplication::processEvents();
        }
    }
    void shoot(const QString &name)
    {
        saveGalleryImage(renderWithPopup(window, dialog), name, QStringLiteral("home"));
    }
};

TEST(ViewerCloudBulkDownloadResultDialog, OnlyItsButtonClosesIt)
{
    ResultWindow shown(
        resultOf({ itemOf(QStringLiteral("a"), QStringLiteral("Hiša"), Disposition::downloaded) }));
    ASSERT_TRUE(shown.dialog);
    EXPECT_EQ(shown.dialog->closeButton(), nullptr);

    // Escape and a click near the corner are the usual ways to dismiss a modal dialog. Neither may
    // work here, and the null close button above rules out a third way.
    QTest::keyClick(shown.dialog, Qt::Key_Escape);
    QTest::mouseClick(shown.dialog, Qt::LeftButton, {}, QPoint(4, 4)); // beside the frame
    QApplication::processEvents();
    // The pointer is asserted again because the next line would dereference null if one of the two
    // attempts had deleted the dialog.
    ASSERT_TRUE(shown.dialog);
    EXPECT_TRUE(shown.dialog->isVisible());

    auto *done =
        shown.dialog->findChild<QPushButton *>(QStringLiteral("viewer-bulk-download-done"));
    ASSERT_TRUE(done);
    EXPECT_EQ(done->text(), QStringLiteral("Končano"));
    done->click();
    QTest::qWait(0);
    // Deletions asked for with `deleteLater` can stay queued through plain event processing.
    // Sending them explicitly makes the null check on the next line dependable.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(shown.dialog);
}

TEST(ViewerCloudBulkDownloadResultDialog, Gallery)
{
    {
        // This test makes no checks of its own and only writes pictures. Each block's window is
        // destroyed at its closing brace, so the second picture starts from a new one.
        ResultWindow shown(resultOf(
            { itemOf(QStringLiteral("a"), QStringLiteral("Hiša Novak"), Disposition::downloaded),
                itemOf(QStringLiteral("b"), QStringLiteral("Stanovanje Center"),
                    Disposition::alreadyPresent),
                itemOf(QStringLiteral("c"), QStringLiteral("Pisarna"), Disposition::downloaded) }));
        shown.shoot(QStringLiteral("bulk-download-result-succeeded"));
    }
    {
        // Two failures lie between and after the saved projects, so the picture shows how more
        // than one failed project is listed.
        ResultWindow shown(resultOf({ itemOf(QStringLiteral("a"), QStringLiteral("Hiša Novak"),
                                          Disposition::downloaded),
            itemOf(QStringLiteral("b"), QStringLiteral("Vikend ob jezeru"), Disposition::failed),
            itemOf(QStringLiteral("c"), QStringLiteral("Pisarna"), Disposition::alreadyPresent),
            itemOf(QStringLiteral("d"), QStringLiteral("Garaža"), Disposition::failed) }));
        shown.shoot(QStringLiteral("bulk-download-result-partial"));
    }
}

} // namespace
} // namespace korvane::viewer_cloud_bulk_download_result_dialog_test
