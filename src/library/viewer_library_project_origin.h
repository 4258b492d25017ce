#pragma once

#include <QWidget>

namespace korvane {

// The small pill at the top of a card that tells where a project lives (live or archived in the
// cloud, shared with the user): the icon in the primary colour on the primary container, with
// its tooltip on hover.
class ViewerLibraryProjectOrigin : public QWidget
{
public:
    ViewerLibraryProjectOrigin(
        char16_t icon, const QString &tooltip, const QString &key, QWidget *parent = nullptr);

    QSize sizeHint() const override { return { 36, 24 }; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char16_t m_icon;
};

} // namespace korvane
