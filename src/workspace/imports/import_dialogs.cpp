/*
 * Builds the modal dialogs in which an import asks for a space, a floor level, a level name or a
 * PDF page, and hands the answer to a callback. The choice dialogs turn a list into rows in the
 * same order, so the index of the pressed row leads back to the item. The two entry dialogs share
 * a frame with a cancel and a confirm button and put a text field in its body. The
 * ViewerCloudImportDialogs methods return while the dialog is still open; the answer is read from
 * the dialog when it finishes, before it is deleted.
 */
#include "workspace/imports/import_dialogs.h"

#include "look/material_icons.h"
#include "look/theme_data.h"
#include "look/viewer_style.h"
#include "markers/room_icons/viewer_room_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

namespace glyphs {
// These codes lie in Unicode's private use area and mean something only in the icon font. Each
// must fit one UTF-16 unit, since glyphLabel makes its text from a single QChar.
constexpr char16_t layers = 0xe53b;
constexpr char16_t add = 0xe145;
constexpr char16_t radioOn = 0xe837;
constexpr char16_t radioOff = 0xe836;
constexpr char16_t addPhoto = 0xe439;
constexpr char16_t map = 0xe55b;
constexpr char16_t pdf = 0xe415;
} // namespace glyphs

constexpr int rowHeight = 56;

// The label is made without a parent and gets one when choiceButton adds it to a layout. Its
// colour comes from the palette's highlight role, not from a fixed value.
QLabel *glyphLabel(char16_t glyph)
{
    auto *label = new QLabel(QString(QChar(glyph)));
    label->setFont(materialIconFont(24));
    label->setFixedSize(28, 28);
    label->setAlignment(Qt::AlignCenter);
    label->setForegroundRole(QPalette::Highlight);
    return label;
}

QPushButton *actionButton(const QString &text, const QString &key, ViewerButtonKind kind)
{
    auto *button = new QPushButton(text);
    button->setObjectName(key);
    setViewerButtonKind(button, kind);
    // Push buttons in a QDialog are auto-default unless told otherwise. Enter in the text field
    // could then press one of them, even cancel, besides emitting returnPressed.
    button->setAutoDefault(false);
    return button;
}

// A flat button holding the row's icon and texts; its labels let presses through.
QPushButton *choiceButton(const ImportChoiceRow &row)
{
    auto *button = new QPushButton;
    button->setObjectName(row.key);
    setViewerButtonKind(button, ViewerButtonKind::text);
    button->setAutoDefault(false);
    // A QPushButton takes its size hint from its own text and icon, not from the layout inside it,
    // so the height must be set here. Of the 56 pixels, the margins of 6 above and below leave 44
    // for the texts.
    button->setMinimumHeight(rowHeight);
    // The button's own text is empty because the title is a child label, so assistive tools need
    // the name set here.
    button->setAccessibleName(row.title);
    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(14);
    if (row.leading) {
        row.leading->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The layout makes the icon a child of the button, which deletes it from then on. A row
        // can therefore serve for one button only.
        layout->addWidget(row.leading);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(row.title);
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont titleFont = title->font();
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    texts->addWidget(title);
    if (!row.subtitle.isEmpty()) {
        auto *subtitle = new QLabel(row.subtitle);
        subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
        subtitle->setForegroundRole(QPalette::PlaceholderText);
        texts->addWidget(subtitle);
    }
    // The stretch gives the texts all the spare width, which keeps the icon at the left edge.
    layout->addLayout(texts, 1);
    return button;
}

// Runs while the arguments of the base constructor are evaluated, before the dialog exists. It can
// therefore only create the buttons; the ImportChoiceDialog constructor connects them.
ViewerModalDialog::Options choiceOptions(
    const QString &title, char16_t icon, const QList<ImportChoiceRow> &rows)
{
    ViewerModalDialog::Options options;
    options.title = title;
    options.icon = icon;
    options.maxWidth = importDialogMaxWidth;
    options.body = new QWidget;
    auto *list = new QVBoxLayout(options.body);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(4);
    for (const ImportChoiceRow &row : rows) {
        // The layout is installed on the body, so each button becomes the body's direct child, in
        // row order. The ImportChoiceDialog constructor relies on both.
        list->addWidget(choiceButton(row));
    }
    return options;
}

// Leaves the body empty for the caller to lay out. The actions are cancel, then confirm, and the
// dialogs fetch them by these positions. The prefix "viewer-pdf-page" gives the keys
// "viewer-pdf-page-cancel" and "viewer-pdf-page-confirm".
ViewerModalDialog::Options buttonOptions(
    const QString &title, char16_t icon, const QString &confirmText, const QString &keyPrefix)
{
    ViewerModalDialog::Options options;
    options.title = title;
    options.icon = icon;
    options.maxWidth = importDialogMaxWidth;
    options.body = new QWidget;
    options.actions << actionButton(u"Prekliči"_s, keyPrefix + u"-cancel"_s, ViewerButtonKind::text)
                    << actionButton(
                           confirmText, keyPrefix + u"-confirm"_s, ViewerButtonKind::filled);
    return options;
}

// Opens `dialog` over the page and hands its answer on once it has closed.
template <typename Dialog, typename Answer>
void openForAnswer(Dialog *dialog, Answer answer)
{
    // Closing defers the deletion to the event loop, so the dialog still exists while the handler
    // of finished reads it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, dialog,
        [dialog, answer = std::move(answer)](int result) { answer(*dialog, result); });
    // Returns without waiting for the user, so the handler must be connected before and must own
    // whatever it needs later.
    dialog->open();
}

} // namespace

