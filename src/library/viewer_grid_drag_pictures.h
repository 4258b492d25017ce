#pragma once

#include "model/korvane_folder.h"
#include "model/viewer_project_package.h"

#include <QImage>
#include <QList>
#include <QWidget>

class QVariantAnimation;

namespace korvane {

// The picture under the pointer while photos are dragged: up to three of them as a fanned
// stack of cards that settles in over 220 ms, with a badge counting all of them.
class ViewerPhotoDragFeedback : public QWidget
{
public:
    static constexpr QSize kSize{ 184, 148 };
    static constexpr int kDecodeWidth = 240;

    explicit ViewerPhotoDragFeedback(QList<ViewerCapture> captures, QWidget *parent = nullptr);

    static QString badgeText(qsizetype count);
    qreal settle() const { return m_settle; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<ViewerCapture> m_captures;
    QList<QImage> m_photos; // decoded off the UI thread; null until then or when unreadable
    qreal m_settle = 0;
    QVariantAnimation *m_animation = nullptr;
};

// The picture under the pointer while a folder is dragged: a card with the folder's icon and
// name that grows from 88 % to full size over 180 ms.
class ViewerFolderDragPicture : public QWidget
{
public:
    static constexpr int kWidth = 220;

    explicit ViewerFolderDragPicture(const KorvaneFolder &folder, QWidget *parent = nullptr);

    qreal growth() const { return m_growth; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_card = nullptr;
    qreal m_growth = 1;
    QVariantAnimation *m_animation = nullptr;
};

} // namespace korvane
