#pragma once

#include "core/services/profile_identity_scope.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace features::identity {

// The assistant's style; the order is the order the persona page lists them in.
enum class PersonaPreset { professional, warm, concise };

[[nodiscard]] const char* personaPresetName(PersonaPreset preset);

// The persona as the user edits it.
struct PersonaDraft {
  QString preferredUserAddress;
  QString assistantName;
  PersonaPreset preset = PersonaPreset::professional;
  QString customInstructions;

  friend bool operator==(const PersonaDraft&, const PersonaDraft&) = default;

  // Trims the short fields; the instructions get line feeds for every line break, then a trim.
  [[nodiscard]] PersonaDraft normalized() const;
  // The key of the first field outside the limits ("preferred_user_address", "assistant_name",
  // "custom_instructions"), or none. Does not normalise.
  [[nodiscard]] std::optional<QString> validate() const;
};

// The instructions as normalized() leaves them.
[[nodiscard]] QString normalizedInstructions(const QString& text);

// The user's edits over a newer persona: each field of edited that differs from basis (the persona
// the form was filled from) as edited has it, every other field as newest has it, so that what
// another place changed stays beside what the user changed. Compared normalised.
[[nodiscard]] PersonaDraft keepEditsOver(const PersonaDraft& basis, const PersonaDraft& edited, const PersonaDraft& newest);

// A persona as the node agent stored it. The digest is the agent's; the client only compares it.
struct PersonaSnapshot {
  core::services::ProfileIdentityScope scope;
  PersonaDraft draft;
  qint64 revision = 0;
  QByteArray digestSha256;
  QDateTime updatedAt;

  friend bool operator==(const PersonaSnapshot&, const PersonaSnapshot&) = default;
};

}  // namespace features::identity