ImportChoiceDialog::ImportChoiceDialog(
    const QString &title, char16_t icon, const QList<ImportChoiceRow> &rows, QWidget *parent)
    : ViewerModalDialog(choiceOptions(title, icon, rows), parent)
{
    // Children come back in the order they were added, so button i belongs to rows[i]. The search
    // stops at direct children, so a button nested inside a row would not shift the indexes.
    const QList<QPushButton *> buttons =
        options().body->findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly);
    for (int i = 0; i < buttons.size(); ++i) {
        connect(buttons[i], &QPushButton::clicked, this, [this, i] {
            // Must be set before accept(), which emits finished; the answer handler reads
            // chosenRow() at that moment.
            m_chosen = i;
            accept();
        });
    }
}

// Enter and "Potrdi" accept any text, even none, and name() gives it untrimmed. Trimming and the
// empty case are left to the caller.
FloorLevelNameDialog::FloorLevelNameDialog(QWidget *parent)
    : ViewerModalDialog(
        buttonOptions(u"Nova etaža"_s, glyphs::layers, u"Potrdi"_s, u"viewer-floor-level-name"_s),
        parent)
{
    setObjectName(u"viewer-floor-level-name-dialog"_s);
    auto *form = new QVBoxLayout(options().body);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(8);
    form->addWidget(new QLabel(u"Ime etaže"_s));
    m_name = new QLineEdit;
    m_name->setObjectName(u"viewer-floor-level-name"_s);
    m_name->setMaxLength(maximumNameLength);
    form->addWidget(m_name);
    connect(m_name, &QLineEdit::returnPressed, this, &QDialog::accept);
    // The casts hold because buttonOptions makes both actions with actionButton, which returns a
    // QPushButton.
    connect(static_cast<QPushButton *>(options().actions[0]), &QPushButton::clicked, this,
        &QDialog::reject);
    connect(static_cast<QPushButton *>(options().actions[1]), &QPushButton::clicked, this,
        &QDialog::accept);
    // Waits for the next turn of the event loop, so that the focus is set after the constructor
    // and the showing that follows it. With m_name as context, the call is dropped if the field is
    // destroyed first.
    QTimer::singleShot(0, m_name, [name = m_name] { name->setFocus(); });
}

