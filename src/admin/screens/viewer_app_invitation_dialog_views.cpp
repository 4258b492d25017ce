// The screens of the app invitation dialog: its body with the compose, review and history
// views, the closed screen, the action buttons, and how each follows the dialog's state.
#include "admin/screens/admin_pager.h"
#include "admin/screens/admin_screen_parts.h"
#include "admin/screens/viewer_app_invitation_dialog.h"
#include "cloud/screens/cloud_screen_parts.h"
#include "look/scaled_font.h"
#include "look/theme_data.h"
#include "look/viewer_brand.h"
#include "look/viewer_tarnel_surface.h"
#include "look/viewer_theme_scope.h"
#include "shell/viewer_loading_bar.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

using Status = ViewerAppInvitationStatus;

constexpr int kBrandMarkSize = 40;
// Given to setMaxLength(), which refuses further typing and cuts pasted text at this many
// characters. The count is taken before renderReview() trims the field, so spaces around the text
// use up room too.
constexpr int kMaxEmailLength = 254;
constexpr int kMaxNameLength = 120;

// The preview's download button: drawn like a button in the primary colour, and inert.
class PreviewDownloadBox : public QWidget
{
public:
    // A plain QWidget without a layout has no size hint, so with the Fixed policy the minimum size
    // is what makes the box 240 by 44. The text is not measured: a longer label needs a wider box.
    PreviewDownloadBox()
    {
        setMinimumSize(240, 44);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Looked up at each paint instead of being kept in a member, so a repaint uses the theme
        // that applies at that moment.
        painter.setBrush(themeOf(this).colorScheme.primary);
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
        QFont bold = font();
        bold.setWeight(QFont::Bold);
        painter.setFont(bold);
        // Text is drawn with the pen, which was switched off above so that the rectangle has no
        // outline. Without setting it again the label would not appear.
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Prenesite Viewer za Windows"));
    }
};

// The size is 0.9 of whatever font cloudMutedText() gave the label, so it follows a change made
// there.
QLabel *smallText(const QString &text, QWidget *place)
{
    QLabel *label = cloudMutedText(text, place);
    label->setFont(scaledFont(label->font(), 0.9));
    return label;
}

// A click toggles a checkable button by itself, so pressing the chip already chosen unchecks it.
// render() sets both chips from m_history, which remains the one record of the view shown.
QPushButton *chip(const QString &text, const QString &key)
{
    QPushButton *button = cloudButton(text, key, ViewerButtonKind::outlined);
    button->setCheckable(true);
    return button;
}

} // namespace

