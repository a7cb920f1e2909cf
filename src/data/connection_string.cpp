// SPDX-License-Identifier: MIT
#include "data/connection_string.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <vector>

#include "data/plant_database.h"

namespace tarnwick::data {

namespace {

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// The length of the URI scheme that `target` begins with, its letters in any case;
// 0 for none. libpq itself knows the scheme only in lower case.
size_t SchemeLength(std::string_view target) {
    for (std::string_view scheme : {std::string_view("postgresql://"), std::string_view("postgres://")}) {
        if (target.size() >= scheme.size() &&
            std::equal(scheme.begin(), scheme.end(), target.begin(), [](char a, char b) { return a == Lower(b); }))
            return scheme.size();
    }
    return 0;
}

bool IsLibpqKeyword(std::string_view word) {
    static const std::vector<std::string> keywords = [] {
        std::vector<std::string> found;
        if (PQconninfoOption* defaults = PQconndefaults()) {
            for (const PQconninfoOption* o = defaults; o->keyword; ++o) found.emplace_back(o->keyword);
            PQconninfoFree(defaults);
        }
        // Out of memory: the keywords a connection needs at least.
        if (found.empty()) found = {"host", "hostaddr", "port", "dbname", "user", "password", "passfile", "service"};
        return found;
    }();
    return std::find(keywords.begin(), keywords.end(), word) != keywords.end();
}

// libpq's keyword form begins with one of its keywords and "=".
bool StartsWithKeyword(std::string_view target) {
    size_t i = 0;
    while (i < target.size() && IsSpace(target[i])) ++i;
    const size_t start = i;
    while (i < target.size() && (std::isalnum(static_cast<unsigned char>(target[i])) || target[i] == '_')) ++i;
    const std::string_view word = target.substr(start, i - start);
    while (i < target.size() && IsSpace(target[i])) ++i;
    return !word.empty() && i < target.size() && target[i] == '=' && IsLibpqKeyword(word);
}

std::string LowerScheme(std::string_view target) {
    std::string text(target);
    const size_t scheme = SchemeLength(text);
    for (size_t i = 0; i < scheme; ++i) text[i] = Lower(text[i]);
    return text;
}

// libpq's reason on one line, with what it quotes of the target left out: a quoted
// piece may be part of a password. A single quoted character (`"="`) is libpq's own.
std::string Redacted(const char* message) {
    std::string text = message ? message : "";
    if (const size_t end = text.find('\n'); end != std::string::npos) text.resize(end);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
    if (std::count(text.begin(), text.end(), '"') % 2 != 0) {
        // A quote in the quoted text: where the pieces end is not known.
        text.resize(text.find('"'));
        while (!text.empty() && (text.back() == ' ' || text.back() == ':')) text.pop_back();
        return text + " (the rest is not shown: it may hold a password)";
    }
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const size_t close = text[i] == '"' ? text.find('"', i + 1) : std::string::npos;
        if (close == std::string::npos) {
            out += text[i];
            continue;
        }
        out += close - i == 2 ? text.substr(i, 3) : "\"...\"";
        i = close;
    }
    return out;
}

using Options = std::map<std::string, std::string>;  // the settings given, by keyword

bool Parse(const std::string& target, Options& options, std::string& error) {
    options.clear();
    char* message = nullptr;
    PQconninfoOption* parsed = PQconninfoParse(target.c_str(), &message);
    if (!parsed) {
        error = message ? Redacted(message) : "out of memory";
        if (message) PQfreemem(message);
        return false;
    }
    for (const PQconninfoOption* o = parsed; o->keyword; ++o)
        if (o->val) options.emplace(o->keyword, o->val);
    PQconninfoFree(parsed);
    return true;
}

std::string PercentDecoded(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The URI without "user:password@"'s password and without password=... query
// parameters (keys percent-decoded, as libpq decodes them). Checked afterwards.
std::string UriWithoutPassword(std::string_view uri) {
    std::string out(uri);
    const size_t scheme = SchemeLength(uri);
    // As libpq reads it: the user's part runs to the first "@" before any "/", and a
    // "?" does not end it.
    size_t at = scheme;
    while (at < out.size() && out[at] != '@' && out[at] != '/') ++at;
    size_t after = scheme;
    if (at < out.size() && out[at] == '@') {
        const size_t colon = out.find(':', scheme);
        if (colon < at) {
            out.erase(colon, at - colon);
            at = colon;
        }
        after = at + 1;
    }
    const size_t question = out.find('?', after);
    if (question == std::string::npos) return out;
    std::string kept;
    size_t start = question + 1;
    for (;;) {
        const size_t end = std::min(out.find('&', start), out.size());
        const std::string_view item = std::string_view(out).substr(start, end - start);
        if (PercentDecoded(item.substr(0, item.find('='))) != "password") kept += (kept.empty() ? "" : "&") + std::string(item);
        if (end == out.size()) break;
        start = end + 1;
    }
    return out.substr(0, question) + (kept.empty() ? "" : "?" + kept);
}

// The keyword form without its password=... setting, read as libpq reads it: a value
// in single quotes with backslash escapes, or up to the next white space.
std::string KeywordsWithoutPassword(std::string_view text) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t from = i;
        while (i < text.size() && IsSpace(text[i])) ++i;
        const size_t key = i;
        while (i < text.size() && text[i] != '=' && !IsSpace(text[i])) ++i;
        const std::string_view keyword = text.substr(key, i - key);
        while (i < text.size() && IsSpace(text[i])) ++i;
        if (i < text.size() && text[i] == '=') {
            ++i;
            while (i < text.size() && IsSpace(text[i])) ++i;
            const bool quoted = i < text.size() && text[i] == '\'';
            if (quoted) ++i;
            while (i < text.size() && (quoted ? text[i] != '\'' : !IsSpace(text[i]))) i += text[i] == '\\' ? 2 : 1;
            i = std::min(i + (quoted ? 1 : 0), text.size());
        }
        if (keyword != "password") out += text.substr(from, i - from);
    }
    while (!out.empty() && IsSpace(out.front())) out.erase(0, 1);
    return out;
}

