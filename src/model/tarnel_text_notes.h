#pragma once

#include "base/json.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace korvane {

// One text note written on a sibling floor plan.
struct TarnelTextNote
{
    QString id; // ^[A-Za-z0-9._-]{1,100}$, neither "." nor ".."
    double x = 0;
    double y = 0;
    QString text; // not blank, at most 1000 characters, no control characters but tab/LF/CR
    // Not empty; each one of "tarnel", "korvane_app", "viewer".
    QSet<QString> visibleIn;

    bool operator==(const TarnelTextNote &) const = default;

    // Throws FormatException "Invalid Tarnel text note." unless every field follows its
    // rule. Code that builds a note calls it.
    void validate() const;

    // "visibleIn" lists the surfaces in the fixed order tarnel, korvane_app, viewer.
    Json toJson() const;
};

// The text-notes document of a sibling floor plan. A document of a form this system does
// not understand is kept exactly as read and written back unchanged, but shows nothing.
struct TarnelTextNotes
{
    QList<TarnelTextNote> items; // empty when the document is not supported
    bool isSupported = true;
    std::optional<Json> json; // the document as read; absent for notes built in code

    bool operator==(const TarnelTextNotes &) const = default;

    // Fails only when the document is too large or deep ("Tarnel notes exceed bounds.") or
    // holds a value that is not plain JSON ("Invalid Tarnel note JSON."); every other
    // fault of its content makes it unsupported.
    static TarnelTextNotes fromJson(const Json &value);
    Json toJson() const;

    // The notes to show on a surface ("viewer" for this system), in order.
    QList<TarnelTextNote> visibleFor(const QString &surface) const;
};

} // namespace korvane
