#pragma once

#include "teams/screens/team_glyphs_p.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QBoxLayout;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace korvane {

// The parts the team dialog's pages are made of.
QLabel *teamText(const QString &text, bool bold = false);
QLabel *teamHeading(const QString &text);
// The notice line: a filled box, in the error colours or the primary accent's.
QLabel *teamNotice(const QString &text, bool error);
// The raised card every entry of the pages sits on.
QWidget *teamCard(const QList<QWidget *> &lines);
// A button that never acts as the dialog's default; `key` becomes its object name.
QPushButton *teamButton(const QString &text, const std::function<void()> &onClick,
    bool enabled = true, std::optional<char16_t> glyph = std::nullopt, const QString &key = {});
// A search field showing `text`; each change hands over what was typed.
QLineEdit *teamSearch(const QString &placeholder, const QString &key, const QString &text,
    const std::function<void(const QString &)> &onChanged);
QCheckBox *teamCheck(const QString &text, bool checked, bool enabled,
    const std::function<void(bool)> &onToggled, const QString &key = {});
// A row of widgets, left-aligned.
QWidget *teamRow(const QList<QWidget *> &widgets, int spacing = 10);

} // namespace korvane
