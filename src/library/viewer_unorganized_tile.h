#pragma once

#include <QWidget>

class QCheckBox;

namespace korvane {

class ViewerSourceImage;
class ViewerTextLabel;
class ViewerUnorganizedGrid;
struct ViewerCapture;

// One photo of the unorganized grid: the photo cropped to fill, its name on one line and, when
// the grid allows selection, a check box in the photo's corner. Marked tiles take the primary
// container colour with a primary border. Clicks, Enter and Space and the secondary click go
// to the grid, which decides what they do.
class ViewerUnorganizedTile : public QWidget
{
public:
    static constexpr int kDecodeWidth = 480;

    ViewerUnorganizedTile(ViewerUnorganizedGrid *grid, const QString &id,
        const ViewerCapture &photo, QWidget *parent = nullptr);

    const QString &id() const { return m_id; }
    void setState(bool marked, bool checkable, bool enabled);
    QCheckBox *checkBox() const { return m_check; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    ViewerUnorganizedGrid *m_grid;
    QString m_id;
    bool m_marked = false;
    bool m_pressed = false;
    ViewerSourceImage *m_image = nullptr;
    ViewerTextLabel *m_name = nullptr;
    QCheckBox *m_check = nullptr;
};

} // namespace korvane
