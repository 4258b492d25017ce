#pragma once

#include "library/viewer_library_section_header.h"

#include <optional>

namespace korvane {

class LibraryOriginChip;

// The chip after a section's title.
struct LibrarySectionChip
{
    QString text;
    char16_t icon = 0; // none
    bool highlighted = false;
};

// What a home section's header shows and does.
struct LibrarySectionHeaderInputs
{
    char16_t icon = 0;
    QString title;
    std::optional<LibrarySectionChip> chip;
    QString subtitle; // empty: none
    QList<QWidget *> actions; // taken over by the header
    bool expanded = false;
    std::function<void()> onToggle;
    QString toggleKey;
};

// The header of the home screen's cloud and local sections on the library's shared header: the
// title in a large heavy type, the chip after it when given, the subtitle in small muted type
// below it when given.
class LibrarySectionHeader : public ViewerLibrarySectionHeader
{
public:
    explicit LibrarySectionHeader(LibrarySectionHeaderInputs inputs, QWidget *parent = nullptr);

    LibraryOriginChip *chip() const { return m_chip; }

private:
    struct TitleBlock
    {
        QWidget *block;
        LibraryOriginChip *chip; // none without a chip
    };
    static TitleBlock titleBlock(const LibrarySectionHeaderInputs &inputs, QWidget *place);
    LibrarySectionHeader(LibrarySectionHeaderInputs &inputs, TitleBlock title, QWidget *parent);

    LibraryOriginChip *m_chip;
};

} // namespace korvane
