/*
 * Serves the REST paths: a call of a procedure in the public schema, or a filtered read of one of
 * its tables. routeRest picks one by the path, and errors of method, name and syntax are answered
 * at once without a database connection. The rest becomes a job that asCaller runs in a
 * transaction under the caller's identity. Both kinds of job look in the catalog first, then build
 * SQL whose identifiers are quoted and whose argument and filter values travel as parameters.
 * PostgreSQL itself makes the JSON, so its text becomes the body unchanged.
 */
#include "gateway/rest_routes.h"

#include "gateway/email_address.h"
#include "gateway/failure_replies.h"
#include "gateway/identity.h"

#include <QRegularExpression>

#include <algorithm>
#include <set>

namespace korvane::server {
namespace {

bool isSqlName(const QString &name)
{
    // One leading letter or underscore and up to 62 more characters come to 63, the length
    // PostgreSQL keeps of a name by default. Capital letters are refused, so a table or procedure
    // created with them cannot be reached here.
    static const QRegularExpression pattern(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    return pattern.match(name).hasMatch();
}

// One overload as the catalog describes it. names, types and isArray run in parallel, the same
// index meaning the same parameter in each; proceduresNamed drops an overload whose names and
// types differ in length before anything indexes them.
struct Procedure
{
    std::vector<std::string> names;
    std::vector<std::string> types;
    std::vector<bool> isArray;
    int defaults = 0;
    bool returnsSet = false;
    bool returnsVoid = false;
    bool readOnly = false; // STABLE or IMMUTABLE: PostgreSQL lets it change nothing

    // Every given key is a parameter, and every parameter without a default is given.
    bool accepts(const Json &arguments) const
    {
        for (const auto &[key, value] : arguments.items()) {
            if (std::find(names.begin(), names.end(), key) == names.end()) {
                return false;
            }
        }
        // PostgreSQL takes defaults at the end of the parameter list, so the required ones come
        // first. Three parameters with one default give 3 - 1 = 2: the first two must be given and
        // the third may be left out.
        const size_t required = names.size() - size_t(defaults);
        for (size_t index = 0; index < required; ++index) {
            if (!arguments.contains(names[index])) {
                return false;
            }
        }
        return true;
    }
};

// The procedures the caller may run and that are granted to its role by name (or to everyone):
// what a role merely inherits is no API call.
const char *const procedureQuery = R"sql(
SELECT jsonb_build_object(
    'names', to_jsonb(coalesce(p.proargnames, '{}'::text[])),
    'types', coalesce((SELECT jsonb_agg(format_type(a.t, NULL) ORDER BY a.i)
                       FROM unnest(p.proargtypes::oid[]) WITH ORDINALITY a(t, i)), '[]'::jsonb),
    'arrays', coalesce((SELECT jsonb_agg(ty.typcategory = 'A' ORDER BY a.i)
                        FROM unnest(p.proargtypes::oid[]) WITH ORDINALITY a(t, i)
                        JOIN pg_type ty ON ty.oid = a.t), '[]'::jsonb),
    'defaults', p.pronargdefaults,
    'set', p.proretset,
    'void', p.prorettype = 'void'::regtype,
    'readOnly', p.provolatile <> 'v')::text
FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
WHERE n.nspname = 'public' AND p.proname = $1 AND p.prokind = 'f'
  AND p.proallargtypes IS NULL AND has_function_privilege(p.oid, 'EXECUTE')
  AND EXISTS (SELECT 1 FROM aclexplode(coalesce(p.proacl, acldefault('f', p.proowner))) a
              WHERE a.privilege_type = 'EXECUTE'
                AND a.grantee IN (0, (SELECT oid FROM pg_roles WHERE rolname = current_user)))
)sql";

// A procedure granted to signed-in callers by name (helpers they inherit are not API calls).
const char *const grantedToSignedInQuery = R"sql(
SELECT 1 FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
WHERE n.nspname = 'public' AND p.proname = $1
  AND EXISTS (SELECT 1 FROM aclexplode(coalesce(p.proacl, acldefault('f', p.proowner))) a
              WHERE a.privilege_type = 'EXECUTE'
                AND a.grantee IN (0, 'korvane_authenticated'::regrole))
)sql";

// Returns one entry for each overload that can be called by name. A procedure without parameters
// has two empty lists and stays; one whose parameters have no names at all gives 0 names against
// its types and is dropped.
std::vector<Procedure> proceduresNamed(PgConnection &connection, const std::string &name)
{
    std::vector<Procedure> found;
    for (const auto &row : connection.exec(procedureQuery, { name }).rows) {
        const Json description = Json::parse(*row[0]);
        Procedure procedure;
        procedure.names = description.at("names").get<std::vector<std::string>>();
        procedure.types = description.at("types").get<std::vector<std::string>>();
        procedure.isArray = description.at("arrays").get<std::vector<bool>>();
        procedure.defaults = description.at("defaults").get<int>();
        procedure.returnsSet = description.at("set").get<bool>();
        procedure.returnsVoid = description.at("void").get<bool>();
        procedure.readOnly = description.at("readOnly").get<bool>();
        // Unnamed parameters cannot be called by name.
        if (procedure.names.size() == procedure.types.size()
            && std::none_of(procedure.names.begin(), procedure.names.end(),
                [](auto &n) { return n.empty(); })) {
            found.push_back(std::move(procedure));
        }
    }
    return found;
}

// A parameter of type public.korvane_email_input takes an address as its caller typed it; the
// procedure gets it with the mailbox it names (its canonical form, null where no mail system
// takes it), so that it compares and stores addresses as sign-up does. Only a text is taken:
// a caller never gives the mailbox itself.
bool isEmailInput(const std::string &type)
{
    // format_type adds the schema when it is not on the search path, so the same type can be
    // reported in either spelling.
    return type == "korvane_email_input" || type == "public.korvane_email_input";
}

PgValue emailInput(const Json &value)
{
    if (!value.is_string()) {
        return std::nullopt;
    }
    const QString typed = QString::fromStdString(value.get<std::string>());
    const std::optional<QString> mailbox = canonicalEmailAddress(typed);
    return Json{
        { "typed", value }, { "mailbox", mailbox ? Json(mailbox->toStdString()) : Json() }
    }.dump();
}

// The text a JSON value is bound as; the cast in the statement gives it its type.
PgValue boundText(const Json &value, const std::string &type)
{
    if (isEmailInput(type)) {
        return emailInput(value);
    }
    if (value.is_null()) {
        return std::nullopt;
    }
    // Text for a plain type is bound without its JSON quotes, so "abc" arrives as abc. A json or
    // jsonb parameter needs the quotes to be valid JSON, so there the string is dumped, as
    // numbers, arrays and objects are for other types too.
    if (value.is_string() && type != "json" && type != "jsonb") {
        return value.get<std::string>();
    }
    return value.dump();
}

// Builds the statement that makes the call and fills params beside it. Named notation lets an
// absent argument be skipped, so PostgreSQL uses its default. Calling f with a = 5, an integer,
// gives public.f(a => $1::integer) with 5 in params, quoting aside. The three forms returned below
// each give their JSON text in the last column of a single row, which callProcedure relies on.
std::string callStatement(PgConnection &connection, const std::string &name,
    const Procedure &procedure, const Json &arguments, PgParams &params)
{
    std::string call = "public." + connection.quoteIdentifier(name) + "(";
    bool first = true;
    for (size_t index = 0; index < procedure.names.size(); ++index) {
        const auto found = arguments.find(procedure.names[index]);
        if (found == arguments.end()) {
            continue;
        }
        params.push_back(boundText(*found, procedure.types[index]));
        const std::string placeholder = "$" + std::to_string(params.size());
        // A JSON array is not PostgreSQL's array syntax, so it is bound whole, unpacked into text
        // elements and cast together: [1,2] for an integer[] parameter becomes the text array
        // {1,2} and then integer[].
        const std::string value = procedure.isArray[index]
            ? "(SELECT array_agg(e) FROM jsonb_array_elements_text(" + placeholder
                + "::jsonb) e)::" + procedure.types[index]
            : placeholder + "::" + procedure.types[index];
        call += (first ? "" : ", ") + connection.quoteIdentifier(procedure.names[index]) + " => "
            + value;
        first = false;
    }
    call += ")";
    if (procedure.returnsVoid) {
        // A void result has no JSON of its own, so the constant null is added as a second column;
        // the call stays in the list so that it runs.
        return "SELECT " + call + ", 'null'";
    }
    if (procedure.returnsSet) {
        return "SELECT coalesce(jsonb_agg(to_jsonb(r)), '[]'::jsonb)::text FROM " + call + " r";
    }
    return "SELECT coalesce(to_jsonb(" + call + "), 'null'::jsonb)::text";
}

HttpReply procedureMissing(const std::string &name, const Json &arguments)
{
    std::string keys;
    for (const auto &[key, value] : arguments.items()) {
        keys += (keys.empty() ? "" : ", ") + key;
    }
    return restFailure(404, "PGRST202",
        "Could not find the function public." + name + "(" + keys + ") in the schema cache",
        "Searched for the function public." + name + " with the given parameter names");
}

// Runs work as the caller: a bad bearer token is refused before anything runs. Up to the work,
// the gateway only reads (the caller, its role, the catalog); the work says what it does.
template <typename Work>
HttpReply asCaller(PgConnection &connection, const QByteArray &token, Work &&work)
{
    // Set before the first query, because runWithRetry repeats a job whose connection is lost
    // while reading. Work that may change data has to declare otherwise before its own statement.
    connection.declareReading();
    bool anonymous = token.isEmpty();
    try {
        return inTransaction(connection, [&]() -> HttpReply {
            std::optional<Identity> identity;
            if (!anonymous) {
                identity = identityForToken(connection, token);
                if (!identity) {
                    return restBadToken();
                }
            }
            actAs(connection, identity);
            HttpReply reply = work();
            reply.actingUser = identity ? identity->userId : std::string();
            return reply;
        });
    } catch (const PgFailure &failure) {
        // Just database errors become a reply here, after inTransaction has been left; any other
        // exception goes on to runPooledJob, which answers 500.
        return restFailure(failure.error(), anonymous);
    }
}

Routed callProcedure(const GatewayRequest &request, const QString &name)
{
    if (request.method != "POST") {
        return Routed::now(restFailure(405, "PGRST117", "Unsupported HTTP method"));
    }
    if (!isSqlName(name)) {
        return Routed::now(procedureMissing(name.toStdString(), Json::object()));
    }
    auto arguments = parseObjectBody(request.body);
    if (!arguments) {
        return Routed::now(restFailure(400, "PGRST102", "Empty or invalid json"));
    }
    const QByteArray token = request.bearerToken();
    return Routed::later([token, name = name.toStdString(), arguments = std::move(*arguments)](
                             PgConnection &connection) {
        return asCaller(connection, token, [&]() -> HttpReply {
            // The first overload that accepts the argument names runs and ends the search; the
            // types of the values play no part in the choice.
            for (const Procedure &procedure : proceduresNamed(connection, name)) {
                if (procedure.accepts(arguments)) {
                    if (procedure.readOnly) {
                        connection.declareReadOnly();
                    } else {
                        // Declared before the call is sent: the pool repeats a job lost while
                        // reading, and a call that changes data could then take effect twice.
                        connection.declareWriting();
                    }
                    PgParams params;
                    const std::string sql =
                        callStatement(connection, name, procedure, arguments, params);
                    HttpReply reply;
                    reply.body = QByteArray::fromStdString(
                        *connection.exec(sql, params).rows.front().back());
                    return reply;
                }
            }
            // Signed-in users may run it: the anonymous caller is told to sign in.
            if (token.isEmpty() && !connection.exec(grantedToSignedInQuery, { name }).empty()) {
                return restFailure(401, "42501", "permission denied for function " + name);
            }
            return procedureMissing(name, arguments);
        });
    });
}

// A table read as the query string asks for it. Column names are still the caller's text and are
// checked later by readTable; the order suffixes hold just fixed words chosen by readTableQuery.
struct TableQuery
{
    std::string table;
    std::vector<std::string> columns; // empty: all
    std::vector<std::pair<std::string, std::string>> equals;
    std::vector<std::pair<std::string, std::string>> order; // column, SQL suffix
    std::optional<long long> limit;
    std::optional<long long> offset;
};

std::optional<long long> count(const QString &text)
{
    bool ok = false;
    const long long value = text.toLongLong(&ok);
    // toLongLong fails on empty text, stray letters and overflow, so 0 and 25 pass while -1, abc
    // and a number past 64 bits do not.
    return ok && value >= 0 ? std::optional(value) : std::nullopt;
}

// Reads the query string; a failure text for anything outside the supported forms.
std::optional<std::string> readTableQuery(const GatewayRequest &request, TableQuery &query)
{
    for (const auto &[key, rawValue] : request.query.queryItems(QUrl::FullyDecoded)) {
        if (key == u"select") {
            if (rawValue != u"*") {
                for (const QString &column : rawValue.split(u',')) {
                    query.columns.push_back(column.trimmed().toStdString());
                }
            }
        } else if (key == u"order") {
            for (const QString &term : rawValue.split(u',')) {
                // created.desc.nullslast splits into the column created and the suffix DESC NULLS
                // LAST. Part 0 is the column, so the loop starts at 1.
                const QStringList parts = term.split(u'.');
                std::string suffix;
                for (int index = 1; index < parts.size(); ++index) {
                    if (parts[index] == u"asc" || parts[index] == u"desc") {
                        suffix += " " + parts[index].toUpper().toStdString();
                    } else if (parts[index] == u"nullsfirst" || parts[index] == u"nullslast") {
                        suffix += parts[index] == u"nullsfirst" ? " NULLS FIRST" : " NULLS LAST";
                    } else {
                        return "Unknown order term";
                    }
                }
                query.order.emplace_back(parts.front().toStdString(), suffix);
            }
        } else if (key == u"limit" || key == u"offset") {
            const auto value = count(rawValue);
            if (!value) {
                return "Limit and offset must be whole numbers";
            }
            (key == u"limit" ? query.limit : query.offset) = value;
        } else if (rawValue.startsWith(u"eq.")) {
            // A key not taken above is a column name, so a column called order or limit cannot be
            // filtered on. mid(3) drops the operator: team=eq.7 becomes the column team with the
            // value 7.
            query.equals.emplace_back(key.toStdString(), rawValue.mid(3).toStdString());
        } else {
            return "Only eq. filters are supported";
        }
    }
    return std::nullopt;
}

HttpReply readTable(PgConnection &connection, const TableQuery &query)
{
    connection.declareReadOnly();
    // has_table_privilege asks about the current role, which asCaller has set through actAs. A
    // table that role may not read gives the same 404 as one that does not exist.
    const PgRows table = connection.exec(
        "SELECT c.oid::text FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
        "WHERE n.nspname = 'public' AND c.relname = $1 AND c.relkind IN ('r', 'v', 'm', 'p') "
        "AND has_table_privilege(c.oid, 'SELECT')",
        { query.table });
    if (table.empty()) {
        return restFailure(404, "42P01", "relation \"public." + query.table + "\" does not exist");
    }
    std::set<std::string> known;
    for (const auto &row : connection
                               .exec("SELECT attname FROM pg_attribute WHERE attrelid = $1::oid "
                                     "AND attnum > 0 AND NOT attisdropped",
                                   { *table.scalar() })
                               .rows) {
        known.insert(*row[0]);
    }
    // Each name from the select list, the filters and the order passes here before it enters the
    // SQL. The PgFailure leaves through inTransaction, and asCaller turns it into a reply as it
    // does for an error from the server.
    auto column = [&](const std::string &name) -> std::string {
        if (!known.count(name)) {
            throw PgFailure(PgError{
                "42703", "column " + query.table + "." + name + " does not exist", {}, {} });
        }
        return connection.quoteIdentifier(name);
    };
    std::string select;
    for (const std::string &name : query.columns) {
        select += (select.empty() ? "" : ", ") + column(name);
    }
    // Quoting aside, a read of notes with select=id, team=eq.7, order=id.desc and limit=10 ends as
    // SELECT id FROM public.notes WHERE team = $1 ORDER BY id DESC LIMIT 10, with 7 in params.
    std::string sql = "SELECT " + (select.empty() ? std::string("*") : select) + " FROM public."
        + connection.quoteIdentifier(query.table);
    PgParams params;
    for (const auto &[name, value] : query.equals) {
        params.push_back(value);
        sql += (params.size() == 1 ? " WHERE " : " AND ") + column(name) + " = $"
            + std::to_string(params.size());
    }
    for (size_t index = 0; index < query.order.size(); ++index) {
        sql += (index == 0 ? " ORDER BY " : ", ") + column(query.order[index].first)
            + query.order[index].second;
    }
    if (query.limit) {
        sql += " LIMIT " + std::to_string(*query.limit);
    }
    if (query.offset) {
        sql += " OFFSET " + std::to_string(*query.offset);
    }
    HttpReply reply;
    reply.body = QByteArray::fromStdString(
        *connection
             .exec(
                 "SELECT coalesce(jsonb_agg(to_jsonb(t)), '[]'::jsonb)::text FROM (" + sql + ") t",
                 params)
             .scalar());
    return reply;
}

Routed selectTable(const GatewayRequest &request, const QString &name)
{
    if (request.method != "GET") {
        return Routed::now(restFailure(405, "PGRST117", "Unsupported HTTP method"));
    }
    TableQuery query;
    query.table = name.toStdString();
    if (!isSqlName(name)) {
        return Routed::now(restFailure(404, "42P01", "relation does not exist"));
    }
    if (const auto failure = readTableQuery(request, query)) {
        return Routed::now(restFailure(400, "PGRST100", *failure));
    }
    const QByteArray token = request.bearerToken();
    return Routed::later([token, query](PgConnection &connection) {
        return asCaller(connection, token, [&] { return readTable(connection, query); });
    });
}

} // namespace

Routed routeRest(const GatewayRequest &request, const QString &rest)
{
    // rpc/add calls add, and notes reads the table notes. rpc/a/b reaches callProcedure as a/b and
    // fails the name check there; a slash in another path, or an empty path, is refused below.
    if (rest.startsWith(u"rpc/")) {
        return callProcedure(request, rest.mid(4));
    }
    if (rest.contains(u'/') || rest.isEmpty()) {
        return Routed::now(restFailure(404, "PGRST125", "Invalid path specified in request URL"));
    }
    return selectTable(request, rest);
}

} // namespace korvane::server
