#pragma once

#include "core/services/profile_identity_scope.h"

#include <QString>

namespace features::identity {

enum class SelfLanguagePolicy { automatic, explicitLanguage };
enum class SelfExpertiseLevel { beginner, intermediate, advanced, expert };
enum class SelfCommunicationPreference { balanced, concise, detailed, stepByStep };

[[nodiscard]] const char* selfLanguagePolicyName(SelfLanguagePolicy policy);
[[nodiscard]] const char* selfExpertiseLevelName(SelfExpertiseLevel level);
[[nodiscard]] const char* selfCommunicationPreferenceName(SelfCommunicationPreference preference);

// What the user tells the agent about themselves.
struct UserSelfProfileDraft {
  bool contextEnabled = false;
  QString commonName;
  SelfLanguagePolicy languagePolicy = SelfLanguagePolicy::automatic;
  // A language tag such as "zh-CN"; empty unless the policy is explicit.
  QString explicitLanguage;
  // A zone name such as "Asia/Shanghai"; not checked against a zone list.
  QString timeZone;
  QString occupationRole;
  SelfExpertiseLevel expertiseLevel = SelfExpertiseLevel::intermediate;
  SelfCommunicationPreference communicationPreference = SelfCommunicationPreference::balanced;
  QString selfDescription;

  friend bool operator==(const UserSelfProfileDraft&, const UserSelfProfileDraft&) = default;

  [[nodiscard]] UserSelfProfileDraft normalized() const;
  // The code of the first invalid field of the normalised copy ("common_name",
  // "explicit_language", "time_zone", "occupation_role", "self_description"), or empty.
  [[nodiscard]] QString validate() const;
};

struct UserSelfProfileSnapshot {
  core::services::ProfileIdentityScope scope;
  UserSelfProfileDraft draft;
  qint64 revision = 0;

  friend bool operator==(const UserSelfProfileSnapshot&, const UserSelfProfileSnapshot&) = default;
};

}  // namespace features::identity
