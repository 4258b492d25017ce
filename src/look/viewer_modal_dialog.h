#pragma once

#include <QDialog>
#include <QList>
#include <QMargins>

#include <functional>
#include <optional>

class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace korvane {

class ViewerTarnelSurface;

// The frame of every modal dialog: a header (icon box, title, subtitle, close button), a
// divider, the body, and, when there are actions or a footer, a second divider with the footer
// and a wrapping row of action buttons. It sits on a raised, emphasized surface centred over
// its window, behind which a barrier dims the window. The frame adds only the close button;
// callers finish the dialog from their own action buttons (accept(), reject(), done()).
class ViewerModalDialog : public QDialog
{
public:
    static constexpr int narrowWidth = 540;

    struct Options
    {
        QString title;
        std::optional<QString> subtitle;
        std::optional<char16_t> icon; // a Material Icons glyph, shown in primary
        QWidget *leading = nullptr; // shown instead of `icon`
        QWidget *body = nullptr;
        QList<QWidget *> actions;
        QWidget *footer = nullptr;
        qreal maxWidth = 560;
        std::optional<qreal> maxHeight;
        bool scrollable = true;
        QMargins bodyPadding = QMargins(24, 24, 24, 24);
        bool showClose = true;
        bool closeEnabled = true;
        std::function<void()> onClose; // runs instead of closing
        bool barrierDismissible = true; // a press beside the frame rejects the dialog
    };

    // The frame covers `parent`'s window; it takes ownership of the widgets in `options`.
    explicit ViewerModalDialog(Options options, QWidget *parent = nullptr);

    const Options &options() const { return m_options; }
    // Builds the frame anew for `options`, for a dialog whose title, width or actions follow
    // its state. The body, footer, leading widget and actions that `options` names again are
    // kept as they are; the others go with the old frame.
    void setOptions(Options options);
    ViewerTarnelSurface *frame() const { return m_frame; }
    QToolButton *closeButton() const { return m_close; }
    bool isNarrow() const { return width() < narrowWidth; }
    // Margins to the window's edges: horizontal and vertical.
    QSize windowMargins() const;
    // The rectangle of the frame for the dialog's current size.
    QRect frameRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildContent();
    QWidget *buildHeader();
    QWidget *buildFooterSection();
    void applyNarrow();
    void followWindow();
    int frameHeightFor(int frameWidth, int availableHeight) const;

    Options m_options;
    ViewerTarnelSurface *m_frame = nullptr;
    QWidget *m_header = nullptr;
    QWidget *m_footerSection = nullptr;
    QWidget *m_bodyHolder = nullptr;
    QScrollArea *m_scroll = nullptr;
    QToolButton *m_close = nullptr;
    QWidget *m_watchedWindow = nullptr;
};

} // namespace korvane
