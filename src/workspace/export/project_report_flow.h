#pragma once

#include <QFont>
#include <QList>
#include <QRectF>
#include <QStringList>

#include <functional>
#include <vector>

class QPainter;
class QPaintDevice;

namespace korvane {

// Lays content out top to bottom over as many pages as it needs, keeping room for a footer,
// and paints a page once the page count is known. A block that does not fit moves to the next
// page; a table breaks between rows and repeats its header row there.
class ReportFlow
{
public:
    using Paint = std::function<void(QPainter &painter, const QRectF &box)>;

    ReportFlow(QPaintDevice *device, const QRectF &content, const QFont &footerFont);

    QPaintDevice *device() const { return m_device; }
    double width() const { return m_content.width(); }

    // A block of the full width and `height`.
    void add(double height, Paint paint);
    // Empty space; none at the top of a page.
    void space(double height);
    void pageBreak();
    // A table of text cells spanning the full width; columns as wide as their content.
    void addTable(const QStringList &header, const QList<QStringList> &rows);

    int pageCount() const { return int(m_pages.size()); }
    void paintPage(QPainter &painter, int index) const;
    // Where the footer of every page goes.
    QRectF footerRect() const;

private:
    struct Block
    {
        QRectF box;
        Paint paint;
    };

    double bottom() const;
    bool fits(double height) const { return m_y + height <= bottom() + 0.01; }
    bool atPageTop() const { return m_pages.back().empty(); }

    QPaintDevice *m_device;
    QRectF m_content;
    double m_footerHeight;
    double m_y;
    std::vector<std::vector<Block>> m_pages;
};

} // namespace korvane
