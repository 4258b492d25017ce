#pragma once

#include <QString>

#include <exception>

namespace korvane {

// Whether `failure` holds a `Failure`.
template <typename Failure>
bool isCaptureMoveFailureOf(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const Failure &) {
        return true;
    } catch (...) {
        return false;
    }
}

// What the page's status says around a photo move.

// While the target is loaded and the packages are written, `count` photos with linked ones.
QString preparingCaptureMoveText(qsizetype count);
QString checkingCaptureMoveText();
QString capturesMovedText(qsizetype count, const QString &projectName);
// The outcome of a sent move is not known yet; no move starts until the heads settle it.
QString uncertainCaptureMoveText();
QString sourceHasUnsentEditsText();
QString targetHasUnsentEditsText();
// A failed move: a preflight failure did not start it, an unknown outcome stays pending
// (`pendingRemains`), and every other failure names its own text.
QString captureMoveFailureText(std::exception_ptr failure, bool pendingRemains);

} // namespace korvane
