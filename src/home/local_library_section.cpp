/*
 * Shows recent files as a horizontal row of cards in a collapsible panel, or an empty card in
 * their place. The constructor builds the fixed widgets once and ends with setInputs; later calls
 * replace m_inputs and update the widgets in place. Cards are identified by file path: updateCards
 * reuses, creates or deletes them to match the sorted files, then rebuilds the row and its tab
 * order. m_cards finds a card by path, while m_order records the order shown.
 */
#include "home/local_library_section.h"

#include "base/guarded_call.h"
#include "cloud/screens/cloud_screen_parts.h"
#include "home/home_glyphs.h"
#include "home/library_section_header.h"
#include "home/local_empty_card.h"
#include "home/recent_file_card.h"
#include "library/viewer_library_project_card.h"
#include "library/viewer_library_section_panel.h"
#include "library/viewer_project_sort_button.h"

#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QStyle>

namespace korvane {

namespace {

// A copy of the action, with copies of its arguments: it may give the section new inputs.
template <typename Signature, typename... Arguments>
void callLocal(const std::function<Signature> &action, Arguments... arguments)
{
    guardedCallCopy(logFailure, action, std::move(arguments)...);
}

} // namespace

LocalLibrarySection::LocalLibrarySection(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("home-local-section"));
    auto *content = new QWidget(this); // the section panel takes it over
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    QPushButton *open =
        cloudButton(QStringLiteral("Odpri datoteko"), QStringLiteral("home-local-open-file"),
            ViewerButtonKind::text, cloudGlyphs::folderOpen, this);
    connect(open, &QPushButton::clicked, this, [this] { callLocal(m_inputs.chooseFile); });
    // The callback reads m_inputs when it runs, so setInputs only has to pass on the sort value.
    m_sort = new ViewerProjectSortButton(
        m_inputs.sort, [this](ViewerProjectSort sort) { callLocal(m_inputs.sortChanged, sort); },
        QStringLiteral("local"), true);
    LibrarySectionHeaderInputs header;
    header.icon = homeGlyphs::computer;
    header.title = QStringLiteral("Lokalni in deljeni projekti");
    header.chip = LibrarySectionChip{ QStringLiteral("TA RAČUNALNIK"), 0, false };
    header.subtitle = QStringLiteral(
        "Datoteke s tega računalnika, prejete od drugih ali prenesene iz drugih virov.");
    header.actions = { open, m_sort };
    header.onToggle = [this] { callLocal(m_inputs.toggle); };
    header.toggleKey = QStringLiteral("home-section-local-toggle");
    m_header = new LibrarySectionHeader(std::move(header), content);
    column->addWidget(m_header);

