#pragma once

#include "home/local_library_section_inputs.h"

#include <QHash>
#include <QWidget>

class QBoxLayout;
class QHBoxLayout;
class QPushButton;
class QScrollArea;

namespace korvane {

class LibrarySectionHeader;
class LocalEmptyCard;
class RecentFileCard;
class ViewerProjectSortButton;

// The home screen's section of local and received files: the header (the computer sign, "Lokalni
// in deljeni projekti", the chip "TA RAČUNALNIK", "Odpri datoteko" and the sort menu in its
// opening wording) and, while expanded, one row of recent-file cards that scrolls sideways, or
// the empty card when there are none. Updated in place on every rebuild; the cards are kept by
// path.
class LocalLibrarySection : public QWidget
{
public:
    static constexpr int kRowHeight = 210;
    static constexpr int kCardGap = 12;

    explicit LocalLibrarySection(QWidget *parent = nullptr);

    void setInputs(LocalLibrarySectionInputs inputs);

    LibrarySectionHeader *header() const { return m_header; }
    QScrollArea *list() const { return m_list; }
    LocalEmptyCard *emptyCard() const { return m_empty; }
    // The cards in their order.
    QList<RecentFileCard *> cards() const;

private:
    void buildEmptyCard(QWidget *parent);
    void updateCards();

    LocalLibrarySectionInputs m_inputs;
    LibrarySectionHeader *m_header = nullptr;
    ViewerProjectSortButton *m_sort = nullptr;
    QWidget *m_body = nullptr;
    QScrollArea *m_list = nullptr;
    QHBoxLayout *m_row = nullptr;
    QHash<QString, RecentFileCard *> m_cards;
    QList<QString> m_order;
    LocalEmptyCard *m_empty = nullptr;
};

} // namespace korvane
