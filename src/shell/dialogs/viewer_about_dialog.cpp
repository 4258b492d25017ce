/*
 * Shows the build's details and the state of the update check, and copies a diagnostics text. The
 * widgets are built before the dialog itself, because the base class takes them in its options.
 * After that render() fills in everything that varies, first from the constructor and then on each
 * changed signal of the controller. The check button starts an asynchronous check, and the dialog
 * accepts itself if an update is found while it is visible. Without a controller it shows a
 * default result and checking is disabled.
 */
#include "shell/dialogs/viewer_about_dialog.h"

#include "base/async.h"
#include "build_constants.h"
#include "look/theme_data.h"
#include "look/viewer_brand.h"
#include "look/viewer_style.h"
#include "look/viewer_theme_scope.h"
#include "markers/icon_widgets/tarnel_icon.h"
#include "shell/dialogs/dialog_glyphs.h"
#include "shell/dialogs/dialog_parts.h"
#include "shell/page/viewer_message_bar.h"
#include "shell/viewer_loading_indicator.h"
#include "shell/viewer_update_controller.h"

#include <QClipboard>
#include <QDateTime>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSysInfo>
#include <QVBoxLayout>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

constexpr qreal kAboutMaxWidth = 580;
constexpr int kLabelColumnWidth = 150;
constexpr int kShortCommitLength = 12;

QLabel *boldValue(const QString &text)
{
    auto *value = new QLabel(text);
    // Selectable, so that a value such as the version can be copied by hand.
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont bold = value->font();
    bold.setBold(true);
    value->setFont(bold);
    return value;
}

QLabel *mutedLabel(const QString &text)
{
    auto *label = new QLabel(text);
    // One fixed width for the labels lines up the values of separate rows, each of which is a
    // layout of its own.
    label->setFixedWidth(kLabelColumnWidth);
    label->setEnabled(false); // the palette's muted text colour
    return label;
}

// A plate of rows on an inset panel.
QWidget *plate(QLayout *rows)
{
    auto *panel = new DialogPanel;
    rows->setContentsMargins(16, 14, 16, 14);
    // The panel takes ownership of the layout, and the widgets in it become the panel's children.
    panel->setLayout(rows);
    return panel;
}

QHBoxLayout *row(const QString &label, QLabel *value)
{
    auto *line = new QHBoxLayout;
    line->addWidget(mutedLabel(label));
    line->addWidget(value, 1);
    return line;
}

} // namespace

ViewerAboutBuild ViewerAboutBuild::current()
{
    // Version and build number are joined with a plus sign: version 1.2.0 with build 34 gives
    // "1.2.0+34". The update title below writes the offered version in the same form, so the two
    // can be compared.
    return { build::displayName(), build::version() + u'+' + QString::number(build::buildNumber),
        build::channel(), build::sourceCommit(), true };
}

// Pointers to the widgets that are needed after construction. They are gathered in a struct
// because they exist before the dialog does and are moved into it later. The struct does not
// delete them; statusIcon changes its target on each render().
struct ViewerAboutDialog::Parts
{
    QWidget *body = nullptr;
    ViewerBrandMark *brandMark = nullptr;
    TarnelIcon *statusIcon = nullptr;
    QLabel *statusTitle = nullptr;
    QLabel *statusDetail = nullptr;
    QLabel *checkTime = nullptr;
    QPushButton *copy = nullptr;
    QPushButton *check = nullptr;
    ViewerLoadingIndicator *busy = nullptr;
};

// The switch has no default, so a compiler can warn when a new status is not handled. The
// unavailable status leaves the switch and takes the text at the end, as would a value outside the
// enumeration.
QString ViewerAboutDialog::statusTitle(const ViewerUpdateCheckResult &result)
{
    switch (result.status) {
    case ViewerUpdateCheckStatus::idle:
        return u"Posodobitve še niso preverjene"_s;
    case ViewerUpdateCheckStatus::checking:
        return u"Preverjam posodobitve …"_s;
    case ViewerUpdateCheckStatus::upToDate:
        return u"Viewer je posodobljen"_s;
    case ViewerUpdateCheckStatus::updateAvailable:
        // The update may be absent even in this status; the title then names no version. With
        // version 1.3.0 and build 40 it ends in "1.3.0+40".
        return result.update ? u"Na voljo je posodobitev "_s + result.update->latestVersion + u'+'
                + QString::number(result.update->latestBuild)
                             : u"Na voljo je posodobitev"_s;
    case ViewerUpdateCheckStatus::unavailable:
        break;
    }
    return u"Preverjanje posodobitev ni na voljo"_s;
}

