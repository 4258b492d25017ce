/*
 * Shows the account's four notification switches in a modal dialog and keeps them in step with the
 * controller, which holds the preferences. A flip sends a changed copy of the preferences to the
 * controller; its changed signal leads to render, which rereads the whole state, so the dialog
 * keeps no values of its own. The widgets are created while the base class is being initialised
 * and reach the members through Parts.
 */
#include "review/screens/viewer_notification_settings_dialog.h"

#include "look/material_icons.h"
#include "look/theme_data.h"
#include "look/viewer_style.h"
#include "look/viewer_theme_scope.h"
#include "review/screens/viewer_notification_switch.h"
#include "review/screens/viewer_review_inbox_controller.h"
#include "review/screens/viewer_review_screen_parts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

constexpr qreal kSettingsMaxWidth = 600;
constexpr int kSettingsBodyWidth = 500;
constexpr char16_t kBellGlyph = 0xe7f4;
constexpr char16_t kRefreshGlyph = 0xe5d5;

// Each value is an index into kSwitches and Parts::switches, and the loops run from inApp to
// comments in display order. A new value needs an entry in both arrays and a case in valueOf and
// setValue.
enum Which { inApp, push, missing, comments };

// The strings must end in a null character, since fromUtf16 is given no length.
struct SwitchText
{
    const char16_t *title;
    const char16_t *line;
    const char16_t *key;
};

constexpr std::array<SwitchText, 4> kSwitches{ {
    { u"Obvestila v aplikaciji",
        u"Prikaži število novosti ob zvončku. Zgodovina ostane dostopna tudi ob izklopu.",
        u"viewer-notifications-in-app" },
    { u"Obvestila na telefonu",
        u"Na telefonu jih moraš dodatno dovoliti v aplikaciji Korvane in nastavitvah sistema.",
        u"viewer-notifications-push" },
    { u"Manjkajoče mere", u"Ko sodelavec označi novo manjkajočo mero.",
        u"viewer-notifications-missing" },
    { u"Komentarji in opombe", u"Ko sodelavec doda nov komentar ali opombo.",
        u"viewer-notifications-comments" },
} };

// The default branch stands for comments, so a value without its own case would silently show the
// comments preference.
bool valueOf(const ReviewNotificationPreferences &preferences, int which)
{
    switch (which) {
    case inApp:
        return preferences.inAppEnabled;
    case push:
        return preferences.pushEnabled;
    case missing:
        return preferences.missingMeasurementsEnabled;
    default:
        return preferences.commentsEnabled;
    }
}

// Must pair values and fields exactly as valueOf does, or a flip would change a different
// preference from the one shown.
void setValue(ReviewNotificationPreferences &preferences, int which, bool on)
{
    switch (which) {
    case inApp:
        preferences.inAppEnabled = on;
        break;
    case push:
        preferences.pushEnabled = on;
        break;
    case missing:
        preferences.missingMeasurementsEnabled = on;
        break;
    default:
        preferences.commentsEnabled = on;
        break;
    }
}

// The row is created without a parent and gets one when added to the body's layout; the control in
// turn becomes a child of the row. The stretch of 1 gives spare width to the texts.
QWidget *switchRow(const SwitchText &text, ViewerNotificationSwitch *control)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(16);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(QString::fromUtf16(text.title));
    auto *line = reviewWrappedLabel(QString::fromUtf16(text.line));
    line->setProperty("secondaryText", true);
    texts->addWidget(title);
    texts->addWidget(line);
    layout->addLayout(texts, 1);
    control->setObjectName(QString::fromUtf16(text.key));
    // The title is a separate label, so the switch needs the name itself for screen readers.
    control->setAccessibleName(QString::fromUtf16(text.title));
    layout->addWidget(control, 0, Qt::AlignVCenter);
    return row;
}

} // namespace

// Carries the widgets from the base-class initialiser to render. The pointers do not own:
// destroying Parts deletes no widget.
struct ViewerNotificationSettingsDialog::Parts
{
    QWidget *body = nullptr;
    QProgressBar *progress = nullptr;
    QLabel *signedOut = nullptr;
    std::array<ViewerNotificationSwitch *, 4> switches{};
    QLabel *error = nullptr;
    QPushButton *refresh = nullptr;
    QPushButton *close = nullptr;
};

// Delegates so that Parts already exists, as a parameter, when the base class is initialised.
ViewerNotificationSettingsDialog::ViewerNotificationSettingsDialog(
    ViewerReviewInboxController &controller, QWidget *parent)
    : ViewerNotificationSettingsDialog(controller, std::make_unique<Parts>(), parent)
{
}

namespace {

ViewerModalDialog::Options settingsOptions(QWidget *body, QPushButton *refresh, QPushButton *close)
{
    ViewerModalDialog::Options options;
    options.title = u"Nastavitve obvestil"_s;
    options.subtitle = u"Veljajo za tvoj račun na vseh napravah."_s;
    options.icon = kBellGlyph;
    options.body = body;
    options.actions = { refresh, close };
    options.maxWidth = kSettingsMaxWidth;
    options.showClose = true;
    options.closeEnabled = true;
    return options;
}

} // namespace

