/*
 * Helpers the route handlers share: compact JSON answers and error answers, request bodies parsed
 * only after a nesting-depth check, handlers run only for an authenticated account or caller,
 * members read as text, and the database clock as text.
 */
#include "Reply.h"

#include "Auth.h"
#include "ServiceDb.h"

namespace syncd {

void replyJson(httplib::Response &response, const Json &body, int status)
{
    response.status = status;
    response.set_content(body.dump(-1, ' ', true), "application/json");
}

void replyError(httplib::Response &response, int status, const std::string &message)
{
    replyJson(response, Json{{"error", message}}, status);
}

bool nestsWithin(std::string_view text, int maxDepth)
{
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // A backslash skips the character after it, so in "a\"[" the escaped quote does not
            // end the string and the bracket is not counted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth)
                return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

Json parseBounded(std::string_view text)
{
    // The depth check runs on the raw text, so a deeply nested body is refused before the parser
    // builds any tree.
    if (!nestsWithin(text))
        return Json(Json::value_t::discarded);
    // With no callback and exceptions off, invalid JSON comes back as a discarded value rather
    // than throwing.
    return Json::parse(text, nullptr, false);
}

std::optional<Json> bodyObject(const httplib::Request &request, httplib::Response &response)
{
    Json body = parseBounded(request.body);
    if (body.is_discarded() || !body.is_object()) {
        replyError(response, 400, "the body must be a JSON object");
        return std::nullopt;
    }
    return body;
}

void withAccount(const httplib::Request &request, httplib::Response &response,
                 const std::function<void(qint64)> &handler)
{
    const std::optional<qint64> account = accountOf(request);
    if (!account) {
        replyError(response, 401, "unauthorized");
        return;
    }
    handler(*account);
}

void withCaller(const httplib::Request &request, httplib::Response &response,
                const std::function<void(const Caller &)> &handler)
{
    const std::optional<Caller> caller = callerOf(request);
    if (!caller) {
        replyError(response, 401, "unauthorized");
        return;
    }
    handler(*caller);
}

std::string memberText(const Json &object, const char *name)
{
    const auto it = object.find(name);
    if (it == object.end())
        return {};
    if (it->is_string())
        return it->get<std::string>();
    // A number becomes its digits, e.g. 42 gives "42"; floats, booleans, null, arrays and objects
    // all give an empty string.
    if (it->is_number_integer() || it->is_number_unsigned())
        return it->dump();
    return {};
}

QString serverTime(int offsetSeconds)
{
    // The time is taken from the database's NOW(), the same clock the statements storing rows use,
    // so the two agree; -1 gives the time one second back.
    QSqlQuery q = run(threadDb(), QStringLiteral("SELECT DATE_FORMAT(NOW() + INTERVAL ? SECOND, '%Y-%m-%d %H:%i:%s')"),
                      {offsetSeconds});
    return q.next() ? q.value(0).toString() : QString();
}

} // namespace syncd