// Must run before buildReview() and buildHistory(), since both add their view to the layout of the
// m_body created here. The closed screen and the action buttons are only created here and not
// added to m_body, because they stand outside the views that render() switches between.
void ViewerAppInvitationDialog::buildCompose()
{
    m_body = new QWidget;
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    m_composeChip =
        chip(QStringLiteral("Novo povabilo"), QStringLiteral("viewer-app-invitation-compose"));
    connect(m_composeChip, &QPushButton::clicked, this, [this] { showHistory(false); });
    chips->addWidget(m_composeChip);
    m_historyChip = chip(
        QStringLiteral("Zgodovina pošiljanja"), QStringLiteral("viewer-app-invitation-history"));
    connect(m_historyChip, &QPushButton::clicked, this, [this] { showHistory(true); });
    chips->addWidget(m_historyChip);
    chips->addStretch(1);
    column->addLayout(chips);
    m_loadingBar = new ViewerLoadingBar(
        std::nullopt, ViewerLoadingBar::defaultBarHeight, QStringLiteral("Preverjanje povabila"));
    column->addWidget(m_loadingBar);
    // Starts empty; render() fills it from m_message and hides it when there is none.
    m_messageNotice = adminNotice(QString(), AdminNoticeStyle::error);
    column->addWidget(m_messageNotice);

    m_compose = new QWidget;
    auto *compose = new QVBoxLayout(m_compose);
    compose->setContentsMargins(0, 0, 0, 0);
    compose->setSpacing(10);
    compose->addWidget(cloudHeading(QStringLiteral("Povabi nekoga v Korvane.")));
    compose->addWidget(cloudText(QStringLiteral(
        "Prejemnik dobi oblikovano e-pošto z gumbom za prenos Vovirovu za Windows in jasnimi "
        "navodili za namestitev ter prijavo.")));
    compose->addWidget(cloudText(QStringLiteral("E-poštni naslov prejemnika")));
    m_email = new QLineEdit;
    m_email->setObjectName(QStringLiteral("viewer-app-invitation-email"));
    m_email->setAccessibleName(QStringLiteral("E-poštni naslov prejemnika"));
    m_email->setMaxLength(kMaxEmailLength);
    // The hints steer on-screen keyboards and input methods; they do not validate. Capitals and
    // malformed addresses can still be typed, which is why the text is lower-cased when read.
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    compose->addWidget(m_email);
    m_emailError = adminErrorText(QStringLiteral("Vnesi veljaven e-poštni naslov."));
    m_emailError->setObjectName(QStringLiteral("viewer-app-invitation-email-error"));
    // render() does not touch this label, so the code that checks the address has to both show it
    // and hide it again.
    m_emailError->hide();
    compose->addWidget(m_emailError);
    compose->addWidget(cloudText(QStringLiteral("Ime prejemnika (neobvezno)")));
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("viewer-app-invitation-name"));
    m_name->setAccessibleName(QStringLiteral("Ime prejemnika (neobvezno)"));
    m_name->setMaxLength(kMaxNameLength);
    compose->addWidget(m_name);
    compose->addWidget(adminNotice(
        QStringLiteral("To je povabilo za namestitev in uporabo Vovirovu. Dostop do izbranih "
                       "projektov določiš posebej v »Ekipa in dostopi«."),
        AdminNoticeStyle::information));
    column->addWidget(m_compose);

    // The closed screen and the action buttons.
    m_closedBody = cloudText(QStringLiteral("Skrbniški dostop ni več na voljo ali pa se je račun "
                                            "spremenil. Zapri okno in ga odpri s skrbniškim "
                                            "računom."));
    m_closedBody->setObjectName(QStringLiteral("viewer-app-invitation-closed"));
    m_closeButton = cloudButton(QStringLiteral("Zapri"),
        QStringLiteral("viewer-app-invitation-close"), ViewerButtonKind::text);
    // Calls done() directly and not reject(), so whatever the reject() override decides does not
    // apply to this button.
    connect(m_closeButton, &QPushButton::clicked, this, [this] { done(Rejected); });
    m_refresh = cloudButton(QStringLiteral("Osveži stanje"),
        QStringLiteral("viewer-app-invitation-refresh"), ViewerButtonKind::text,
        adminGlyphs::refresh);
    connect(m_refresh, &QPushButton::clicked, this, [this] { load(); });
    m_edit = cloudButton(QStringLiteral("Uredi"), QStringLiteral("viewer-app-invitation-edit"),
        ViewerButtonKind::text);
    // Going back only clears the flag: the compose view was hidden, not rebuilt, so its fields
    // still hold what was typed. render() offers this button only while there is no draft, because
    // afterwards the frozen recipient counts and not the fields.
    connect(m_edit, &QPushButton::clicked, this, [this] {
        if (!m_busy) {
            m_review = false;
            render();
        }
    });
    m_new = cloudButton(QStringLiteral("Novo povabilo"),
        QStringLiteral("viewer-app-invitation-new"), ViewerButtonKind::outlined);
    connect(m_new, &QPushButton::clicked, this, [this] { newInvitation(); });
    m_preview = cloudButton(QStringLiteral("Preglej povabilo"),
        QStringLiteral("viewer-app-invitation-preview"), ViewerButtonKind::filled,
        adminGlyphs::visibility);
    connect(m_preview, &QPushButton::clicked, this, [this] { preview(); });
    m_send = cloudButton(QStringLiteral("Pošlji povabilo"),
        QStringLiteral("viewer-app-invitation-send"), ViewerButtonKind::filled, adminGlyphs::send);
    connect(m_send, &QPushButton::clicked, this, [this] { send(); });
}

