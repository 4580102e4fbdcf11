/*
 * Parses command-line arguments into variables owned by the caller and converts durations to and
 * from text. Registering a flag stores an adapter that turns text into the target's type; Parse
 * later finds the flag by name and passes the text to that adapter. Flags must be registered
 * before Parse, and their targets must stay alive while the set is used. An adapter reports a bad
 * value as a non-empty reason, which Parse combines with the flag name and fail prints together
 * with the usage listing.
 */
#include "flags.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace cli {

namespace {

class StringValue final : public FlagValue {
public:
    explicit StringValue(std::string* t) : t_(t) {}
    std::string set(const std::string& text) override
    {
        *t_ = text;
        return {};
    }
    [[nodiscard]] std::string string() const override { return *t_; }
    [[nodiscard]] std::string typeName() const override { return "string"; }

private:
    std::string* t_;
};

// Accepts just these spellings, so "yes" or "tRUE" is refused. On refusal out is left alone and
// the flag keeps its earlier value.
bool parseBool(const std::string& s, bool& out)
{
    if (s == "1" || s == "t" || s == "T" || s == "TRUE" || s == "true" || s == "True") {
        out = true;
        return true;
    }
    if (s == "0" || s == "f" || s == "F" || s == "FALSE" || s == "false" || s == "False") {
        out = false;
        return true;
    }
    return false;
}

class BoolValue final : public FlagValue {
public:
    explicit BoolValue(bool* t) : t_(t) {}
    std::string set(const std::string& text) override
    {
        if (!parseBool(text, *t_)) {
            return "parse error";
        }
        return {};
    }
    [[nodiscard]] std::string string() const override { return *t_ ? "true" : "false"; }
    // Tells Parse not to take the next argument as the value: in "-relaunch x", x ends the flags.
    [[nodiscard]] bool isBool() const override { return true; }
    // An empty type name makes PrintDefaults leave out the word after the flag name.
    [[nodiscard]] std::string typeName() const override { return ""; }

private:
    bool* t_;
};

class DurationValue final : public FlagValue {
public:
    explicit DurationValue(Duration* t) : t_(t) {}
    std::string set(const std::string& text) override
    {
        std::string error;
        // Parsing goes into a local first, so a bad text leaves the target unchanged.
        Duration d{};
        if (!parseDuration(text, d, error)) {
            return "parse error";
        }
        *t_ = d;
        return {};
    }
    [[nodiscard]] std::string string() const override { return formatDuration(*t_); }
    [[nodiscard]] std::string typeName() const override { return "duration"; }

private:
    Duration* t_;
};

// Escapes only double quotes and backslashes; other bytes, including UTF-8 text, pass through as
// they are.
std::string quote(const std::string& s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

}  // namespace

bool parseDuration(std::string_view text, Duration& out, std::string& error)
{
    const std::string orig(text);
    // Set up front so that the plain failure returns below already carry a message; only a bad
    // unit replaces it with a more precise one.
    error = "time: invalid duration " + quote(orig);
    std::string_view s = text;
    bool neg = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        neg = s[0] == '-';
        s.remove_prefix(1);
    }
    // Zero is the one number allowed without a unit, with or without a sign.
    if (s == "0") {
        out = Duration(0);
        return true;
    }
    if (s.empty()) {
        return false;
    }
    // Accumulate in nanoseconds with overflow checks, as whole and fractional parts.
    uint64_t total = 0;
    // A negative int64 reaches one further than a positive one, so the allowed magnitude is 2^63
    // with a minus sign and 2^63 - 1 without.
    const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + (neg ? 1 : 0);
    // Each pass consumes one number with its unit and adds it to total: "1h30m" takes two passes,
    // 3600 s and then 1800 s.
    while (!s.empty()) {
        if (!(s[0] == '.' || (s[0] >= '0' && s[0] <= '9'))) {
            return false;
        }
        uint64_t whole = 0;
        size_t i = 0;
        bool digitsSeen = false;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            // Checked before multiplying, so that whole * 10 + 9 cannot wrap around.
            if (whole > (std::numeric_limits<uint64_t>::max() - 9) / 10) {
                return false;
            }
            whole = whole * 10 + static_cast<uint64_t>(s[i] - '0');
            ++i;
            digitsSeen = true;
        }
        uint64_t frac = 0;
        double scale = 1;
        if (i < s.size() && s[i] == '.') {
            ++i;
            while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
                // Digits that would overflow frac are skipped but still consumed. By then they are
                // worth far less than a nanosecond, even for hours.
                if (frac <= (std::numeric_limits<uint64_t>::max() - 9) / 10) {
                    frac = frac * 10 + static_cast<uint64_t>(s[i] - '0');
                    scale *= 10;
                }
                ++i;
                digitsSeen = true;
            }
        }
        // Digits on either side of the point are enough: ".5s" and "5.s" pass, ".s" does not.
        if (!digitsSeen) {
            return false;
        }
        // The unit runs up to the next digit or point. In "1h-2m" it is therefore "h-", which is
        // refused as unknown, so a sign can stand only at the very front.
        size_t u = i;
        while (u < s.size() && s[u] != '.' && !(s[u] >= '0' && s[u] <= '9')) {
            ++u;
        }
        const std::string_view unit = s.substr(i, u - i);
        uint64_t mult = 0;
        if (unit == "ns") {
            mult = 1;
        } else if (unit == "us" || unit == "\xC2\xB5s" || unit == "\xCE\xBCs") {
            // The micro prefix has two Unicode forms, the micro sign and the Greek letter mu; both
            // are matched by their UTF-8 bytes.
            mult = 1000;
        } else if (unit == "ms") {
            mult = 1000000;
        } else if (unit == "s") {
            mult = 1000000000ULL;
        } else if (unit == "m") {
            mult = 60ULL * 1000000000ULL;
        } else if (unit == "h") {
            mult = 3600ULL * 1000000000ULL;
        } else {
            error = unit.empty() ? "time: missing unit in duration " + quote(orig)
                                 : "time: unknown unit " + quote(std::string(unit)) + " in duration " + quote(orig);
            return false;
        }
        // Dividing the limit keeps whole * mult from overflowing. For hours the highest whole
        // number is 2562047.
        if (whole > limit / mult) {
            return false;
        }
        uint64_t v = whole * mult;
        if (frac > 0) {
            // For "1.5s" frac is 5 and scale is 10, giving 5 * 100000000 ns. The cast drops
            // anything below one nanosecond.
            v += static_cast<uint64_t>(static_cast<double>(frac) * (static_cast<double>(mult) / scale));
        }
        // v is compared first because limit - v is unsigned and would wrap if v were larger.
        if (v > limit || total > limit - v) {
            return false;
        }
        total += v;
        s.remove_prefix(u);
    }
    if (neg) {
        // A magnitude of 2^63 does not fit in int64_t, so the minimum is returned directly instead
        // of by negation.
        out = Duration(total == limit ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(total));
    } else {
        out = Duration(static_cast<int64_t>(total));
    }
    error.clear();
    return true;
}

