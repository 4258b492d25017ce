#pragma once

#include "base/failure.h"

namespace korvane {

// A write to a cloud project that lost against another device. The messages say what
// happened; the text the user reads is chosen by viewerErrorMessage.

// A publish or archive was refused because the project's head is no longer the revision the
// caller expected.
class ViewerCloudHeadConflictException : public Failure
{
public:
    ViewerCloudHeadConflictException()
        : Failure(QStringLiteral("Projekt je bil med nalaganjem spremenjen na drugi napravi."))
    {
    }
};

// A change of a project's card image was refused: either the project's head moved
// (headChanged) or the card image itself was changed meanwhile.
class ViewerCloudProjectCardImageConflictException : public Failure
{
public:
    explicit ViewerCloudProjectCardImageConflictException(bool headChanged)
        : Failure(headChanged
                ? QStringLiteral("Projekt je bil med izbiro slike posodobljen na drugi napravi.")
                : QStringLiteral(
                    "Projektna slika je bila med izbiro spremenjena na drugi napravi."))
        , m_headChanged(headChanged)
    {
    }

    bool headChanged() const noexcept { return m_headChanged; }

private:
    bool m_headChanged;
};

} // namespace korvane
