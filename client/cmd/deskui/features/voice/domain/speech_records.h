#pragma once

// Client records of the speech and media protocol. The data layer maps every answer into these
// (unknown enum numbers become the zero value) and every request out of them, so that the state
// holders never see generated code. Messages that are compared byte for byte keep their
// deterministic encoding in `encoded`.

#include "core/services/public_failure.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace features::voice {

// The common error of an answer or an event: present means that the call or the event failed.
struct NodeError {
  int code = 0;
  // The public form, built from the whole error (its metadata names feature and space).
  std::shared_ptr<const core::services::CommonPublicFailure> failure;

  [[nodiscard]] core::services::CommonPublicFailure publicFailure() const;
  friend bool operator==(const NodeError& a, const NodeError& b) { return a.code == b.code; }
};

// A node error carrying only a code (built the way the wire mapping builds one).
[[nodiscard]] NodeError nodeError(int code);

// The profile an answer describes.
struct ProfileAuthority {
  QString profileId;
  quint64 generation = 0;
  friend bool operator==(const ProfileAuthority&, const ProfileAuthority&) = default;
};

// An argument a caller passed that the operation refuses; `name` names the argument.
class SpeechArgumentError final : public std::invalid_argument {
 public:
  SpeechArgumentError(QString name, const QString& message)
      : std::invalid_argument(message.toStdString()), name_(std::move(name)), message_(message) {}
  [[nodiscard]] const QString& name() const { return name_; }
  [[nodiscard]] const QString& message() const { return message_; }

 private:
  QString name_;
  QString message_;
};

}  // namespace features::voice
