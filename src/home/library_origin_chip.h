#pragma once

#include <QWidget>

namespace korvane {

// A pill that tells where a section's or a card's projects live: an optional small icon and
// the text in small heavy capitals, highlighted (primary container) or neutral.
class LibraryOriginChip : public QWidget
{
public:
    LibraryOriginChip(
        const QString &text, char16_t icon, bool highlighted, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    bool isHighlighted() const { return m_highlighted; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont chipFont() const;

    QString m_text;
    char16_t m_icon;
    bool m_highlighted;
};

} // namespace korvane
