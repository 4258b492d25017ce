/*
 * Builds the Slovenian status texts shown around a photo move, from preparation to the outcome.
 * The failure text is the one with a choice in it: it looks at the exception held in the pointer
 * and at whether a sent move is still pending.
 */
#include "transfer/moves/capture_move_texts.h"

#include "shell/error_message.h"
#include "transfer/viewer_capture_move_exceptions.h"

namespace korvane {

QString preparingCaptureMoveText(qsizetype count)
{
    return QStringLiteral("Pripravljam varni premik %1 fotografij…").arg(count);
}

QString checkingCaptureMoveText()
{
    return QStringLiteral("Preverjam pripravljenost projektov za premik …");
}

QString capturesMovedText(qsizetype count, const QString &projectName)
{
    // The name is filled in last, so a "%1" inside a project name is not taken for the count.
    return QStringLiteral("%1 fotografij je premaknjenih v projekt »%2«.")
        .arg(count)
        .arg(projectName);
}

QString uncertainCaptureMoveText()
{
    return QStringLiteral("Izid premika še ni potrjen. Ponovno pošiljanje je ustavljeno, dokler "
                          "povezava ne omogoči preverjanja obeh projektov.");
}

QString sourceHasUnsentEditsText()
{
    return QStringLiteral("Pred premikom fotografij najprej dokončaj risanje ter shrani ali zavrzi "
                          "spremembe meritev.");
}

QString targetHasUnsentEditsText()
{
    return QStringLiteral("Ciljni projekt vsebuje nedokončano risanje ali neshranjene spremembe. "
                          "Najprej jih dokončaj, shrani ali zavrzi.");
}

QString captureMoveFailureText(std::exception_ptr failure, bool pendingRemains)
{
    // Tested before the pending flag: a preflight failure means this move was not started, so it
    // must not read as an unconfirmed outcome even when a pending record exists.
    if (isCaptureMoveFailureOf<ViewerCaptureMovePreflightException>(failure)) {
        return QStringLiteral("Premik ni bil začet: ") + viewerErrorMessage(failure);
    }
    if (pendingRemains) {
        return uncertainCaptureMoveText();
    }
    return QStringLiteral("Premika ni bilo mogoče potrditi: ") + viewerErrorMessage(failure)
        + QStringLiteral(" Preveri osvežena projekta pred ponovnim poskusom.");
}

} // namespace korvane
