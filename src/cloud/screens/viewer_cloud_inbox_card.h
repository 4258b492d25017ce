#pragma once

#include "model/viewer_project_package.h"

#include <QImage>
#include <QWidget>

#include <functional>

class QLabel;

namespace korvane {

class ViewerLibraryProjectCard;

// The home screen's card of the cloud inbox: a highlighted project card "Neurejeno" whose
// preview shows the first waiting photo (or a photo-library sign when none waits) with the
// number of waiting photos in its corner. Tapping it opens the inbox; without `onOpen` it
// does nothing.
class ViewerCloudInboxCard : public QWidget
{
public:
    static constexpr int kDecodeWidth = 480;

    ViewerCloudInboxCard(
        QList<ViewerCapture> captures, std::function<void()> onOpen, QWidget *parent = nullptr);

    ViewerLibraryProjectCard *card() const { return m_card; }
    QLabel *countLabel() const { return m_count; }

private:
    ViewerLibraryProjectCard *m_card = nullptr;
    QLabel *m_count = nullptr;
};

// The card's 16:9 rounded picture: the photo decoded off the UI thread, filling the area.
class ViewerCloudInboxPreview : public QWidget
{
public:
    ViewerCloudInboxPreview(const QString &photoPath, int count, QWidget *parent = nullptr);

    QLabel *countLabel() const { return m_count; }
    bool hasPicture() const { return !m_picture.isNull(); }
    // The 16:9 area inside the widget's box.
    QRectF pictureArea() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QImage m_picture;
    QLabel *m_count = nullptr;
};

} // namespace korvane
