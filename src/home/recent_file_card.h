#pragma once

#include "shell/page/viewer_recent_file.h"

#include <QImage>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace korvane {

class CardHoverTooltip;
class LibraryOriginChip;
class ViewerLibraryProjectCard;
class ViewerTextLabel;

// What a recent-file card shows and does.
struct RecentFileCardInputs
{
    ViewerRecentFile file;
    std::function<void(const QString &path)> openPath;
    std::function<void(const QString &path)> toggleFavorite;
};

// One recent file of the local section, 210 pixels wide on the library's project card: its
// thumbnail (decoded 420 pixels wide) or a neutral box with a photo sign, or a broken-link sign
// when the file is gone; the name in bold on one line with the favourite star at its end; the
// origin chip ("CLOUD KOPIJA" or "LOKALNO"); and when it was last opened, or "Datoteka ni več
// na voljo". Whether the file and its thumbnail exist is asked on every update; the card of a
// missing file takes no click, though its star still works.
class RecentFileCard : public QWidget
{
public:
    static constexpr int kWidth = 210;
    static constexpr int kHeight = 210;
    static constexpr int kThumbnailDecodeWidth = 420;

    explicit RecentFileCard(RecentFileCardInputs inputs, QWidget *parent = nullptr);

    void setInputs(RecentFileCardInputs inputs);
    const ViewerRecentFile &file() const { return m_inputs.file; }
    bool fileExists() const { return m_exists; }
    bool showsThumbnail() const { return m_thumbnailShown; }

    ViewerLibraryProjectCard *card() const { return m_card; }
    QToolButton *favoriteButton() const { return m_star; }
    QString lastLine() const;
    LibraryOriginChip *chip() const { return m_chip; }
    CardHoverTooltip *hoverTooltip() const { return m_tooltip; }

private:
    void build();
    void refresh();

    RecentFileCardInputs m_inputs;
    bool m_exists = false;
    bool m_thumbnailShown = false;
    ViewerLibraryProjectCard *m_card = nullptr;
    QWidget *m_picture = nullptr;
    ViewerTextLabel *m_name = nullptr;
    QToolButton *m_star = nullptr;
    QHBoxLayout *m_chipRow = nullptr;
    LibraryOriginChip *m_chip = nullptr;
    QLabel *m_last = nullptr;
    CardHoverTooltip *m_tooltip = nullptr;
};

} // namespace korvane
