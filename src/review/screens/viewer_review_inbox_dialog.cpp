/*
 * Shows the controller's notifications as hand-painted rows in a modal dialog. The base class
 * takes its body and action buttons as constructor options, so those widgets are built first and a
 * second, private constructor wires their clicks. Control then runs in a circle: a click calls the
 * controller or one of the caller's actions, the controller emits changed(), and render() copies
 * its state into the widgets. The list last drawn is remembered, so a change that leaves the
 * notifications as they were does not rebuild the rows.
 */
#include "review/screens/viewer_review_inbox_dialog.h"

#include "look/material_icons.h"
#include "look/theme_data.h"
#include "look/viewer_style.h"
#include "look/viewer_theme_scope.h"
#include "review/screens/review_glyphs.h"
#include "review/screens/viewer_review_inbox_controller.h"
#include "review/screens/viewer_review_screen_parts.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

// paintEvent() centres one 16 px title and two 14 px lines within this height, so larger fonts
// need a larger value here.
constexpr int kRowHeight = 76;
constexpr int kIconSize = 24;
constexpr int kDotSize = 8;

// Only missingMeasurement is tested, here and in lineOf(): each other kind reads as a comment or
// note, and a new kind would do so too until it gets its own branch.
QString titleOf(const ReviewNotification &notification)
{
    return notification.kind == ReviewNotificationKind::missingMeasurement
        ? u"Nova manjkajoča mera"_s
        : u"Nov komentar ali opomba"_s;
}

QString lineOf(const ReviewNotification &notification)
{
    return notification.actorName
        + (notification.kind == ReviewNotificationKind::missingMeasurement
                ? u" je označil/a manjkajočo mero."_s
                : u" je dodal/a komentar ali opombo."_s);
}

// One notification: icon, title, who did what, the date, and the unread dot. Enter, Space or
// a click opens it.
class InboxRow : public QAbstractButton
{
public:
    // The parameter is moved from in the initialiser list, so the body has to read m_notification;
    // the parameter may already be empty there.
    InboxRow(ReviewNotification notification, std::function<void()> open)
        : m_notification(std::move(notification))
    {
        setObjectName(u"review-notification-"_s + m_notification.id);
        setAccessibleName(titleOf(m_notification));
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(kRowHeight);
        // Mouse, Space and the Enter keys all end in clicked(), so this is the one place where a
        // row opens. The connection keeps the callback, with whatever it captured, as long as the
        // row lives.
        connect(this, &QAbstractButton::clicked, this, std::move(open));
    }

    QSize sizeHint() const override
    {
        return QSize(ViewerReviewInboxDialog::contentWidth, kRowHeight);
    }

protected:
    // QAbstractButton reacts to Space by itself but not to Return or Enter. Returning without the
    // base call leaves the event accepted, so the key does not travel on to the parent widgets.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme &scheme = themeOf(this).colorScheme;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || hasFocus()) {
            QColor hover = scheme.onSurface;
            // Focus wins over the pointer: a focused row gets the 10 % tint whether or not the
            // mouse is over it, and 6 % means mouse only.
            hover.setAlphaF(hasFocus() ? 0.10 : 0.06);
            painter.fillRect(rect(), hover);
        }
        const bool unread = m_notification.isUnread();
        const char16_t glyph = m_notification.kind == ReviewNotificationKind::missingMeasurement
            ? reviewGlyphs::ruler
            : reviewGlyphs::comment;
        paintMaterialIcon(painter, QRectF(16, (height() - kIconSize) / 2.0, kIconSize, kIconSize),
            glyph, kIconSize, unread ? scheme.primary : scheme.onSurfaceVariant);
        const qreal textLeft = 16 + kIconSize + 16;
        // An unread row gives up 8 + 12 = 20 px for the dot and its gap. At a width of 480 the
        // text runs from 56 to 444 when unread and to 464 when read.
        const qreal textRight = width() - 16 - (unread ? kDotSize + 12 : 0);
        QFont title = font();
        title.setPixelSize(16);
        title.setWeight(unread ? QFont::Bold : QFont::Normal);
        QFont small = font();
        small.setPixelSize(14);
        painter.setPen(scheme.onSurface);
        painter.setFont(title);
        const QFontMetricsF titleMetrics(title);
        const QFontMetricsF smallMetrics(small);
        // Centres the three lines as one block. With a title height of 20 and a small height of
        // 17, y starts at (76 - 20 - 34) / 2 = 11.
        qreal y = (height() - titleMetrics.height() - 2 * smallMetrics.height()) / 2;
        const qreal textWidth = textRight - textLeft;
        // Eliding to textWidth keeps a long text from running under the dot; the actor's name in
        // the next line has no length limit here.
        painter.drawText(QRectF(textLeft, y, textWidth, titleMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            titleMetrics.elidedText(titleOf(m_notification), Qt::ElideRight, textWidth));
        y += titleMetrics.height();
        painter.setFont(small);
        painter.setPen(scheme.onSurfaceVariant);
        painter.drawText(QRectF(textLeft, y, textWidth, smallMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            smallMetrics.elidedText(lineOf(m_notification), Qt::ElideRight, textWidth));
        y += smallMetrics.height();
        painter.drawText(QRectF(textLeft, y, textWidth, smallMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            ViewerReviewInboxDialog::shortDate(m_notification.createdAt));
        if (unread) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(scheme.primary);
            // The circle ends 16 px from the right edge: in a row of 480 by 76 it covers x 456 to
            // 464 and y 34 to 42.
            painter.drawEllipse(
                QRectF(width() - 16 - kDotSize, (height() - kDotSize) / 2.0, kDotSize, kDotSize));
        }
    }

private:
    ReviewNotification m_notification;
};

} // namespace

