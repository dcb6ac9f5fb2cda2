#pragma once
#include "Auth.h"

#include <QString>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <optional>

namespace syncd {

using Json = nlohmann::ordered_json;

// Answers with `body` as compact JSON.
void replyJson(httplib::Response &response, const Json &body, int status = 200);
// Answers {"error": message} with `status`.
void replyError(httplib::Response &response, int status, const std::string &message);

// Arrays and objects nest at most this deep in what the service takes: its
// answers are written recursively, and the offices read them the same way.
constexpr int kMaxJsonDepth = 32;

// True when no array or object in `text` nests deeper than `maxDepth`.
bool nestsWithin(std::string_view text, int maxDepth = kMaxJsonDepth);

// `text` as JSON when it parses and nests no deeper than kMaxJsonDepth;
// a discarded value otherwise (checked before any tree is built).
Json parseBounded(std::string_view text);

// The request body as a JSON object, nothing (and a 400 answer) otherwise.
std::optional<Json> bodyObject(const httplib::Request &request, httplib::Response &response);

// Runs `handler(account)` for a request with a valid bearer token; answers 401 otherwise.
void withAccount(const httplib::Request &request, httplib::Response &response,
                 const std::function<void(qint64)> &handler);

// The same with the caller's device too (when its token names one).
void withCaller(const httplib::Request &request, httplib::Response &response,
                const std::function<void(const Caller &)> &handler);

// A member as text: strings as they are, numbers as their digits, empty otherwise.
std::string memberText(const Json &object, const char *name);

// "yyyy-MM-dd hh:mm:ss" of the service database's clock, `offsetSeconds` added.
QString serverTime(int offsetSeconds = 0);

} // namespace syncd
