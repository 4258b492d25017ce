#pragma once

#include "editing/edit_controller.h"
#include "model/measurement_document.h"

#include <QString>

namespace korvane::testing {

inline const QString kCaptureId = QStringLiteral("capture-1");
inline const QString kPhotoSha256 = QString(64, QLatin1Char('a'));
inline const QString kOtherPhotoSha256 = QString(64, QLatin1Char('b'));
inline const QString kDefaultLayerId = QStringLiteral("layer-korvanes");
inline const QString kHiddenLayerId = QStringLiteral("layer-hidden");
inline const QString kLockedLayerId = QStringLiteral("layer-locked");
inline const QString kSpareLayerId = QStringLiteral("layer-spare");

// Indices of the elements of sampleDocument().
enum SampleLine {
    kPlainLine, // measured, on the default layer
    kHiddenFlagLine, // its own visibility flag off
    kLockedLine, // its own lock set
    kLineOnHiddenLayer,
    kLineOnLockedLayer,
    kAnchoredLine, // orthogonal anchored line with node ids
};

// One capture's document with an element of every kind and a layer in every state:
// the default layer (active), a hidden one, a locked one and a visible spare one.
// The area is calibrated from the plain line.
MeasurementDocument sampleDocument();

// The empty document of a standalone photo.
MeasurementDocument emptyDocument();

// A corrected photo of the capture: 1000 x 3000 pixels, SHA-256 kOtherPhotoSha256.
ViewerPhotoEdit correctedPhoto(const QString &captureId = kCaptureId);

// Counts the change notifications of a controller.
class ChangeCounter
{
public:
    explicit ChangeCounter(ViewerEditController &controller);
    ~ChangeCounter();
    ChangeCounter(const ChangeCounter &) = delete;
    ChangeCounter &operator=(const ChangeCounter &) = delete;
    int count() const { return m_count; }
    int take()
    {
        const int count = m_count;
        m_count = 0;
        return count;
    }

private:
    int m_count = 0;
    QMetaObject::Connection m_connection;
};

} // namespace korvane::testing
