/*
 * Turns the page's state into the list of top bar buttons and picks the width of the brand area.
 * topBarButtons tests the state in a fixed sequence and appends each button that applies, so the
 * order of the code is the order on the bar. The two small helpers fill in the fields the buttons
 * share and the count badge. Nothing is kept between calls and no widget is touched, so equal
 * facts give equal lists.
 */
#include "workspace/layout/top_bar_buttons.h"

namespace korvane {

namespace {

// Material Icons code points of the top bar's glyphs.
namespace glyph {
constexpr char16_t person = 0xe7fd;
constexpr char16_t cloud = 0xe2bd;
constexpr char16_t cloudDone = 0xe2bf;
constexpr char16_t group = 0xe7ef;
constexpr char16_t notifications = 0xe7f4;
constexpr char16_t zoomOut = 0xe900;
constexpr char16_t zoomIn = 0xe8ff;
constexpr char16_t fitScreen = 0xe3c2;
constexpr char16_t rotateRight = 0xe41a;
constexpr char16_t fullscreen = 0xe5d0;
constexpr char16_t edit = 0xe3c9;
constexpr char16_t sync = 0xe627;
constexpr char16_t settings = 0xe8b8;
constexpr char16_t info = 0xe88e;
constexpr char16_t folderOpen = 0xe2c8;
} // namespace glyph

// The key is only the suffix of the object name: "zoom-out" becomes "viewer-topbar-zoom-out". It
// is read as Latin-1, so it should stay plain ASCII. The badge, selection and emphasis keep their
// defaults; callers change them on the returned value before appending it.
TopBarButton button(
    TopBarAction action, const char *key, const QString &tooltip, char16_t icon, bool enabled)
{
    TopBarButton result{ .action = action,
        .key = QLatin1String("viewer-topbar-") + QLatin1String(key),
        .tooltip = tooltip,
        .glyph = icon };
    result.enabled = enabled;
    return result;
}

// A count of zero or less leaves the badge at none, so a button never shows "0".
void withCount(TopBarButton &button, int count)
{
    if (count > 0) {
        button.badge = TopBarBadge::count;
        button.badgeCount = count;
    }
}

} // namespace

QList<TopBarButton> topBarButtons(const WorkspaceLayoutFacts &facts)
{
    QList<TopBarButton> buttons;
    const bool idle = !facts.busy;
    if (facts.signedIn()) {
        buttons.append(button(TopBarAction::account, "account", QStringLiteral("Moj Korvane račun"),
            glyph::person, idle));
    }
    // Signed in or not, the button keeps the same action and key, so its object name stays stable
    // across a sign-in; the tooltip, glyph and dot change.
    if (facts.hasCloudService) {
        if (facts.signedIn()) {
            TopBarButton cloud = button(TopBarAction::cloudProjects, "cloud",
                QStringLiteral("Moji Korvane projekti (") + facts.accountEmail + u')',
                glyph::cloudDone, idle);
            cloud.badge = TopBarBadge::primaryDot;
            buttons.append(cloud);
        } else {
            buttons.append(button(TopBarAction::cloudProjects, "cloud",
                QStringLiteral("Prijava in projekti Korvane Cloud"), glyph::cloud, idle));
        }
    }
    const bool teams = facts.teamGateway && facts.signedIn();
    if (teams) {
        // The tooltip mentions waiting invitations under the same condition, a count above zero,
        // that makes withCount show the badge.
        TopBarButton team = button(TopBarAction::teams, "teams",
            facts.pendingInvitations > 0 ? QStringLiteral("Ekipa in dostopi · čakajoča povabila")
                                         : QStringLiteral("Ekipa in dostopi"),
            glyph::group, idle);
        withCount(team, facts.pendingInvitations);
        buttons.append(team);
    }
    // With a review inbox the news count into its badge instead (the page's badge count).
    if (teams && !facts.reviewInbox && facts.sharedProjectNews > 0) {
        TopBarButton news = button(TopBarAction::sharedProjectNews, "shared-news",
            QStringLiteral("Novosti v skupnih projektih: ")
                + QString::number(facts.sharedProjectNews),
            glyph::notifications, idle);
        withCount(news, facts.sharedProjectNews);
        buttons.append(news);
    }
    // This needs no team gateway. The news button above requires that there is no review inbox, so
    // at most one of the two bells is ever in the list.
    if (facts.reviewInbox && facts.signedIn()) {
        TopBarButton inbox = button(TopBarAction::reviewInbox, "notifications",
            QStringLiteral("Obvestila"), glyph::notifications, idle);
        withCount(inbox, facts.notificationBadge);
        buttons.append(inbox);
    }
    if (facts.captureShown()) {
        buttons.append(button(
            TopBarAction::zoomOut, "zoom-out", QStringLiteral("Oddalji"), glyph::zoomOut, true));
        buttons.append(button(
            TopBarAction::zoomIn, "zoom-in", QStringLiteral("Približaj"), glyph::zoomIn, true));
        buttons.append(button(TopBarAction::fit, "fit",
            QStringLiteral("Prilagodi fotografijo pogledu"), glyph::fitScreen, true));
        buttons.append(button(TopBarAction::rotate, "rotate",
            QStringLiteral("Zavrti pogled za 90° v desno"), glyph::rotateRight, true));
        buttons.append(button(TopBarAction::presentation, "presentation",
            QStringLiteral("Odpri predstavitev (F11)"), glyph::fullscreen, true));
    }
    if (facts.canEdit && facts.hasPackage() && !facts.projectGridShown && !facts.showingHome) {
        TopBarButton edit = button(TopBarAction::editMode, "edit",
            facts.editMode ? QStringLiteral("Zapri uredniška orodja")
                           : QStringLiteral("Uredi meritve in oznake"),
            glyph::edit, idle);
        // Selected tells that edit mode is on, emphasized that edit tools are allowed. They come
        // from separate facts and may differ.
        edit.selected = facts.editMode;
        edit.emphasized = facts.editToolsAllowed();
        if (facts.dirtyEdits) {
            edit.badge = TopBarBadge::errorDot;
        }
        buttons.append(edit);
    }
    buttons.append(button(TopBarAction::dataSync, "data-sync",
        QStringLiteral("Podatki in sinhronizacija"), glyph::sync, idle));
    buttons.append(button(
        TopBarAction::settings, "settings", QStringLiteral("Nastavitve"), glyph::settings, idle));
    buttons.append(button(TopBarAction::about, "about",
        QStringLiteral("O aplikaciji in diagnostika"), glyph::info, true));
    TopBarButton open = button(TopBarAction::openFile, "open-file",
        QStringLiteral("Odpri datoteko"), glyph::folderOpen, idle);
    // This button is always marked selected; here the flag does not follow any state.
    open.selected = true;
    buttons.append(open);
    return buttons;
}

int topBarBrandWidth(qreal availableWidth, bool titleShown)
{
    // A bar 300 wide gets the full 220 without a title but 42 with one. At 440 with a title, the
    // lockup leaves 220 for the rest.
    const qreal threshold = titleShown ? 440 : 220;
    return availableWidth >= threshold ? 220 : 42;
}

} // namespace korvane
