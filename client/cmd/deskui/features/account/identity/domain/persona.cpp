/*
 * Normalises, checks and merges persona drafts. normalized() brings a draft to its stored form and
 * validate() accepts no other, so a caller normalises first. keepEditsOver() compares normalised
 * copies, so outer whitespace or another style of line break does not count as an edit.
 */
#include "features/account/identity/domain/persona.h"

#include "core/utils/text_rules.h"
#include "features/account/identity/domain/identity_text.h"

namespace features::identity {

namespace {

constexpr qsizetype kMaxShortFieldBytes = 128;
constexpr qsizetype kMaxInstructionBytes = 4096;

// A persona's texts must already be in their stored form: trimmed, within bytes, no controls.
bool withinLimits(const QString& text, bool mayBeEmpty, qsizetype maxBytes, bool multiLine) {
  if (core::utils::trimmed(text) != text || (!mayBeEmpty && text.isEmpty())) {
    return false;
  }
  return !invalidIdentityText(text, maxBytes, multiLine);
}

}  // namespace

const char* personaPresetName(PersonaPreset preset) {
  switch (preset) {
    case PersonaPreset::professional:
      return "professional";
    case PersonaPreset::warm:
      return "warm";
    case PersonaPreset::concise:
      return "concise";
  }
  return "professional";
}

QString normalizedInstructions(const QString& text) { return normalizedMultiLine(text); }

PersonaDraft PersonaDraft::normalized() const {
  return PersonaDraft{core::utils::trimmed(preferredUserAddress), core::utils::trimmed(assistantName), preset,
                      normalizedInstructions(customInstructions)};
}

// With assistantName "A" in basis, "B" in edited and "C" in newest, the result is "B"; if edited
// still has "A", it is "C". Each field is taken whole, so two changes to the instructions are not
// merged line by line.
PersonaDraft keepEditsOver(const PersonaDraft& basis, const PersonaDraft& edited, const PersonaDraft& newest) {
  const PersonaDraft before = basis.normalized();
  const PersonaDraft mine = edited.normalized();
  PersonaDraft out = newest.normalized();
  if (mine.preferredUserAddress != before.preferredUserAddress) out.preferredUserAddress = mine.preferredUserAddress;
  if (mine.assistantName != before.assistantName) out.assistantName = mine.assistantName;
  if (mine.preset != before.preset) out.preset = mine.preset;
  if (mine.customInstructions != before.customInstructions) out.customInstructions = mine.customInstructions;
  return out;
}

std::optional<QString> PersonaDraft::validate() const {
  if (!withinLimits(preferredUserAddress, true, kMaxShortFieldBytes, false)) {
    return QStringLiteral("preferred_user_address");
  }
  // The one field that must not be empty.
  if (!withinLimits(assistantName, false, kMaxShortFieldBytes, false)) {
    return QStringLiteral("assistant_name");
  }
  // A carriage return is refused even here, which is why normalized() turns it into a line feed
  // beforehand.
  if (!withinLimits(customInstructions, true, kMaxInstructionBytes, true)) {
    return QStringLiteral("custom_instructions");
  }
  return std::nullopt;
}

}  // namespace features::identity
