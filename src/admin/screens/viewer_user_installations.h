#pragma once

#include "admin/viewer_installation_observation.h"

#include <QWidget>

namespace korvane {

// The installations block of one account's card in the console: checking, unavailable, none
// seen yet, or the newest installation under "Različica Vovirovu" with the others in a
// collapsed section.
class ViewerUserInstallations : public QWidget
{
public:
    // `rows` may come in any order; the newest report is shown first.
    ViewerUserInstallations(QList<ViewerInstallationObservation> rows, bool loading, bool failed,
        QWidget *parent = nullptr);

    // The rows as shown, newest report first.
    const QList<ViewerInstallationObservation> &rows() const { return m_rows; }

private:
    QWidget *installationRow(const ViewerInstallationObservation &row);

    QList<ViewerInstallationObservation> m_rows;
};

} // namespace korvane
