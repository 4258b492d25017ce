/*
 * Checks and collects the details of a new cloud project in a modal dialog. The free functions
 * hold the rules for names and rooms and know nothing of the widgets; the form calls them from
 * submit, shows their messages under the fields and, when both pass, hands a trimmed draft to its
 * callback. openCreateCloudProjectDialog ties that callback to the dialog's result and places the
 * form's two buttons among the dialog's actions. Lengths are counted in QString units, so a
 * character outside the basic plane counts as two.
 */
#include "home/create_cloud_project_dialog.h"

#include "cloud/screens/cloud_screen_parts.h"
#include "look/dialog_future.h"
#include "look/theme_data.h"
#include "look/viewer_field_label.h"
#include "look/viewer_modal_dialog.h"
#include "look/viewer_theme_scope.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTextDocument>
#include <QVBoxLayout>

namespace korvane {

namespace {

// The limits of the cloud's project record.
constexpr int kMaxNameLength = 80;
// The client and address limits are kept by the fields' setMaxLength alone; submit does not check
// them again.
constexpr int kMaxClientLength = 120;
constexpr int kMaxAddressLength = 240;
constexpr int kMaxSpaceCount = 100;
constexpr int kMaxSpaceNameLength = 80;
// The rooms field shows three to six lines.
constexpr int kRoomsMinLines = 3;
constexpr int kRoomsMaxLines = 6;
constexpr int kDialogWidth = 560;

QLineEdit *lineField(const QString &key, const QString &label, int maxLength)
{
    auto *field = new QLineEdit;
    field->setObjectName(key);
    field->setAccessibleName(label);
    field->setMaxLength(maxLength);
    return field;
}

QLabel *errorLabel(const QString &key, QWidget *place)
{
    auto *label = new QLabel;
    label->setObjectName(key);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, themeOf(place).colorScheme.error);
    label->setPalette(palette);
    label->hide();
    return label;
}

void showError(QLabel *label, const std::optional<QString> &error)
{
    label->setText(error.value_or(QString()));
    label->setVisible(error.has_value());
}

} // namespace

QStringList cloudProjectSpaceNames(const QString &rooms)
{
    // Two rooms with a blank line between them give two names, as the whole run of breaks is one
    // separator. A break at the start or end still yields an empty piece, and a line of spaces
    // becomes one after trimming; both are dropped below.
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]+"));
    QStringList names;
    for (const QString &piece : rooms.split(lineBreaks)) {
        const QString name = piece.trimmed();
        if (!name.isEmpty()) {
            names.append(name);
        }
    }
    return names;
}

std::optional<QString> validateCloudProjectName(const QString &name)
{
    // The length is judged after trimming, so 80 characters with spaces around them pass here.
    // submit trims the same way, so the draft holds what was checked.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        return QStringLiteral("Vnesi ime projekta.");
    }
    if (trimmed.size() > kMaxNameLength) {
        return QStringLiteral("Največ 80 znakov.");
    }
    return std::nullopt;
}

std::optional<QString> validateCloudProjectSpaces(const QString &rooms)
{
    // The rules run in a fixed order and the first one broken gives the message: 101 rooms with a
    // repeated name are reported as too many, not as duplicates.
    const QStringList names = cloudProjectSpaceNames(rooms);
    if (names.isEmpty()) {
        return QStringLiteral("Dodaj vsaj en prostor.");
    }
    if (names.size() > kMaxSpaceCount) {
        return QStringLiteral("Največ 100 prostorov.");
    }
    for (const QString &name : names) {
        if (name.size() > kMaxSpaceNameLength) {
            return QStringLiteral("Ime posameznega prostora ima lahko največ 80 znakov.");
        }
    }
    QSet<QString> seen;
    for (const QString &name : names) {
        // Names differing in letter case count as the same room, so Kopalnica and kopalnica clash;
        // the draft keeps the spelling as typed.
        const QString folded = name.toLower();
        if (seen.contains(folded)) {
            return QStringLiteral("Imena prostorov se ne smejo podvajati.");
        }
        seen.insert(folded);
    }
    return std::nullopt;
}

