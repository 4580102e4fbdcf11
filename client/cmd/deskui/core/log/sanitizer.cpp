#include "core/log/sanitizer.h"

#include <QRegularExpression>

#include <cxxabi.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <typeinfo>

namespace core::log {
namespace {

using Re = QRegularExpression;

struct Patterns {
  Re privateKey{R"(-----BEGIN [^\r\n]*?PRIVATE KEY-----[\s\S]*?-----END [^\r\n]*?PRIVATE KEY-----)",
                Re::CaseInsensitiveOption};
  Re authScheme{R"(\b(Bearer|Basic)\s+[A-Za-z0-9._~+/=-]+)", Re::CaseInsensitiveOption};
  Re namedSecret{
      R"(\b(api[_-]?key|access[_-]?token|refresh[_-]?token|private[_-]?key|client[_-]?secret|authorization|password|passwd|secret)\b\s*[:=]\s*(?:"[^"]*"|'[^']*'|[^\s,;]+))",
      Re::CaseInsensitiveOption};
  // Payment and AI keys (sk, rk, pk), code-hosting tokens (ghp, github_pat), team-chat
  // tokens (xoxb, xoxa, xoxp, xoxr, xoxs) and cloud API keys (AIza).
  Re vendorCredential{R"(\b(?:sk|rk|pk|ghp|github_pat|xox[baprs]|AIza)[A-Za-z0-9_-]{6,}\b)",
                      Re::CaseInsensitiveOption};
  Re jwt{R"(\beyJ[A-Za-z0-9_-]{8,}\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\b)"};
  Re unixPath{R"((^|[\s(])(?:file://)?/(?:Users|home|private|var|tmp|Volumes|mnt|data|root)(?:/[^\r\n,;)}\]]+)+)",
              Re::MultilineOption};
  Re windowsPath{R"(\b[A-Za-z]:\\[^\r\n,;)}\]]*)"};
  Re control{R"([\x{0}-\x{8}\x{B}\x{C}\x{E}-\x{1F}])"};

