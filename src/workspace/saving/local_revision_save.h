#pragma once

#include "model/viewer_edited_package_service.h"
#include "workspace/saving/local_save_page.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace korvane {

class ExportFileDialogs;

// Saves every edit of the open tab as a new, verified package file at a place the user
// chooses. The open package stays as it was loaded; on success every edit controller of the
// tab counts as saved locally. A result is applied only while the same package, editor and
// account are in force and edit mode is on.
class LocalRevisionSave : public QObject
{
    Q_OBJECT

public:
    using Writer = std::function<QFuture<ViewerCloudRevisionArtifact>(const ViewerProjectPackage &,
        const ViewerEditedPackageService::Documents &, const QString &,
        const ViewerRevisionOverrides &)>;
    using Clock = std::function<QDateTime()>; // local time

    LocalRevisionSave(
        LocalSavePage &page, std::shared_ptr<ExportFileDialogs> dialogs, QObject *parent = nullptr);

    // Tests write revisions of their own and fix the clock.
    void setWriter(Writer writer) { m_writer = std::move(writer); }
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // Asynchronous; failures end in the status line.
    void saveEditedPackageLocally();

    // "<project> - Urejeno - yyyyMMdd-HHmm.korvane".
    static QString proposedFileName(const ViewerProjectPackage &package, const QDateTime &now);
    // Appends ".korvane" unless the path already ends with it in any case.
    static QString withPackageExtension(const QString &path);

private:
    struct Context
    {
        PagePackage package;
        QPointer<ViewerEditController> editor;
        quint64 syncGeneration = 0;
        std::optional<QString> accountId;
    };
    struct Run
    {
        Context context;
        QString path;
        ViewerEditedPackageService::Documents documents;
        QHash<QString, std::optional<QString>> photoDigests;
        std::optional<ViewerCloudRevisionArtifact> artifact;
    };

    bool isCurrent(const Context &context) const;
    void write(std::shared_ptr<Run> run);
    void place(std::shared_ptr<Run> run);
    void finishPlaced(std::shared_ptr<Run> run);
    void fail(const std::shared_ptr<Run> &run, const std::exception_ptr &failure);
    void end(const std::shared_ptr<Run> &run);

    LocalSavePage &m_page;
    std::shared_ptr<ExportFileDialogs> m_dialogs;
    Writer m_writer;
    Clock m_clock;
};

} // namespace korvane
