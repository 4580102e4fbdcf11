#include "update/version.h"

#include <charconv>

#include "update/paths.h"

namespace update {

namespace {

bool isAlnum(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool isDigits(std::string_view s)
{
    if (s.empty()) {
        return false;
    }
    for (char c : s) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

std::vector<std::string> split(std::string_view s, char sep)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = s.find(sep, start);
        if (at == std::string_view::npos) {
            parts.emplace_back(s.substr(start));
            return parts;
        }
        parts.emplace_back(s.substr(start, at - start));
        start = at + 1;
    }
}

}  // namespace

bool isIdentifier(std::string_view t)
{
    if (t.empty() || t.size() > 128 || !isAlnum(t[0])) {
        return false;
    }
    for (char c : t.substr(1)) {
        if (!isAlnum(c) && c != '.' && c != '_' && c != '-') {
            return false;
        }
    }
    return true;
}

bool isSha256Hex(std::string_view t)
{
    if (t.size() != 64) {
        return false;
    }
    for (char c : t) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

std::string toLower(std::string_view t)
{
    std::string out(t);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

Result<Version> parseVersion(std::string_view text)
{
    std::string s = trimSpace(text);
    if (s.starts_with("v")) {
        s = trimSpace(std::string_view(s).substr(1));
    }
    if (const size_t plus = s.find('+'); plus != std::string::npos) {
        s.resize(plus);
    }
    std::string core = s;
    std::string pre;
    bool hasPre = false;
    if (const size_t dash = s.find('-'); dash != std::string::npos) {
        core = s.substr(0, dash);
        pre = s.substr(dash + 1);
        hasPre = true;
    }
    const auto parts = split(core, '.');
    if (parts.size() != 3) {
        return Error(format("版本不是 SemVer: %s", s.c_str()));
    }
    int64_t nums[3] = {0, 0, 0};
    for (size_t i = 0; i < 3; ++i) {
        const std::string& p = parts[i];
        if (!isDigits(p) || (p.size() > 1 && p[0] == '0')) {
            return Error(format("版本号无效: %s", s.c_str()));
        }
        const auto [ptr, ec] = std::from_chars(p.data(), p.data() + p.size(), nums[i]);
        if (ec != std::errc() || ptr != p.data() + p.size()) {
            return Error(format("版本号无效: %s", s.c_str()));
        }
    }
    Version v{nums[0], nums[1], nums[2], {}};
    if (hasPre) {
        if (pre.empty()) {
            return Error(format("预发布版本无效: %s", s.c_str()));
        }
        v.prerelease = split(pre, '.');
        for (const auto& id : v.prerelease) {
            if (id.empty()) {
                return Error(format("预发布版本无效: %s", s.c_str()));
            }
        }
    }
    return v;
}

int comparePrerelease(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    if (a.empty() && b.empty()) {
        return 0;
    }
    if (a.empty()) {
        return 1;
    }
    if (b.empty()) {
        return -1;
    }
    auto numeric = [](const std::string& s, uint64_t& out) {
        if (!isDigits(s)) {
            return false;
        }
        const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
        return ec == std::errc() && ptr == s.data() + s.size();
    };
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        if (a[i] == b[i]) {
            continue;
        }
        uint64_t na = 0, nb = 0;
        const bool aNum = numeric(a[i], na);
        const bool bNum = numeric(b[i], nb);
        if (aNum && bNum) {
            if (na != nb) {
                return na < nb ? -1 : 1;
            }
            // Equal values written differently (01 and 1): order by text so the order stays total.
            return a[i] < b[i] ? -1 : 1;
        }
        if (aNum) {
            return -1;
        }
        if (bNum) {
            return 1;
        }
        return a[i] < b[i] ? -1 : 1;
    }
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

Result<int> CompareVersions(std::string_view a, std::string_view b)
{
    auto va = parseVersion(a);
    if (!va.ok()) {
        return va.error();
    }
    auto vb = parseVersion(b);
    if (!vb.ok()) {
        return vb.error();
    }
    const Version& x = va.value();
    const Version& y = vb.value();
    if (x.major != y.major) {
        return x.major < y.major ? -1 : 1;
    }
    if (x.minor != y.minor) {
        return x.minor < y.minor ? -1 : 1;
    }
    if (x.patch != y.patch) {
        return x.patch < y.patch ? -1 : 1;
    }
    return comparePrerelease(x.prerelease, y.prerelease);
}

}  // namespace update