QString ViewerAboutDialog::statusDetail(
    const ViewerUpdateCheckResult &result, const QString &channel, const QString &installedVersion)
{
    switch (result.status) {
    case ViewerUpdateCheckStatus::idle:
        return u"S spodnjim gumbom preveri posodobitve kanala "_s + channel + u'.';
    case ViewerUpdateCheckStatus::checking:
        return u"Preverjam najnovejšo različico kanala "_s + channel + u'.';
    case ViewerUpdateCheckStatus::upToDate:
        return u"Nameščena različica "_s + installedVersion + u" je najnovejša."_s;
    case ViewerUpdateCheckStatus::updateAvailable:
        return u"Odprlo se bo okno za varno namestitev posodobitve."_s;
    case ViewerUpdateCheckStatus::unavailable:
        break;
    }
    return u"Viewer lahko še naprej uporabljaš brez povezave. Poskusi pozneje."_s;
}

// Only a failed check and an up-to-date result stand out; the other states, an available update
// included, share the muted colour.
QColor ViewerAboutDialog::statusColor(ViewerUpdateCheckStatus status, const ThemeData &theme)
{
    switch (status) {
    case ViewerUpdateCheckStatus::unavailable:
        return theme.colorScheme.error;
    case ViewerUpdateCheckStatus::upToDate:
        return theme.colorScheme.primary;
    default:
        return theme.colorScheme.onSurfaceVariant;
    }
}

char16_t ViewerAboutDialog::statusGlyph(ViewerUpdateCheckStatus status)
{
    switch (status) {
    case ViewerUpdateCheckStatus::idle:
        return dialogGlyphs::schedule;
    case ViewerUpdateCheckStatus::checking:
        return dialogGlyphs::sync;
    case ViewerUpdateCheckStatus::upToDate:
        return dialogGlyphs::verified;
    case ViewerUpdateCheckStatus::updateAvailable:
        return dialogGlyphs::systemUpdate;
    case ViewerUpdateCheckStatus::unavailable:
        break;
    }
    return dialogGlyphs::cloudOff;
}

// The moment is converted to local time for display, whereas diagnostics() writes it in UTC. Day,
// month, hour and minute have two digits, so five past nine in the morning reads 09:05.
QString ViewerAboutDialog::formatCheckTime(const std::optional<Instant> &time)
{
    if (!time) {
        return u"Še ni preverjeno"_s;
    }
    const QDateTime local = time->toDateTime().toLocalTime();
    return local.toString(u"dd.MM."_s) + QString::number(local.date().year())
        + local.toString(u" HH:mm"_s);
}

QString ViewerAboutDialog::shortCommit(const QString &commit)
{
    // A shorter string comes back whole, and an empty one stays empty. The diagnostics text
    // carries the full revision instead.
    return commit.left(kShortCommitLength);
}

