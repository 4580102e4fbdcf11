/*
 * Builds the texts that layers of errors chain together, keeping an inner error's kind in wrap()
 * and deriving it from errno in sysError().
 */
#include "update/error.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace update {

Error wrap(const std::string& prefix, const Error& inner)
{
    return Error(prefix + ": " + inner.text(), inner.kind() == Error::Kind::none ? Error::Kind::generic : inner.kind());
}

std::string errnoText(int err)
{
    std::string text = std::strerror(err);
    // "No such file" becomes "no such file" so that it reads well after a prefix; a text that
    // opens with two capitals is left as it is.
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' && (text.size() < 2 || !(text[1] >= 'A' && text[1] <= 'Z'))) {
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    }
    return text;
}

Error sysError(const std::string& op, const std::string& path, int err)
{
    return Error(op + " " + path + ": " + errnoText(err), err == ENOENT ? Error::Kind::notExist : Error::Kind::generic);
}

std::string format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    va_list copy;
    va_copy(copy, args);
    // The first pass only measures, and it uses up its va_list, hence the copy. A formatting
    // failure gives a negative count and so an empty string.
    const int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::vector<char> buf(static_cast<size_t>(n > 0 ? n : 0) + 1);
    std::vsnprintf(buf.data(), buf.size(), fmt, args);
    va_end(args);
    return std::string(buf.data(), static_cast<size_t>(n > 0 ? n : 0));
}

}  // namespace update
