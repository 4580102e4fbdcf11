/*
 * Turns the self profile's enum values into fixed names and checks a draft. normalized() builds a
 * cleaned copy and validate() judges that copy, so blanks around a text don't count against its
 * limit. Neither changes the draft itself.
 */
#include "features/account/identity/domain/self_profile.h"

#include "core/utils/text_rules.h"
#include "features/account/identity/domain/identity_text.h"

namespace features::identity {

const char* selfLanguagePolicyName(SelfLanguagePolicy policy) {
  return policy == SelfLanguagePolicy::explicitLanguage ? "explicit" : "automatic";
}

const char* selfExpertiseLevelName(SelfExpertiseLevel level) {
  switch (level) {
    case SelfExpertiseLevel::beginner:
      return "beginner";
    case SelfExpertiseLevel::intermediate:
      return "intermediate";
    case SelfExpertiseLevel::advanced:
      return "advanced";
    case SelfExpertiseLevel::expert:
      return "expert";
  }
  // Reached only by a value outside the enum, such as one cast from an integer; it falls back to
  // the draft's default level.
  return "intermediate";
}

const char* selfCommunicationPreferenceName(SelfCommunicationPreference preference) {
  switch (preference) {
    case SelfCommunicationPreference::balanced:
      return "balanced";
    case SelfCommunicationPreference::concise:
      return "concise";
    case SelfCommunicationPreference::detailed:
      return "detailed";
    case SelfCommunicationPreference::stepByStep:
      return "stepByStep";
  }
  return "balanced";
}

UserSelfProfileDraft UserSelfProfileDraft::normalized() const {
  UserSelfProfileDraft copy = *this;
  copy.commonName = core::utils::trimmed(commonName);
  copy.explicitLanguage = core::utils::trimmed(explicitLanguage);
  copy.timeZone = core::utils::trimmed(timeZone);
  copy.occupationRole = core::utils::trimmed(occupationRole);
  copy.selfDescription = normalizedMultiLine(selfDescription);
  return copy;
}

QString UserSelfProfileDraft::validate() const {
  const auto d = normalized();
  // The limit counts UTF-8 bytes, not characters: 42 Chinese characters of three bytes make 126
  // and pass, 43 make 129 and fail.
  if (invalidIdentityText(d.commonName, 128, false)) {
    return QStringLiteral("common_name");
  }
  // The language must agree with the policy. "zh-CN" under automatic is refused rather than
  // ignored, and a tag of blanks under explicit is trimmed to empty and refused.
  const bool languageOk = d.languagePolicy == SelfLanguagePolicy::explicitLanguage
                              ? !d.explicitLanguage.isEmpty() && !invalidIdentityText(d.explicitLanguage, 32, false)
                              : d.explicitLanguage.isEmpty();
  if (!languageOk) {
    return QStringLiteral("explicit_language");
  }
  if (invalidIdentityText(d.timeZone, 128, false)) {
    return QStringLiteral("time_zone");
  }
  if (invalidIdentityText(d.occupationRole, 256, false)) {
    return QStringLiteral("occupation_role");
  }
  // The only field checked with true: it may hold line breaks and tabs, though a bell character is
  // still refused.
  if (invalidIdentityText(d.selfDescription, 4096, true)) {
    return QStringLiteral("self_description");
  }
  return QString();
}

}  // namespace features::identity
