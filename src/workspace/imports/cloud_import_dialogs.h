#pragma once

#include "model/korvane_floor_level.h"
#include "model/korvane_space.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace korvane {

// A space offered for a new photo, with the name of the folder that holds it.
struct PhotoSpaceChoice
{
    QString spaceId;
    QString spaceName;
    QString folderName;

    bool operator==(const PhotoSpaceChoice &) const = default;
};

// The answer of the floor-level dialog: a level's id, or a new level.
struct FloorLevelAnswer
{
    std::optional<QString> levelId; // none: "Dodaj novo etažo"

    bool operator==(const FloorLevelAnswer &) const = default;
};

// The choices the imports ask of the user. Each calls `chosen` once, with none when the user
// dismissed the dialog; tests give scripted answers.
class CloudImportDialogs
{
public:
    template <typename T>
    using Chosen = std::function<void(const std::optional<T> &answer)>;

    virtual ~CloudImportDialogs();

    // "Dodaj fotografijo v prostor": one choice per space, `defaultSpaceId` marked.
    virtual void choosePhotoSpace(QWidget *parent, const QList<PhotoSpaceChoice> &spaces,
        const QString &defaultSpaceId, Chosen<QString> chosen) = 0;
    // "Prostor za tloris": every space with its room icon.
    virtual void chooseFloorPlanSpace(
        QWidget *parent, const QList<KorvaneSpace> &spaces, Chosen<QString> chosen) = 0;
    // "Izberi etažo tlorisa": the levels in their order and "Dodaj novo etažo".
    virtual void chooseFloorLevel(QWidget *parent, const QList<KorvaneFloorLevel> &levels,
        Chosen<FloorLevelAnswer> chosen) = 0;
    // "Nova etaža": the name as typed (the caller trims it).
    virtual void promptFloorLevelName(QWidget *parent, Chosen<QString> chosen) = 0;
    // "Izberi stran PDF-ja": a page from 1 to `pageCount`.
    virtual void choosePdfPage(
        QWidget *parent, int currentPage, int pageCount, Chosen<int> chosen) = 0;
};

} // namespace korvane
