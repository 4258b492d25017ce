/*
 * Shows a modal dialog in which the user ties a request's project to a cloud project, or moves an
 * existing tie to another one, and delivers the choice as a future. Texts, entries and the
 * preselection are derived from the request first; buildParts() then makes the widgets before the
 * dialog itself exists, and the private constructor takes them over. After that
 * m_selectedProjectId drives everything: select() changes it, refresh() brings the labels and the
 * confirm button in line with it, and confirm() turns it into the choice.
 */
#include "bridge/page/viewer_tarnel_connection_dialog.h"

#include "look/dialog_future.h"
#include "look/theme_data.h"
#include "look/viewer_dropdown_button_form_field.h"
#include "look/viewer_style.h"
#include "look/viewer_theme_scope.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

constexpr char16_t kLinkGlyph = 0xe157; // Material Icons "link"
constexpr QMargins kBodyPadding(24, 24, 24, 24);

const QString kExistingConsequence = QStringLiteral(
    "Ob potrditvi se prostori z enakim imenom, ki je enolično v obeh projektih, povežejo z "
    "obstoječimi. Ostali prostori iz Tarnela se dodajo. Ta povezava dovoli nadaljnje samodejno "
    "usklajevanje imen in novih prostorov.");
const QString kNewConsequence = QStringLiteral(
    "Ta povezava dovoli samodejno dodajanje novih prostorov in usklajevanje imen iz Tarnela.");

QString titleFor(const ViewerTarnelRequest &request)
{
    // Retarget is tested first, so projectOverview has no influence on the title in that mode;
    // confirmTextFor() keeps the same order so that title and button agree.
    if (request.action == ViewerTarnelAction::retarget) {
        return QStringLiteral("Spremeni povezani projekt Korvane");
    }
    return request.projectOverview ? QStringLiteral("Odpri projekt v Korvaneu")
                                   : QStringLiteral("Poveži projekt s Tarnelom");
}

QString confirmTextFor(const ViewerTarnelRequest &request)
{
    if (request.action == ViewerTarnelAction::retarget) {
        return QStringLiteral("Potrdi spremembo povezave");
    }
    return request.projectOverview ? QStringLiteral("Poveži in odpri")
                                   : QStringLiteral("Poveži in uskladi");
}

// Texts of the request and the cloud are never read as rich text.
QLabel *plainLabel(const QString &text, const QString &objectName)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setObjectName(objectName);
    return label;
}

ViewerDropdownItem entry(const QString &value, const QString &text)
{
    ViewerDropdownItem item;
    item.value = value;
    item.text = text;
    return item;
}

// Ignores case and outer spaces only: " Hiša A " and "hiša a" match, while a double space inside
// the name still makes a difference.
QString comparableName(const QString &name)
{
    return name.trimmed().toLower();
}

// Link mode only: the one project named like the request's project.
std::optional<QString> preselection(
    const ViewerTarnelRequest &request, const QList<ViewerCloudProject> &projects)
{
    // A retarget starts without a selection, which keeps the confirm button disabled until the
    // user picks the new project.
    if (request.action == ViewerTarnelAction::retarget) {
        return std::nullopt;
    }
    std::optional<QString> found;
    for (const ViewerCloudProject &project : projects) {
        if (comparableName(project.projectName) == comparableName(request.projectName)) {
            // A second match makes the name ambiguous. With projects "Vila" and "vila" and a
            // request for "Vila" nothing is preselected, and the user has to decide.
            if (found) {
                return std::nullopt;
            }
            found = project.projectId;
        }
    }
    return found;
}

ViewerModalDialog::Options frameOptions(const ViewerTarnelRequest &request)
{
    ViewerModalDialog::Options options;
    options.title = titleFor(request);
    options.icon = kLinkGlyph;
    options.bodyPadding = kBodyPadding;
    // The limit applies to the frame, so the left and right padding (24 + 24) is added to leave
    // the body its full kBodyWidth.
    options.maxWidth =
        ViewerTarnelConnectionDialog::kBodyWidth + kBodyPadding.left() + kBodyPadding.right();
    options.scrollable = true;
    return options;
}

} // namespace

