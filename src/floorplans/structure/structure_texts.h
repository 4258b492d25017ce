#pragma once

#include <QString>

namespace korvane::structureTexts {

// What the structure editor refuses with, in the order its checks run. The callers show these
// texts through the error-message mapper, so they are the user's own words.

// Folder edits.
inline const QString folderLimit = QStringLiteral("Projekt je dosegel omejitev 200 map.");
inline const QString folderName = QStringLiteral("Ime mape mora vsebovati največ 80 znakov.");
inline const QString invalidParent = QStringLiteral("Izbrana nadrejena mapa ni veljavna.");
inline const QString folderDepth = QStringLiteral("Mape so lahko največ štiri nivoje globoko.");
inline const QString duplicateName = QStringLiteral("Mapa s tem imenom na tej ravni že obstaja.");
inline const QString cannotRename = QStringLiteral("Izbrane mape ni mogoče preimenovati.");
inline const QString invalidMove = QStringLiteral("Mapa ali ciljna mapa ni veljavna.");
inline const QString sameLevel = QStringLiteral("Mapa je že na izbrani ravni.");
inline const QString intoItself = QStringLiteral("Mape ni mogoče premakniti vase ali v podmapo.");
inline const QString siblingManaged =
    QStringLiteral("Povezane prostore premakni ali odstrani v Tarnelu.");
inline const QString rootDelete = QStringLiteral("Korenske mape ni mogoče izbrisati.");
inline const QString brokenTree = QStringLiteral("Struktura map ni veljavna.");

// Capture edits and plan links.
inline const QString captureOrFolderMissing =
    QStringLiteral("Fotografija ali ciljna mapa ne obstaja.");
inline const QString captureWithoutSpace = QStringLiteral("Fotografija nima veljavnega prostora.");
inline const QString captureInFolder = QStringLiteral("Fotografija je že v izbrani mapi.");
inline const QString chooseCaptures = QStringLiteral("Izberi fotografije iz odprtega projekta.");
inline const QString targetMissing = QStringLiteral("Ciljna mapa ne obstaja.");
// folderLimit again, for the root folder a move creates.
inline const QString capturesInFolder = QStringLiteral("Fotografije so že v izbrani mapi.");
inline const QString captureSpace = QStringLiteral("Prostor fotografije ni veljaven.");
inline const QString spaceLimit = QStringLiteral("Projekt je dosegel omejitev 1000 prostorov.");
inline const QString capturesGone = QStringLiteral("Izbrane fotografije niso več v projektu.");
inline const QString invalidLink =
    QStringLiteral("Povezava med tlorisom in fotografijo ni veljavna.");
inline const QString invalidMeasurementMove =
    QStringLiteral("Fotografija ali ciljni tloris ni veljaven.");
inline const QString measurementMissing = QStringLiteral("Izbrana meritev na tlorisu ne obstaja.");
inline const QString planSpace = QStringLiteral("Prostor ciljnega tlorisa ni veljaven.");

// The sibling structure merge; the first two are internal checks and stay in English.
inline const QString otherProject = QStringLiteral("Structure belongs to a different project.");
inline const QString roomFolderTaken = QStringLiteral("Room folder identity is already in use.");
inline const QString structureLimits = QStringLiteral("Struktura projekta presega varne omejitve.");
inline const QString invalidFloors = QStringLiteral("Struktura etaž ni veljavna.");
inline const QString floorsInUse =
    QStringLiteral("Etaž z ohranjenimi fotografijami ni mogoče odstraniti.");

} // namespace korvane::structureTexts
