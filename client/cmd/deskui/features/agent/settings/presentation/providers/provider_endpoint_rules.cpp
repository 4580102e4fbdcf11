/*
 * Parses provider endpoints strictly and decides which error key, if any, a form field shows. The
 * functions keep no state; each works only on its arguments. parseProviderEndpointUri() splits the
 * text and checks each part against its own character set, and the rules below it compare
 * authorities and require https where a credential would travel to a host other than loopback.
 * providerEndpointFieldErrorKey() ties them together, checking the form of the address before the
 * credential rules. Results are translation keys, with nullopt meaning no error.
 */
#include "features/agent/settings/presentation/providers/provider_endpoint_rules.h"

#include <QStringList>

namespace features::agent {

namespace {

bool isAlpha(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isHex(QChar c) { return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }
bool isUnreserved(QChar c) {
  return isAlpha(c) || isDigit(c) || c == u'-' || c == u'.' || c == u'_' || c == u'~';
}
bool isSubDelim(QChar c) { return QStringView(u"!$&'()*+,;=").contains(c); }

// Every character is allowed by `plain` or starts a complete percent escape.
template <class Allowed>
bool matches(QStringView text, Allowed plain) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'%') {
      // Both hex digits must lie inside the text: "%41" passes, while "%4" at the end fails here
      // before anything is read past it.
      if (i + 2 >= text.size()) return false;
      if (!isHex(text[i + 1]) || !isHex(text[i + 2])) return false;
      i += 2;
      continue;
    }
    if (!plain(c)) return false;
  }
  return true;
}

bool isPchar(QChar c) { return isUnreserved(c) || isSubDelim(c) || c == u':' || c == u'@'; }

bool validScheme(QStringView scheme) {
  if (scheme.isEmpty() || !isAlpha(scheme[0])) return false;
  for (QChar c : scheme) {
    if (!isAlpha(c) && !isDigit(c) && c != u'+' && c != u'-' && c != u'.') return false;
  }
  return true;
}

bool validDecOctet(QStringView text) {
  // At most three digits, so toInt() cannot overflow. A leading zero is refused below: "0" passes,
  // "01" does not.
  if (text.isEmpty() || text.size() > 3) return false;
  for (QChar c : text) {
    if (!isDigit(c)) return false;
  }
  if (text.size() > 1 && text[0] == u'0') return false;
  return text.toInt() <= 255;
}

bool validIpv4(QStringView text) {
  const auto parts = text.split(u'.');
  if (parts.size() != 4) return false;
  for (const auto& part : parts) {
    if (!validDecOctet(part)) return false;
  }
  return true;
}

// Counts the 16-bit pieces of one side of "::"; -1 when a piece is malformed.
int ipv6Pieces(QStringView side, bool mayEndInIpv4) {
  if (side.isEmpty()) return 0;
  const auto groups = side.split(u':');
  int count = 0;
  for (qsizetype i = 0; i < groups.size(); ++i) {
    const QStringView group = groups[i];
    if (mayEndInIpv4 && i == groups.size() - 1 && group.contains(u'.')) {
      if (!validIpv4(group)) return -1;
      count += 2;
      continue;
    }
    if (group.isEmpty() || group.size() > 4) return -1;
    for (QChar c : group) {
      if (!isHex(c)) return -1;
    }
    ++count;
  }
  return count;
}

// The IPv6address rule of the URI grammar; zone ids and future address forms are not part of it.
bool validIpv6(QStringView literal) {
  const qsizetype gap = literal.indexOf(u"::");
  // Without "::" all eight pieces have to be written out.
  if (gap < 0) return ipv6Pieces(literal, true) == 8;
  // Searching from gap + 1 also catches overlapping colons, so ":::" is refused like two separate
  // gaps.
  if (literal.indexOf(u"::", gap + 1) >= 0) return false;
  // An IPv4 tail is allowed only on the right, since the left side never ends the address. The gap
  // stands for at least one piece, hence at most 7 others: "::1" gives 0 + 1, and "::" alone gives
  // 0.
  const int left = ipv6Pieces(literal.left(gap), false);
  const int right = ipv6Pieces(literal.mid(gap + 2), true);
  return left >= 0 && right >= 0 && left + right <= 7;
}

// Tells "no port" from "bad port": both return nullopt, but only the bad one clears `ok`. Empty
// digits, as in "host:", count as no port. The five-digit limit keeps toInt() in range before the
// check against 65535.
std::optional<int> readPort(QStringView digits, bool& ok) {
  ok = true;
  if (digits.isEmpty()) return std::nullopt;
  if (digits.size() > 5) {
    ok = false;
    return std::nullopt;
  }
  for (QChar c : digits) {
    if (!isDigit(c)) {
      ok = false;
      return std::nullopt;
    }
  }
  const int value = digits.toInt();
  if (value > 65535) {
    ok = false;
    return std::nullopt;
  }
  return value;
}

