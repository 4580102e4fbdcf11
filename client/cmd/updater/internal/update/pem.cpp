#include "update/pem.h"

namespace update {

namespace {

int b64Value(char c)
{
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

std::optional<std::string> base64Decode(std::string_view text)
{
    std::string clean;
    clean.reserve(text.size());
    for (char c : text) {
        if (c != '\r' && c != '\n') {
            clean += c;
        }
    }
    if (clean.size() % 4 != 0) {
        return std::nullopt;
    }
    std::string out;
    out.reserve(clean.size() / 4 * 3);
    for (size_t i = 0; i < clean.size(); i += 4) {
        const bool last = i + 4 == clean.size();
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = clean[i + static_cast<size_t>(k)];
            if (c == '=') {
                if (!last || k < 2) {
                    return std::nullopt;
                }
                ++pad;
                v[k] = 0;
                continue;
            }
            if (pad > 0) {
                return std::nullopt;  // data after fill
            }
            v[k] = b64Value(c);
            if (v[k] < 0) {
                return std::nullopt;
            }
        }
        const unsigned n = (static_cast<unsigned>(v[0]) << 18) | (static_cast<unsigned>(v[1]) << 12) |
                           (static_cast<unsigned>(v[2]) << 6) | static_cast<unsigned>(v[3]);
        out += static_cast<char>((n >> 16) & 0xFF);
        if (pad < 2) {
            out += static_cast<char>((n >> 8) & 0xFF);
        }
        if (pad < 1) {
            out += static_cast<char>(n & 0xFF);
        }
    }
    return out;
}

std::string base64Encode(std::string_view bytes)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    if (i < bytes.size()) {
        unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) {
            n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        }
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<PemBlock> pemDecode(std::string_view& rest)
{
    static constexpr std::string_view kBegin = "-----BEGIN ";
    size_t searchFrom = 0;
    while (true) {
        size_t at = rest.find(kBegin, searchFrom);
        while (at != std::string_view::npos && at > 0 && rest[at - 1] != '\n') {
            at = rest.find(kBegin, at + 1);
        }
        if (at == std::string_view::npos) {
            rest = std::string_view();
            return std::nullopt;
        }
        searchFrom = at + kBegin.size();
        const size_t lineEnd = rest.find('\n', at);
        if (lineEnd == std::string_view::npos) {
            continue;
        }
        std::string_view line = rest.substr(at + kBegin.size(), lineEnd - at - kBegin.size());
        while (!line.empty() && isSpace(line.back())) {
            line.remove_suffix(1);
        }
        if (!line.ends_with("-----")) {
            continue;
        }
        const std::string type(line.substr(0, line.size() - 5));
        const std::string endMarker = "-----END " + type + "-----";
        const size_t end = rest.find(endMarker, lineEnd);
        if (end == std::string_view::npos || rest[end - 1] != '\n') {
            continue;
        }
        std::string_view body = rest.substr(lineEnd + 1, end - lineEnd - 1);
        // Optional "Key: value" headers end at the first blank line.
        const size_t firstLineEnd = body.find('\n');
        if (body.substr(0, firstLineEnd).find(':') != std::string_view::npos) {
            const size_t blank = body.find("\n\n");
            const size_t blankCr = body.find("\n\r\n");
            if (blank == std::string_view::npos && blankCr == std::string_view::npos) {
                continue;
            }
            const size_t cut = blank != std::string_view::npos ? blank + 2 : blankCr + 3;
            body = body.substr(cut);
        }
        std::string b64;
        for (char c : body) {
            if (!isSpace(c)) {
                b64 += c;
            }
        }
        auto bytes = base64Decode(b64);
        if (!bytes) {
            continue;
        }
        size_t after = end + endMarker.size();
        const size_t nl = rest.find('\n', after);
        after = nl == std::string_view::npos ? rest.size() : nl + 1;
        rest = rest.substr(after);
        return PemBlock{type, std::move(*bytes)};
    }
}

}  // namespace update