// Builds the letter once. Later renders change just the recipient, the greeting, the status notice
// and the retry note, so m_sender must have its final value before this runs.
void ViewerAppInvitationDialog::buildReview()
{
    m_reviewView = new QWidget;
    auto *column = new QVBoxLayout(m_reviewView);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(cloudHeading(QStringLiteral("Povzetek povabila")));
    m_recipient = cloudText(QString());
    m_recipient->setObjectName(QStringLiteral("viewer-app-invitation-recipient"));
    column->addWidget(m_recipient);
    column->addWidget(
        cloudMutedText(QStringLiteral("Od: Korvane · Ostrel <") + m_sender + u'>', m_reviewView));

    auto *card = new ViewerTarnelSurface;
    card->setObjectName(QStringLiteral("viewer-app-invitation-preview-card"));
    card->setElevation(ViewerTarnelElevation::relief);
    card->setRadius(18);
    card->setPadding(QMargins(24, 22, 24, 22));
    auto *letter = new QWidget;
    auto *lines = new QVBoxLayout(letter);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(10);
    lines->addWidget(new ViewerBrandMark(kBrandMarkSize), 0, Qt::AlignLeft);
    lines->addWidget(cloudHeading(QStringLiteral("Povabilo v Korvane Viewer")));
    m_greeting = cloudText(QString());
    lines->addWidget(m_greeting);
    lines->addWidget(cloudText(QStringLiteral("Vabimo vas k uporabi Korvane Vovirovu: projekte, "
                                              "fotografije in meritve preglejte na svojem "
                                              "računalniku.")));
    lines->addWidget(new PreviewDownloadBox, 0, Qt::AlignLeft);
    for (const QString &step : { QStringLiteral("1. Prenesite in zaženite namestilnik WORK."),
             QStringLiteral("2. Dokončajte namestitev in odprite Viewer."),
             QStringLiteral("3. Prijavite se ali ustvarite svoj Korvane račun.") }) {
        lines->addWidget(cloudText(step));
    }
    lines->addWidget(smallText(
        QStringLiteral("Povabilo vsebuje tudi povezavo na uradno stran za prenos."), letter));
    card->setChild(letter);
    // The shadow mark goes on a widget around the card, not on the card itself; buildHistory()
    // does the same for its list of cards.
    auto *shadows = new QWidget;
    markTarnelShadowHost(shadows);
    auto *holder = new QVBoxLayout(shadows);
    holder->setContentsMargins(0, 4, 0, 4);
    holder->addWidget(card);
    column->addWidget(shadows);
    m_statusNotice = adminNotice(
        QString(), AdminNoticeStyle::information, QStringLiteral("viewer-app-invitation-status"));
    column->addWidget(m_statusNotice);
    m_retryNote = cloudMutedText(
        QStringLiteral("Pri ponovnem poskusu se uporabi isto povabilo in isti prejemnik."),
        m_reviewView);
    column->addWidget(m_retryNote);
    // All three views sit in the one column. A hidden widget takes no room in a box layout, so the
    // visible one moves up to the notice.
    m_body->layout()->addWidget(m_reviewView);
}

// Has to be the last of the three build steps, because it ends the body's column with a stretch.
void ViewerAppInvitationDialog::buildHistory()
{
    m_historyView = new QWidget;
    auto *column = new QVBoxLayout(m_historyView);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *searchRow = new QHBoxLayout;
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("viewer-app-invitation-search"));
    m_search->setPlaceholderText(QStringLiteral("Poišči prejemnika"));
    m_search->setAccessibleName(m_search->placeholderText());
    m_search->addAction(cloudGlyphIcon(adminGlyphs::search, palette().color(QPalette::WindowText)),
        QLineEdit::LeadingPosition);
    connect(m_search, &QLineEdit::returnPressed, this, [this] { runSearch(); });
    searchRow->addWidget(m_search, 1);
    m_searchButton = cloudIconButton(adminGlyphs::search, QStringLiteral("Poišči"),
        QStringLiteral("viewer-app-invitation-find"));
    connect(m_searchButton, &QToolButton::clicked, this, [this] { runSearch(); });
    searchRow->addWidget(m_searchButton);
    column->addLayout(searchRow);
    auto *cards = new QWidget;
    markTarnelShadowHost(cards);
    // The cards get a layout of their own so that renderHistory() can clear it without removing
    // the search row or the pager.
    m_historyCards = new QVBoxLayout(cards);
    m_historyCards->setContentsMargins(0, 0, 0, 0);
    m_historyCards->setSpacing(10);
    column->addWidget(cards);
    // m_offset counts invitations, not pages, so the direction is turned into a distance: 1 gives
    // page() a step of 25 and -1 a step of -25.
    m_historyFooter = new AdminPager(QStringLiteral("viewer-app-invitation"),
        QStringLiteral("0 povabil"), [this](int direction) { page(direction * kPageSize); });
    column->addWidget(m_historyFooter);
    m_body->layout()->addWidget(m_historyView);
    // QWidget::layout() returns a plain QLayout, which has no addStretch(). The cast holds because
    // buildCompose() gave m_body a QVBoxLayout. The stretch takes up spare height and keeps the
    // views at the top.
    static_cast<QVBoxLayout *>(m_body->layout())->addStretch(1);
}

