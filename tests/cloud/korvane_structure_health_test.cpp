/*
 * Checks how a structure health record is decoded and which text each state gives. Both tests
 * start from one valid record, change a few fields and decode it against fixed company, project
 * and source ids. The first pins down which refusal each change brings, or that it is accepted,
 * and then reads the decoded fields. The second walks through the states and compares the message
 * and the disconnected flag.
 */
#include "cloud/korvane_structure_health.h"
#include "model/json_type_error.h"

#include <gtest/gtest.h>

#include <functional>

namespace korvane::korvane_structure_health_test {
namespace {

const QString kCompany = QStringLiteral("company-1");
const QString kProject = QStringLiteral("project-1");
const QString kSource = QStringLiteral("tarnel-1");

// All counters agree: generation 5 is applied, received and delivered, and control epoch 3 is
// acknowledged and repeated by the source. The rows change one or a few fields, so this record
// must stay valid or their refusals would prove nothing.
Json synchronizedRecord()
{
    return Json::parse(R"({"schemaVersion":1,"projectId":"project-1","companyId":"company-1",
        "sourceProjectId":"tarnel-1","state":"synchronized","appliedGeneration":5,
        "receiver":{"enabled":true,"generation":5},
        "control":{"pending":false,"epoch":3,"acknowledgedEpoch":3,"desiredEnabled":true},
        "source":{"enabled":true,"generation":5,"deliveredGeneration":5,"controlEpoch":3,
                  "companyId":"company-1","sourceProjectId":"tarnel-1"},
        "sourceError":null,"extra":"kept"})");
}

// Turns the outcome of a decode into text: empty when accepted, the message of a FormatException,
// or the marker `type` for a JsonTypeError. Other exceptions pass through and fail the test.
QString failureOf(const Json &record)
{
    try {
        KorvaneStructureHealth::decode(record, kCompany, kProject, kSource);
    } catch (const JsonTypeError &) {
        return QStringLiteral("type");
    } catch (const FormatException &failure) {
        return failure.message();
    }
    return {};
}

TEST(KorvaneStructureHealth, DecodesOnlyWhatTheCountersBackUp)
{
    const QString proof = QStringLiteral("Potrditev povezave nima dokazila o prenosu.");
    // This text also answers a wrong schema version, an unknown state and a record that is not an
    // object, so it does not by itself prove a foreign id.
    const QString foreign = QStringLiteral("Stanje povezave pripada drugemu projektu.");
    const QString invalid = QStringLiteral("Stanje povezave ni veljavno.");
    const struct
    {
        const char *name;
        std::function<void(Json &)> change;
        QString expected;
    } rows[] = {
        { "synchronized", [](Json &) {}, {} },
        { "applied behind", [](Json &r) { r["appliedGeneration"] = 4; }, proof },
        { "synchronized without source", [](Json &r) { r.erase("source"); }, proof },
        { "receiving without source",
            [](Json &r) {
                // A missing source is refused for `synchronized` in the row before, but accepted
                // once the state is `receiving`.
                r.erase("source");
                r["state"] = "receiving";
            },
            {} },
        { "disconnected, receiver on", [](Json &r) { r["state"] = "disconnected"; }, proof },
        { "disconnected, pending",
            [](Json &r) {
                // The receiver is off, but control is pending and both `desiredEnabled` and the
                // source remain on. The row shows that this mix is refused, not which of the
                // fields decides it.
                r["state"] = "disconnected";
                r["receiver"]["enabled"] = false;
                r["control"]["pending"] = true;
            },
            proof },
        { "disconnected",
            [](Json &r) {
                // Accepted once receiver, source and desired state are all off and, as in the base
                // record, nothing is pending.
                r["state"] = "disconnected";
                r["receiver"]["enabled"] = false;
                r["control"]["desiredEnabled"] = false;
                r["source"]["enabled"] = false;
            },
            {} },
        { "other company", [](Json &r) { r["companyId"] = "x"; }, foreign },
        { "other sibling project", [](Json &r) { r["sourceProjectId"] = "x"; }, foreign },
        { "schema 2", [](Json &r) { r["schemaVersion"] = 2; }, foreign },
        { "unknown state", [](Json &r) { r["state"] = "sleeping"; }, foreign },
        { "source of other company", [](Json &r) { r["source"]["companyId"] = "x"; }, invalid },
        { "negative epoch", [](Json &r) { r["control"]["epoch"] = -1; }, invalid },
        { "last error not text",
            [](Json &r) {
                // Leaves `synchronized` first, since a source error in that state has a refusal of
                // its own, the proof text, in a later row.
                r["state"] = "degraded";
                r["sourceError"] = 5;
            },
            QStringLiteral("type") },
        { "control error not text",
            [](Json &r) {
                r["state"] = "pending";
                r["control"]["lastError"] = 7;
            },
            QStringLiteral("type") },
        { "source error not text",
            [](Json &r) {
                r["state"] = "receiving";
                r["source"]["lastError"] = false;
            },
            QStringLiteral("type") },
        { "text last error",
            [](Json &r) {
                r["state"] = "degraded";
                r["control"]["lastError"] = "timeout";
            },
            {} },
        { "synchronized with a source error", [](Json &r) { r["sourceError"] = "late"; }, proof },
        { "receiver behind applied",
            [](Json &r) {
                // The receiver stands at 4 while 5 is already applied, which is refused even
                // outside `synchronized`.
                r["state"] = "receiving";
                r["receiver"]["generation"] = 4;
            },
            proof },
        { "other cloud project", [](Json &r) { r["projectId"] = "project-2"; }, foreign },
        { "not an object", [](Json &r) { r = Json::array(); }, foreign },
        { "source not an object",
            [](Json &r) {
                // A source that is present must be an object; leaving it out in this same state is
                // accepted.
                r["state"] = "receiving";
                r["source"] = 3;
            },
            invalid },
        { "fractional applied generation", [](Json &r) { r["appliedGeneration"] = 1.5; }, invalid },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Json record = synchronizedRecord();
        row.change(record);
        EXPECT_EQ(failureOf(record), row.expected);
    }
    const KorvaneStructureHealth health =
        KorvaneStructureHealth::decode(synchronizedRecord(), kCompany, kProject, kSource);
    EXPECT_TRUE(health.receiverEnabled);
    EXPECT_EQ(health.sourceEnabled, true);
    EXPECT_EQ(health.record["extra"], "kept");
    EXPECT_EQ(health.message(), u"Zadnja sprememba je prejeta in uporabljena v Korvaneu.");
    // Without a source, `sourceEnabled` is empty rather than false, so unknown stays distinct from
    // switched off.
    Json receiving = synchronizedRecord();
    receiving.erase("source");
    receiving["state"] = "receiving";
    EXPECT_EQ(KorvaneStructureHealth::decode(receiving, kCompany, kProject, kSource).sourceEnabled,
        std::nullopt);
}

TEST(KorvaneStructureHealth, GivesEachStateItsText)
{
    const struct
    {
        const char *state;
        const char *text;
    } rows[] = {
        { "synchronized", "Zadnja sprememba je prejeta in uporabljena v Korvaneu." },
        { "disconnected", "Povezava s tem projektom je prekinjena." },
        { "disconnect_pending",
            "Sprejem je izključen. Potrditev Tarnela še čaka; poskus bo ponovljen." },
        { "waiting_for_client",
            "Cloud je prejel spremembo. Čaka na uporabo v aplikaciji ali Viewerju." },
        { "receiving", "Novejša sprememba iz Tarnela še prihaja v Korvane Cloud." },
        { "waiting_for_delivery", "Povezava čaka na prvi prenos iz Tarnela." },
        { "pending", "Stanja povezave še ni mogoče potrditi. Poskus bo ponovljen." },
        { "degraded", "Stanja povezave še ni mogoče potrditi. Poskus bo ponovljen." },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.state);
        Json record = synchronizedRecord();
        record["state"] = row.state;
        // The base record has the receiver on, which is refused for `disconnected`, so the flags
        // are switched off to match. The other states decode with the rest of the base record
        // unchanged.
        if (record["state"] == "disconnected") {
            record["receiver"]["enabled"] = false;
            record["control"]["desiredEnabled"] = false;
            record["source"]["enabled"] = false;
        }
        const KorvaneStructureHealth health =
            KorvaneStructureHealth::decode(record, kCompany, kProject, kSource);
        EXPECT_EQ(health.message(), QString::fromUtf8(row.text));
        EXPECT_EQ(health.disconnected(), record["state"] == "disconnected");
    }
}

} // namespace
} // namespace korvane::korvane_structure_health_test
