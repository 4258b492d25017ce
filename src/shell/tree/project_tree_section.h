#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace korvane {

// The title of a tree section: a 16 px icon over one line of text cut with an ellipsis, both
// centred, the text as tooltip; bold at depth 0, medium deeper.
class ProjectTreeSectionLabel : public QWidget
{
    Q_OBJECT

public:
    // The room icon for the text (with the room's own icon key and SVG when given).
    static ProjectTreeSectionLabel *room(const QString &text, int depth,
        const std::optional<QString> &iconKey = std::nullopt,
        const std::optional<QString> &iconSvg = std::nullopt);
    // A Material icon.
    static ProjectTreeSectionLabel *glyph(const QString &text, char16_t glyph, int depth);

    QSize sizeHint() const override { return { 80, 42 }; }
    QWidget *icon() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    ProjectTreeSectionLabel(const QString &text, QWidget *icon, int depth);

    QString m_text;
    QWidget *m_icon;
    int m_depth;
};

// An expandable folder, space or archive section: a title row of at least 42 px with a
// turning chevron at its end, and its rows below, which stay built (hidden) while closed.
// It also takes captures dragged inside the tree when the tree lets it.
class ProjectTreeSection : public QWidget
{
    Q_OBJECT
    // Followed by the turning chevron.
    Q_PROPERTY(bool expanded READ isOpen NOTIFY expandedChanged)

public:
    struct DropActions
    {
        std::function<bool(const QString &captureId)> accepts; // may be dropped here
        std::function<void(const QString &captureId)> over;
        std::function<void()> left;
        std::function<void(const QString &captureId)> dropped;
    };

    ProjectTreeSection(const QString &key, QWidget *title, int indent, QWidget *parent = nullptr);

    QWidget *titleRow() const { return m_titleRow; }
    QWidget *body() const { return m_body; }
    QVBoxLayout *bodyLayout() const { return m_bodyLayout; }
    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    void setToggled(std::function<void(bool open)> toggled) { m_toggled = std::move(toggled); }
    // Marked: filled with the primary container colour and framed in primary.
    void setMarked(bool marked);
    // The frame of an unmarked section: none, a thin outline, or a faint primary one.
    enum class Frame { none, outline, faint };
    void setFrame(Frame frame);
    void setDropActions(DropActions actions);
    void setMenuRequested(std::function<void(QPointF windowPos)> requested);
    bool isMarked() const { return m_marked; }

Q_SIGNALS:
    void expandedChanged(bool expanded);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QWidget *m_titleRow;
    QWidget *m_body;
    QVBoxLayout *m_bodyLayout;
    bool m_open = false;
    bool m_marked = false;
    Frame m_frame = Frame::none;
    std::function<void(bool)> m_toggled;
    std::function<void(QPointF)> m_menuRequested;
    DropActions m_drop;
};

} // namespace korvane
