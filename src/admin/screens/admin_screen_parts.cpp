/*
 * Holds what the administration's screens share: the checks that decide whether a screen may go
 * on, and small widgets in a common look. The checks tie a screen to the account it was opened for
 * and sort failures into those that end its access and those that don't. The labels are made
 * without a parent, so the caller's layout or widget has to take them over, and they get their
 * colours once, when they are made.
 */
#include "admin/screens/admin_screen_parts.h"

#include "admin/viewer_account_admin_exception.h"
#include "admin/viewer_administration_service.h"
#include "admin/viewer_app_invitation_exception.h"
#include "cloud/screens/cloud_screen_async.h"
#include "cloud/viewer_admin_console_exception.h"
#include "look/material_icons.h"
#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"

#include <QDateTime>
#include <QLabel>
#include <QPainter>
#include <QStyleOptionButton>

namespace korvane {

namespace {

// A template because the three exception types have failure enums of their own, which share these
// three names.
template <typename Failure>
bool isAccessFailure(Failure failure)
{
    return failure == Failure::signInRequired || failure == Failure::permissionDenied
        || failure == Failure::accountChanged;
}

} // namespace

// Without an owner no request is sent and block runs at once if current() holds. A failed check
// reaches `failed` without asking current(), so the caller has to test there whether its step
// still counts.
void whenStillAdministrator(QObject *context, ViewerAdministrationService &service, bool hasOwner,
    std::function<bool()> current, std::function<void()> block, std::function<void()> next,
    std::function<void(const std::exception_ptr &)> failed)
{
    if (!hasOwner) {
        if (current()) {
            block();
        }
        return;
    }
    whenCloudStepDone(
        context, service.isViewerAdmin(),
        [current = std::move(current), block = std::move(block), next = std::move(next)](
            bool isAdmin) {
            // Asked when the answer arrives, not when the check starts, so a step overtaken in the
            // meantime runs neither callback.
            if (current()) {
                isAdmin ? next() : block();
            }
        },
        std::move(failed));
}

// The type behind an exception_ptr shows only by rethrowing it. The pointer must hold an
// exception, as rethrowing a null one is undefined. Types not named here count as ordinary
// failures and give false.
bool endsAdministrationAccess(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ViewerAdminConsoleException &console) {
        return isAccessFailure(console.failure());
    } catch (const ViewerAccountAdminException &account) {
        return isAccessFailure(account.failure());
    } catch (const ViewerAppInvitationException &invitation) {
        return isAccessFailure(invitation.failure());
    } catch (...) {
    }
    return false;
}

std::optional<QString> adminAccountId(const ViewerAdministrationService &service)
{
    const std::optional<ViewerCloudAccount> account = service.account();
    return account ? std::optional(account->id) : std::nullopt;
}

// Compares ids, so a signal for the same account does not run `lost`. The connection stays after a
// loss, so `lost` may run again and has to bear that.
void whenAdminAccountLost(QObject *context, ViewerAdministrationService &service,
    const std::optional<QString> &owner, std::function<void()> lost)
{
    QObject::connect(&service, &ViewerAdministrationService::accountChanged, context,
        [owner, lost = std::move(lost)](const std::optional<ViewerCloudAccount> &account) {
            if ((account ? std::optional(account->id) : std::nullopt) != owner) {
                lost();
            }
        });
}

namespace {

constexpr int kNoticeRadius = 14;
constexpr int kNoticePadding = 16;
// Half the button's height, which makes the ends of a button of that height full half circles.
constexpr int kButtonRadius = 20;
constexpr int kButtonHeight = 40;
constexpr int kButtonPadding = 20;
constexpr int kGlyphSize = 18;
constexpr int kGlyphGap = 8;

} // namespace

// Shown in the computer's own time zone: 07:05 UTC reads 09:05 where the clock is two hours ahead.
QString formatAdminDate(const Instant &time)
{
    return time.toDateTime().toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

QLabel *adminErrorText(const QString &text)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    // Plain text keeps a message that contains markup from being rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, themeOf(nullptr).colorScheme.error);
    label->setPalette(palette);
    return label;
}

QLabel *adminSelectableBold(const QString &text)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont font = label->font();
    font.setWeight(QFont::Bold);
    label->setFont(font);
    return label;
}

