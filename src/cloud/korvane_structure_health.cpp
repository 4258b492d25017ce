/*
 * Checks a live link's health record and gives the user a text for its state. decode works in
 * stages with their own failures: the record must belong to the link asked about, its fields must
 * have the right form, and the claimed state must be backed by the counters. Only after that is
 * the result built, with the whole record kept beside the fields read from it. message later
 * chooses the text from the state alone.
 */
#include "cloud/korvane_structure_health.h"

#include "cloud/library/cloud_row_reading_p.h"
#include "model/json_type_error.h"

namespace korvane {

namespace {

// decode refuses a state that is not listed here; a new one needs an entry, and a branch in
// message unless the closing text fits.
const char *const kStates[] = { "synchronized", "disconnected", "disconnect_pending",
    "waiting_for_client", "receiving", "waiting_for_delivery", "pending", "degraded" };

[[noreturn]] void failIdentity()
{
    throw FormatException(QStringLiteral("Stanje povezave pripada drugemu projektu."));
}

[[noreturn]] void failForm()
{
    throw FormatException(QStringLiteral("Stanje povezave ni veljavno."));
}

[[noreturn]] void failProof()
{
    throw FormatException(QStringLiteral("Potrditev povezave nima dokazila o prenosu."));
}

bool isText(const Json &value, const QString &expected)
{
    return value.is_string() && qStringFromJson(value) == expected;
}

// A JSON integer of 0 or more; anything else fails the form.
qint64 counter(const Json &object, const char *key)
{
    const Json &value = memberOrNull(object, key);
    if (!value.is_number_integer()) {
        failForm();
    }
    // Values above INT64_MAX are caught before the cast, which would turn them negative. failForm
    // does not return; the 0 after it only gives the conditional its type.
    if (value.is_number_unsigned()) {
        return value.get<quint64>() > quint64(INT64_MAX) ? (failForm(), 0)
                                                         : qint64(value.get<quint64>());
    }
    const qint64 number = value.get<qint64>();
    if (number < 0) {
        failForm();
    }
    return number;
}

bool flag(const Json &object, const char *key)
{
    const Json &value = memberOrNull(object, key);
    if (!value.is_boolean()) {
        failForm();
    }
    return value.get<bool>();
}

} // namespace

QString KorvaneStructureHealth::message() const
{
    if (state == u"synchronized") {
        return QStringLiteral("Zadnja sprememba je prejeta in uporabljena v Korvaneu.");
    }
    if (state == u"disconnected") {
        return QStringLiteral("Povezava s tem projektom je prekinjena.");
    }
    if (state == u"disconnect_pending") {
        return QStringLiteral(
            "Sprejem je izključen. Potrditev Tarnela še čaka; poskus bo ponovljen.");
    }
    if (state == u"waiting_for_client") {
        return QStringLiteral(
            "Cloud je prejel spremembo. Čaka na uporabo v aplikaciji ali Viewerju.");
    }
    if (state == u"receiving") {
        return QStringLiteral("Novejša sprememba iz Tarnela še prihaja v Korvane Cloud.");
    }
    if (state == u"waiting_for_delivery") {
        return QStringLiteral("Povezava čaka na prvi prenos iz Tarnela.");
    }
    // pending and degraded have no branch of their own and end here.
    return QStringLiteral("Stanja povezave še ni mogoče potrditi. Poskus bo ponovljen.");
}

KorvaneStructureHealth KorvaneStructureHealth::decode(const Json &record,
    const QString &expectedCompanyId, const QString &projectId, const QString &sourceProjectId)
{
    if (!record.is_object()) {
        failIdentity();
    }
    const Json &schema = memberOrNull(record, "schemaVersion");
    const Json &stateValue = memberOrNull(record, "state");
    bool knownState = false;
    for (const char *state : kStates) {
        knownState = knownState || isText(stateValue, QString::fromLatin1(state));
    }
    // The version is compared as a number, so 1 and 1.0 both pass. An unknown state fails like a
    // foreign project, before any counter is read.
    if (!schema.is_number() || schema.get<double>() != 1.0
        || !isText(memberOrNull(record, "projectId"), projectId)
        || !isText(memberOrNull(record, "companyId"), expectedCompanyId)
        || !isText(memberOrNull(record, "sourceProjectId"), sourceProjectId) || !knownState) {
        failIdentity();
    }

    const qint64 applied = counter(record, "appliedGeneration");
    const Json &receiver = memberOrNull(record, "receiver");
    const Json &control = memberOrNull(record, "control");
    if (!receiver.is_object() || !control.is_object()) {
        failForm();
    }
    const bool receiverEnabled = flag(receiver, "enabled");
    const qint64 receiverGeneration = counter(receiver, "generation");
    const bool pending = flag(control, "pending");
    const qint64 epoch = counter(control, "epoch");
    const qint64 acknowledgedEpoch = counter(control, "acknowledgedEpoch");
    const bool desiredEnabled = flag(control, "desiredEnabled");
    const Json &source = memberOrNull(record, "source");
    if (!source.is_null() && !source.is_object()) {
        failForm();
    }
    // Without a source these stay unset and zero; the unset flag alone rules out transferProof.
    std::optional<bool> sourceEnabled;
    qint64 sourceGeneration = 0;
    qint64 delivered = 0;
    qint64 sourceEpoch = 0;
    if (source.is_object()) {
        sourceEnabled = flag(source, "enabled");
        sourceGeneration = counter(source, "generation");
        delivered = counter(source, "deliveredGeneration");
        sourceEpoch = counter(source, "controlEpoch");
        if (!isText(memberOrNull(source, "companyId"), expectedCompanyId)
            || !isText(memberOrNull(source, "sourceProjectId"), sourceProjectId)) {
            failForm();
        }
    }
    const QString state = qStringFromJson(stateValue);
    // The source must have reached the control's epoch and wanted setting, with nothing pending
    // and no source error. With epoch 4, a sourceEpoch of 3 or an acknowledgedEpoch of 3 is no
    // proof, while an acknowledgedEpoch of 5 is enough.
    const bool transferProof = sourceEnabled && sourceEpoch == epoch
        && *sourceEnabled == desiredEnabled && !pending && acknowledgedEpoch >= epoch
        && memberOrNull(record, "sourceError").is_null();
    // Holds for every state: nothing newer can be applied than was received, so applied 7 with
    // receiver 6 fails.
    if (receiverGeneration < applied) {
        failProof();
    }
    // The generations must agree: with source, receiver and applied at 5, delivered may be 5 or 6
    // but not 4. A generation of 0 proves nothing. transferProof stands first because it
    // guarantees that sourceEnabled has a value before it is dereferenced.
    if (state == u"synchronized"
        && !(transferProof && receiverEnabled && *sourceEnabled && sourceGeneration >= 1
            && receiverGeneration == sourceGeneration && sourceGeneration == applied
            && delivered >= sourceGeneration)) {
        failProof();
    }
    if (state == u"disconnected" && !(!receiverEnabled && transferProof)) {
        failProof();
    }
    // The last error: the first present of the three places; it must be a text.
    for (const Json *place : { &memberOrNull(record, "sourceError"),
             &memberOrNull(control, "lastError"), &memberOrNull(source, "lastError") }) {
        if (!place->is_null()) {
            if (!place->is_string()) {
                throw JsonTypeError(QStringLiteral("The link's last error is not a text."));
            }
            break;
        }
    }
    // The error text gets no field of its own and stays readable in record.
    return { state, receiverEnabled, sourceEnabled, pending, record };
}

} // namespace korvane