bool parseAuthority(QStringView authority, ProviderEndpointUri& uri) {
  // Splits at the first "@"; a second one would land in the host, where it is not allowed, and
  // fail the parse.
  const qsizetype at = authority.indexOf(u'@');
  if (at >= 0) {
    const QStringView info = authority.left(at);
    if (!matches(info, [](QChar c) { return isUnreserved(c) || isSubDelim(c) || c == u':'; })) return false;
    uri.userInfo = info.toString();
    authority = authority.mid(at + 1);
  }
  QStringView portText;
  bool portWritten = false;
  // Brackets have to be handled before looking for a port, because an IPv6 literal contains colons
  // itself. The host is stored without them, so "[::1]:8080" gives host "::1" and port 8080.
  if (authority.startsWith(u'[')) {
    const qsizetype close = authority.indexOf(u']');
    if (close < 0) return false;
    const QStringView literal = authority.mid(1, close - 1);
    if (!validIpv6(literal)) return false;
    uri.host = literal.toString();
    const QStringView rest = authority.mid(close + 1);
    if (!rest.isEmpty()) {
      if (rest[0] != u':') return false;
      portText = rest.mid(1);
      portWritten = true;
    }
  } else {
    const qsizetype colon = authority.indexOf(u':');
    const QStringView host = colon < 0 ? authority : authority.left(colon);
    // A colon can't be part of an unbracketed host, so the first one starts the port. An empty
    // host passes here; the field check refuses it.
    if (!matches(host, [](QChar c) { return isUnreserved(c) || isSubDelim(c); })) return false;
    uri.host = host.toString();
    if (colon >= 0) {
      portText = authority.mid(colon + 1);
      portWritten = true;
    }
  }
  if (portWritten) {
    bool ok = false;
    uri.port = readPort(portText, ok);
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::optional<ProviderEndpointUri> parseProviderEndpointUri(const QString& text) {
  for (QChar c : text) {
    // The grammar is ASCII without blanks or controls; nothing is escaped on the caller's behalf.
    if (c.unicode() <= 0x20 || c.unicode() >= 0x7f) return std::nullopt;
  }
  const QStringView all(text);
  const qsizetype colon = all.indexOf(u':');
  // A scheme is required, but an authority is not. "localhost:8080" parses with scheme "localhost"
  // and path "8080", which is why callers must test hasAuthority.
  if (colon <= 0) return std::nullopt;
  const QStringView scheme = all.left(colon);
  if (!validScheme(scheme)) return std::nullopt;
  ProviderEndpointUri uri;
  uri.scheme = scheme.toString().toLower();

  QStringView rest = all.mid(colon + 1);
  // The fragment is cut off before the query because it may itself contain "?". In "/a#b?c" there
  // is a fragment "b?c" and no query.
  const qsizetype hash = rest.indexOf(u'#');
  if (hash >= 0) {
    uri.hasFragment = true;
    if (!matches(rest.mid(hash + 1), [](QChar c) { return isPchar(c) || c == u'/' || c == u'?'; })) {
      return std::nullopt;
    }
    rest = rest.left(hash);
  }
  const qsizetype question = rest.indexOf(u'?');
  if (question >= 0) {
    uri.hasQuery = true;
    if (!matches(rest.mid(question + 1), [](QChar c) { return isPchar(c) || c == u'/' || c == u'?'; })) {
      return std::nullopt;
    }
    rest = rest.left(question);
  }
  if (rest.startsWith(u"//")) {
    uri.hasAuthority = true;
    rest = rest.mid(2);
    const qsizetype slash = rest.indexOf(u'/');
    const QStringView authority = slash < 0 ? rest : rest.left(slash);
    if (!parseAuthority(authority, uri)) return std::nullopt;
    rest = slash < 0 ? QStringView() : rest.mid(slash);
  }
  if (!matches(rest, [](QChar c) { return isPchar(c) || c == u'/'; })) return std::nullopt;
  uri.path = rest.toString();
  return uri;
}

// Makes spellings of one host comparable: "Example.COM." becomes "example.com". Only one trailing
// dot is removed.
QString normalizeProviderHost(const QString& host) {
  QString out = host.trimmed().toLower();
  if (out.endsWith(u'.')) out.chop(1);
  return out;
}

bool isLoopbackProviderHost(const QString& host) {
  const QString normalized = normalizeProviderHost(host);
  if (normalized == u"localhost" || normalized == u"::1") return true;
  // The whole 127.x.x.x block counts, but each part must be a number up to 255. A name such as
  // "127.0.0.com" is therefore not taken for loopback.
  const QStringList parts = normalized.split(u'.');
  if (parts.size() != 4 || parts[0] != u"127") return false;
  for (const QString& part : parts) {
    if (part.isEmpty() || part.size() > 3) return false;
    for (QChar c : part) {
      if (!isDigit(c)) return false;
    }
    if (part.toInt() > 255) return false;
  }
  return true;
}

int providerEffectivePort(const ProviderEndpointUri& uri) {
  if (uri.port) return *uri.port;
  return uri.scheme.toLower() == u"https" ? 443 : 80;
}

// Compares scheme, host and effective port only; a changed path still counts as the same
// authority. If either text doesn't parse or has no authority the answer is false, which makes the
// credential rule ask for the key again.
bool sameProviderEndpointAuthority(const QString& first, const QString& second) {
  const auto a = parseProviderEndpointUri(first.trimmed());
  const auto b = parseProviderEndpointUri(second.trimmed());
  if (!a || !b || !a->hasAuthority || !b->hasAuthority) return false;
  return a->scheme.compare(b->scheme, Qt::CaseInsensitive) == 0 &&
         normalizeProviderHost(a->host) == normalizeProviderHost(b->host) &&
         providerEffectivePort(*a) == providerEffectivePort(*b);
}

// Applies only when a credential is involved, typed now or stored. An endpoint that can't be
// parsed gives no error here, since the field check reports that itself.
std::optional<QString> providerEndpointSecurityErrorKey(const QString& apiKey, const QString& endpoint,
                                                        const QString& providerKind, bool hasStoredCredential,
                                                        const std::optional<QString>& originalEndpoint) {
  Q_UNUSED(providerKind);
  const QString trimmed = endpoint.trimmed();
  const auto uri = parseProviderEndpointUri(trimmed);
  if (!uri || !uri->hasAuthority) return std::nullopt;
  const bool keyTyped = !apiKey.trimmed().isEmpty();
  if (!keyTyped && !hasStoredCredential) return std::nullopt;
  if (hasStoredCredential && !keyTyped && originalEndpoint &&
      !sameProviderEndpointAuthority(*originalEndpoint, trimmed)) {
    return QStringLiteral("settings.provider.credential_reentry_required");
  }
  // Plain http would send the key unencrypted, so it is accepted only for a loopback host.
  if (uri->scheme == u"http" && !isLoopbackProviderHost(uri->host)) {
    return QStringLiteral("settings.provider.endpoint_https_required_with_key");
  }
  return std::nullopt;
}

std::optional<QString> providerEndpointFieldErrorKey(const std::optional<QString>& text,
                                                     const ProviderEndpointFieldContext& context) {
  const QString trimmed = text.value_or(QString()).trimmed();
  // A blank endpoint is an error only where the context requires one; otherwise no further rule
  // applies.
  if (trimmed.isEmpty()) {
    if (context.endpointRequired) return QStringLiteral("settings.provider.endpoint_required");
    return std::nullopt;
  }
  const auto uri = parseProviderEndpointUri(trimmed);
  // Has to come before the credential rules, which stay silent on text they can't parse. User
  // info, query and fragment are refused even when well formed.
  if (!uri || !uri->hasAuthority || uri->host.isEmpty() || uri->userInfo || uri->hasQuery || uri->hasFragment ||
      (uri->scheme != u"http" && uri->scheme != u"https")) {
    return QStringLiteral("settings.provider.endpoint_invalid");
  }
  if (const auto key = providerEndpointSecurityErrorKey(context.apiKey, trimmed, context.providerKind,
                                                       context.hasStoredCredential, context.originalEndpoint)) {
    return key;
  }
  // A key group needs https as well, even when no key is typed or stored and the check above
  // therefore found nothing.
  if (context.usesKeyGroup && uri->scheme == u"http" && !isLoopbackProviderHost(uri->host)) {
    return QStringLiteral("settings.provider.endpoint_https_required_with_key");
  }
  return std::nullopt;
}

// Ids listed here each have their own label in providerCredentialIdLabel(); one added only here
// would show the general label.
bool providerRequiresCredentialId(const QString& presetId) {
  return presetId == u"youdao_translation" || presetId == u"baidu_translation" || presetId == u"alibaba_translation";
}

ProviderFieldLabel providerCredentialIdLabel(const QString& presetId) {
  if (presetId == u"youdao_translation") return {"settings.provider.youdao_app_key", "App Key *"};
  if (presetId == u"baidu_translation") return {"settings.provider.baidu_app_id", "App ID *"};
  if (presetId == u"alibaba_translation") return {"settings.provider.alibaba_access_key_id", "AccessKey ID *"};
  return {"settings.provider.credential_id", "Credential ID *"};
}

std::optional<QString> providerCredentialIdErrorKey(const std::optional<QString>& text) {
  if (text.value_or(QString()).trimmed().isEmpty()) return QStringLiteral("settings.provider.credential_id_required");
  return std::nullopt;
}

bool providerShowsServiceRegion(const QString& presetId) { return presetId == u"microsoft_translator"; }

}  // namespace features::agent