// Runs while the constructor's arguments are being prepared, so it cannot rely on the dialog or
// its theme. Texts that depend on the update state are left empty and theme-coloured icons are
// left out; the constructor and render() supply them.
std::unique_ptr<ViewerAboutDialog::Parts> ViewerAboutDialog::buildParts(
    const ViewerAboutBuild &build)
{
    auto parts = std::make_unique<Parts>();
    parts->body = new QWidget;
    auto *column = new QVBoxLayout(parts->body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto *buildColumn = new QVBoxLayout;
    buildColumn->addLayout(row(u"Različica"_s, boldValue(build.version)));
    buildColumn->addLayout(row(u"Kanal"_s, boldValue(build.channel)));
    buildColumn->addLayout(row(u"Gradnja"_s, boldValue(shortCommit(build.sourceCommit))));
    column->addWidget(plate(buildColumn));

    auto *updateColumn = new QVBoxLayout;
    auto *status = new QHBoxLayout;
    parts->statusIcon =
        new TarnelIcon({ .glyph = MaterialIcon{ dialogGlyphs::schedule }, .size = 24 });
    status->addWidget(parts->statusIcon, 0, Qt::AlignTop);
    auto *statusTexts = new QVBoxLayout;
    parts->statusTitle = boldValue(QString());
    parts->statusTitle->setObjectName(u"viewer-update-status"_s);
    parts->statusDetail = new QLabel;
    parts->statusDetail->setWordWrap(true);
    parts->statusDetail->setEnabled(false);
    QFont small = parts->statusDetail->font();
    small.setPixelSize(12);
    parts->statusDetail->setFont(small);
    statusTexts->addWidget(parts->statusTitle);
    statusTexts->addWidget(parts->statusDetail);
    status->addLayout(statusTexts, 1);
    updateColumn->addLayout(status);
    parts->checkTime = boldValue(QString());
    updateColumn->addLayout(row(u"Zadnje preverjanje"_s, parts->checkTime));
    column->addWidget(plate(updateColumn));

    parts->copy = new QPushButton(u"Kopiraj diagnostiko"_s);
    parts->copy->setObjectName(u"copy-viewer-diagnostics"_s);
    parts->check = new QPushButton(u"Preveri posodobitve"_s);
    parts->check->setObjectName(u"check-viewer-updates"_s);
    // Enter in the dialog starts a check unless another button has the focus.
    parts->check->setDefault(true);
    setViewerButtonKind(parts->check, ViewerButtonKind::filled);
    setViewerButtonKind(parts->copy, ViewerButtonKind::outlined);
    parts->busy = new ViewerLoadingIndicator(16);
    // The indicator lies directly on the button, outside any layout, so its position is fixed by
    // hand. The leading spaces in the button's checking text keep the words clear of it.
    parts->busy->setParent(parts->check);
    parts->busy->move(10, 8);
    parts->brandMark = new ViewerBrandMark(28);
    parts->brandMark->setObjectName(u"viewer-about-brand-mark"_s);
    return parts;
}

ViewerModalDialog::Options ViewerAboutDialog::optionsFor(
    const ViewerAboutBuild &build, const Parts &parts)
{
    Options options;
    options.title = u"O aplikaciji in diagnostika"_s;
    options.subtitle = build.displayName;
    options.leading = parts.brandMark;
    options.body = parts.body;
    options.actions = { parts.copy, parts.check };
    options.maxWidth = kAboutMaxWidth;
    return options;
}

ViewerAboutDialog::ViewerAboutDialog(ViewerUpdateController *controller, ViewerAboutBuild build,
    ViewerAboutEnvironment environment, QWidget *parent)
    : ViewerAboutDialog(controller, build, std::move(environment), buildParts(build), parent)
{
}

ViewerAboutDialog::ViewerAboutDialog(ViewerUpdateController *controller, ViewerAboutBuild build,
    ViewerAboutEnvironment environment, std::unique_ptr<Parts> parts, QWidget *parent)
    : ViewerModalDialog(optionsFor(build, *parts), parent)
    , m_controller(controller)
    , m_build(std::move(build))
    , m_environment(std::move(environment))
    , m_parts(std::move(parts))
{
    setObjectName(u"viewer-about-dialog"_s);
    refitOnBodyChange(this, m_parts->body);
    // The icon's colour comes from the theme, which can be looked up now that the dialog exists.
    m_parts->copy->setIcon(
        glyphIcon(dialogGlyphs::contentCopy, themeOf(this).outlinedButton.foreground));
    m_messageBar = new ViewerMessageBar(this);
    connect(m_parts->copy, &QPushButton::clicked, this, [this] { copyDiagnostics(); });
    connect(m_parts->check, &QPushButton::clicked, this, [this] { checkNow(); });
    if (m_controller) {
        connect(m_controller, &ViewerUpdateController::changed, this, [this] { render(); });
    }
    // Brings in the state the controller already has; the signal reports later changes only.
    render();
}

// Defined here, where Parts is complete, because the unique_ptr needs the full type to delete it.
ViewerAboutDialog::~ViewerAboutDialog() = default;

ViewerUpdateCheckResult ViewerAboutDialog::result() const
{
    return m_controller ? m_controller->result() : ViewerUpdateCheckResult{};
}

// Takes one copy of the result and derives all the varying widgets from it, so icon, texts and
// button agree. It can be called any number of times, and needs no knowledge of the previous
// state.
void ViewerAboutDialog::render()
{
    const ViewerUpdateCheckResult current = result();
    const QColor color = statusColor(current.status, themeOf(this));
    // The old icon is deleted in the call, so the pointer must take the returned one or the next
    // render() would use a dead widget.
    m_parts->statusIcon = replaceTarnelIcon(m_parts->statusIcon,
        { .glyph = MaterialIcon{ statusGlyph(current.status) }, .size = 24, .color = color });
    m_parts->statusTitle->setText(statusTitle(current));
    m_parts->statusDetail->setText(statusDetail(current, m_build.channel, m_build.version));
    m_parts->checkTime->setText(formatCheckTime(current.checkTime));
    const bool checking = current.status == ViewerUpdateCheckStatus::checking;
    // Disabled during a check, so a second click cannot start another one from here.
    m_parts->check->setEnabled(!checking && m_controller);
    m_parts->check->setText(checking ? u"      Preverjam"_s : u"Preveri posodobitve"_s);
    m_parts->busy->setVisible(checking);
    // The refresh icon gives way while the indicator occupies the same end of the button.
    m_parts->check->setIcon(checking
            ? QIcon()
            : glyphIcon(dialogGlyphs::refresh, themeOf(this).filledButton.foreground));
}

void ViewerAboutDialog::checkNow()
{
    if (!m_controller) {
        return;
    }
    // The answer comes later, when the dialog may have been closed or destroyed. The guarded
    // pointer turns null in the second case, and isVisible() covers the first.
    QPointer<ViewerAboutDialog> self(this);
    deliverTo(
        this, m_controller->checkForUpdate(), [self](const std::optional<ViewerUpdate> &found) {
            // Without an update the dialog stays open, and its texts follow the controller's
            // signal.
            if (found && self && self->isVisible()) {
                self->accept();
            }
        });
}

// Builds plain text with one fact per line, from the same result and the same status title that
// the dialog shows. An unknown check time is written out in words, so its line is never left
// blank.
QString ViewerAboutDialog::diagnostics() const
{
    const ViewerUpdateCheckResult current = result();
    const QString checked =
        current.checkTime ? formatIso8601Utc(current.checkTime->toUtc()) : u"še ni preverjeno"_s;
    // A function given in the environment takes the place of Qt's own system name.
    const QString system = m_environment.operatingSystem ? m_environment.operatingSystem()
                                                         : QSysInfo::prettyProductName();
    const QStringList lines{ u"Diagnostika Korvane Viewer"_s,
        u"Ime aplikacije: "_s + m_build.displayName, u"Različica: "_s + m_build.version,
        u"Kanal: "_s + m_build.channel, u"Izvorna revizija: "_s + m_build.sourceCommit,
        u"Identiteta izdaje: "_s + (m_build.releaseIdentity ? u"true"_s : u"false"_s),
        u"Stanje posodobitev: "_s + statusTitle(current), u"Zadnje preverjanje: "_s + checked,
        u"Vir posodobitev: "_s
            + (m_controller ? m_controller->manifestAddress().toString() : QString()),
        u"Operacijski sistem: "_s + system };
    return lines.join(u'\n');
}

void ViewerAboutDialog::copyDiagnostics()
{
    const QString text = diagnostics();
    // A given copy function replaces the clipboard entirely; the text does not go to both.
    if (m_environment.copyText) {
        m_environment.copyText(text);
    } else {
        QGuiApplication::clipboard()->setText(text);
    }
    // The confirmation is shown just while the dialog can be seen; the copying itself does not
    // depend on that.
    if (isVisible()) {
        m_messageBar->showMessage({ u"viewer-about-copied"_s, u"Diagnostika je kopirana."_s });
    }
}

} // namespace korvane
