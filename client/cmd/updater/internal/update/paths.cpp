#include "update/paths.h"

#include <vector>

namespace update {

std::string cleanPath(std::string_view path)
{
    if (path.empty()) {
        return ".";
    }
    const bool rooted = path[0] == '/';
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && path[i] == '/') {
            ++i;
        }
        const size_t start = i;
        while (i < path.size() && path[i] != '/') {
            ++i;
        }
        const std::string_view seg = path.substr(start, i - start);
        if (seg.empty() || seg == ".") {
            continue;
        }
        if (seg == "..") {
            if (!out.empty() && out.back() != "..") {
                out.pop_back();
            } else if (!rooted) {
                out.push_back(seg);
            }
            continue;
        }
        out.push_back(seg);
    }
    std::string result = rooted ? "/" : "";
    for (size_t k = 0; k < out.size(); ++k) {
        if (k > 0) {
            result += '/';
        }
        result += out[k];
    }
    return result.empty() ? "." : result;
}

std::optional<std::string> relativePath(std::string_view basePath, std::string_view targetPath)
{
    std::string base = cleanPath(basePath);
    const std::string targ = cleanPath(targetPath);
    if (targ == base) {
        return std::string(".");
    }
    if (base == ".") {
        base.clear();
    }
    const bool baseSlashed = !base.empty() && base[0] == '/';
    const bool targSlashed = !targ.empty() && targ[0] == '/';
    if (baseSlashed != targSlashed) {
        return std::nullopt;
    }
    const size_t bl = base.size();
    const size_t tl = targ.size();
    size_t b0 = 0, bi = 0, t0 = 0, ti = 0;
    for (;;) {
        while (bi < bl && base[bi] != '/') {
            ++bi;
        }
        while (ti < tl && targ[ti] != '/') {
            ++ti;
        }
        if (targ.compare(t0, ti - t0, base, b0, bi - b0) != 0) {
            break;
        }
        if (bi < bl) {
            ++bi;
        }
        if (ti < tl) {
            ++ti;
        }
        b0 = bi;
        t0 = ti;
    }
    if (base.compare(b0, bi - b0, "..") == 0) {
        return std::nullopt;
    }
    if (b0 != bl) {
        size_t seps = 0;
        for (size_t k = b0; k < bl; ++k) {
            seps += base[k] == '/' ? 1 : 0;
        }
        std::string buf = "..";
        for (size_t k = 0; k < seps; ++k) {
            buf += "/..";
        }
        if (tl != t0) {
            buf += '/';
            buf += targ.substr(t0);
        }
        return buf;
    }
    return targ.substr(t0);
}

std::string joinPath(std::string_view a, std::string_view b)
{
    if (a.empty()) {
        return b.empty() ? std::string() : cleanPath(b);
    }
    std::string joined(a);
    joined += '/';
    joined += b;
    return cleanPath(joined);
}

std::string parentDir(std::string_view path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        return ".";
    }
    return cleanPath(path.substr(0, slash + 1));
}

bool climbsOut(std::string_view rel)
{
    return rel == ".." || rel.starts_with("../") || rel.starts_with("/");
}

bool filepathHasPrefix(std::string_view path, std::string_view prefix)
{
    const auto rel = relativePath(prefix, path);
    return rel && !climbsOut(*rel);
}

namespace {

// Length of the white-space character at text[i], or 0.
size_t spaceAt(std::string_view t, size_t i)
{
    const auto c = static_cast<unsigned char>(t[i]);
    if (c == ' ' || (c >= '\t' && c <= '\r')) {
        return 1;
    }
    auto byte = [&](size_t k) { return k < t.size() ? static_cast<unsigned char>(t[k]) : 0; };
    if (c == 0xC2 && (byte(i + 1) == 0x85 || byte(i + 1) == 0xA0)) {
        return 2;
    }
    if (c == 0xE1 && byte(i + 1) == 0x9A && byte(i + 2) == 0x80) {
        return 3;  // U+1680
    }
    if (c == 0xE2 && byte(i + 1) == 0x80) {
        const auto d = byte(i + 2);
        if ((d >= 0x80 && d <= 0x8A) || d == 0xA8 || d == 0xA9 || d == 0xAF) {
            return 3;  // U+2000..U+200A, U+2028, U+2029, U+202F
        }
    }
    if (c == 0xE2 && byte(i + 1) == 0x81 && byte(i + 2) == 0x9F) {
        return 3;  // U+205F
    }
    if (c == 0xE3 && byte(i + 1) == 0x80 && byte(i + 2) == 0x80) {
        return 3;  // U+3000
    }
    return 0;
}

// Length of the white-space character ending at text[end-1], or 0.
size_t spaceBefore(std::string_view t, size_t end)
{
    for (size_t len = 1; len <= 3 && len <= end; ++len) {
        if (spaceAt(t, end - len) == len) {
            return len;
        }
    }
    return 0;
}

}  // namespace

std::string trimSpace(std::string_view text)
{
    size_t begin = 0;
    while (begin < text.size()) {
        const size_t n = spaceAt(text, begin);
        if (n == 0) {
            break;
        }
        begin += n;
    }
    size_t end = text.size();
    while (end > begin) {
        const size_t n = spaceBefore(text, end);
        if (n == 0) {
            break;
        }
        end -= n;
    }
    return std::string(text.substr(begin, end - begin));
}

bool isBlank(std::string_view text)
{
    return trimSpace(text).empty();
}

bool isAbsoluteRoot(std::string_view path)
{
    return !isBlank(path) && path.starts_with("/");
}

}  // namespace update
