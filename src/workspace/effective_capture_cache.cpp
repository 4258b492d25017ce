/*
 * Keeps one merged capture per capture id and hands it out until the package, the editor, its
 * stamp or the base photo's path changes. effective() gets the entry from entryFor(), which
 * connects the editor's changed() to it; that slot only raises the stamp, and the new copy waits
 * for the next request.
 */
#include "workspace/effective_capture_cache.h"

#include "editing/edit_controller.h"

namespace korvane {

EffectiveCaptureCache::~EffectiveCaptureCache()
{
    clear();
}

void EffectiveCaptureCache::clear()
{
    // The slots capture this and an editor can outlive the cache, so the connections are cut
    // before the entries go.
    for (const Entry &entry : std::as_const(m_entries)) {
        QObject::disconnect(entry.connection);
    }
    m_entries.clear();
}

EffectiveCaptureCache::Entry &EffectiveCaptureCache::entryFor(
    const QString &captureId, ViewerEditController *editor)
{
    Entry &entry = m_entries[captureId];
    if (entry.editor != editor) {
        // The former editor may still be alive; left connected, it would go on raising the stamp
        // of the entry that replaces its own.
        QObject::disconnect(entry.connection);
        entry = Entry();
        entry.editor = editor;
        // builtStamp starts at 0, so a stamp of 1 marks the entry as not built yet.
        entry.stamp = 1;
        // The entry lives in a hash whose nodes may move, so the slot finds it by id.
        entry.connection =
            QObject::connect(editor, &ViewerEditController::changed, editor, [this, captureId] {
                auto found = m_entries.find(captureId);
                if (found != m_entries.end()) {
                    ++found->stamp;
                }
            });
    }
    return entry;
}

ViewerCapture EffectiveCaptureCache::effective(
    const ViewerCapture &capture, ViewerEditController *editor, const void *package)
{
    if (!editor) {
        return capture;
    }
    if (package != m_package) {
        clear();
        m_package = package;
    }
    const ViewerCapture &base = editor->photoEdit() ? editor->photoEdit()->capture : capture;
    Entry &entry = entryFor(capture.capture.id, editor);
    if (entry.effective && entry.builtStamp == entry.stamp && entry.basePath == base.sourcePath) {
        return *entry.effective;
    }
    ViewerCapture copy = base;
    copy.capture = base.capture.copyWith({ .document = editor->document() });
    entry.effective = copy;
    entry.builtStamp = entry.stamp;
    entry.basePath = base.sourcePath;
    ++m_buildCount;
    return copy;
}

} // namespace korvane
