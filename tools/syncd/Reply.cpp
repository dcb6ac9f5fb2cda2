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

std::optional<Json> bodyObject(const httplib::Request &request, httplib::Response &response)
{
    Json body = Json::parse(request.body, nullptr, false);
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
    if (it->is_number_integer() || it->is_number_unsigned())
        return it->dump();
    return {};
}

QString serverTime(int offsetSeconds)
{
    QSqlQuery q = run(threadDb(), QStringLiteral("SELECT DATE_FORMAT(NOW() + INTERVAL ? SECOND, '%Y-%m-%d %H:%i:%s')"),
                      {offsetSeconds});
    return q.next() ? q.value(0).toString() : QString();
}

} // namespace syncd
