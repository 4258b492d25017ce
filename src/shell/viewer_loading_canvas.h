#pragma once

#include "shell/korvane_loading_painter.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace korvane {

// The progress as the loading mark draws it: 0 for a value that is not a number or is infinite,
// else the value clamped to [0, 1].
qreal finiteProgress(qreal progress);

// The animated loading mark, as a mark or a bar, with or without a known progress. Without a
// progress and while motion is allowed it runs a repeating 2.4-second phase; with a progress or
// under reduced motion (disabled animations or accessible navigation) it stands still. Each
// tick builds a `KorvaneLoadingPainter` and repaints this widget alone, and only when the frame
// differs from the last one painted. Screen readers get the label as the name and, with a
// progress, "N %" as the value.
class ViewerLoadingCanvas : public QWidget
{
    Q_OBJECT

public:
    static constexpr int cycleMilliseconds = 2400;

    explicit ViewerLoadingCanvas(QWidget *parent = nullptr);

    std::optional<qreal> progress() const { return m_progress; }
    void setProgress(std::optional<qreal> progress);
    std::optional<QColor> color() const { return m_color; }
    void setColor(std::optional<QColor> color);
    QString label() const { return m_label; }
    void setLabel(const QString &label);
    bool isLinear() const { return m_linear; }
    void setLinear(bool linear);

    bool isReducedMotion() const { return m_reducedMotion; }
    bool isAnimating() const;
    // The frame as it would be painted now.
    KorvaneLoadingPainter framePainter() const;
    // What screen readers read as the value: "42 %" for 0.424; empty without a progress.
    QString accessibleValueText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateReducedMotion();
    void synchronizeAnimation();
    void refreshFrame();

    std::optional<qreal> m_progress;
    std::optional<QColor> m_color;
    QString m_label;
    bool m_linear = false;
    bool m_reducedMotion = false;
    QVariantAnimation *m_controller = nullptr; // created when the mark first runs
    KorvaneLoadingPainter m_painted;
};

} // namespace korvane