  Patterns() {
    for (Re* re : {&privateKey, &authScheme, &namedSecret, &vendorCredential, &jwt, &unixPath, &windowsPath,
                   &control}) {
      re->optimize();
    }
  }
};

const Patterns& patterns() {
  static const Patterns p;
  return p;
}

bool isAsciiWordChar(ushort c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

ushort asciiLower(ushort c) { return c >= 'A' && c <= 'Z' ? ushort(c + 32) : c; }

// Whether the ASCII needle stands at position i: exactly, or (for a lower-case needle) in any letter case.
bool startsWithAt(const QChar* data, qsizetype size, qsizetype i, const char* needle, bool anyCase) {
  for (qsizetype j = 0; needle[j] != '\0'; ++j) {
    if (i + j >= size) {
      return false;
    }
    const ushort c = data[i + j].unicode();
    if ((anyCase ? asciiLower(c) : c) != ushort(needle[j])) {
      return false;
    }
  }
  return true;
}

bool startsWithNoCase(const QChar* data, qsizetype size, qsizetype i, const char* needle) {
  return startsWithAt(data, size, i, needle, true);
}

bool startsWithExactly(const QChar* data, qsizetype size, qsizetype i, const char* needle) {
  return startsWithAt(data, size, i, needle, false);
}

// The rules whose pattern could match somewhere in a text. Each flag is a necessary condition
// of its pattern (never stricter), so a rule left out cannot have matched; and no replacement
// inserts what another rule looks for, so the flags of the original text hold for every step.
enum Rule : unsigned {
  kPrivateKey = 1u << 0,
  kAuthScheme = 1u << 1,
  kAssignment = 1u << 2,  // ':' or '='
  kSecretWord = 1u << 3,  // a part of every secret name
  kVendor = 1u << 4,
  kJwt = 1u << 5,
  kUnixPath = 1u << 6,
  kWindowsPath = 1u << 7,
  kControl = 1u << 8,
};

// At a word start: a vendor prefix followed by at least six key characters.
bool vendorCandidateAt(const QChar* data, qsizetype size, qsizetype i) {
  static constexpr const char* kPrefixes[] = {"sk", "rk", "pk", "ghp", "github_pat", "xoxb", "xoxa",
                                              "xoxp", "xoxr", "xoxs", "aiza"};
  for (const char* prefix : kPrefixes) {
    if (!startsWithNoCase(data, size, i, prefix)) {
      continue;
    }
    qsizetype j = i + qsizetype(std::strlen(prefix));
    int run = 0;
    while (j < size && run < 6 && (isAsciiWordChar(data[j].unicode()) || data[j] == QLatin1Char('-'))) {
      ++j;
      ++run;
    }
    if (run >= 6) {
      return true;
    }
  }
  return false;
}

bool unixRootAt(const QChar* data, qsizetype size, qsizetype i) {
  static constexpr const char* kRoots[] = {"Users", "home", "private", "var", "tmp", "Volumes", "mnt", "data", "root"};
  for (const char* root : kRoots) {
    if (startsWithExactly(data, size, i, root)) {
      return true;
    }
  }
  return false;
}

// What a character can start, for the one pass of candidateRules.
enum Trigger : unsigned char {
  kNoTrigger,
  kControlChar,
  kDash,
  kColon,
  kEquals,
  kSlash,
  kLetterB,       // Bearer, Basic
  kLetterE,       // eyJ
  kVendorLetter,  // a vendor prefix's first letter, at a word start
};

struct TriggerTable {
  unsigned char trigger[128] = {};
  bool word[128] = {};
  constexpr TriggerTable() {
    for (int c = 0; c < 0x20; ++c) {
      trigger[c] = (c == '\t' || c == '\n' || c == '\r') ? kNoTrigger : kControlChar;
    }
    for (int c = 0; c < 128; ++c) {
      word[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    }
    trigger[int('-')] = kDash;
    trigger[int(':')] = kColon;
    trigger[int('=')] = kEquals;
    trigger[int('/')] = kSlash;
    trigger[int('b')] = trigger[int('B')] = kLetterB;
    trigger[int('e')] = kLetterE;
    for (const char c : {'s', 'r', 'p', 'g', 'x', 'a'}) {
      trigger[int(c)] = trigger[int(c - 32)] = kVendorLetter;
    }
  }
};
constexpr TriggerTable kTriggers;

// Every secret name holds one of these: api_key, private_key (key), access_token,
// refresh_token (token), client_secret, secret (secret), password, passwd (pass), authorization.
bool hasSecretWord(const QChar* data, qsizetype size) {
  static constexpr const char* kSecretParts[] = {"key", "token", "secret", "pass", "authorization"};
  for (qsizetype i = 0; i < size; ++i) {
    const ushort lower = asciiLower(data[i].unicode());
    for (const char* part : kSecretParts) {
      if (lower == ushort(part[0]) && startsWithNoCase(data, size, i, part)) {
        return true;
      }
    }
  }
  return false;
}

// One pass over the text, looking closer only at the few characters that can start a pattern;
// most log lines come out with no flag and skip every pattern.
unsigned candidateRules(const QString& text) {
  const QChar* data = text.constData();
  const qsizetype size = text.size();
  unsigned rules = 0;
  bool afterWordChar = false;
  for (qsizetype i = 0; i < size; ++i) {
    const ushort c = data[i].unicode();
    if (c >= 0x80) {
      afterWordChar = false;
      continue;
    }
    switch (kTriggers.trigger[c]) {
      case kNoTrigger:
        break;
      case kControlChar:
        rules |= kControl;
        break;
      case kDash:
        if (startsWithExactly(data, size, i, "-----")) {
          rules |= kPrivateKey;
        }
        break;
      case kColon:
        rules |= kAssignment;
        if (i + 1 < size && data[i + 1] == QLatin1Char('\\')) {
          rules |= kWindowsPath;
        }
        break;
      case kEquals:
        rules |= kAssignment;
        break;
      case kSlash:
        if (unixRootAt(data, size, i + 1)) {
          rules |= kUnixPath;
        }
        break;
      case kLetterB:
        if (startsWithNoCase(data, size, i, "bearer") || startsWithNoCase(data, size, i, "basic")) {
          rules |= kAuthScheme;
        }
        break;
      case kLetterE:
        if (startsWithExactly(data, size, i, "eyJ")) {
          rules |= kJwt;
        }
        break;
      case kVendorLetter:
        if (!afterWordChar && vendorCandidateAt(data, size, i)) {
          rules |= kVendor;
        }
        break;
      default:
        break;
    }
    afterWordChar = kTriggers.word[c];
  }
  // A secret name matters only before a ':' or '='.
  if ((rules & kAssignment) && hasSecretWord(data, size)) {
    rules |= kSecretWord;
  }
  return rules;
}

QString demangle(const char* mangled) {
  int status = 0;
  const std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                    std::free);
  QString text = QString::fromUtf8(status == 0 && name ? name.get() : mangled);
  return text.replace(QStringLiteral("::"), QStringLiteral("."));
}

}  // namespace

QString redactLogText(const QString& input) {
  const unsigned rules = candidateRules(input);
  if (rules == 0 || rules == kAssignment || rules == kSecretWord) {
    return input;  // nothing any pattern could match: no copy, no regular expression
  }
  const Patterns& p = patterns();
  QString text = input;
  if (rules & kPrivateKey) {
    text.replace(p.privateKey, QStringLiteral("<private-key-redacted>"));
  }
  if (rules & kAuthScheme) {
    text.replace(p.authScheme, QStringLiteral("\\1 <redacted>"));
  }
  if ((rules & kAssignment) && (rules & kSecretWord)) {
    text.replace(p.namedSecret, QStringLiteral("\\1=<redacted>"));
  }
  if (rules & kVendor) {
    text.replace(p.vendorCredential, QStringLiteral("<credential-redacted>"));
  }
  if (rules & kJwt) {
    text.replace(p.jwt, QStringLiteral("<token-redacted>"));
  }
  if (rules & kUnixPath) {
    text.replace(p.unixPath, QStringLiteral("\\1<path-redacted>"));
  }
  if (rules & kWindowsPath) {
    text.replace(p.windowsPath, QStringLiteral("<path-redacted>"));
  }
  if (rules & kControl) {
    text.remove(p.control);
  }
  return text;
}

namespace detail {

QString redactWithEveryPattern(const QString& input) {
  const Patterns& p = patterns();
  QString text = input;
  text.replace(p.privateKey, QStringLiteral("<private-key-redacted>"));
  text.replace(p.authScheme, QStringLiteral("\\1 <redacted>"));
  text.replace(p.namedSecret, QStringLiteral("\\1=<redacted>"));
  text.replace(p.vendorCredential, QStringLiteral("<credential-redacted>"));
  text.replace(p.jwt, QStringLiteral("<token-redacted>"));
  text.replace(p.unixPath, QStringLiteral("\\1<path-redacted>"));
  text.replace(p.windowsPath, QStringLiteral("<path-redacted>"));
  text.remove(p.control);
  return text;
}

}  // namespace detail

QString sanitizeLogText(const std::optional<QString>& input) {
  if (!input) {
    return {};
  }
  QString text = redactLogText(*input);
  if (text.size() > kLogTextLimit) {
    text.truncate(kLogTextLimit);
    text.append(QStringLiteral("…<truncated>"));
  }
  return text;
}

QString safeLogErrorType(const QString& typeName) {
  if (typeName.isEmpty() || typeName.size() > 160) {
    return QStringLiteral("UnknownError");
  }
  for (const QChar c : typeName) {
    const ushort u = c.unicode();
    const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' ||
                    u == '<' || u == '>' || u == '.' || u == ',' || u == ' ';
    if (!ok) {
      return QStringLiteral("UnknownError");
    }
  }
  return typeName;
}

QString errorTypeName(const std::exception& error) { return demangle(typeid(error).name()); }

QString errorTypeName(const std::exception_ptr& error) {
  if (!error) {
    return QStringLiteral("UnknownError");
  }
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return errorTypeName(e);
  } catch (...) {
    const std::type_info* type = abi::__cxa_current_exception_type();
    return type != nullptr ? demangle(type->name()) : QStringLiteral("UnknownError");
  }
}

}  // namespace core::log
