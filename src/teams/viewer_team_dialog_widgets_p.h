#pragma once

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

// The team dialog's glyphs (Material Icons).
namespace teamGlyphs {
inline constexpr char16_t add = 0xe145;
inline constexpr char16_t refresh = 0xe5d5;
inline constexpr char16_t manageAccounts = 0xf02e;
inline constexpr char16_t check = 0xe5ca;
inline constexpr char16_t checkCircle = 0xe86c;
inline constexpr char16_t folder = 0xe2c7;
inline constexpr char16_t send = 0xe163;
inline constexpr char16_t mail = 0xe158;
inline constexpr char16_t unreadMail = 0xf18a;
inline constexpr char16_t groups = 0xf233;
inline constexpr char16_t search = 0xe8b6;
inline constexpr char16_t switchAccount = 0xe9ed;
inline constexpr char16_t personAdd = 0xe7fe;
inline constexpr char16_t table = 0xe265;
inline constexpr char16_t personRemove = 0xef66;
inline constexpr char16_t history = 0xe889;
inline constexpr char16_t lock = 0xe897;
inline constexpr char16_t calendar = 0xe935;
inline constexpr char16_t download = 0xf090;
inline constexpr char16_t chevronLeft = 0xe5cb;
inline constexpr char16_t chevronRight = 0xe5cc;
} // namespace teamGlyphs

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
