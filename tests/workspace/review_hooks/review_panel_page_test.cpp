#include "review/screens/viewer_review_dialogs.h"
#include "review_panel_page.h"

#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;
using namespace korvane::testing;

QDialog *shownTextDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        for (auto *dialog : widget->findChildren<QDialog *>(u"viewer-review-text-dialog"_s)) {
            if (dialog->isVisible()) {
                return dialog;
            }
        }
    }
    return nullptr;
}

// A comment from the panel's dialog and a line from the canvas's callback show at once, are
// kept in the local store for a new page on the same folder, and a withdrawn line goes.
TEST(ReviewPanelPage, CommentsAndLinesOfAFilePackageStayInTheLocalStore)
{
    QTemporaryDir data;
    const QString appData = data.filePath(u"appdata"_s);
    ReviewPanelPage first(appData);
    const QString path = writeProject(first.window.dir, u"hisa.korvane"_s, u"Hiša"_s, 2, 5);
    ASSERT_TRUE(first.showFirstPhoto(path));
    ASSERT_TRUE(first.openPanelFromTheRail());

    auto *add = first.panel()->findChild<QPushButton *>(u"viewer-review-add-comment"_s);
    ASSERT_NE(add, nullptr);
    ASSERT_TRUE(runUntil([&] { return add->isEnabled(); }));
    add->click();
    QDialog *dialog = nullptr;
    ASSERT_TRUE(runUntil([&] { return (dialog = shownTextDialog()) != nullptr; }));
    dialog->findChild<QPlainTextEdit *>(u"viewer-review-comment-text"_s)
        ->setPlainText(u"  Manjka višina stropa.  "_s);
    dialog->findChild<QPushButton *>(u"viewer-review-comment-save"_s)->click();
    QCoreApplication::processEvents(); // the dialog's answer, heard from the event loop
    ASSERT_EQ(first.comments().size(), 1); // shown before the store confirms it
    EXPECT_EQ(first.comments().first().body(), u"Manjka višina stropa."_s);
    ASSERT_TRUE(runUntil([&] { return first.idle(); })) << first.state();

    // The canvas's line: a ticket when drawing starts, the line when it ends.
    first.review().setMissingVisible(true);
    const std::optional<WorkspaceReviewTicket> ticket = first.review().freeze();
    ASSERT_TRUE(ticket);
    first.review().setDrawing(false);
    first.review().showLineDialog(
        *ticket, ReviewLineGeometry(ReviewPoint(0.2, 0.3), ReviewPoint(0.7, 0.3)));
    ASSERT_EQ(first.openRequests().size(), 1); // at once
    ASSERT_TRUE(runUntil([&] { return first.idle(); }));
    ASSERT_EQ(first.openRequests().size(), 1);
    first.window.page->dispose();
    first.window.page.reset();

    ReviewPanelPage second(appData);
    ASSERT_TRUE(second.showFirstPhoto(path));
    ASSERT_TRUE(second.openPanelFromTheRail());
    ASSERT_TRUE(runUntil([&] { return second.idle(); }));
    ASSERT_EQ(second.comments().size(), 1);
    EXPECT_EQ(second.comments().first().body(), u"Manjka višina stropa."_s);
    ASSERT_EQ(second.openRequests().size(), 1);

    const QString withdrawKey =
        u"viewer-review-withdraw-request-"_s + second.openRequests().first().id();
    QToolButton *withdraw = nullptr;
    ASSERT_TRUE(runUntil([&] {
        withdraw = second.panel()->findChild<QToolButton *>(withdrawKey);
        return withdraw && withdraw->isEnabled();
    }));
    withdraw->click();
    EXPECT_TRUE(second.openRequests().isEmpty());
    ASSERT_TRUE(runUntil([&] { return second.idle(); }));
    EXPECT_TRUE(second.openRequests().isEmpty());
    EXPECT_TRUE(second.review().snapshot().has_value());
    second.window.page->dispose();
}

} // namespace
} // namespace korvane
