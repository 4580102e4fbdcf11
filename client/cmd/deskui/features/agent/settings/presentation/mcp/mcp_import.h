#pragma once

// Reading servers from a pasted "mcpServers" document. Nothing is added from the text directly:
// the user first sees each command line and endpoint the import would add, and confirms.

#include "features/agent/domain/capabilities/mcp_feature_gateway.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace features::agent {

struct ParsedMCPServer final {
  QString name;
  QString transport;  // "stdio", "sse" or "streamable_http"
  QString endpoint;   // the command for stdio, the URL otherwise
  QStringList args;
  QList<MCPConfigValue> env;      // sorted by key
  QList<MCPConfigValue> headers;  // sorted by key
  bool operator==(const ParsedMCPServer&) const = default;
};

// None when the text is not JSON or not an object with an object "mcpServers"; members that are
// not objects or have no endpoint are skipped.
[[nodiscard]] std::optional<QList<ParsedMCPServer>> parseStandardMCPJson(const QString& text);

// What the confirmation lists for one server: the command line (command and arguments) or the URL,
// then one line per environment variable ("NAME=value") and header ("Name: value"); a value under
// a name that reads as a credential (key, token, secret, password, auth…) is masked.
[[nodiscard]] QString mcpImportSummaryLine(const ParsedMCPServer& server);

[[nodiscard]] MCPServerAddition mcpAdditionFor(const ParsedMCPServer& server);

}  // namespace features::agent
