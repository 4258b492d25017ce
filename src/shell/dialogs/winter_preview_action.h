#pragma once

#include <QFuture>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace korvane {

// The decoration preview controls that the seasonal host publishes: whether the winter preview
// runs, and starting (answers true once it started) and stopping it.
struct ViewerWinterPreview
{
    std::function<bool()> isActive;
    std::function<QFuture<bool>()> start;
    std::function<void()> stop;
};

// The administrators' button that starts or ends the winter preview. Without preview controls it
// shows nothing. A start that fails shows a retry text until a later start succeeds.
class WinterPreviewAction : public QWidget
{
public:
    explicit WinterPreviewAction(
        std::optional<ViewerWinterPreview> preview, QWidget *parent = nullptr);

    bool isStarting() const { return m_starting; }
    bool hasFailed() const { return m_failed; }
    QPushButton *button() const { return m_button; }
    QLabel *failureLabel() const { return m_failure; }

    void press();
    void render();

private:
    std::optional<ViewerWinterPreview> m_preview;
    QPushButton *m_button = nullptr;
    QLabel *m_failure = nullptr;
    bool m_starting = false;
    bool m_failed = false;
};

} // namespace korvane
