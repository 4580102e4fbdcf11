/*
 * Turns pasted JSON into a list of servers, describes each one for the confirmation and converts
 * it into the addition to submit. The text is read twice: QJsonDocument supplies the values, then
 * a search over the raw text recovers the order in which the names were written. Arguments,
 * environment and headers are flattened to strings on the way. Masking happens in the summary
 * alone, so the addition carries the real values. The functions keep no state between calls.
 */
#include "features/agent/settings/presentation/mcp/mcp_import.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QRegularExpression>

#include <algorithm>
#include <limits>

#include <algorithm>

namespace features::agent {

namespace {

// Flattens a JSON value to the string a command line or header can carry; nested arrays and
// objects become compact JSON, and an undefined value gives a null string.
QString textOf(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Double: {
      const double d = value.toDouble();
      // Whole numbers are printed as integers: 1234567 stays "1234567", where the default format
      // of QString::number would give "1.23457e+06". Others get 17 significant digits, enough to
      // restore the same double.
      if (d == static_cast<double>(static_cast<qint64>(d))) return QString::number(static_cast<qint64>(d));
      return QString::number(d, 'g', 17);
    }
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Undefined: break;
  }
  return {};
}

// A value that is not an array counts as no arguments; a single string is not split into words.
QStringList stringList(const QJsonValue& value) {
  QStringList out;
  if (!value.isArray()) return out;
  for (const auto& item : value.toArray()) out.append(textOf(item));
  return out;
}

QList<MCPConfigValue> configValues(const QJsonValue& value) {
  QList<MCPConfigValue> out;
  if (!value.isObject()) return out;
  const auto object = value.toObject();
  for (auto it = object.begin(); it != object.end(); ++it) out.append({it.key(), textOf(it.value())});
  // ParsedMCPServer compares its lists element by element, so equality depends on this fixed
  // order.
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
  return out;
}

// A number, null or missing member gives nullopt, while an empty string is returned as present;
// the caller tests for both.
std::optional<QString> optionalString(const QJsonObject& object, const char* key) {
  const auto value = object.value(QLatin1String(key));
  if (!value.isString()) return std::nullopt;
  return value.toString();
}

// The document order of an object's members (QJsonObject sorts its keys).
QStringList memberOrder(const QString& json, const QJsonObject& servers) {
  QStringList order;
  // Members are found by their quoted names inside the "mcpServers" object; anything not
  // found that way keeps the sorted order after them.
  const qsizetype start = json.indexOf(QStringLiteral("\"mcpServers\""));
  QList<std::pair<qsizetype, QString>> found;
  for (auto it = servers.begin(); it != servers.end(); ++it) {
    // Serialising the name in a one-element array yields its escaped JSON form: git becomes
    // ["git"], and dropping the brackets leaves "git" with its quotes.
    const QByteArray quoted = QJsonDocument(QJsonArray{it.key()}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    // Only a key is followed by a colon.
    const QRegularExpression asKey(QRegularExpression::escape(QString::fromUtf8(quoted)) + QStringLiteral("\\s*:"));
    // Starting at "mcpServers" skips equal names earlier in the text; if that literal is absent,
    // the search covers the whole text.
    const auto match = asKey.match(json, start < 0 ? 0 : start);
    found.append({match.hasMatch() ? match.capturedStart() : std::numeric_limits<qsizetype>::max(), it.key()});
  }
  // Names not found share the maximum position, so they go last, and the stable sort keeps them in
  // key order.
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [pos, key] : found) order.append(key);
  return order;
}

}  // namespace

// An empty list differs from nullopt: the document had the right shape, but no member was usable.
std::optional<QList<ParsedMCPServer>> parseStandardMCPJson(const QString& text) {
  QJsonParseError error;
  const QByteArray bytes = text.toUtf8();
  const auto document = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  const auto servers = document.object().value(QStringLiteral("mcpServers"));
  if (!servers.isObject()) return std::nullopt;
  const auto object = servers.toObject();
  QList<ParsedMCPServer> out;
  for (const auto& name : memberOrder(text, object)) {
    const auto member = object.value(name);
    if (!member.isObject()) continue;
    const auto config = member.toObject();
    const auto type = optionalString(config, "type");
    const auto command = optionalString(config, "command");
    const auto url = optionalString(config, "url");
    ParsedMCPServer server;
    server.name = name;
    std::optional<QString> endpoint;
    // Only "sse" is decided by the type. Otherwise a url without a command means streamable HTTP,
    // and a command wins over a url when both are given.
    if (type == QStringLiteral("sse")) {
      server.transport = QStringLiteral("sse");
      endpoint = url;
    } else if (url && !command) {
      server.transport = QStringLiteral("streamable_http");
      endpoint = url;
    } else {
      server.transport = QStringLiteral("stdio");
      endpoint = command;
    }
    // Drops this member alone; the servers around it are still returned.
    if (!endpoint || endpoint->isEmpty()) continue;
    server.endpoint = *endpoint;
    server.args = stringList(config.value(QStringLiteral("args")));
    server.env = configValues(config.value(QStringLiteral("env")));
    server.headers = configValues(config.value(QStringLiteral("headers")));
    out.append(std::move(server));
  }
  return out;
}

namespace {

// A value under a name that reads as a credential is listed by its name only.
bool mcpImportValueIsSecret(const QString& name) {
  // Matched as substrings of the lower-cased name, so "GITHUB_TOKEN", "X-Api-Key" and
  // "Authorization" are all masked.
  static const QStringList marks{QStringLiteral("key"),    QStringLiteral("token"),  QStringLiteral("secret"),
                                 QStringLiteral("password"), QStringLiteral("passwd"), QStringLiteral("auth"),
                                 QStringLiteral("cookie"), QStringLiteral("credential")};
  const QString lower = name.toLower();
  return std::any_of(marks.begin(), marks.end(), [&](const QString& m) { return lower.contains(m); });
}

// The mask has a fixed length, so it does not reveal how long the value is or whether it is empty.
QString mcpImportShownValue(const MCPConfigValue& entry) {
  return mcpImportValueIsSecret(entry.key) ? QStringLiteral("••••••") : entry.value;
}

}  // namespace

QString mcpImportSummaryLine(const ParsedMCPServer& server) {
  QStringList lines;
  if (server.transport != u"stdio") {
    lines.append(server.endpoint);
  } else {
    QStringList parts{server.endpoint};
    parts.append(server.args);
    lines.append(parts.join(u' '));
  }
  // What the command runs with matters as much as the command (a PATH or LD_PRELOAD changes it).
  for (const MCPConfigValue& entry : server.env) lines.append(entry.key + QLatin1Char('=') + mcpImportShownValue(entry));
  for (const MCPConfigValue& entry : server.headers) {
    lines.append(entry.key + QStringLiteral(": ") + mcpImportShownValue(entry));
  }
  return lines.join(QLatin1Char('\n'));
}

// Takes the parsed values unmasked; the summary text must not be used as a source for them.
MCPServerAddition mcpAdditionFor(const ParsedMCPServer& server) {
  MCPServerAddition addition;
  addition.name = server.name;
  addition.transportType = server.transport;
  addition.endpoint = server.endpoint;
  addition.args = server.args;
  addition.env = server.env;
  addition.headers = server.headers;
  return addition;
}

}  // namespace features::agent
