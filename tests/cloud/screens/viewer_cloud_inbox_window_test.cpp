// The cloud inbox in the main window: the inbox's order of photos, the home screen's card
// while signed in, and the inbox view it opens, which leaves again by its way back.
#include "cloud/screens/viewer_cloud_inbox_card.h"
#include "cloud/screens/viewer_cloud_inbox_sources.h"
#include "cloud/screens/viewer_cloud_inbox_view.h"
#include "cloud/screens/viewer_cloud_inbox_window.h"
#include "library/viewer_library_project_card.h"
#include "support/gallery.h"
#include "workspace/layout/main_window_fixture.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace korvane::viewer_cloud_inbox_window_test {
namespace {

using namespace korvane::testing;

ViewerCapture inboxPhoto(const QString &projectId, const QString &id, qint64 minute, qint64 revision = 1)
{
    ViewerCapture capture;
    capture.capture.id = id;
    capture.capture.projectId = projectId;
    capture.capture.document.revision = revision;
    capture.capture.createdAt = Instant::fromMilliseconds(1'700'000'000'000 + minute * 60000);
    return capture;
}

ViewerCloudInboxSource inboxSource(const QString &projectId, QList<ViewerCapture> captures, QSet<QString> archived = {})
{
    auto package = std::make_shared<ViewerProjectPackage>();
    package->captures = std::move(captures);
    ViewerCloudInboxSource source;
    source.project.projectId = projectId;
    source.project.projectName = QStringLiteral("Neurejeno");
    source.package = package;
    source.archive.excludedCaptureIds = std::move(archived);
    return source;
}

// The screen classes carry no meta-object of their own, so `findChild<T>` would take any widget.
template <typename T>
T *findWidget(QWidget *root)
{
    for (QWidget *child : root->findChildren<QWidget *>()) {
        if (auto *found = dynamic_cast<T *>(child)) {
            return found;
        }
    }
    return nullptr;
}

QStringList keysOf(const QList<ViewerCapture> &captures)
{
    QStringList keys;
    for (const ViewerCapture &capture : captures) {
        keys.append(viewerCloudInboxCaptureKey(capture));
    }
    return keys;
}

TEST(ViewerCloudInboxSources, ActivePhotosOfEverySourceComeNewestFirstTiesByKey)
{
    const QList<ViewerCloudInboxSource> sources = {
        inboxSource(QStringLiteral("in-b"),
            { inboxPhoto(QStringLiteral("in-b"), QStringLiteral("old"), 1),
                inboxPhoto(QStringLiteral("in-b"), QStringLiteral("tie"), 5),
                inboxPhoto(QStringLiteral("in-b"), QStringLiteral("unsaved"), 9, 0),
                inboxPhoto(QStringLiteral("in-b"), QStringLiteral("archived"), 8) },
            { QStringLiteral("archived") }),
        inboxSource(QStringLiteral("in-a"),
            { inboxPhoto(QStringLiteral("in-a"), QStringLiteral("tie"), 5),
                inboxPhoto(QStringLiteral("in-a"), QStringLiteral("new"), 7) }),
    };
    EXPECT_EQ(keysOf(ViewerCloudInboxSources::activeCapturesOf(sources)),
        QStringList({ QStringLiteral("in-a/new"), QStringLiteral("in-a/tie"), QStringLiteral("in-b/tie"),
            QStringLiteral("in-b/old") }));
}

TEST(ViewerCloudInboxWindow, TheHomeCardOpensTheInboxAndItsWayBackLeavesIt)
{
    MainWindowFixture window;
    window.make(QSize(1280, 800), [](KorvaneWorkspaceSeams &seams) { useViewerCloudInbox(seams); });
    auto *card = findWidget<ViewerCloudInboxCard>(window.screen());
    ASSERT_NE(card, nullptr) << "signed in, the home screen carries the inbox card";
    EXPECT_TRUE(card->card()->isTappable());
    window.layout().setCloudInboxOpen(true); // what the card's tap does
    ASSERT_TRUE(runUntil([&] { return window.layout().facts().inboxOpen; }));
    window.layout().rebuild();
    auto *inbox = findWidget<ViewerCloudInboxView>(window.screen());
    ASSERT_NE(inbox, nullptr);
    ASSERT_TRUE(runUntil([&] { return inbox->isVisible(); }));
    // Without a cloud library the inbox is empty rather than failing.
    EXPECT_TRUE(inbox->inputs().captures.isEmpty());
    saveGallery(*window.page, QStringLiteral("main-window-cloud-inbox"), QStringLiteral("cloud"));

    QPushButton *back = nullptr;
    for (QPushButton *button : inbox->findChildren<QPushButton *>()) {
        if (button->text() == QStringLiteral("Projekti")) {
            back = button;
        }
    }
    ASSERT_NE(back, nullptr);
    back->click();
    EXPECT_FALSE(window.layout().facts().inboxOpen);
    EXPECT_TRUE(runUntil([&] { return !inbox->isVisible(); }));
    saveGallery(*window.page, QStringLiteral("main-window-home-inbox-card"), QStringLiteral("cloud"));
}

} // namespace
} // namespace korvane::viewer_cloud_inbox_window_test