// Widgets handed from buildParts() to the constructor. The field and labels belong to body through
// its layout, whereas the two buttons have no parent yet and are passed on as the dialog's
// actions.
struct ViewerTarnelConnectionDialog::Parts
{
    QWidget *body = nullptr;
    ViewerDropdownButtonFormField *field = nullptr;
    // The field's choices reach the dialog through it once the dialog exists.
    std::shared_ptr<std::function<void(const QString &)>> chosen;
    QLabel *identity = nullptr;
    QLabel *consequence = nullptr;
    QPushButton *cancel = nullptr;
    QPushButton *confirm = nullptr;
};

// The request and projects are copied into the delegated call rather than moved, because several
// arguments of that call read them and their order of evaluation is unspecified. The field and
// m_selectedProjectId both start from the same preselection() result.
ViewerTarnelConnectionDialog::ViewerTarnelConnectionDialog(
    ViewerTarnelRequest request, QList<ViewerCloudProject> projects, QWidget *parent)
    : ViewerTarnelConnectionDialog(request, projects, preselection(request, projects),
        buildParts(request, projects, preselection(request, projects), parent), parent)
{
}

ViewerTarnelConnectionDialog::ViewerTarnelConnectionDialog(ViewerTarnelRequest request,
    QList<ViewerCloudProject> projects, std::optional<QString> preselected, const Parts &parts,
    QWidget *parent)
    : ViewerModalDialog(
        [&] {
            // The base is initialised before the members, so request is still intact here. It is
            // moved into m_request only afterwards, which is why m_retarget is computed from
            // m_request.
            Options options = frameOptions(request);
            options.body = parts.body;
            options.actions = { parts.cancel, parts.confirm };
            return options;
        }(),
        parent)
    , m_request(std::move(request))
    , m_projects(std::move(projects))
    , m_retarget(m_request.action == ViewerTarnelAction::retarget)
    , m_selectedProjectId(std::move(preselected))
    , m_field(parts.field)
    , m_identity(parts.identity)
    , m_consequence(parts.consequence)
    , m_cancel(parts.cancel)
    , m_confirm(parts.confirm)
{
    setObjectName(QStringLiteral("tarnel-korvane-connection-dialog"));
    *parts.chosen = [this](const QString &value) { select(value); };
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, [this] { confirm(); });
    if (closeButton()) {
        closeButton()->setFocusPolicy(Qt::NoFocus); // Escape does what it does
    }
    // Tab moves from the project choice to cancel and then to confirm, whatever order the widgets
    // were created in.
    QWidget::setTabOrder(m_field, m_cancel);
    QWidget::setTabOrder(m_cancel, m_confirm);
    // The labels are created empty and the confirm button enabled, so this first pass is needed to
    // match them to the preselection or to its absence.
    refresh();
}

QList<ViewerDropdownItem> ViewerTarnelConnectionDialog::entries() const
{
    return entriesOf(m_request, m_projects);
}

// Static, because buildParts() needs the entries before there is a dialog. entries() goes through
// it too, so select() checks against the same list the field was given.
QList<ViewerDropdownItem> ViewerTarnelConnectionDialog::entriesOf(
    const ViewerTarnelRequest &request, const QList<ViewerCloudProject> &projects)
{
    const bool retarget = request.action == ViewerTarnelAction::retarget;
    QList<ViewerDropdownItem> items;
    // Creating a project is offered only when linking; a retarget has to end at an existing one.
    if (!retarget) {
        items.append(entry(kNewProject, QStringLiteral("Ustvari nov projekt")));
    }
    for (const ViewerCloudProject &project : projects) {
        if (retarget) {
            // The request's expected project is left out of a retarget. With projects A, B and C
            // and expectedProjectId B, the list holds A and C; without an expected id all three
            // stay.
            if (request.expectedProjectId && project.projectId == *request.expectedProjectId) {
                continue;
            }
            // The id follows the name here, so that two projects with the same name can be told
            // apart.
            items.append(entry(project.projectId,
                project.projectName + QStringLiteral(" · ") + project.projectId));
        } else {
            items.append(entry(project.projectId, project.projectName));
        }
    }
    return items;
}

