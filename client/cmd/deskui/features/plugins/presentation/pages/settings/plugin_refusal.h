#pragma once

// One rule for a plugin worker that refuses a change (its answer's success flag false): the user
// reads the worker's own message when it gave one, else the page's text for a refusal without a
// reason. Shown only as plain text.

#include <QString>
#include <string>

namespace features::plugin_manager {

[[nodiscard]] inline QString pluginRefusalText(const QString& workerMessage, const QString& withoutReason) {
  const QString message = workerMessage.trimmed();
  return message.isEmpty() ? withoutReason : message;
}

[[nodiscard]] inline QString pluginRefusalText(const std::string& workerMessage, const QString& withoutReason) {
  return pluginRefusalText(QString::fromStdString(workerMessage), withoutReason);
}

}  // namespace features::plugin_manager