QString FloorLevelNameDialog::name() const
{
    return m_name->text();
}

PdfPageDialog::PdfPageDialog(int currentPage, int pageCount, QWidget *parent)
    : ViewerModalDialog(
        buttonOptions(u"Izberi stran PDF-ja"_s, glyphs::pdf, u"Uvozi"_s, u"viewer-pdf-page"_s),
        parent)
    , m_pageCount(pageCount)
{
    setObjectName(u"viewer-pdf-page-dialog"_s);
    auto *form = new QVBoxLayout(options().body);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(8);
    form->addWidget(new QLabel(u"Stran"_s));
    m_page = new QLineEdit(QString::number(currentPage));
    m_page->setObjectName(u"viewer-pdf-page"_s);
    // Restricts typing to digits but checks no range and lets the field be empty; page() decides
    // whether the number counts.
    m_page->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), m_page));
    m_page->setInputMethodHints(Qt::ImhDigitsOnly);
    form->addWidget(m_page);
    auto *hint = new QLabel(u"PDF vsebuje "_s + QString::number(pageCount) + u" strani."_s);
    hint->setForegroundRole(QPalette::PlaceholderText);
    form->addWidget(hint);
    connect(m_page, &QLineEdit::returnPressed, this, &PdfPageDialog::confirm);
    connect(static_cast<QPushButton *>(options().actions[0]), &QPushButton::clicked, this,
        &QDialog::reject);
    connect(static_cast<QPushButton *>(options().actions[1]), &QPushButton::clicked, this,
        &PdfPageDialog::confirm);
    QTimer::singleShot(0, m_page, [page = m_page] {
        page->setFocus();
        page->selectAll();
    });
}

// The conversion fails for an empty field and for a number too large for int. With 12 pages, "0"
// and "13" give none, while "012" gives 12.
std::optional<int> PdfPageDialog::page() const
{
    bool ok = false;
    const int page = m_page->text().toInt(&ok);
    if (!ok || page < 1 || page > m_pageCount) {
        return std::nullopt;
    }
    return page;
}

void PdfPageDialog::confirm()
{
    // An invalid entry leaves the text as it is, so the user can correct it.
    if (page()) {
        accept();
    }
}

ImportChoiceDialog *createPhotoSpaceDialog(
    const QList<PhotoSpaceChoice> &spaces, const QString &defaultSpaceId, QWidget *parent)
{
    QList<ImportChoiceRow> rows;
    for (const PhotoSpaceChoice &space : spaces) {
        // The mark is only a hint: a row must still be pressed, and a dismissal does not fall back
        // to the default. An id that matches no space leaves the rows unmarked.
        const bool marked = space.spaceId == defaultSpaceId;
        rows.append({ u"viewer-photo-space-"_s + space.spaceId, space.spaceName, space.folderName,
            glyphLabel(marked ? glyphs::radioOn : glyphs::radioOff) });
    }
    auto *dialog =
        new ImportChoiceDialog(u"Dodaj fotografijo v prostor"_s, glyphs::addPhoto, rows, parent);
    dialog->setObjectName(u"viewer-photo-space-dialog"_s);
    return dialog;
}

// The rows must keep the order of `spaces`, because chooseFloorPlanSpace looks the id up by row
// index.
ImportChoiceDialog *createFloorPlanSpaceDialog(const QList<KorvaneSpace> &spaces, QWidget *parent)
{
    QList<ImportChoiceRow> rows;
    for (const KorvaneSpace &space : spaces) {
        ViewerRoomIconOptions options;
        options.roomName = space.name;
        options.size = 24;
        auto *icon = new ViewerRoomIcon(options);
        rows.append({ u"viewer-floor-plan-space-"_s + space.id, space.name, QString(), icon });
    }
    auto *dialog = new ImportChoiceDialog(u"Prostor za tloris"_s, glyphs::map, rows, parent);
    dialog->setObjectName(u"viewer-floor-plan-space-dialog"_s);
    return dialog;
}

