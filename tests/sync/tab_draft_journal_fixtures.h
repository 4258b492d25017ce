#pragma once

// The real draft journal on disk under the real page's draft controller, as the journal tests of
// the tabs use them.
#include "tab_sync_fixtures.h"

#include "editing/drafts/draft_files_p.h"
#include "editing/drafts/draft_folder_names_p.h"
#include "editing/drafts/file_viewer_draft_store.h"
#include "platform/app_paths.h"

#include "support/event_waits.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>

#include <gtest/gtest.h>

namespace korvane::testing {

using namespace Qt::StringLiterals;

// `package` with a room, where recovered copies go.
inline PagePackage withSpace(const PagePackage &package)
{
    auto roomed = std::make_shared<ViewerProjectPackage>(*package);
    KorvaneSpace kitchen;
    kitchen.id = u"prostor-1"_s;
    kitchen.projectId = roomed->project.id;
    kitchen.folderId = u"mapa-1"_s;
    kitchen.name = u"Kuhinja"_s;
    roomed->spaces = { kitchen };
    return roomed;
}

// A journal on disk in a folder of its own, and the package of Hisa with its photo files.
struct Journal
{
    QTemporaryDir home;
    AppPaths paths{ PathPolicy::portable(), home.path() };
    PagePackage package = withPhotoFiles(withSpace(packageOf({ u"p1"_s, u"p2"_s })), home.path());
    QString file = home.path() + u"/Hisa.korvane"_s;

    // The journal as one window opens it.
    std::unique_ptr<FileViewerDraftStore> window() const
    {
        return FileViewerDraftStore::forCurrentChannel(paths);
    }
    // The draft of `origin` by `writerId` whose note on p1 holds `notes`.
    ViewerEditDraft draft(
        const QString &origin, const QString &writerId, const QStringList &notes) const
    {
        const ViewerCapture &base = package->captures.first();
        ViewerEditController editor(base.capture.document, base.sha256, 640, 480);
        editor.setTool(ViewerEditorTool::text);
        for (const QString &note : notes) {
            EXPECT_TRUE(editor.addText({ 0.25, 0.25 }, note));
        }
        ViewerDraftCapture capture;
        capture.base = base;
        capture.current = TabDraftController::captureWithDocument(base, editor.document());
        capture.locallySavedDocument = base.capture.document;
        return { .scope = { u"ana"_s, u"hisa"_s, origin, writerId },
            .baseRevisionSha256 = package->sha256,
            .captures = { capture } };
    }
    // Makes the scope's folder fail to list, as a passing refusal does, until what it returns
    // goes.
    std::shared_ptr<void> refuseListing(const ViewerDraftScope &scope) const
    {
        const QString folder = window()->rootFolder() + u'/' + drafts::scopeFolderName(scope);
        drafts::setFolderListingRefusal(
            [folder](const QString &listed) { return listed == folder; });
        return std::shared_ptr<void>(nullptr, [](void *) { drafts::setFolderListingRefusal({}); });
    }
    // Fails every journal operation `operation` on a path `matches` names with `error`, as the
    // system does, until what it returns goes.
    std::shared_ptr<void> fail(drafts::JournalOperation operation, std::errc error,
        std::function<bool(const QString &path)> matches = {}) const
    {
        drafts::setJournalFault([=](drafts::JournalOperation attempted, const QString &path) {
            return attempted == operation && (!matches || matches(path))
                ? std::make_error_code(error)
                : std::error_code();
        });
        return std::shared_ptr<void>(nullptr, [](void *) { drafts::setJournalFault({}); });
    }
    QString scopeFolder(const ViewerDraftScope &scope) const
    {
        return window()->rootFolder() + u'/' + drafts::scopeFolderName(scope);
    }
    // Gives the scope's generations the names a window writes with its clock `by` behind.
    void setClockBack(const ViewerDraftScope &scope, std::chrono::microseconds by) const
    {
        const QString folder = window()->rootFolder() + u'/' + drafts::scopeFolderName(scope);
        const QStringList generations =
            drafts::generationsNewestFirst(folder).value_or(QStringList());
        ASSERT_FALSE(generations.isEmpty());
        for (const QString &generation : generations) {
            const QString name = QFileInfo(generation).fileName();
            const qint64 stamp = drafts::generationStamp(generation) - by.count();
            const QString renamed =
                QString::number(stamp).rightJustified(20, u'0') + name.mid(name.indexOf(u'-'));
            ASSERT_TRUE(QFile::rename(generation, folder + u'/' + renamed));
        }
    }
};

// A page whose drafts go to the journal, as a window of its own.
struct JournalPage : DraftPage
{
    explicit JournalPage(const Journal &journal)
        : DraftPage(PathPolicy::portable(), {}, [&journal] { return journal.window(); })
        , journal(journal)
    {
    }

