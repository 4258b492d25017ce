#pragma once

#include "review/viewer_review_binding.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace korvane {

class ReviewGateway;

// Registers the capture pins of the open revision for review, once per owner, revision, sync
// generation and set of archived captures. Only the owner of a cloud review registers; the
// local review needs none. The registration runs detached on the next turn, re-checks the
// binding first, and is let go after 8 seconds; its failure is ignored, and the same key is
// not registered again.
class OwnerReviewContextRegistrar : public QObject
{
public:
    static constexpr std::chrono::milliseconds waitLimit{ 8000 };

    using BindingProvider = std::function<std::optional<ViewerReviewBinding>()>;
    // Runs the action after the delay; the default is a single-shot timer on this object.
    using Timer =
        std::function<void(std::chrono::milliseconds delay, std::function<void()> action)>;

    explicit OwnerReviewContextRegistrar(BindingProvider bindings, Timer timer = {});

    // After every frame: starts the registration when the key changed.
    void prepare(const ReviewGateway *localGateway);

    const QString &key() const { return m_key; }
    // A registration is being waited for.
    bool isWaiting() const { return m_waiting.has_value(); }

private:
    void registerNow(const ViewerReviewBinding &binding);
    void finishWait(quint64 attempt);

    BindingProvider m_bindings;
    Timer m_timer;
    QString m_key;
    quint64 m_attempts = 0;
    std::optional<quint64> m_waiting;
};

} // namespace korvane
