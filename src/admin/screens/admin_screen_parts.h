#pragma once

#include "base/instant.h"

#include <QPushButton>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

class QLabel;
class QWidget;

namespace korvane {

class ViewerAdministrationService;

// Material Icons glyphs of the administration's screens.
namespace adminGlyphs {
inline constexpr char16_t administrator = 0xef3d; // "admin_panel_settings"
inline constexpr char16_t desktop = 0xe30c; // "desktop_windows"
inline constexpr char16_t block = 0xe14b;
inline constexpr char16_t lockOpen = 0xe898;
inline constexpr char16_t remove = 0xe872; // "delete"
inline constexpr char16_t unreadMail = 0xf18a; // "mark_email_unread"
inline constexpr char16_t send = 0xe163;
inline constexpr char16_t visibility = 0xe8f4;
inline constexpr char16_t search = 0xe8b6;
inline constexpr char16_t refresh = 0xe5d5;
inline constexpr char16_t chevronLeft = 0xe5cb;
inline constexpr char16_t chevronRight = 0xe5cc;
inline constexpr char16_t expandMore = 0xe5cf;
inline constexpr char16_t expandLess = 0xe5ce;
inline constexpr char16_t edit = 0xe3c9;
} // namespace adminGlyphs

// Whether a failure means the session may no longer administer: sign-in required, permission
// denied or account changed, of the administrator check and the console's lists, of the account
// administration or of the app invitations. The screens close themselves to the session then.
bool endsAdministrationAccess(const std::exception_ptr &failure);

// The signed-in account's id; none when signed out.
std::optional<QString> adminAccountId(const ViewerAdministrationService &service);

// Runs `lost` on every account change to another account than `owner` (a sign-out too), while
// `context` lives.
void whenAdminAccountLost(QObject *context, ViewerAdministrationService &service,
    const std::optional<QString> &owner, std::function<void()> lost);

// The administrator check before a step of a screen that closes itself to the session: without
// an owner, or when the backend says no, `block` runs; with a yes, `next`; a failed check goes
// to `failed`. `block` and `next` run only while `current` still holds once the check answered.
void whenStillAdministrator(QObject *context, ViewerAdministrationService &service, bool hasOwner,
    std::function<bool()> current, std::function<void()> block, std::function<void()> next,
    std::function<void(const std::exception_ptr &)> failed);

// A time in local time as day.month.year hours:minutes ("03.07.2025 09:05").
QString formatAdminDate(const Instant &time);

// A text in the theme's error colour.
QLabel *adminErrorText(const QString &text);
// Bold, selectable text (an account's e-mail).
QLabel *adminSelectableBold(const QString &text);
// A small rounded label ("Skrbnik", "Račun blokiran").
QLabel *adminChip(const QString &text);

// A notice: the text in a rounded box (radius 14, padding 16), in the error style (FCE4DC under
// B93D23) or the information style (E9E9FF under 302F34).
enum class AdminNoticeStyle { error, information };
QLabel *adminNotice(const QString &text, AdminNoticeStyle style, const QString &key = {});

// A button in the theme's error colours: filled (error under on-error) or as text in the error
// colour; it paints itself, as the theme's button kinds know no error colours.
class AdminDangerButton : public QPushButton
{
public:
    AdminDangerButton(const QString &text, bool filled, const QString &key, char16_t glyph = 0,
        QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_filled;
    char16_t m_glyph;
};

} // namespace korvane
