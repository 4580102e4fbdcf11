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

// ASCII-only case-insensitive search for a lower-case needle; much cheaper than a folding search.
bool containsAsciiNoCase(const QString& text, const char* needle) {
  const qsizetype n = qsizetype(std::strlen(needle));
  const QChar* data = text.constData();
  const qsizetype last = text.size() - n;
  for (qsizetype i = 0; i <= last; ++i) {
    qsizetype j = 0;
    for (; j < n; ++j) {
      ushort c = data[i + j].unicode();
      if (c >= 'A' && c <= 'Z') {
        c = ushort(c + 32);
      }
      if (c != ushort(needle[j])) {
        break;
      }
    }
    if (j == n) {
      return true;
    }
  }
  return false;
}

bool hasControl(const QString& text) {
  for (const QChar c : text) {
    const ushort u = c.unicode();
    if (u < 0x20 && u != '\t' && u != '\n' && u != '\r') {
      return true;
    }
  }
  return false;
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
  const Patterns& p = patterns();
  QString text = input;
  // Each step runs only where its pattern can start; the cheap checks keep ordinary
  // messages off the regular-expression engine.
  if (text.contains(QLatin1String("-----"))) {
    text.replace(p.privateKey, QStringLiteral("<private-key-redacted>"));
  }
  if (containsAsciiNoCase(text, "bearer") || containsAsciiNoCase(text, "basic")) {
    text.replace(p.authScheme, QStringLiteral("\\1 <redacted>"));
  }
  if (text.contains(QLatin1Char(':')) || text.contains(QLatin1Char('='))) {
    text.replace(p.namedSecret, QStringLiteral("\\1=<redacted>"));
  }
  text.replace(p.vendorCredential, QStringLiteral("<credential-redacted>"));
  if (text.contains(QLatin1String("eyJ"))) {
    text.replace(p.jwt, QStringLiteral("<token-redacted>"));
  }
  if (text.contains(QLatin1Char('/'))) {
    text.replace(p.unixPath, QStringLiteral("\\1<path-redacted>"));
  }
  if (text.contains(QLatin1String(":\\"))) {
    text.replace(p.windowsPath, QStringLiteral("<path-redacted>"));
  }
  if (hasControl(text)) {
    text.remove(p.control);
  }
  return text;
}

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
