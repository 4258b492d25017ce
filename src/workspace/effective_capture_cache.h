#pragma once

#include "model/viewer_project_package.h"

#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QString>

namespace korvane {

class ViewerEditController;

// The captures as the user sees them now: the photo rebound by a pending perspective
// correction and the editor's current document. A copy is made once per editor change and
// reused until the editor changes again, so rebuilding the workspace on every pointer move
// copies nothing. Documents are never compared: each editor's changed() moves a stamp, and
// the cache starts afresh when the shown package is another one.
class EffectiveCaptureCache
{
public:
    EffectiveCaptureCache() = default;
    EffectiveCaptureCache(const EffectiveCaptureCache &) = delete;
    EffectiveCaptureCache &operator=(const EffectiveCaptureCache &) = delete;
    ~EffectiveCaptureCache();

    // `capture` as `editor` (none: no editor) shows it; `package` is the shown package's
    // identity.
    ViewerCapture effective(
        const ViewerCapture &capture, ViewerEditController *editor, const void *package);
    void clear();

    // How many copies have been made, for tests of the reuse.
    int buildCount() const { return m_buildCount; }

private:
    struct Entry
    {
        QPointer<ViewerEditController> editor;
        QMetaObject::Connection connection;
        quint64 stamp = 0; // moves with every change of the editor
        quint64 builtStamp = 0;
        QString basePath; // the rebound photo of a correction is another file
        std::optional<ViewerCapture> effective;
    };

    Entry &entryFor(const QString &captureId, ViewerEditController *editor);

    QHash<QString, Entry> m_entries; // by capture id
    const void *m_package = nullptr;
    int m_buildCount = 0;
};

} // namespace korvane