std::string formatDuration(Duration d)
{
    int64_t ns = d.count();
    if (ns == 0) {
        return "0s";
    }
    const bool neg = ns < 0;
    // Negating the minimum int64_t would overflow; adding one before the negation and one after
    // it, as unsigned, avoids that.
    uint64_t u = neg ? static_cast<uint64_t>(-(ns + 1)) + 1 : static_cast<uint64_t>(ns);
    std::string out;
    // Splits off the lowest decimal digits as a fraction without trailing zeros and returns the
    // rest. 1500000000 with 9 digits gives ".5" and 1.
    auto fracText = [](uint64_t v, int digits) {
        std::string f;
        bool print = false;
        for (int i = 0; i < digits; ++i) {
            const auto digit = static_cast<char>('0' + v % 10);
            print = print || digit != '0';
            if (print) {
                f.insert(f.begin(), digit);
            }
            v /= 10;
        }
        return std::make_pair(f.empty() ? std::string() : "." + f, v);
    };
    if (u < 1000000000ULL) {
        if (u < 1000) {
            out = std::to_string(u) + "ns";
        } else if (u < 1000000) {
            auto [f, w] = fracText(u, 3);
            out = std::to_string(w) + f + "\xC2\xB5s";
        } else {
            auto [f, w] = fracText(u, 6);
            out = std::to_string(w) + f + "ms";
        }
    } else {
        auto [f, secsAll] = fracText(u, 9);
        const uint64_t secs = secsAll % 60;
        const uint64_t minsAll = secsAll / 60;
        // Seconds are printed even when zero, and so are minutes once there are hours: 90 minutes
        // becomes "1h30m0s".
        out = std::to_string(secs) + f + "s";
        if (minsAll > 0) {
            out = std::to_string(minsAll % 60) + "m" + out;
            if (minsAll / 60 > 0) {
                out = std::to_string(minsAll / 60) + "h" + out;
            }
        }
    }
    return neg ? "-" + out : out;
}

void FlagSet::String(const std::string& name, std::string* target, const std::string& def, const std::string& usage)
{
    *target = def;
    // owned_ keeps the adapter on the heap, so the raw pointer stored in flags_ stays valid when
    // either vector grows.
    owned_.push_back(std::make_unique<StringValue>(target));
    flags_.push_back({name, usage, def, owned_.back().get()});
}