    m_body = new QWidget(content);
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    m_list = new QScrollArea(m_body);
    m_list->setObjectName(QStringLiteral("recent-files-list"));
    // Tab reaches the row as before, but a click on it, or on a card that takes no click,
    // leaves the focus where it was.
    m_list->setFocusPolicy(Qt::TabFocus);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setWidgetResizable(true);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setAutoFillBackground(false);
    m_list->viewport()->setAutoFillBackground(false);
    auto *strip = new QWidget;
    m_row = new QHBoxLayout(strip);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(kCardGap);
    // Keeps a few cards at the left instead of spreading them over the row.
    m_row->addStretch(1);
    // The strip already has its layout, which Qt requires before a widget is given to a scroll
    // area. The scroll area owns the strip from here on.
    m_list->setWidget(strip);
    strip->setAutoFillBackground(false); // the scroll area fills it otherwise
    // The cards keep the row's height; the scroll bar, when shown, lies below them.
    m_list->setFixedHeight(kRowHeight + m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    body->addWidget(m_list);
    // Sets m_empty, which the next line adds to the layout.
    buildEmptyCard(m_body);
    body->addWidget(m_empty);
    column->addWidget(m_body);

    auto *panel = new ViewerLibrarySectionPanel(
        content, [this] { callLocal(m_inputs.toggle); }, this);
    panel->setObjectName(QStringLiteral("viewer-tarnel-local-panel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    // Comes last because it uses the header, sort button and body made above, and possibly the
    // list and empty card. It brings them in line with the default inputs until the owner passes
    // its own.
    setInputs({});
}

void LocalLibrarySection::buildEmptyCard(QWidget *parent)
{
    QPushButton *choose = cloudButton(QStringLiteral("Izberi datoteko"),
        QStringLiteral("home-local-choose-file"), ViewerButtonKind::outlined, 0, this);
    connect(choose, &QPushButton::clicked, this, [this] { callLocal(m_inputs.chooseFile); });
    m_empty = new LocalEmptyCard(choose, parent);
}

QList<RecentFileCard *> LocalLibrarySection::cards() const
{
    QList<RecentFileCard *> ordered;
    // updateCards stores this order only after each path in it has a card, so the lookup finds
    // one.
    for (const QString &path : m_order) {
        ordered.append(m_cards.value(path));
    }
    return ordered;
}

void LocalLibrarySection::setInputs(LocalLibrarySectionInputs inputs)
{
    m_inputs = std::move(inputs);
    m_header->setExpanded(m_inputs.expanded);
    m_sort->setSort(m_inputs.sort);
    m_body->setVisible(m_inputs.expanded);
    // A collapsed section keeps its old cards, and cards() still reports them. The new files wait
    // in m_inputs; a later call with expanded set passes its own files and brings the cards up to
    // date.
    if (m_inputs.expanded) {
        updateCards();
    }
}

void LocalLibrarySection::updateCards()
{
    const QList<ViewerRecentFile> files = orderedRecentFiles(m_inputs.sort, m_inputs.files);
    // Exactly one of the list and the empty card is left unhidden.
    m_list->setVisible(!files.isEmpty());
    m_empty->setVisible(files.isEmpty());
    QSet<QString> kept;
    QList<QString> order;
    for (const ViewerRecentFile &file : files) {
        kept.insert(file.path);
        order.append(file.path);
        RecentFileCardInputs card{ file,
            [this](const QString &path) { callLocal(m_inputs.openPath, path); },
            [this](const QString &path) { callLocal(m_inputs.toggleFavorite, path); } };
        // A known path keeps its widget and only gets new inputs, so a refresh does not recreate
        // cards that stay.
        if (RecentFileCard *existing = m_cards.value(file.path)) {
            existing->setInputs(std::move(card));
        } else {
            m_cards.insert(file.path, new RecentFileCard(std::move(card), m_list->widget()));
        }
    }
    // Going from files A and B to A and C, A was reused and C created above, and B is deleted
    // here. erase returns the next position, so the iterator is advanced by hand only past kept
    // cards.
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (!kept.contains(it.key())) {
            delete it.value();
            it = m_cards.erase(it);
        } else {
            ++it;
        }
    }
    // Deletes only the layout items, the old stretch among them. The card widgets stay alive and
    // are added again in the new order.
    while (m_row->count() > 0) {
        delete m_row->takeAt(0);
    }
    QWidget *previous = nullptr;
    for (const QString &path : order) {
        RecentFileCard *card = m_cards.value(path);
        m_row->addWidget(card, 0, Qt::AlignTop);
        // A widget created under a parent that is already visible starts hidden.
        card->show();
        // Tab order is set anew because reused cards may have changed places. For cards A and B,
        // Tab goes from A's tap area to A's favorite button, then to B's tap area and B's favorite
        // button.
        QWidget *focus = card->card()->tapArea();
        if (previous) {
            QWidget::setTabOrder(previous, focus);
        }
        QWidget::setTabOrder(focus, card->favoriteButton());
        previous = card->favoriteButton();
    }
    // The loop above removed the previous stretch along with the cards' items.
    m_row->addStretch(1);
    m_order = order;
}

} // namespace korvane
