/*
 * Gives each test a throwaway application-data root and photo folder, and works out where the
 * file-backed journal should have put things. The path helpers form a chain: root() extends
 * localAppData(), scopeFolder() extends root(), and asLoaded() builds blob paths on scopeFolder().
 * Stores come from newStore(), and several of them over the same folder stand for several windows.
 * gtest builds a new fixture object per test, so no test sees another's files.
 */
#pragma once

#include "editing/drafts/draft_fixtures.h"
#include "editing/drafts/draft_folder_names_p.h"
#include "editing/drafts/file_viewer_draft_store.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace korvane::testing {

// A temporary local application-data folder with a folder of photos beside it.
class DraftStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running.
        ASSERT_TRUE(m_folder.isValid());
        ASSERT_TRUE(QDir().mkpath(photoFolder()));
    }

    QString localAppData() const { return m_folder.filePath(QStringLiteral("local")); }
    QString photoFolder() const { return m_folder.filePath(QStringLiteral("photos")); }
    QString root() const
    {
        // Spelled out rather than asked of the store, so a test comparing it with rootFolder()
        // notices a journal that moved.
        return localAppData() + QStringLiteral("/Ostrel/KorvaneViewerDev/edit-drafts");
    }
    QString scopeFolder(const ViewerDraftScope &scope) const
    {
        return root() + u'/' + drafts::scopeFolderName(scope);
    }
    // The folder as journals named it before names told the owner and the file.
    QString untaggedScopeFolder(const ViewerDraftScope &scope) const
    {
        return root() + u'/' + scope.key();
    }

    // Each call opens another store over the same folder, as a second window would, with nothing
    // remembered from earlier ones.
    std::unique_ptr<FileViewerDraftStore> newStore() const
    {
        return FileViewerDraftStore::forCurrentChannel(appPathsIn(localAppData()));
    }

    DraftPhoto photo(int seed, qint64 length = 256) const
    {
        return writeDraftPhoto(photoFolder(), seed, length);
    }

    // One capture, changed locally: the current side carries the note.
    ViewerEditDraft oneCaptureDraft(const ViewerDraftScope &scope, const QString &note) const
    {
        const ViewerCapture base = draftSide(QStringLiteral("capture-1"), photo(1));
        const ViewerCapture current = draftSide(QStringLiteral("capture-1"), photo(2), { note });
        return editDraft(scope, { draftCapture(base, current) });
    }

    // The draft as load() gives it back: every photo bound to its blob.
    ViewerEditDraft asLoaded(ViewerEditDraft draft, const QString &folder = {}) const
    {
        // An empty folder means the scope's own; a caller passes another for a draft kept under a
        // different folder name.
        const QString blobs =
            (folder.isEmpty() ? scopeFolder(draft.scope) : folder) + QStringLiteral("/blobs/");
        auto rebind = [&](QList<ViewerDraftCapture> &captures) {
            for (ViewerDraftCapture &capture : captures) {
                capture.base.sourcePath = blobs + capture.base.sha256;
                capture.current.sourcePath = blobs + capture.current.sha256;
            }
        };
        // The draft came in by value, so the caller's keeps its source paths. The upload holds its
        // own list of captures, which needs the same change.
        rebind(draft.captures);
        if (draft.upload) {
            rebind(draft.upload->captures);
            draft.upload->file = blobs + draft.upload->sha256 + QStringLiteral(".korvane");
        }
        return draft;
    }

    QStringList filesIn(const QString &folder, const QString &pattern = QStringLiteral("*")) const
    {
        // Sorted by name, so zero-padded generation names come oldest first; a folder that does
        // not exist gives an empty list.
        return QDir(folder).entryList({ pattern }, QDir::Files, QDir::Name);
    }

private:
    QTemporaryDir m_folder;
};

} // namespace korvane::testing