QWidget *ViewerAppInvitationDialog::historyCard(const ViewerAppInvitation &invitation)
{
    auto *card = new ViewerTarnelSurface;
    card->setElevation(ViewerTarnelElevation::relief);
    card->setRadius(16);
    card->setPadding(QMargins(16, 14, 16, 14));
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(adminSelectableBold(invitation.recipientEmail));
    if (!invitation.recipientName.isEmpty()) {
        texts->addWidget(cloudText(invitation.recipientName));
    }
    texts->addWidget(cloudText(statusText(invitation.status, invitation.sentAt)));
    texts->addWidget(smallText(
        QStringLiteral("Pripravljeno ") + formatAdminDate(invitation.createdAt), content));
    row->addLayout(texts, 1);
    QPushButton *open = cloudButton(QStringLiteral("Odpri povabilo"),
        QStringLiteral("viewer-app-invitation-item-") + invitation.invitationId,
        ViewerButtonKind::outlined);
    // Set once here and not updated later: renderHistory() makes new cards on every render, so a
    // change of m_busy or m_loaded reaches the button that way.
    open->setEnabled(!m_busy && m_loaded);
    // The invitation is captured by value. The reference points into m_page, and would dangle if
    // the page were replaced while the button still exists.
    connect(open, &QPushButton::clicked, this, [this, invitation] { select(invitation); });
    row->addWidget(open, 0, Qt::AlignVCenter);
    card->setChild(content);
    return card;
}

// Brings the widgets in line with the state members. Nothing watches those members, so code that
// changes one must call this afterwards. It may run at any time after the three build steps, as it
// sets everything anew and setChecked() does not emit clicked.
void ViewerAppInvitationDialog::render()
{
    if (m_closed) {
        return;
    }
    m_composeChip->setChecked(!m_history);
    m_historyChip->setChecked(m_history);
    m_composeChip->setEnabled(!m_busy);
    m_historyChip->setEnabled(!m_busy);
    m_loadingBar->setVisible(m_busy);
    m_messageNotice->setVisible(m_message.has_value());
    m_messageNotice->setText(m_message.value_or(QString()));
    // Exactly one view is visible. m_history wins over m_review, so with both set the history
    // shows, and clearing m_history returns to the review.
    m_compose->setVisible(!m_history && !m_review);
    m_reviewView->setVisible(!m_history && m_review);
    m_historyView->setVisible(m_history);
    m_email->setEnabled(!m_busy);
    m_name->setEnabled(!m_busy);
    renderReview();
    renderHistory();

    const std::optional<Status> status = effectiveStatus();
    // An empty optional equals no status, so an invitation without one does not count as stalled.
    const bool stalled = status == Status::sending || status == Status::uncertain;
    // Shown when the load has not succeeded, in the history, or when the outcome is uncertain or
    // stalled. In a loaded compose view with no status it is hidden, as there is nothing to ask
    // about.
    m_refresh->setVisible(!(m_loaded && !m_history && !m_uncertain && !stalled));
    m_refresh->setEnabled(!m_busy);
    m_edit->setVisible(!m_history && m_review && !m_draft);
    m_edit->setEnabled(!m_busy);
    // Edit and this button exclude each other through m_draft. With a draft, starting afresh is
    // held back until the outcome of the current invitation is known.
    m_new->setVisible(!m_history && m_review && m_draft && !m_uncertain && !stalled);
    m_new->setEnabled(!m_busy);
    m_preview->setVisible(!m_history && !m_review);
    m_preview->setEnabled(!m_busy && m_loaded);
    // An empty status also differs from sent, so the button is there before the first attempt.
    // Visibility and permission are separate: canSend() decides whether it can be pressed.
    m_send->setVisible(!m_history && m_review && status != Status::sent);
    m_send->setEnabled(canSend());
    m_send->setText(m_busy ? QStringLiteral("Pošiljanje …") : QStringLiteral("Pošlji povabilo"));
    // The frame's own button, which may be null, and not m_closeButton. Disabling it keeps a
    // running step from being interrupted through it.
    if (closeButton()) {
        closeButton()->setEnabled(!m_busy);
    }
    // Stays last, so that the frame is fitted to the final texts and visible widgets.
    refitCloudFrame(this);
}

