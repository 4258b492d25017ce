#pragma once

#include "workspace/layout/workspace_layout_page.h"

#include <QImage>

#include <memory>

namespace korvane::testing {

// A package of `count` captures "c1".., their documents at `revision`, with real photos.
inline std::shared_ptr<const ViewerProjectPackage> layoutPackage(
    int count, qint64 revision = 1, const QString &name = QStringLiteral("Hiša Kranj"))
{
    auto package = std::make_shared<ViewerProjectPackage>();
    package->path = QStringLiteral("/projects/kranj.korvane");
    package->sha256 = QStringLiteral("ab12");
    package->project.id = QStringLiteral("project-1");
    package->project.name = name;
    for (int i = 1; i <= count; ++i) {
        ViewerCapture capture;
        capture.capture.id = QStringLiteral("c") + QString::number(i);
        capture.capture.document.captureId = capture.capture.id;
        capture.capture.document.revision = revision;
        package->captures.append(capture);
    }
    return package;
}

// The facts of a project tab showing its first capture.
inline WorkspaceLayoutFacts captureShownFacts()
{
    WorkspaceLayoutFacts facts;
    facts.package = layoutPackage(3);
    facts.tabs = { { QStringLiteral("a"), QStringLiteral("Hiša Kranj"), false, true } };
    facts.activeIndex = 0;
    facts.selectedCapture = facts.package->captures.first();
    facts.photoBytes = QByteArray("photo");
    return facts;
}

} // namespace korvane::testing