// Settings as libpq's keyword form, every value quoted.
std::string AsKeywords(const Options& options) {
    std::string out;
    for (const auto& [keyword, value] : options) {
        out += (out.empty() ? "" : " ") + keyword + "='";
        for (char c : value) {
            if (c == '\\' || c == '\'') out += '\\';
            out += c;
        }
        out += '\'';
    }
    return out;
}

}  // namespace

DatabaseKind KindOfTarget(std::string_view target) {
    return SchemeLength(target) > 0 || StartsWithKeyword(target) ? DatabaseKind::PostgreSQL : DatabaseKind::SQLite;
}

ConnectionString ReadConnectionString(std::string_view typed) {
    ConnectionString c;
    c.target = std::string(typed);
    if (KindOfTarget(typed) == DatabaseKind::SQLite) {
        c.withoutPassword = c.target;
        return c;
    }
    c.postgres = true;
    c.target = LowerScheme(typed);
    Options options;
    std::string error;
    if (!Parse(c.target, options, error)) {
        c.valid = false;
        c.error = "The PostgreSQL address is not valid: " + error + ".";
        return c;
    }
    // Connecting reads a database name that looks like an address as one, past the
    // checks made here.
    if (const auto db = options.find("dbname");
        db != options.end() && (SchemeLength(db->second) > 0 || db->second.find('=') != std::string::npos)) {
        c.valid = false;
        c.error = "The PostgreSQL address is not valid: its database name is itself an address.";
        return c;
    }
    if (const auto password = options.find("password"); password != options.end()) {
        if (!password->second.empty()) c.password = password->second;
        options.erase(password);
    }
    // Taken out of the text as typed, and kept so only when libpq reads everything
    // else in it the same way.
    const std::string stripped =
        SchemeLength(typed) > 0 ? UriWithoutPassword(typed) : KeywordsWithoutPassword(typed);
    Options check;
    c.withoutPassword = Parse(LowerScheme(stripped), check, error) && check == options ? stripped : AsKeywords(options);
    return c;
}

}  // namespace tarnwick::data