    // A tab of the journal's local file, just opened.
    std::shared_ptr<PageTab> openFile()
    {
        const std::shared_ptr<PageTab> tab = addTab(false, false);
        tab->path = journal.file;
        auto opened = std::make_shared<ViewerProjectPackage>(*journal.package);
        opened->path = journal.file;
        tab->view.package = opened;
        return tab;
    }

    bool restoreFails(const std::shared_ptr<PageTab> &tab)
    {
        return draftRestoreFails(*drafts, tab);
    }

    // Turns edit mode on or off in the tab shown, as the workspace does: the selected capture
    // gets an editor, and on the first change every tab's draft is written.
    void setEditMode(const std::shared_ptr<PageTab> &tab, bool on)
    {
        PageViewState &view = page->tabs().view();
        if (!view.editors.contains(u"p1"_s)) {
            view.editors.insert(u"p1"_s, editorFor(u"p1"_s));
        }
        view.editMode = on;
        page->openTabs().sessions().saveActiveSession();
        ASSERT_EQ(page->tabs().activeTab(), tab.get());
        for (const std::shared_ptr<PageTab> &open : page->tabs().tabs()) {
            drafts->persistSessionDraft(*open);
        }
    }

    // Puts a newer cloud revision of the project in the shown tab without edits, as the refresh
    // of the open head does: a new package and a new view.
    void installNewerRevision(const std::shared_ptr<PageTab> &tab)
    {
        auto newer = std::make_shared<ViewerProjectPackage>(*tab->view.package);
        newer->sha256 = QString(64, u'e');
        PageViewState view;
        view.package = newer;
        view.cloudProjectId = tab->view.cloudProjectId;
        view.cloudOwnerId = tab->view.cloudOwnerId;
        view.draftOwnerId = tab->view.draftOwnerId;
        tab->view = view;
        page->tabs().view() = view;
    }

    // Closes the tab as the user does, and waits until it is released.
    void close(const std::shared_ptr<PageTab> &tab)
    {
        const qsizetype index = page->tabs().tabs().indexOf(tab);
        ASSERT_GE(index, 0);
        ASSERT_TRUE(waitFor(page->openTabs().sessions().closeSession(int(index))));
    }

    // Adds the note `note` to the photo `captureId` and writes the draft; false when the write
    // failed.
    bool editAndWrite(
        PageTab &tab, const QString &note = u"Zapis"_s, const QString &captureId = u"p1"_s)
    {
        if (!tab.view.editors.contains(captureId)) {
            const ViewerCapture &capture = *tab.view.package->captureById(captureId);
            tab.view.editors.insert(captureId,
                std::make_shared<ViewerEditController>(
                    capture.capture.document, capture.sha256, 640, 480));
        }
        ViewerEditController &editor = *tab.view.editors.value(captureId);
        editor.setTool(ViewerEditorTool::text);
        EXPECT_TRUE(editor.addText({ 0.5, 0.5 }, note));
        return drafts->persistSessionDraft(tab);
    }

    const Journal &journal;
};

inline QStringList notesOf(const MeasurementDocument &document)
{
    QStringList texts;
    for (const SketchTextNote &note : document.textNotes) {
        texts.append(note.text);
    }
    return texts;
}

inline QStringList notesOf(const PageTab &tab, const QString &captureId = u"p1"_s)
{
    const auto editor = tab.view.editors.value(captureId);
    return editor ? notesOf(editor->document()) : QStringList();
}

inline QStringList notesOf(const std::optional<ViewerEditDraft> &draft)
{
    return draft ? notesOf(draft->captures.first().current.capture.document) : QStringList();
}

// The notes of each recovered copy of a photo in the tab, in package order.
inline QList<QStringList> copiedNotesOf(const PageTab &tab)
{
    QList<QStringList> copies;
    for (const ViewerCapture &capture : tab.view.package->captures) {
        if (capture.capture.displayPhotoName().endsWith(u"· Obnovljeno"_s)) {
            const auto editor = tab.view.editors.value(capture.capture.id);
            copies.append(notesOf(editor ? editor->document() : capture.capture.document));
        }
    }
    return copies;
}

// The tab the resume opens in `page` for the cloud draft `left`, which a window that is gone
// left.
inline std::shared_ptr<PageTab> resumedTab(
    JournalPage &page, const Journal &journal, const ViewerEditDraft &left)
{
    const std::shared_ptr<PageTab> tab = page.addTab(true, false);
    tab->view.package = journal.package;
    tab->draftWriterId = left.scope.writerId;
    return tab;
}

} // namespace korvane::testing