// Builds the fields from top to bottom, with each error label directly under the field it belongs
// to. The two buttons are made here but not added to the column, so whoever shows the form has to
// place them.
CreateCloudProjectForm::CreateCloudProjectForm(
    std::function<void(const CloudProjectDraft &)> onSubmitted, QWidget *parent)
    : QWidget(parent)
    , m_onSubmitted(std::move(onSubmitted))
{
    setObjectName(QStringLiteral("viewer-create-cloud-project-form"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    QLabel *intro = cloudText(QStringLiteral(
        "Pripravi projekt in prostore vnaprej. Nato ga odpri, uvozi fotografije ter dodaj "
        "meritve in oznake. Telefon bo preverjeno Cloud revizijo samodejno prevzel."));
    column->addWidget(intro);
    column->addSpacing(10);

    column->addWidget(viewerFieldLabel(QStringLiteral("Ime projekta *")));
    m_name = lineField(QStringLiteral("viewer-create-cloud-project-name"),
        QStringLiteral("Ime projekta"), kMaxNameLength);
    m_name->setPlaceholderText(QStringLiteral("npr. Novak – kopalnica"));
    column->addWidget(m_name);
    m_nameError = errorLabel(QStringLiteral("viewer-create-cloud-project-name-error"), parent);
    column->addWidget(m_nameError);
    column->addSpacing(6);

    column->addWidget(viewerFieldLabel(QStringLiteral("Naročnik")));
    m_client = lineField(QStringLiteral("viewer-create-cloud-project-client"),
        QStringLiteral("Naročnik"), kMaxClientLength);
    column->addWidget(m_client);
    column->addSpacing(6);

    column->addWidget(viewerFieldLabel(QStringLiteral("Naslov")));
    m_address = lineField(QStringLiteral("viewer-create-cloud-project-address"),
        QStringLiteral("Naslov"), kMaxAddressLength);
    column->addWidget(m_address);
    column->addSpacing(6);

    column->addWidget(viewerFieldLabel(QStringLiteral("Prostori *")));
    // Starting with one room lets a form pass with nothing but the project name filled in.
    m_rooms = new QPlainTextEdit(QStringLiteral("Prostor 1"));
    m_rooms->setObjectName(QStringLiteral("viewer-create-cloud-project-rooms"));
    m_rooms->setAccessibleName(QStringLiteral("Prostori"));
    m_rooms->setPlaceholderText(QStringLiteral("Vsak prostor vnesi v svojo vrstico"));
    m_rooms->setToolTip(QStringLiteral("Vsak prostor vnesi v svojo vrstico"));
    // Tab leaves the field instead of typing a tab character into a room name.
    m_rooms->setTabChangesFocus(true);
    // With a line of 16 pixels, a frame width of 1 and a document margin of 4, frame is 10, and
    // the height may run from 58 to 106.
    const int line = m_rooms->fontMetrics().lineSpacing();
    const int frame = 2 * (m_rooms->frameWidth() + int(m_rooms->document()->documentMargin()));
    m_rooms->setMinimumHeight(kRoomsMinLines * line + frame);
    m_rooms->setMaximumHeight(kRoomsMaxLines * line + frame);
    column->addWidget(m_rooms);
    m_roomsError = errorLabel(QStringLiteral("viewer-create-cloud-project-rooms-error"), parent);
    column->addWidget(m_roomsError);
    column->addSpacing(10);

    column->addWidget(cloudMutedText(
        QStringLiteral(
            "Projekt bo shranjen v Korvane Cloud. Spremembe bodo na voljo tudi na telefonu."),
        parent));
    column->addStretch(1);

    // The keyboard's next action moves on through the fields.
    connect(m_name, &QLineEdit::returnPressed, m_client, [this] { m_client->setFocus(); });
    connect(m_client, &QLineEdit::returnPressed, m_address, [this] { m_address->setFocus(); });
    // The chain ends at the rooms, where Enter has to start a new line.
    connect(m_address, &QLineEdit::returnPressed, m_rooms, [this] { m_rooms->setFocus(); });

    m_cancel = cloudButton(QStringLiteral("Prekliči"),
        QStringLiteral("viewer-create-cloud-project-cancel"), ViewerButtonKind::text);
    m_create = cloudButton(QStringLiteral("Ustvari in odpri"),
        QStringLiteral("viewer-create-cloud-project-create"), ViewerButtonKind::filled);
    connect(m_create, &QPushButton::clicked, this, [this] { submit(); });
    setFocusProxy(m_name);
}

QString CreateCloudProjectForm::nameError() const
{
    // isHidden rather than isVisible: a label in a form that is not on screen is not visible, yet
    // its message still counts.
    return m_nameError->isHidden() ? QString() : m_nameError->text();
}

QString CreateCloudProjectForm::roomsError() const
{
    return m_roomsError->isHidden() ? QString() : m_roomsError->text();
}

void CreateCloudProjectForm::submit()
{
    // Both checks run before the return, so both messages show at once and a message from an
    // earlier press goes away when its field is right.
    const std::optional<QString> nameError = validateCloudProjectName(m_name->text());
    const std::optional<QString> roomsError = validateCloudProjectSpaces(m_rooms->toPlainText());
    showError(m_nameError, nameError);
    showError(m_roomsError, roomsError);
    if (nameError || roomsError || !m_onSubmitted) {
        return;
    }
    m_onSubmitted(CloudProjectDraft{ m_name->text().trimmed(), m_client->text().trimmed(),
        m_address->text().trimmed(), cloudProjectSpaceNames(m_rooms->toPlainText()) });
}

ViewerModalDialog *openCreateCloudProjectDialog(
    QWidget *parent, std::function<void(const std::optional<CloudProjectDraft> &)> onResult)
{
    const ViewerFormDialogResult<CloudProjectDraft> result;
    auto *form = new CreateCloudProjectForm(result.confirm());
    ViewerModalDialog::Options options;
    options.title = QStringLiteral("Nov Korvane Cloud projekt");
    options.icon = cloudGlyphs::folder;
    options.body = form;
    options.actions = { form->cancelButton(), form->createButton() };
    options.maxWidth = kDialogWidth;
    ViewerModalDialog *dialog = result.open(std::move(options), parent,
        QStringLiteral("viewer-create-cloud-project-dialog"), form->cancelButton(),
        std::move(onResult));
    // Asked for after open, when the form is part of the dialog.
    form->nameField()->setFocus();
    return dialog;
}

} // namespace korvane
