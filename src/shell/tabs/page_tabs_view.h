#pragma once

#include <QWidget>

namespace korvane {

class KorvaneViewerPage;
class PageTabPreview;
class ViewerWorkspaceTabs;

// What the page shows of its open tabs: the strip of tabs and, below it, the shown tab. Until
// the open-project workspace takes its place, the tab shows its photo fitted to the area, or
// for a project on its grid the project's name and how many photos it holds. The page shows
// its empty view instead while no tab is open or the home screen is over the tabs.
class PageTabsView : public QWidget
{
public:
    explicit PageTabsView(KorvaneViewerPage &page, QWidget *parent = nullptr);

    ViewerWorkspaceTabs *strip() const { return m_strip; }
    PageTabPreview *preview() const { return m_preview; }

    // Shows the page's tabs as they are now.
    void rebuild();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    KorvaneViewerPage &m_page;
    ViewerWorkspaceTabs *m_strip = nullptr;
    PageTabPreview *m_preview = nullptr;
};

// The shown tab when no workspace makes the page's screen: a photo fitted with a margin, or a
// caption.
class PageTabPreview : public QWidget
{
public:
    explicit PageTabPreview(QWidget *parent = nullptr);

    // A photo to show (decoded once per new bytes), or none for the caption alone.
    void setPhoto(const QByteArray &bytes);
    void clearPhoto();
    void setCaption(const QString &title, const QString &detail);
    bool hasPhoto() const { return !m_photo.isNull(); }
    const QString &title() const { return m_title; }
    const QString &detail() const { return m_detail; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QByteArray m_photoBytes;
    QImage m_photo;
    QString m_title;
    QString m_detail;
};

} // namespace korvane
