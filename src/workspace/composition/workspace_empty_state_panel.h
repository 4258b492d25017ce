#pragma once

#include "workspace/composition/workspace_photo_area_model.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace korvane {

// The dark panel shown instead of the photo view: a photo-library icon, a title, a hint and,
// for an empty project in edit mode, "Dodaj fotografijo" and "Uvozi tloris".
class WorkspaceEmptyStatePanel : public QWidget
{
public:
    explicit WorkspaceEmptyStatePanel(QWidget *parent = nullptr);

    void setState(WorkspaceEmptyState state);
    const WorkspaceEmptyState &state() const { return m_state; }

    QLabel *title() const { return m_title; }
    QLabel *hint() const { return m_hint; }
    QPushButton *addPhotoButton() const { return m_addPhoto; }
    QPushButton *importFloorPlanButton() const { return m_importFloorPlan; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    WorkspaceEmptyState m_state;
    QLabel *m_title;
    QLabel *m_hint;
    QPushButton *m_addPhoto;
    QPushButton *m_importFloorPlan;
    QWidget *m_column = nullptr;
};

} // namespace korvane