QLabel *adminChip(const QString &text)
{
    auto *chip = new QLabel(text);
    chip->setTextFormat(Qt::PlainText);
    const ColorScheme &scheme = themeOf(nullptr).colorScheme;
    chip->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: %2; border-radius: 9px; "
                       "padding: 2px 9px; }")
            .arg(scheme.secondaryContainer.name(), scheme.onSecondaryContainer.name()));
    QFont font = chip->font();
    font.setWeight(QFont::DemiBold);
    chip->setFont(font);
    return chip;
}

QLabel *adminNotice(const QString &text, AdminNoticeStyle style, const QString &key)
{
    auto *notice = new QLabel(text);
    notice->setObjectName(key);
    notice->setWordWrap(true);
    notice->setTextFormat(Qt::PlainText);
    const bool error = style == AdminNoticeStyle::error;
    // The two colours go in as one pair and the two numbers follow, so the order of the arg calls
    // has to match the places %1 to %4.
    notice->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: %3px; "
                                         "padding: %4px; }")
                              .arg(error ? QStringLiteral("#FCE4DC") : QStringLiteral("#E9E9FF"),
                                  error ? QStringLiteral("#B93D23") : QStringLiteral("#302F34"))
                              .arg(kNoticeRadius)
                              .arg(kNoticePadding));
    return notice;
}

AdminDangerButton::AdminDangerButton(
    const QString &text, bool filled, const QString &key, char16_t glyph, QWidget *parent)
    : QPushButton(text, parent)
    , m_filled(filled)
    , m_glyph(glyph)
{
    setObjectName(key);
    // Inside a dialog a push button is an auto-default one unless told otherwise, and Enter could
    // then trigger this destructive action.
    setAutoDefault(false);
    // Repaints the button when the pointer enters or leaves, which the hover tint in paintEvent
    // depends on.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
}

// A text 100 wide with a glyph asks for 100 + 26 + 40 = 166 by 40. paintEvent sets the same glyph
// size and gap aside, so the two have to change together.
QSize AdminDangerButton::sizeHint() const
{
    const int glyph = m_glyph != 0 ? kGlyphSize + kGlyphGap : 0;
    return QSize(
        fontMetrics().horizontalAdvance(text()) + glyph + 2 * kButtonPadding, kButtonHeight);
}

void AdminDangerButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme &scheme = themeOf(this).colorScheme;
    // Half a pixel inwards, so the 1 pixel outline, which is centred on the path, stays inside the
    // widget.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor ink = m_filled ? scheme.onError : scheme.error;
    if (isEnabled()) {
        painter.setPen(m_filled ? QPen(Qt::NoPen) : QPen(scheme.error, 1));
        painter.setBrush(m_filled ? QBrush(scheme.error) : QBrush(Qt::NoBrush));
        painter.drawRoundedRect(shape, kButtonRadius, kButtonRadius);
        // The tint lies over the shape already drawn and uses the text's colour: 16 % while
        // pressed, 8 % under the pointer.
        if (isDown() || underMouse()) {
            QColor overlay = ink;
            overlay.setAlphaF(isDown() ? 0.16 : 0.08);
            painter.setPen(Qt::NoPen);
            painter.setBrush(overlay);
            painter.drawRoundedRect(shape, kButtonRadius, kButtonRadius);
        }
    } else {
        // A disabled button gives up the error colours for faded surface ones, in the filled and
        // the outlined form alike.
        ink = scheme.onSurface;
        ink.setAlphaF(0.38);
        QColor fill = scheme.onSurface;
        fill.setAlphaF(0.12);
        painter.setPen(m_filled ? QPen(Qt::NoPen) : QPen(fill, 1));
        painter.setBrush(m_filled ? QBrush(fill) : QBrush(Qt::NoBrush));
        painter.drawRoundedRect(shape, kButtonRadius, kButtonRadius);
    }
    const int textWidth = fontMetrics().horizontalAdvance(text());
    const int glyph = m_glyph != 0 ? kGlyphSize + kGlyphGap : 0;
    // Centres glyph, gap and text as one block. At width 200 with a text of 100 and a glyph, the
    // icon starts at (200 - 100 - 26) / 2 = 37 and the text at 63.
    const int left = (width() - textWidth - glyph) / 2;
    if (m_glyph != 0) {
        paintMaterialIcon(painter,
            QRectF(left, (height() - kGlyphSize) / 2.0, kGlyphSize, kGlyphSize), m_glyph,
            kGlyphSize, ink);
    }
    painter.setPen(ink);
    // Text is clipped to its rectangle, so this one is a pixel wider than the measured text.
    painter.drawText(QRect(left + glyph, 0, textWidth + 1, height()), Qt::AlignVCenter, text());
}

} // namespace korvane