void FlagSet::Bool(const std::string& name, bool* target, bool def, const std::string& usage)
{
    *target = def;
    owned_.push_back(std::make_unique<BoolValue>(target));
    flags_.push_back({name, usage, def ? "true" : "false", owned_.back().get()});
}

void FlagSet::DurationFlag(const std::string& name, Duration* target, Duration def, const std::string& usage)
{
    *target = def;
    owned_.push_back(std::make_unique<DurationValue>(target));
    flags_.push_back({name, usage, formatDuration(def), owned_.back().get()});
}

void FlagSet::Var(const std::string& name, FlagValue* value, const std::string& usage)
{
    // The default shown in the listing is the value's text at this moment, so the caller must set
    // any default before registering.
    flags_.push_back({name, usage, value->string(), value});
}

// The first match wins if a name was registered twice. The pointer is good only until another flag
// is added, which may move the vector's elements.
FlagSet::Flag* FlagSet::find(const std::string& name)
{
    for (auto& f : flags_) {
        if (f.name == name) {
            return &f;
        }
    }
    return nullptr;
}

void FlagSet::PrintDefaults(std::ostream& out) const
{
    std::vector<const Flag*> sorted;
    for (const auto& f : flags_) {
        sorted.push_back(&f);
    }
    // Sorting pointers leaves flags_ in registration order.
    std::sort(sorted.begin(), sorted.end(), [](const Flag* a, const Flag* b) { return a->name < b->name; });
    for (const Flag* f : sorted) {
        std::string line = "  -" + f->name;
        const std::string type = f->value->typeName();
        if (!type.empty()) {
            line += " " + type;
        }
        // Four characters is two spaces, a hyphen and a one-letter name without a type; only then
        // does the usage text fit on the same line.
        line += line.size() <= 4 ? "\t" : "\n    \t";
        line += f->usage;
        // Defaults are compared as text, and those that read as empty or zero are not printed.
        const bool zero = f->defValue.empty() || f->defValue == "false" || f->defValue == "0s" ||
                          f->defValue == "[]";
        if (!zero) {
            line += type == "string" ? " (default " + quote(f->defValue) + ")" : " (default " + f->defValue + ")";
        }
        out << line << "\n";
    }
}

void FlagSet::usage(std::ostream& err) const
{
    err << "Usage of " << name_ << ":\n";
    PrintDefaults(err);
}

update::Error FlagSet::fail(const std::string& message, std::ostream& err) const
{
    err << message << "\n";
    usage(err);
    return update::Error(message);
}

update::Error FlagSet::Parse(const std::vector<std::string>& args, std::ostream& err)
{
    // A failed Parse leaves Args() empty, but flags set before the bad argument keep their new
    // values.
    rest_.clear();
    size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" or an empty string counts as an ordinary argument and ends the flags.
        if (arg.size() < 2 || arg[0] != '-') {
            break;
        }
        size_t dashes = 1;
        if (arg[1] == '-') {
            dashes = 2;
            if (arg.size() == 2) {
                ++i;  // "--" ends the flags and is consumed
                break;
            }
        }
        std::string name = arg.substr(dashes);
        if (name.empty() || name[0] == '-' || name[0] == '=') {
            return fail("bad flag syntax: " + arg, err);
        }
        bool hasValue = false;
        std::string value;
        // Splits at the first "=", so "-a=b=c" has the value "b=c". "-a=" gives an explicit empty
        // value and does not take the next argument.
        if (const size_t eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            hasValue = true;
        }
        Flag* flag = find(name);
        if (flag == nullptr) {
            // Reached only when no such flag is registered, so a program can define its own "h" or
            // "help".
            if (name == "help" || name == "h") {
                usage(err);
                return update::Error("flag: help requested");
            }
            return fail("flag provided but not defined: -" + name, err);
        }
        if (flag->value->isBool()) {
            if (hasValue) {
                if (auto e = flag->value->set(value); !e.empty()) {
                    return fail("invalid boolean value " + quote(value) + " for -" + name + ": " + e, err);
                }
            } else {
                (void)flag->value->set("true");
            }
            continue;
        }
        if (!hasValue) {
            if (i + 1 >= args.size()) {
                return fail("flag needs an argument: -" + name, err);
            }
            // The next argument is taken as it stands, even if it begins with a hyphen; advancing
            // i keeps it from being parsed as a flag.
            value = args[++i];
        }
        if (auto e = flag->value->set(value); !e.empty()) {
            return fail("invalid value " + quote(value) + " for flag -" + name + ": " + e, err);
        }
    }
    // i now stands at the first argument not consumed, or at the end, which leaves rest_ empty.
    rest_.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    return {};
}

}  // namespace cli