ImportChoiceDialog *createFloorLevelDialog(const QList<KorvaneFloorLevel> &levels, QWidget *parent)
{
    QList<ImportChoiceRow> rows;
    for (const KorvaneFloorLevel &level : levels) {
        rows.append({ u"viewer-floor-level-"_s + level.id, level.name, QString(),
            glyphLabel(glyphs::layers) });
    }
    // Must stay last: its index equals the number of levels, and chooseFloorLevel knows it by
    // that. With three levels, rows 0 to 2 are levels and row 3 is this one.
    rows.append(
        { u"viewer-floor-level-new"_s, u"Dodaj novo etažo"_s, QString(), glyphLabel(glyphs::add) });
    auto *dialog = new ImportChoiceDialog(u"Izberi etažo tlorisa"_s, glyphs::layers, rows, parent);
    dialog->setObjectName(u"viewer-floor-level-dialog"_s);
    return dialog;
}

void ViewerCloudImportDialogs::choosePhotoSpace(QWidget *parent,
    const QList<PhotoSpaceChoice> &spaces, const QString &defaultSpaceId, Chosen<QString> chosen)
{
    // The handler keeps its own copy of the list, since this method returns before a row is
    // pressed. It needs no result code, because a dismissal leaves chosenRow() empty.
    openForAnswer(createPhotoSpaceDialog(spaces, defaultSpaceId, parent),
        [spaces, chosen](const ImportChoiceDialog &dialog, int) {
            const std::optional<int> row = dialog.chosenRow();
            chosen(row ? std::optional<QString>(spaces[*row].spaceId) : std::nullopt);
        });
}

void ViewerCloudImportDialogs::chooseFloorPlanSpace(
    QWidget *parent, const QList<KorvaneSpace> &spaces, Chosen<QString> chosen)
{
    openForAnswer(createFloorPlanSpaceDialog(spaces, parent),
        [spaces, chosen](const ImportChoiceDialog &dialog, int) {
            const std::optional<int> row = dialog.chosenRow();
            chosen(row ? std::optional<QString>(spaces[*row].id) : std::nullopt);
        });
}

void ViewerCloudImportDialogs::chooseFloorLevel(
    QWidget *parent, const QList<KorvaneFloorLevel> &levels, Chosen<FloorLevelAnswer> chosen)
{
    openForAnswer(createFloorLevelDialog(levels, parent),
        [levels, chosen](const ImportChoiceDialog &dialog, int) {
            const std::optional<int> row = dialog.chosenRow();
            if (!row) {
                chosen(std::nullopt);
            } else if (*row < levels.size()) {
                chosen(FloorLevelAnswer{ levels[*row].id });
            } else {
                // The extra row gives an answer without a level id, which differs from the none
                // given for a dismissal.
                chosen(FloorLevelAnswer{});
            }
        });
}

void ViewerCloudImportDialogs::promptFloorLevelName(QWidget *parent, Chosen<QString> chosen)
{
    openForAnswer(
        new FloorLevelNameDialog(parent), [chosen](const FloorLevelNameDialog &dialog, int result) {
            // The field keeps its text after a cancel, so the result code has to decide, not the
            // name.
            chosen(
                result == QDialog::Accepted ? std::optional<QString>(dialog.name()) : std::nullopt);
        });
}

void ViewerCloudImportDialogs::choosePdfPage(
    QWidget *parent, int currentPage, int pageCount, Chosen<int> chosen)
{
    openForAnswer(new PdfPageDialog(currentPage, pageCount, parent),
        [chosen](const PdfPageDialog &dialog, int result) {
            // The field starts with the current page, so page() can hold a valid number even after
            // a cancel; the result is checked first.
            chosen(result == QDialog::Accepted ? dialog.page() : std::nullopt);
        });
}

} // namespace korvane