ViewerTarnelConnectionDialog::Parts ViewerTarnelConnectionDialog::buildParts(
    const ViewerTarnelRequest &request, const QList<ViewerCloudProject> &projects,
    const std::optional<QString> &preselected, QWidget *parent)
{
    const bool retarget = request.action == ViewerTarnelAction::retarget;
    // The dialog does not exist yet, so the theme has to come from its future parent.
    const ThemeData &theme = themeOf(parent);
    Parts parts;
    parts.body = new QWidget;
    parts.body->setObjectName(QStringLiteral("tarnel-korvane-connection-body"));
    auto *column = new QVBoxLayout(parts.body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    QLabel *name = plainLabel(request.projectName, QStringLiteral("tarnel-korvane-project-name"));
    name->setFont(theme.textTheme.titleMedium.value_or(TextStyle{}).font());
    column->addWidget(name);
    column->addWidget(plainLabel(retarget
            ? QStringLiteral("Izberi drug obstoječi lastni projekt Korvane za nadaljnje "
                             "usklajevanje s Tarnelom. Fotografije in meritve ostanejo ohranjene "
                             "v svojih projektih.")
            : QStringLiteral("Projekt povežeš enkrat. Nato se prostori in tlorisi iz Tarnela "
                             "usklajujejo samodejno. Obstoječe fotografije in meritve ostanejo "
                             "ohranjene."),
        QStringLiteral("tarnel-korvane-explanation")));

    ViewerInputDecoration decoration;
    decoration.labelText = QStringLiteral("Projekt Korvane");
    decoration.hintText = retarget ? QStringLiteral("Izberi drug obstoječi projekt")
                                   : QStringLiteral("Izberi obstoječi ali nov projekt");
    parts.chosen = std::make_shared<std::function<void(const QString &)>>();
    parts.field = new ViewerDropdownButtonFormField(decoration,
        preselected ? QVariant(*preselected) : QVariant(), entriesOf(request, projects),
        [chosen = parts.chosen](const QVariant &value) {
            // The function is empty until the constructor body fills it. Calling an empty
            // std::function throws, so a choice reported before then is dropped.
            if (*chosen) {
                (*chosen)(value.toString());
            }
        });
    parts.field->setObjectName(QStringLiteral("tarnel-korvane-project-choice"));
    column->addWidget(parts.field);

    parts.identity = plainLabel(QString(), QStringLiteral("tarnel-korvane-selected-identity"));
    // Lets the user mark the project id with the mouse and copy it.
    parts.identity->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(parts.identity);
    parts.consequence = plainLabel(QString(), QStringLiteral("tarnel-korvane-consequence"));
    column->addWidget(parts.consequence);

    // Without rooms the whole section is left out, title included. Three rooms give the title
    // "Prostori (3):" and one wrapping line with the names in request order.
    if (!request.rooms.isEmpty()) {
        QStringList names;
        for (const ViewerTarnelRoom &room : request.rooms) {
            names.append(room.name);
        }
        auto *rooms = new QVBoxLayout;
        rooms->setSpacing(4);
        rooms->addWidget(plainLabel(QStringLiteral("Prostori (")
                + QString::number(request.rooms.size()) + QStringLiteral("):"),
            QStringLiteral("tarnel-korvane-rooms-title")));
        rooms->addWidget(
            plainLabel(names.join(QStringLiteral(" · ")), QStringLiteral("tarnel-korvane-rooms")));
        column->addLayout(rooms);
    }
    column->addStretch(1);

    parts.cancel = new QPushButton(QStringLiteral("Prekliči"));
    parts.cancel->setObjectName(QStringLiteral("tarnel-korvane-cancel"));
    setViewerButtonKind(parts.cancel, ViewerButtonKind::text);
    parts.confirm = new QPushButton(confirmTextFor(request));
    parts.confirm->setObjectName(QStringLiteral("tarnel-korvane-confirm"));
    setViewerButtonKind(parts.confirm, ViewerButtonKind::filled);
    // Enter is the dialog's own: it confirms only while the confirm button is enabled.
    for (QPushButton *button : { parts.cancel, parts.confirm }) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    return parts;
}

// Accepts only values that are among the entries. During a retarget, for instance, kNewProject and
// the expected project's id are ignored, and the earlier selection stays.
void ViewerTarnelConnectionDialog::select(const QString &value)
{
    bool offered = false;
    for (const ViewerDropdownItem &item : entries()) {
        offered = offered || item.value.toString() == value;
    }
    if (!offered) {
        return;
    }
    m_selectedProjectId = value;
    // Writes to the field only when it shows something else, as it may when select() is not called
    // by the field itself.
    if (m_field->value().toString() != value) {
        m_field->setInitialValue(value);
    }
    refresh();
}

void ViewerTarnelConnectionDialog::refresh()
{
    const bool selected = m_selectedProjectId.has_value();
    // The id line appears only in a retarget with a selection; the second check also guards the
    // dereference below.
    m_identity->setVisible(m_retarget && selected);
    if (m_retarget && selected) {
        m_identity->setText(
            QStringLiteral("Identiteta izbranega projekta: ") + *m_selectedProjectId);
    }
    QString consequence;
    if (selected) {
        // The condition covers the whole && expression: kNewConsequence needs link mode and
        // kNewProject, and any other selection gets kExistingConsequence. With no selection the
        // text stays empty and the label is hidden.
        consequence = !m_retarget && *m_selectedProjectId == kNewProject ? kNewConsequence
                                                                         : kExistingConsequence;
    }
    m_consequence->setText(consequence);
    m_consequence->setVisible(!consequence.isEmpty());
    // This state also decides whether Enter confirms, see keyPressEvent().
    m_confirm->setEnabled(selected);
}

void ViewerTarnelConnectionDialog::confirm()
{
    if (!m_selectedProjectId) {
        return;
    }
    ViewerTarnelConnectionChoice choice;
    // For a new project projectId is left unset, so kNewProject never leaves the dialog as if it
    // were a real id.
    if (m_retarget || *m_selectedProjectId != kNewProject) {
        choice.projectId = *m_selectedProjectId;
    }
    // Stored before accept(), so the choice is in place by the time the dialog finishes. Cancel
    // and Escape go through reject() and leave m_choice untouched.
    m_choice = choice;
    accept();
}

void ViewerTarnelConnectionDialog::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_confirm->isEnabled()) {
            confirm();
        }
        // Accepted even when the confirm button is disabled, so that Enter ends here and does not
        // travel on to the base class or the parent.
        event->accept();
        return;
    case Qt::Key_Escape:
        reject();
        event->accept();
        return;
    default:
        ViewerModalDialog::keyPressEvent(event);
    }
}

void ViewerTarnelConnectionDialog::showEvent(QShowEvent *event)
{
    ViewerModalDialog::showEvent(event);
    // Puts the keyboard on the project choice whenever the dialog is shown, the start of the tab
    // order set in the constructor.
    m_field->setFocus(Qt::OtherFocusReason);
}

QFuture<std::optional<ViewerTarnelConnectionChoice>> chooseTarnelConnection(
    const ViewerTarnelRequest &request, const QList<ViewerCloudProject> &projects, QWidget *parent)
{
    auto *dialog = new ViewerTarnelConnectionDialog(request, projects, parent);
    return openDialogForResult<ViewerTarnelConnectionChoice>(
        dialog, [](const ViewerTarnelConnectionDialog &shown) { return shown.choice(); });
}

} // namespace korvane
