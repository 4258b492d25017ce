#pragma once

#include "cloud/library/viewer_cloud_project.h"

#include <QFrame>

#include <functional>

class QPushButton;

namespace korvane {

// One listed cloud project: a folder avatar, the name on one line, the latest revision's date
// and size, and the open button ("Odpiram" on the project being opened, "Odpri" elsewhere).
class ViewerCloudProjectCard : public QFrame
{
public:
    ViewerCloudProjectCard(const ViewerCloudProject &project, bool opening, bool enabled,
        std::function<void()> onOpen, QWidget *parent = nullptr);

    QPushButton *openButton() const { return m_open; }

private:
    QPushButton *m_open = nullptr;
};

} // namespace korvane
