/*
 * Stands in for the cloud where there is none: building and publishing return futures already
 * finished with one shared failure, the revision lookup finds nothing, and a refresh completes at
 * once. Callers therefore run their normal asynchronous path and meet the refusal as an ordinary
 * outcome.
 */
#include "workspace/imports/cloud_import_gateway.h"

#include "base/failure.h"

#include <QFuture>

namespace korvane {

namespace {

// A fresh exception pointer per call, ready to be carried inside an outcome.
std::exception_ptr noCloud()
{
    return std::make_exception_ptr(
        Failure(QStringLiteral("Cloud dodajanje fotografij v tej namestitvi ni na voljo.")));
}

} // namespace

CloudRevisionPackage::~CloudRevisionPackage() = default;
CloudImportGateway::~CloudImportGateway() = default;

std::optional<QString> RefusingCloudImportGateway::latestRevisionSha256(const QString &) const
{
    return std::nullopt;
}

QFuture<BackgroundOutcome<std::shared_ptr<CloudRevisionPackage>>>
RefusingCloudImportGateway::createPackage(const PagePackage &, const CloudRevisionCapture &)
{
    return QtFuture::makeReadyFuture(
        BackgroundOutcome<std::shared_ptr<CloudRevisionPackage>>::failure(noCloud()));
}

QFuture<BackgroundOutcome<bool>> RefusingCloudImportGateway::publish(
    const std::shared_ptr<CloudRevisionPackage> &, const QString &)
{
    return QtFuture::makeReadyFuture(BackgroundOutcome<bool>::failure(noCloud()));
}

// Finished, not cancelled, so a caller waiting on the refresh goes on.
QFuture<void> RefusingCloudImportGateway::refreshProjects(bool)
{
    return QtFuture::makeReadyFuture();
}

} // namespace korvane
