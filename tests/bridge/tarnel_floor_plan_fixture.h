#pragma once

#include "base/sha256.h"
#include "model/korvane_structure_snapshot.h"
#include "model/korvane_tarnel_floor_plan.h"
#include "model/viewer_project_package.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

namespace korvane::testing {

inline const QString kPlanCompany = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
inline const QString kPlanSourceProject = QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7");

// A real PNG of the given size; `shade` makes images of one size differ.
inline QByteArray pngImage(int width, int height, int shade = 0)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(shade % 256, 40, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A plain plan of a floor whose image is `image`.
inline KorvaneTarnelFloorPlan plainPlan(
    const QString &floorId, const QString &name, const QByteArray &image, int width, int height)
{
    KorvaneTarnelFloorPlan plan;
    plan.floorId = floorId;
    plan.name = name;
    plan.sourceCompanyId = kPlanCompany;
    plan.sourceProjectId = kPlanSourceProject;
    plan.sha256 = sha256Hex(image);
    plan.byteLength = image.size();
    plan.width = width;
    plan.height = height;
    plan.updatedAt = Instant::fromMilliseconds(1714550400000);
    return plan;
}

} // namespace korvane::testing
