#pragma once

#include "workspace/imports/cloud_import_gateway.h"

#include <QObject>
#include <QString>

#include <functional>

namespace korvane {

class CloudImportPage;

// The texts one import shows around publishing.
struct CloudPublishTexts
{
    QString success; // the status once published
    QString conflictSuffix; // after the mapped text of a head conflict
    QString failurePrefix; // before the mapped text of any other failure
};

// The publish pattern every import into the open cloud project follows, once the page is busy:
// build the next revision package from the displayed package, publish it against the project's
// head, then refresh the library (which opens the new revision) and hand on the new capture's
// id. A head conflict refreshes the library in the background. On every path the package is
// disposed, `cleanup` runs and busy is cleared; after the page went away nothing else changes.
class CloudRevisionPublish : public QObject
{
public:
    using Published = std::function<void(const QString &newCaptureId)>;

    CloudRevisionPublish(
        CloudImportPage &page, CloudImportGateway &gateway, QObject *parent = nullptr);

    void run(const PagePackage &displayed, const CloudRevisionCapture &capture,
        const QString &projectId, const CloudPublishTexts &texts, Published published,
        std::function<void()> cleanup = {});

    // Ends an import that failed before its package was built: the status error, `cleanup`,
    // busy cleared.
    void fail(const std::exception_ptr &failure, const CloudPublishTexts &texts,
        const std::function<void()> &cleanup = {});

private:
    struct Run;
    void publish(const std::shared_ptr<Run> &run);
    void finish(const std::shared_ptr<Run> &run, const std::exception_ptr &failure);

    CloudImportPage &m_page;
    CloudImportGateway &m_gateway;
};

} // namespace korvane
