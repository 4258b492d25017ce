/*
 * Takes the user through installing one update: download and verification, start of the installer,
 * then exit of the app. `install` starts the download, `handOver` passes the resulting path to the
 * installer, and a failure in either step ends in `failed`, which allows another try. The steps
 * share `m_installing`, `m_progress` and `m_errorText`; code that changes them calls `render`
 * afterwards, which brings the widgets in line. While `m_installing` is set, the dialog cannot be
 * dismissed through `reject`.
 */
#include "shell/dialogs/viewer_update_dialog.h"

#include "base/shared_future.h"
#include "look/theme_data.h"
#include "look/viewer_brand.h"
#include "look/viewer_style.h"
#include "look/viewer_theme_scope.h"
#include "markers/icon_widgets/tarnel_icon.h"
#include "shell/dialogs/dialog_glyphs.h"
#include "shell/dialogs/dialog_parts.h"
#include "shell/update/viewer_update_failure.h"
#include "shell/viewer_loading_indicator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

constexpr qreal kUpdateMaxWidth = 540;

QLabel *wrappedLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

} // namespace

// The widgets the dialog changes as its state moves.
struct ViewerUpdateDialog::Parts
{
    QWidget *body = nullptr;
    QWidget *progressBox = nullptr;
    QProgressBar *progressBar = nullptr;
    QLabel *progressLabel = nullptr;
    QLabel *error = nullptr;
    QPushButton *later = nullptr; // none for a forced update
    QPushButton *now = nullptr;
    ViewerLoadingIndicator *busy = nullptr;
    ViewerBrandMark *brandMark = nullptr;
    TarnelIcon *shield = nullptr;
};

// One text serves every failure; the caught exception's own message is not shown.
QString ViewerUpdateDialog::failureText()
{
    return u"Posodobitve ni bilo mogoče varno prenesti ali zagnati. Poskusi znova, ko bo povezava stabilna."_s;
}

QString ViewerUpdateDialog::progressText(
    const std::optional<ViewerUpdateDownloadProgress> &progress)
{
    const qreal fraction = progress ? progress->fraction() : 0.0;
    // Rounds to whole percents and keeps the result within 0 to 100: a fraction of 0.456 gives 46,
    // and 1.2 gives 100. Missing progress reads as 0.
    const int percent = qBound(0, int(std::lround(fraction * 100)), 100);
    return u"Prenašam posodobitev · "_s + QString::number(percent) + u" %"_s;
}

