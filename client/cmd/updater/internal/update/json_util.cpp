#include "update/json_util.h"

namespace update::json {

std::string dumpIndented(const Ordered& value)
{
    const std::string raw = value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string out;
    out.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        // These characters only ever occur inside strings, so escaping them here is exact.
        if (c == '<') {
            out += "\\u003c";
        } else if (c == '>') {
            out += "\\u003e";
        } else if (c == '&') {
            out += "\\u0026";
        } else if (c == '\xE2' && i + 2 < raw.size() && raw[i + 1] == '\x80' &&
                   (raw[i + 2] == '\xA8' || raw[i + 2] == '\xA9')) {
            out += raw[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

bool isWs(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

bool onlyWhiteSpace(std::string_view text)
{
    for (char c : text) {
        if (!isWs(c)) {
            return false;
        }
    }
    return true;
}

size_t firstValueEnd(std::string_view t)
{
    size_t i = 0;
    while (i < t.size() && isWs(t[i])) {
        ++i;
    }
    if (i >= t.size()) {
        return t.size();
    }
    if (t[i] == '"') {
        ++i;
        while (i < t.size() && t[i] != '"') {
            i += t[i] == '\\' ? 2 : 1;
        }
        return i < t.size() ? i + 1 : t.size();
    }
    if (t[i] != '{' && t[i] != '[') {
        while (i < t.size() && !isWs(t[i]) && t[i] != '{' && t[i] != '[' && t[i] != '"' && t[i] != ',' &&
               t[i] != ']' && t[i] != '}' && t[i] != ':') {
            ++i;
        }
        return i;
    }
    int depth = 0;
    bool inString = false;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (--depth == 0) {
                return i + 1;
            }
        }
    }
    return t.size();
}

std::string refuseUnknownKeys(const nlohmann::json& object, std::initializer_list<std::string_view> keys,
                              std::string_view where)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool known = false;
        for (auto k : keys) {
            if (it.key() == k) {
                known = true;
                break;
            }
        }
        if (!known) {
            return "json: unknown field \"" + it.key() + "\"" + (where.empty() ? "" : " in " + std::string(where));
        }
    }
    return {};
}

std::string readString(const nlohmann::json& object, const char* key, std::string& out)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return {};
    }
    if (!it->is_string()) {
        return std::string("json: cannot unmarshal ") + it->type_name() + " into field " + key + " of type string";
    }
    out = it->get<std::string>();
    return {};
}

std::string readInt(const nlohmann::json& object, const char* key, int64_t& out)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return {};
    }
    if (it->is_number_unsigned()) {
        const auto v = it->get<uint64_t>();
        if (v > static_cast<uint64_t>(INT64_MAX)) {
            return std::string("json: cannot unmarshal number into field ") + key + " of type int64";
        }
        out = static_cast<int64_t>(v);
        return {};
    }
    if (it->is_number_integer()) {
        out = it->get<int64_t>();
        return {};
    }
    return std::string("json: cannot unmarshal ") + it->type_name() + " into field " + key + " of type int64";
}

}  // namespace update::json
