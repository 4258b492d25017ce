#pragma once

#include "model/viewer_project_package.h"

#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;

namespace korvane {

// One crumb: its label, icon, element key and action (none: not clickable).
struct ViewerBreadcrumbItem
{
    QString label;
    std::optional<char16_t> icon;
    QString key;
    std::function<void()> action;
};

// One crumb on screen: the last one without action is plain bold text; every other one is a
// text button, disabled without action.
class ViewerBreadcrumbEntry : public QWidget
{
    Q_OBJECT

public:
    ViewerBreadcrumbEntry(const ViewerBreadcrumbItem &item, bool last, QWidget *parent = nullptr);
    bool isClickable() const;
    bool isLast() const { return m_last; }

private:
    bool m_last;
    QWidget *m_content = nullptr;
};

// The crumbs in order, each after the first preceded by a chevron; only as wide as its items.
class ViewerBreadcrumbPath : public QWidget
{
    Q_OBJECT

public:
    explicit ViewerBreadcrumbPath(
        const QList<ViewerBreadcrumbItem> &items, QWidget *parent = nullptr);
};

// A small rounded chip with an icon and a bold count; the label is its tooltip.
class HeaderMetric : public QWidget
{
    Q_OBJECT

public:
    HeaderMetric(char16_t icon, qint64 count, const QString &label, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char16_t m_icon;
    QString m_count;
};

struct ProjectHeaderInputs
{
    ViewerProjectPackage package;
    qint64 captureCount = 0; // the photos and floor plans the page shows for the tab
    std::optional<ViewerCapture> selectedCapture;
    bool libraryLocked = false; // the page is busy
    // Busy, except with a structure publish or a move of unorganized photos.
    bool navigationLocked = false;
    bool gridShown = false;
    std::function<void()> onToggleGrid;
    std::function<void()> onShowLibrary;
    std::function<void()> onShowProjectOverview;
    std::function<void(const QString &floorLevelId)> onShowFloorOverview;
};

// The crumbs of a project tab: Domov › Projekti › project › floor › capture.
QList<ViewerBreadcrumbItem> projectBreadcrumbItems(const ProjectHeaderInputs &inputs);

// The header bar of a project tab: the crumbs, the grid switch and the three counters.
class ProjectHeader : public QWidget
{
    Q_OBJECT

public:
    explicit ProjectHeader(const ProjectHeaderInputs &inputs, QWidget *parent = nullptr);
};

// The header bar of a standalone photo tab: Domov › file name, and the photo's pixel size.
class StandaloneImageHeader : public QWidget
{
    Q_OBJECT

public:
    StandaloneImageHeader(const QString &photoPath, const ViewerCapture &capture,
        bool libraryLocked, std::function<void()> onShowLibrary, QWidget *parent = nullptr);
};

// "4032×3024".
QString headerPixelSizeText(qint64 width, qint64 height);

} // namespace korvane
