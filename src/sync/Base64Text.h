#pragma once
// Documents travel as Base64 inside JSON texts of several megabytes. These
// helpers encode and decode them in one pass over reserved buffers, and read
// the members of a flat JSON object without building a tree; whatever they
// do not recognise is left to the full JSON parser by the caller.
#include <QByteArray>

#include <array>
#include <mutex>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace maktab::sync::b64 {

// Documents pass through buffers of several megabytes. Kept in the heap they
// are reused; mapped afresh for each document, their pages are faulted in one
// by one, which took most of a document's time on loopback.
inline void keepLargeBuffersInHeap()
{
#ifdef __GLIBC__
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 64 << 20);
        mallopt(M_TRIM_THRESHOLD, 128 << 20);
    });
#endif
}

inline constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Appends `size` bytes as Base64 in lines of 76 characters separated by
// `lineBreak` ("\r\n"; the four characters \r\n inside a JSON text; empty for one line).
inline void append(std::string &out, const char *data, size_t size, std::string_view lineBreak)
{
    const size_t chars = (size + 2) / 3 * 4;
    const size_t breaks = chars && !lineBreak.empty() ? (chars - 1) / 76 : 0;
    const size_t start = out.size();
    out.resize(start + chars + breaks * lineBreak.size());
    char *o = out.data() + start;
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    const unsigned char *end = p + size;
    auto triple = [&](const unsigned char *t) {
        o[0] = kAlphabet[t[0] >> 2];
        o[1] = kAlphabet[((t[0] & 3) << 4) | (t[1] >> 4)];
        o[2] = kAlphabet[((t[1] & 15) << 2) | (t[2] >> 6)];
        o[3] = kAlphabet[t[2] & 63];
        o += 4;
    };
    // 57 bytes make one line.
    const size_t lineBytes = lineBreak.empty() ? size / 3 * 3 : 57;
    while (lineBytes && size_t(end - p) >= lineBytes) {
        for (const unsigned char *lineEnd = p + lineBytes; p < lineEnd; p += 3)
            triple(p);
        if (p < end && !lineBreak.empty())
            for (char c : lineBreak)
                *o++ = c;
    }
    while (end - p >= 3) {
        triple(p);
        p += 3;
    }
    if (end - p == 1) {
        o[0] = kAlphabet[p[0] >> 2];
        o[1] = kAlphabet[(p[0] & 3) << 4];
        o[2] = '=';
        o[3] = '=';
    } else if (end - p == 2) {
        o[0] = kAlphabet[p[0] >> 2];
        o[1] = kAlphabet[((p[0] & 3) << 4) | (p[1] >> 4)];
        o[2] = kAlphabet[(p[1] & 15) << 2];
        o[3] = '=';
    }
}

// Decodes Base64 text into `out`, skipping line breaks and blanks, and with
// `jsonEscapes` the escapes \r and \n of a JSON string. False on any other
// character or a malformed end.
inline bool decode(std::string_view text, QByteArray &out, bool jsonEscapes)
{
    static const std::array<int8_t, 256> table = [] {
        std::array<int8_t, 256> t{};
        t.fill(-1);
        for (int i = 0; i < 64; ++i)
            t[static_cast<unsigned char>(kAlphabet[i])] = int8_t(i);
        for (unsigned char c : {'\r', '\n', ' ', '\t'})
            t[c] = -2;
        return t;
    }();
    out.resize(qsizetype(text.size() / 4 * 3 + 3));
    char *o = out.data();
    uint32_t acc = 0;
    int pending = 0;
    int padding = 0;
    const char *s = text.data();
    const char *end = s + text.size();
    while (s < end) {
        const unsigned char c = static_cast<unsigned char>(*s++);
        const int v = table[c];
        if (v >= 0) {
            if (padding)
                return false;
            acc = (acc << 6) | uint32_t(v);
            if (++pending == 4) {
                o[0] = char(acc >> 16);
                o[1] = char(acc >> 8);
                o[2] = char(acc);
                o += 3;
                acc = 0;
                pending = 0;
            }
        } else if (v == -2) {
        } else if (c == '\\' && jsonEscapes && s < end && (*s == 'r' || *s == 'n')) {
            ++s;
        } else if (c == '=' && padding < 2) {
            ++padding;
        } else {
            return false;
        }
    }
    if (pending == 1 || (padding && pending + padding != 4))
        return false;
    if (pending == 2) {
        *o++ = char(acc >> 4);
    } else if (pending == 3) {
        *o++ = char(acc >> 10);
        *o++ = char(acc >> 2);
    }
    out.truncate(o - out.data());
    return true;
}

// The members of a JSON object whose values are all strings: names and the
// raw texts between the values' quotes (escapes not decoded). Nothing when the
// text has another shape, a name holds an escape, or a name comes twice.
inline std::optional<std::vector<std::pair<std::string_view, std::string_view>>> flatStrings(std::string_view json)
{
    std::vector<std::pair<std::string_view, std::string_view>> members;
    size_t i = 0;
    auto blanks = [&] {
        while (i < json.size() && (json[i] == ' ' || json[i] == '\t' || json[i] == '\r' || json[i] == '\n'))
            ++i;
    };
    // The raw text of the string starting at i (a quote); i moves past it.
    auto string = [&]() -> std::optional<std::string_view> {
        if (i >= json.size() || json[i] != '"')
            return std::nullopt;
        const size_t from = ++i;
        for (;;) {
            const size_t quote = json.find('"', i);
            if (quote == std::string_view::npos)
                return std::nullopt;
            size_t backslashes = 0;
            while (quote - backslashes > from && json[quote - backslashes - 1] == '\\')
                ++backslashes;
            i = quote + 1;
            if (backslashes % 2 == 0)
                return json.substr(from, quote - from);
        }
    };
    blanks();
    if (i >= json.size() || json[i++] != '{')
        return std::nullopt;
    blanks();
    if (i < json.size() && json[i] == '}') {
        ++i;
    } else {
        for (;;) {
            blanks();
            const auto name = string();
            if (!name || name->find('\\') != std::string_view::npos)
                return std::nullopt;
            for (const auto &m : members)
                if (m.first == *name)
                    return std::nullopt;
            blanks();
            if (i >= json.size() || json[i++] != ':')
                return std::nullopt;
            blanks();
            const auto value = string();
            if (!value)
                return std::nullopt;
            members.emplace_back(*name, *value);
            blanks();
            if (i < json.size() && json[i] == ',') {
                ++i;
                continue;
            }
            if (i < json.size() && json[i] == '}') {
                ++i;
                break;
            }
            return std::nullopt;
        }
    }
    blanks();
    if (i != json.size())
        return std::nullopt;
    return members;
}

using Members = std::vector<std::pair<std::string_view, std::string_view>>;

// A member's raw text.
inline std::optional<std::string_view> member(const Members &members, std::string_view name)
{
    for (const auto &[n, v] : members)
        if (n == name)
            return v;
    return std::nullopt;
}

// A member's text when it holds no escape (names and keys of the wire are plain).
inline std::optional<std::string_view> plainMember(const Members &members, std::string_view name)
{
    const auto v = member(members, name);
    return v && v->find('\\') == std::string_view::npos ? v : std::nullopt;
}

} // namespace maktab::sync::b64
