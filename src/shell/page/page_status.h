#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace korvane {

// A long operation that holds the page's busy flag by its ticket: a photo move or a structure
// publish. An account change takes the flag back from it, and its late end then leaves the flag
// alone.
struct PageBusyHolder
{
    enum class Kind { captureMove, structurePublish };

    Kind kind = Kind::captureMove;
    quint64 ticket = 0;

    bool operator==(const PageBusyHolder &) const = default;
};

// The page's status: a text, whether it reports a failure, and a generation that rises by one
// with every change. The page draws no status line: a failure reaches the user once, as a
// message bar (see announcement below), and each tab keeps its last status. The busy flags sit
// here too, since every operation that sets a status also asks whether another one runs.
class PageStatus : public QObject
{
    Q_OBJECT

public:
    // The status of an empty page.
    static QString initialText();

    explicit PageStatus(QObject *parent = nullptr);

    const QString &text() const { return m_text; }
    bool isError() const { return m_isError; }
    quint64 generation() const { return m_generation; }

    // Replaces the status: a failure when `isError`, else progress, success or information.
    // Raises the generation once and notifies.
    void setStatus(const QString &text, bool isError);

    // A long operation runs; every other long operation refuses to start meanwhile.
    bool isBusy() const { return m_busy; }
    // Sets or clears the flag for an operation without a holder; either forgets any holder.
    void setBusy(bool busy);
    // Sets the flag for `holder`.
    void holdBusy(const PageBusyHolder &holder);
    // Clears the flag only while `holder` still holds it; true when it did.
    bool releaseBusy(const PageBusyHolder &holder);
    const std::optional<PageBusyHolder> &busyHolder() const { return m_busyHolder; }
    // The selected photo is being prepared (a thin progress bar over the canvas).
    bool isPreparingPhoto() const { return m_preparingPhoto; }
    void setPreparingPhoto(bool preparing);

    // A failure is announced once: gives the generation of a failure not announced yet and
    // records it as announced, else none.
    std::optional<quint64> claimAnnouncement();
    // Whether the announcement of `generation` still stands: the status is still that failure.
    bool isAnnouncementCurrent(quint64 generation) const
    {
        return m_isError && m_generation == generation;
    }

Q_SIGNALS:
    void changed();

private:
    QString m_text;
    bool m_isError = false;
    quint64 m_generation = 0;
    // Nothing announced yet; generations start at 0, so none is the first mark.
    std::optional<quint64> m_announcedGeneration;
    bool m_busy = false;
    std::optional<PageBusyHolder> m_busyHolder;
    bool m_preparingPhoto = false;
};

} // namespace korvane
