#pragma once

#include "base/failure.h"

namespace korvane {

// Why opening a team-shared project failed. The shell raises the first two while it opens a
// shared download: the signed-in account changed meanwhile, or the download is of another
// project than the one shared.
enum class ViewerTeamFailure {
    accountChanged,
    invalidData,
};

// The one failure of team sharing; the message is the Slovenian text of its cause.
class ViewerTeamException : public KindedFailure<ViewerTeamFailure>
{
public:
    using KindedFailure::KindedFailure;
    ViewerTeamFailure failure() const noexcept { return kind(); }

    static ViewerTeamException accountChanged()
    {
        return ViewerTeamException(ViewerTeamFailure::accountChanged,
            QStringLiteral("Prijavljeni račun se je med odpiranjem projekta spremenil."));
    }
    static ViewerTeamException invalidData()
    {
        return ViewerTeamException(ViewerTeamFailure::invalidData,
            QStringLiteral("Prejeti podatki deljenega projekta niso veljavni."));
    }
};

} // namespace korvane