// Plain pointers that own nothing; the widgets belong to their Qt parents. As a member, the struct
// goes before the base class deletes the child widgets, so it must not be used from their
// destruction.
struct ViewerReviewInboxDialog::Parts
{
    QWidget *body = nullptr;
    QProgressBar *progress = nullptr;
    QLabel *error = nullptr;
    QLabel *empty = nullptr;
    QScrollArea *scroll = nullptr;
    QWidget *rows = nullptr;
    QPushButton *settings = nullptr; // none without a settings action
    QPushButton *teamNews = nullptr; // none without news
    QPushButton *refresh = nullptr;
    QPushButton *markRead = nullptr;
    QPushButton *close = nullptr;
    // Unset differs from an empty list, so the first render() gets past its comparison even when
    // there are no notifications.
    std::optional<QList<ReviewNotification>> shown; // the rows' list
};

// The day is taken after conversion to local time: 23:30 UTC shows as the next day in a zone two
// hours ahead. The locale is fixed, so the system's language does not change the format.
QString ViewerReviewInboxDialog::shortDate(const Instant &instant)
{
    return QLocale(QLocale::Slovenian, QLocale::Slovenia)
        .toString(instant.toDateTime().toLocalTime().date(), QLocale::ShortFormat);
}

namespace {

// Runs before the dialog exists, so nothing here can use its theme or connect to it; the private
// constructor adds the icons and handlers. The news count is read once and stays as it is while
// the dialog is open.
std::unique_ptr<ViewerReviewInboxDialog::Parts> buildInboxParts(
    const ViewerReviewInboxActions &actions)
{
    auto parts = std::make_unique<ViewerReviewInboxDialog::Parts>();
    parts->body = new QWidget;
    parts->body->setFixedSize(
        ViewerReviewInboxDialog::contentWidth, ViewerReviewInboxDialog::contentHeight);
    auto *column = new QVBoxLayout(parts->body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    parts->progress = reviewProgressBar();
    column->addWidget(parts->progress);
    parts->error = reviewWrappedLabel(QString());
    parts->error->setObjectName(u"viewer-inbox-error"_s);
    column->addWidget(parts->error);
    parts->empty = new QLabel(u"Ni novih obvestil."_s);
    parts->empty->setAlignment(Qt::AlignCenter);
    // This label and the scroll area both have stretch 1, and render() shows exactly one of them,
    // which then takes all the height left over.
    column->addWidget(parts->empty, 1);
    parts->scroll = new QScrollArea;
    parts->scroll->setWidgetResizable(true);
    parts->scroll->setFrameShape(QFrame::NoFrame);
    parts->rows = new QWidget;
    auto *rowColumn = new QVBoxLayout(parts->rows);
    rowColumn->setContentsMargins(0, 0, 0, 0);
    rowColumn->setSpacing(0);
    parts->scroll->setWidget(parts->rows);
    column->addWidget(parts->scroll, 1);
    // The pointer stays null without a settings function. inboxOptions() and the constructor both
    // test it, and likewise teamNews, which needs a count above zero.
    if (actions.onOpenSettings) {
        parts->settings = new QPushButton(u"Nastavitve obvestil"_s);
        parts->settings->setObjectName(u"viewer-inbox-notification-settings"_s);
        setViewerButtonKind(parts->settings, ViewerButtonKind::text);
    }
    if (actions.teamNewsCount > 0) {
        parts->teamNews = new QPushButton(
            u"Novosti skupnih projektov: "_s + QString::number(actions.teamNewsCount));
        parts->teamNews->setObjectName(u"viewer-inbox-team-news"_s);
        setViewerButtonKind(parts->teamNews, ViewerButtonKind::text);
    }
    parts->refresh = new QPushButton(u"Osveži"_s);
    parts->refresh->setObjectName(u"viewer-inbox-refresh"_s);
    setViewerButtonKind(parts->refresh, ViewerButtonKind::text);
    parts->markRead = new QPushButton(u"Označi kot prebrano"_s);
    parts->markRead->setObjectName(u"viewer-inbox-mark-read"_s);
    setViewerButtonKind(parts->markRead, ViewerButtonKind::text);
    parts->close = new QPushButton(u"Zapri"_s);
    parts->close->setObjectName(u"viewer-inbox-close"_s);
    setViewerButtonKind(parts->close, ViewerButtonKind::filled);
    return parts;
}

ViewerModalDialog::Options inboxOptions(const ViewerReviewInboxDialog::Parts &parts)
{
    ViewerModalDialog::Options options;
    options.title = u"Obvestila o merah in komentarjih"_s;
    options.icon = reviewGlyphs::notifications;
    options.body = parts.body;
    for (QPushButton *action :
        { parts.settings, parts.teamNews, parts.refresh, parts.markRead, parts.close }) {
        if (action) {
            options.actions.append(action);
        }
    }
    options.maxWidth = ViewerReviewInboxDialog::contentWidth + 48;
    // The body has a fixed size and scrolls its rows itself, so the dialog does not need to scroll
    // it as well.
    options.scrollable = false;
    return options;
}

} // namespace

// The actions are copied here, not moved: buildInboxParts() reads them in the same argument list,
// and the order in which arguments are evaluated is not fixed.
ViewerReviewInboxDialog::ViewerReviewInboxDialog(
    ViewerReviewInboxController &controller, ViewerReviewInboxActions actions, QWidget *parent)
    : ViewerReviewInboxDialog(controller, actions, buildInboxParts(actions), parent)
{
}

// The base class is initialised before the members, so *parts is still filled when inboxOptions()
// reads it; only afterwards does m_parts take it over. The controller is kept by reference and
// must outlive the dialog.
ViewerReviewInboxDialog::ViewerReviewInboxDialog(ViewerReviewInboxController &controller,
    ViewerReviewInboxActions actions, std::unique_ptr<Parts> parts, QWidget *parent)
    : ViewerModalDialog(inboxOptions(*parts), parent)
    , m_controller(controller)
    , m_actions(std::move(actions))
    , m_parts(std::move(parts))
{
    setObjectName(u"viewer-review-inbox-dialog"_s);
    const QColor primary = themeOf(this).colorScheme.primary;
    if (m_parts->settings) {
        m_parts->settings->setIcon(glyphIcon(reviewGlyphs::notificationsActive, primary));
        // Called without a test because the button exists only when the function is set. The news
        // button depends on the count alone, so its handler has to test its function.
        connect(
            m_parts->settings, &QPushButton::clicked, this, [this] { m_actions.onOpenSettings(); });
    }
    if (m_parts->teamNews) {
        m_parts->teamNews->setIcon(glyphIcon(reviewGlyphs::group, primary));
        connect(m_parts->teamNews, &QPushButton::clicked, this, [this] {
            if (m_actions.onShowTeamNews) {
                m_actions.onShowTeamNews();
            }
        });
    }
    connect(m_parts->refresh, &QPushButton::clicked, this, [this] { m_controller.refresh(); });
    connect(m_parts->markRead, &QPushButton::clicked, this, [this] {
        // The whole list is handed over as a copy of its own, independent of later changes to the
        // controller's list. The returned future is dropped; the outcome is seen through
        // changed().
        m_controller.acknowledge(QList<ReviewNotification>(m_controller.notifications()));
    });
    connect(m_parts->close, &QPushButton::clicked, this, [this] { reject(); });
    connect(&m_controller, &ViewerReviewInboxController::changed, this, [this] { render(); });
    render();
}

ViewerReviewInboxDialog::~ViewerReviewInboxDialog() = default;

void ViewerReviewInboxDialog::render()
{
    const bool loading = m_controller.isLoading();
    m_parts->progress->setVisible(loading);
    const std::optional<QString> &error = m_controller.error();
    m_parts->error->setText(error.value_or(QString()));
    m_parts->error->setVisible(error.has_value());
    const QList<ReviewNotification> &list = m_controller.notifications();
    // The exact opposite of the condition for the scroll area: an empty list that is still loading
    // shows the blank scroll area, so the text does not claim there is nothing before the answer
    // is in.
    m_parts->empty->setVisible(list.isEmpty() && !loading);
    m_parts->scroll->setVisible(!list.isEmpty() || loading);
    m_parts->refresh->setEnabled(!loading);
    m_parts->markRead->setEnabled(m_controller.unreadCount() > 0);
    // changed() also fires for loading and error states. Leaving equal rows in place keeps the
    // keyboard focus and the scroll position through a poll that brings nothing new.
    if (m_parts->shown == list) {
        return;
    }
    m_parts->shown = list;
    auto *rowColumn = static_cast<QVBoxLayout *>(m_parts->rows->layout());
    // A row may be the one whose click led here: rows go once the event loop is back.
    while (QLayoutItem *item = rowColumn->takeAt(0)) {
        if (QWidget *row = item->widget()) {
            // A removed row lives on until the event loop deletes it. Without its name, a lookup
            // by notification id cannot find it in place of the new row.
            row->setObjectName(QString());
            row->hide();
            row->deleteLater();
        }
        delete item;
    }
    for (const ReviewNotification &notification : list) {
        // The lambda holds its own copy, since the list belongs to the controller and can be
        // replaced before the click.
        rowColumn->addWidget(new InboxRow(notification, [this, notification] {
            if (m_actions.onOpen) {
                m_actions.onOpen(notification);
            }
        }));
    }
    // Pushes a short list to the top. The stretch is a layout item without a widget, so the loop
    // above removes it too and stretches do not pile up.
    rowColumn->addStretch(1);
}

} // namespace korvane