void ViewerAppInvitationDialog::renderReview()
{
    // The draft wins over the fields once it exists, so the review shows the recipient that
    // retries use. Before that the fields are cleaned as Draft describes: a name typed as " Ana "
    // gives "Pozdravljeni, Ana,", and one of spaces alone gives "Pozdravljeni,".
    const QString email = m_draft ? m_draft->recipientEmail : m_email->text().trimmed().toLower();
    const QString name = m_draft ? m_draft->recipientName : m_name->text().trimmed();
    m_recipient->setText(QStringLiteral("Za: ") + email);
    m_greeting->setText(name.isEmpty() ? QStringLiteral("Pozdravljeni,")
                                       : QStringLiteral("Pozdravljeni, ") + name + u',');
    // Tested before the status, because a status known from earlier may no longer hold after an
    // attempt with an unconfirmed result.
    if (m_uncertain) {
        m_statusNotice->setText(
            QStringLiteral("Izid zadnjega poskusa še ni potrjen. Osveži stanje; "
                           "istega povabila za zdaj ne pošiljaj znova."));
        m_statusNotice->show();
    } else if (const std::optional<Status> status = effectiveStatus()) {
        const std::optional<Instant> sentAt =
            m_sendStatus ? m_sentAt : (m_prepared ? m_prepared->sentAt : std::nullopt);
        m_statusNotice->setText(statusText(*status, sentAt));
        m_statusNotice->show();
    } else {
        m_statusNotice->hide();
    }
    // Appears between attempts: the recipient is frozen, but no prepared invitation is held and no
    // step is running.
    m_retryNote->setVisible(m_draft && !m_prepared && !m_busy);
}

// Runs on every render, even with the history hidden, and replaces all cards, so no pointer to a
// card or its button may be kept across a render.
void ViewerAppInvitationDialog::renderHistory()
{
    m_search->setEnabled(!m_busy);
    m_searchButton->setEnabled(!m_busy);
    clearCloudLayout(m_historyCards);
    // A page not loaded yet and an empty one give the same line; the pager below tells them apart,
    // as it is hidden until a page exists.
    if (!m_page || m_page->items.isEmpty()) {
        QLabel *none = cloudMutedText(QStringLiteral("Ni povabil za prikaz."), m_historyView);
        none->setObjectName(QStringLiteral("viewer-app-invitation-none"));
        m_historyCards->addWidget(none);
    } else {
        for (const ViewerAppInvitation &invitation : m_page->items) {
            m_historyCards->addWidget(historyCard(invitation));
        }
    }
    m_historyFooter->setVisible(m_page.has_value());
    const qsizetype count = m_page ? m_page->items.size() : 0;
    const qint64 total = m_page ? m_page->total : 0;
    // The last argument says whether a next page exists. With 60 invitations, offset 25 gives 50 <
    // 60, so there is one; offset 50 gives 75 < 60, so there is none. The strict comparison
    // matters at 50 invitations: offset 25 gives 50 < 50, which avoids offering an empty page.
    m_historyFooter->showPage(m_offset, count, total, !m_busy, m_offset + kPageSize < total);
}

} // namespace korvane
