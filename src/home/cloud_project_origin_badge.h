#pragma once

#include <QWidget>

namespace korvane {

// Where a cloud project card's project lives: the inbox project carries the chip "NEUREJENO"
// with an inbox sign; any other project a pill with the cloud sign ("Korvane Cloud") or, on an
// archived card, the archive sign ("Korvane Cloud arhiv").
class CloudProjectOriginBadge : public QWidget
{
public:
    CloudProjectOriginBadge(
        const QString &projectId, bool unorganized, bool archived, QWidget *parent = nullptr);

    bool isUnorganized() const { return m_unorganized; }
    bool isArchived() const { return m_archived; }

private:
    bool m_unorganized;
    bool m_archived;
};

} // namespace korvane