ViewerNotificationSettingsDialog::ViewerNotificationSettingsDialog(
    ViewerReviewInboxController &controller, std::unique_ptr<Parts> parts, QWidget *parent)
    : ViewerModalDialog(
        [&parts] {
            // This lambda runs at once to produce the base class's options, before m_controller
            // and m_parts are initialised. It therefore fills the parts parameter by reference and
            // must not touch members; only afterwards is parts moved into m_parts.
            parts->body = new QWidget;
            parts->body->setFixedWidth(kSettingsBodyWidth);
            auto *column = new QVBoxLayout(parts->body);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(8);
            parts->progress = reviewProgressBar();
            column->addWidget(parts->progress);
            parts->signedOut =
                reviewWrappedLabel(u"Za urejanje nastavitev se prijavi v Korvane."_s);
            column->addWidget(parts->signedOut);
            for (int which = inApp; which <= comments; ++which) {
                parts->switches[which] = new ViewerNotificationSwitch;
                // Splits the switches in two groups: the first two choose where notifications
                // appear, the last two which kinds are sent.
                if (which == missing) {
                    auto *divider = new QFrame;
                    divider->setFrameShape(QFrame::HLine);
                    column->addWidget(divider);
                    auto *heading = new QLabel(u"Katere novosti želiš prejemati"_s);
                    QFont semiBold = heading->font();
                    semiBold.setWeight(QFont::DemiBold);
                    heading->setFont(semiBold);
                    column->addWidget(heading);
                }
                column->addWidget(switchRow(kSwitches[which], parts->switches[which]));
            }
            column->addWidget(reviewWrappedLabel(
                u"Spremembe se samodejno shranijo v tvoj račun. Izklop vrste obvestil velja za prihodnje novosti in ne izbriše zgodovine."_s));
            // Adds 4 to the layout's own spacing of 8, which makes a gap of 12 above the error
            // text.
            column->addSpacing(12 - column->spacing());
            parts->error = reviewWrappedLabel(QString());
            parts->error->setObjectName(u"viewer-notifications-error"_s);
            column->addWidget(parts->error);
            parts->refresh = new QPushButton(u"Osveži"_s);
            parts->refresh->setObjectName(u"viewer-notifications-refresh"_s);
            setViewerButtonKind(parts->refresh, ViewerButtonKind::text);
            parts->close = new QPushButton(u"Zapri"_s);
            setViewerButtonKind(parts->close, ViewerButtonKind::filled);
            return settingsOptions(parts->body, parts->refresh, parts->close);
        }(),
        parent)
    , m_controller(controller)
    , m_parts(std::move(parts))
{
    setObjectName(u"viewer-notification-settings-dialog"_s);
    // Set here and not in the lambda above, because themeOf needs the constructed dialog.
    m_parts->refresh->setIcon(glyphIcon(kRefreshGlyph, themeOf(this).colorScheme.primary));
    for (int which = inApp; which <= comments; ++which) {
        // The index is captured by value, so each connection keeps its own after the loop moves
        // on.
        connect(m_parts->switches[which], &ViewerNotificationSwitch::flipRequested, this,
            [this, which](bool on) { flip(which, on); });
    }
    connect(m_parts->refresh, &QPushButton::clicked, this,
        [this] { m_controller.refreshPreferences(); });
    connect(m_parts->close, &QPushButton::clicked, this, [this] { accept(); });
    // With this as context the connection ends with the dialog. The controller is held by
    // reference and must outlive it.
    connect(&m_controller, &ViewerReviewInboxController::changed, this, [this] { render(); });
    // The signal reports later changes only, so the present state has to be drawn once here.
    render();
}

// Defined where Parts is complete, as unique_ptr needs that to delete it.
ViewerNotificationSettingsDialog::~ViewerNotificationSettingsDialog() = default;

void ViewerNotificationSettingsDialog::render()
{
    const bool busy = m_controller.isLoadingPreferences() || m_controller.isSavingPreferences();
    const bool signedIn = m_controller.gateway().currentAccountId().has_value();
    m_parts->progress->setVisible(busy);
    m_parts->signedOut->setVisible(!signedIn);
    // Preferences must be loaded first, because flip builds on the held values and would otherwise
    // save ones that never came from the account. While a load or save runs, the switches are
    // locked so that a second flip cannot start from values about to change.
    const bool enabled = m_controller.preferencesLoaded() && !busy && signedIn;
    for (int which = inApp; which <= comments; ++which) {
        m_parts->switches[which]->setChecked(valueOf(m_controller.preferences(), which));
        m_parts->switches[which]->setEnabled(enabled);
    }
    const std::optional<QString> &error = m_controller.preferencesError();
    m_parts->error->setText(error.value_or(QString()));
    m_parts->error->setVisible(error.has_value());
    // Depends on busy alone, so a load that failed can be tried again.
    m_parts->refresh->setEnabled(!busy);
}

// Sends the full set with one value changed: with only in-app on, flip(push, true) asks for in-app
// and push on and the other two off. The switches are not updated here; that waits for the
// controller's changed signal.
void ViewerNotificationSettingsDialog::flip(int which, bool on)
{
    ReviewNotificationPreferences wished = m_controller.preferences();
    setValue(wished, which, on);
    m_controller.savePreferences(wished);
}

} // namespace korvane