std::unique_ptr<ViewerUpdateDialog::Parts> ViewerUpdateDialog::buildParts(
    const ViewerUpdate &update)
{
    auto parts = std::make_unique<Parts>();
    parts->body = new QWidget;
    auto *column = new QVBoxLayout(parts->body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(wrappedLabel(update.message));
    column->addWidget(wrappedLabel(
        u"Viewer se bo po preverjanju sam zaprl, posodobil in ponovno odprl tvoje projekte."_s));

    auto *notice = new DialogPanel(DialogPanel::Tone::primary);
    notice->setObjectName(u"viewer-update-notice"_s);
    auto *noticeRow = new QHBoxLayout(notice);
    noticeRow->setContentsMargins(14, 12, 14, 12);
    noticeRow->setSpacing(10);
    // The icon has no colour yet, because the theme is looked up through the dialog, which does
    // not exist at this point. `render` swaps it for one in the primary colour.
    parts->shield = new TarnelIcon({ .glyph = MaterialIcon{ dialogGlyphs::shield }, .size = 20 });
    noticeRow->addWidget(parts->shield);
    auto *noticeText =
        wrappedLabel(update.isMandatory() ? u"Za nadaljevanje je potrebna ta posodobitev."_s
                                          : u"Prenos bo pred namestitvijo varnostno preverjen."_s);
    QFont bold = noticeText->font();
    bold.setBold(true);
    noticeText->setFont(bold);
    noticeRow->addWidget(noticeText, 1);
    column->addWidget(notice);

    parts->progressBox = new QWidget;
    auto *progressColumn = new QVBoxLayout(parts->progressBox);
    progressColumn->setContentsMargins(0, 0, 0, 0);
    parts->progressBar = new QProgressBar;
    // A thousand steps let the bar move more finely than the label: a fraction of 0.456 sets the
    // bar to 456 while the label says 46 %.
    parts->progressBar->setRange(0, 1000);
    parts->progressBar->setTextVisible(false);
    parts->progressBar->setAccessibleName(u"Nalaganje"_s);
    parts->progressLabel = new QLabel;
    parts->progressLabel->setAlignment(Qt::AlignHCenter);
    progressColumn->addWidget(parts->progressBar);
    progressColumn->addWidget(parts->progressLabel);
    column->addWidget(parts->progressBox);

    parts->error = wrappedLabel(failureText());
    parts->error->setObjectName(u"viewer-update-error"_s);
    column->addWidget(parts->error);

    // A mandatory update cannot be postponed, so `later` stays null and the code that uses it has
    // to check. `optionsFor` takes away the close button and the click outside in the same case.
    if (!update.isMandatory()) {
        parts->later = new QPushButton(u"Pozneje"_s);
        parts->later->setObjectName(u"viewer-update-later"_s);
        setViewerButtonKind(parts->later, ViewerButtonKind::text);
    }
    parts->now = new QPushButton(u"Posodobi zdaj"_s);
    parts->now->setObjectName(u"viewer-update-now"_s);
    parts->now->setDefault(true);
    setViewerButtonKind(parts->now, ViewerButtonKind::filled);
    parts->busy = new ViewerLoadingIndicator(16);
    // The indicator sits on the button itself, outside any layout, so its position is set by hand.
    parts->busy->setParent(parts->now);
    parts->busy->move(10, 8);
    parts->brandMark = new ViewerBrandMark(28);
    parts->brandMark->setObjectName(u"viewer-update-brand-mark"_s);
    return parts;
}

ViewerModalDialog::Options ViewerUpdateDialog::optionsFor(
    const ViewerUpdate &update, const Parts &parts)
{
    Options options;
    options.title = u"Posodobitev aplikacije"_s;
    // For channel `beta`, version `1.4.0` and build 12 this reads "beta · 1.4.0+12".
    options.subtitle = update.channel + u" · "_s + update.latestVersion + u'+'
        + QString::number(update.latestBuild);
    options.leading = parts.brandMark;
    options.body = parts.body;
    if (parts.later) {
        options.actions.append(parts.later);
    }
    options.actions.append(parts.now);
    options.maxWidth = kUpdateMaxWidth;
    options.showClose = !update.isMandatory();
    options.barrierDismissible = !update.isMandatory();
    return options;
}

// `update` is copied and not moved here, because `buildParts(update)` reads it in the same
// argument list and the order of evaluation is not fixed.
ViewerUpdateDialog::ViewerUpdateDialog(
    ViewerUpdate update, ViewerUpdateActions actions, QWidget *parent)
    : ViewerUpdateDialog(update, std::move(actions), buildParts(update), parent)
{
}

// The base class is initialized first, so `optionsFor` reads `update` and `parts` before the
// members move them away.
ViewerUpdateDialog::ViewerUpdateDialog(
    ViewerUpdate update, ViewerUpdateActions actions, std::unique_ptr<Parts> parts, QWidget *parent)
    : ViewerModalDialog(optionsFor(update, *parts), parent)
    , m_update(std::move(update))
    , m_actions(std::move(actions))
    , m_parts(std::move(parts))
{
    setObjectName(u"viewer-update-dialog"_s);
    refitOnBodyChange(this, m_parts->body);
    if (m_parts->later) {
        connect(m_parts->later, &QPushButton::clicked, this, [this] { reject(); });
    }
    connect(m_parts->now, &QPushButton::clicked, this, [this] { install(); });
    render();
}

// Defined here because deleting the `unique_ptr` needs the complete `Parts` type, which the header
// only declares.
ViewerUpdateDialog::~ViewerUpdateDialog() = default;

// `QDialog` sends Escape here as well, so disabling the buttons alone would not keep the dialog
// open.
void ViewerUpdateDialog::reject()
{
    // A forced update stays, and nothing closes the dialog while an installation runs.
    if (isForced() || m_installing) {
        return;
    }
    ViewerModalDialog::reject();
}

void ViewerUpdateDialog::render()
{
    const ColorScheme &scheme = themeOf(this).colorScheme;
    m_parts->progressBox->setVisible(m_installing);
    m_parts->progressBar->setValue(
        int(std::lround((m_progress ? m_progress->fraction() : 0.0) * 1000)));
    m_parts->progressLabel->setText(progressText(m_progress));
    m_parts->error->setVisible(m_errorText.has_value());
    if (m_errorText) {
        m_parts->error->setText(*m_errorText);
    }
    QPalette errorPalette = m_parts->error->palette();
    errorPalette.setColor(QPalette::WindowText, scheme.error);
    m_parts->error->setPalette(errorPalette);
    if (m_parts->later) {
        m_parts->later->setEnabled(!m_installing);
    }
    m_parts->now->setEnabled(!m_installing);
    // The leading spaces leave room for the busy indicator on the button; the icon is removed
    // below during that time too.
    m_parts->now->setText(m_installing ? u"      Preverjam"_s : u"Posodobi zdaj"_s);
    // Each progress step renders, so the icon is replaced only when its colour differs. The call
    // returns the new widget, and the stored pointer must follow it.
    if (m_parts->shield->options().color != scheme.primary) {
        m_parts->shield = replaceTarnelIcon(m_parts->shield,
            { .glyph = MaterialIcon{ dialogGlyphs::shield }, .size = 20, .color = scheme.primary });
    }
    m_parts->busy->setVisible(m_installing);
    m_parts->now->setIcon(m_installing
            ? QIcon()
            : glyphIcon(dialogGlyphs::download, themeOf(this).filledButton.foreground));
    // The close button can be absent, as for a mandatory update.
    if (closeButton()) {
        closeButton()->setEnabled(!m_installing);
    }
}

void ViewerUpdateDialog::install()
{
    if (m_installing) {
        return;
    }
    m_installing = true;
    m_errorText.reset();
    // Zero of one gives an empty bar and 0 % until the first step is reported, also on a retry
    // after a partial download.
    m_progress = ViewerUpdateDownloadProgress{ 0, 1 };
    render();
    // The progress callback belongs to the action and may outlive the dialog; the `QPointer` is
    // null by then. The callback changes widgets, so the action has to call it on the GUI thread.
    QPointer<ViewerUpdateDialog> self(this);
    QFuture<QString> download;
    // The action can fail in two ways: by throwing at once, caught here, or through its future,
    // whose `result()` rethrows in the handler below.
    try {
        download =
            m_actions.downloadAndVerify(m_update, [self](const ViewerUpdateDownloadProgress &step) {
                if (self) {
                    self->m_progress = step;
                    self->render();
                }
            });
    } catch (...) {
        failed();
        return;
    }
    whenFinished(this, download, [this](QFuture<QString> done) {
        try {
            // The catch also covers what `handOver` throws directly, before there is a future for
            // the launch.
            handOver(done.result());
        } catch (...) {
            failed();
        }
    });
}

void ViewerUpdateDialog::handOver(const QString &installerPath)
{
    // The open paths are read after the download, so projects opened or closed in the meantime are
    // taken into account. Without that action the list is empty.
    const QStringList reopen =
        m_actions.currentOpenPaths ? m_actions.currentOpenPaths() : QStringList();
    whenFinished(this, m_actions.launchInstaller(installerPath, m_update, reopen),
        [this](QFuture<bool> done) {
            try {
                // A launch that reports `false` is turned into an exception, so it takes the same
                // way to `failed` as a launch that throws.
                if (!done.result()) {
                    throw ViewerUpdateException(ViewerUpdateFailureKind::download,
                        u"Namestitvenega programa ni bilo mogoče zagnati."_s);
                }
                // `m_installing` stays set after success, so no second installation can start
                // while the app is closing.
                if (m_actions.exitForUpdate) {
                    m_actions.exitForUpdate();
                }
            } catch (...) {
                failed();
            }
        });
}

// Clearing `m_installing` before the render unlocks the buttons and hides the progress.
// `m_progress` keeps its last value out of sight until `install` starts it again.
void ViewerUpdateDialog::failed()
{
    m_installing = false;
    m_errorText = failureText();
    render();
}

} // namespace korvane
