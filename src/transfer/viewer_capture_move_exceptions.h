#pragma once

#include "base/failure.h"

namespace korvane {

// Failures of moving photos between cloud projects. Each one's message is already the
// Slovenian text the user reads.

enum class ViewerCaptureMovePreflightFailure { unavailable, changed, timedOut, rejected };

inline QString viewerCaptureMovePreflightText(ViewerCaptureMovePreflightFailure failure)
{
    switch (failure) {
    case ViewerCaptureMovePreflightFailure::unavailable:
        return QStringLiteral("Pripravljenosti projektov za premik trenutno ni mogoče preveriti. "
                              "Fotografije ostajajo v izvornem projektu.");
    case ViewerCaptureMovePreflightFailure::changed:
        return QStringLiteral("Račun ali projekt se je med pripravo premika spremenil. Preveri "
                              "osvežena projekta in ponovno izberi fotografije.");
    case ViewerCaptureMovePreflightFailure::timedOut:
        return QStringLiteral("Preverjanje pripravljenosti projektov je trajalo predolgo. Premik "
                              "ni bil poslan. Preveri povezavo in poskusi znova.");
    case ViewerCaptureMovePreflightFailure::rejected:
        break;
    }
    return QStringLiteral("Strežnik ni potrdil pripravljenosti obeh projektov. Fotografije "
                          "ostajajo v izvornem projektu. Osveži projekta in poskusi znova.");
}

// The check that both projects are ready for a move did not pass; nothing was sent.
class ViewerCaptureMovePreflightException : public KindedFailure<ViewerCaptureMovePreflightFailure>
{
public:
    explicit ViewerCaptureMovePreflightException(ViewerCaptureMovePreflightFailure failure)
        : KindedFailure(failure, viewerCaptureMovePreflightText(failure))
    {
    }

    ViewerCaptureMovePreflightFailure failure() const noexcept { return kind(); }
};

// The sign-in could not be confirmed before sending; nothing was sent.
class ViewerCloudCaptureMoveNotDispatchedException : public Failure
{
public:
    ViewerCloudCaptureMoveNotDispatchedException()
        : Failure(QStringLiteral("Dostopa ni bilo mogoče preveriti. Premik še ni bil poslan."))
    {
    }
};

// The move was sent but its outcome is unknown; the page reconciles it from the heads later.
class ViewerCloudCaptureMoveUncertainException : public Failure
{
public:
    ViewerCloudCaptureMoveUncertainException()
        : Failure(QStringLiteral("Strežnik še ni potrdil rezultata premika."))
    {
    }
};

// Which project's head moved while the move was prepared.
enum class ViewerCloudCaptureMoveConflictSide { source, target, projects };

inline QString viewerCloudCaptureMoveConflictText(ViewerCloudCaptureMoveConflictSide side)
{
    switch (side) {
    case ViewerCloudCaptureMoveConflictSide::source:
        return QStringLiteral("Izvorni projekt se je med pripravo premika spremenil. Osveži oba "
                              "projekta in poskusi znova.");
    case ViewerCloudCaptureMoveConflictSide::target:
        return QStringLiteral("Ciljni projekt se je med pripravo premika spremenil. Osveži oba "
                              "projekta in poskusi znova.");
    case ViewerCloudCaptureMoveConflictSide::projects:
        break;
    }
    return QStringLiteral("Eden od projektov se je med pripravo premika spremenil. Osveži oba "
                          "projekta in poskusi znova.");
}

// The server refused the move because a project's head moved; nothing was committed.
class ViewerCloudCaptureMoveConflictException : public Failure
{
public:
    explicit ViewerCloudCaptureMoveConflictException(ViewerCloudCaptureMoveConflictSide side)
        : Failure(viewerCloudCaptureMoveConflictText(side))
        , m_side(side)
    {
    }

    ViewerCloudCaptureMoveConflictSide side() const noexcept { return m_side; }

private:
    ViewerCloudCaptureMoveConflictSide m_side;
};

} // namespace korvane
