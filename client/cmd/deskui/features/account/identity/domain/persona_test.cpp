#include "features/account/identity/domain/persona.h"

#include <gtest/gtest.h>

namespace features::identity {
namespace {

TEST(PersonaDraft, NormalisingTrimsAndTurnsEveryLineBreakIntoALineFeed) {
  const PersonaDraft raw{QStringLiteral("  boss\t"), QStringLiteral("\u00a0Corvane "), PersonaPreset::warm,
                         QStringLiteral("\ufeff a\r\nb\rc \n")};
  const auto normal = raw.normalized();
  EXPECT_EQ(normal.preferredUserAddress, "boss");
  EXPECT_EQ(normal.assistantName, "Corvane");
  EXPECT_EQ(normal.preset, PersonaPreset::warm);
  EXPECT_EQ(normal.customInstructions, "a\nb\nc");
}

TEST(PersonaDraft, ValidateNamesTheFirstFieldOutsideItsLimits) {
  const PersonaDraft good{"", "Corvane", PersonaPreset::professional, "line one\n\tindented"};
  EXPECT_EQ(good.validate(), std::nullopt);
  const QString chinese128 = QString(42, QChar(0x4e2d)) + QStringLiteral("ab");  // 42 × 3 + 2 bytes
  EXPECT_EQ((PersonaDraft{chinese128, "n", PersonaPreset::concise, ""}).validate(), std::nullopt);

  struct Case {
    const char* name;
    PersonaDraft draft;
    const char* field;
  };
  for (const auto& c : std::initializer_list<Case>{
           {"address with a trailing blank", {"boss ", "n", {}, ""}, "preferred_user_address"},
           {"address of 129 bytes", {chinese128 + "x", "n", {}, ""}, "preferred_user_address"},
           {"address with a tab", {"a\tb", "n", {}, ""}, "preferred_user_address"},
           {"empty name", {"", "", {}, ""}, "assistant_name"},
           {"name of blanks", {"", "   ", {}, ""}, "assistant_name"},
           {"name with DEL", {"", QStringLiteral("a\u007fb"), {}, ""}, "assistant_name"},
           {"name with a line feed", {"", "a\nb", {}, ""}, "assistant_name"},
           {"instructions with a carriage return", {"", "n", {}, "a\rb"}, "custom_instructions"},
           {"instructions of 4097 bytes", {"", "n", {}, QString(4097, 'x')}, "custom_instructions"},
           {"both broken: the first wins", {" a", "", {}, ""}, "preferred_user_address"},
       }) {
    EXPECT_EQ(c.draft.validate(), QString::fromLatin1(c.field)) << c.name;
  }
  EXPECT_EQ((PersonaDraft{"", "n", {}, QString(4096, 'x')}).validate(), std::nullopt);
}

// What the user changed from the persona the form was filled from goes over the newer one; the
// rest is the newer one's. A field typed back to what it was, or only re-spaced, is no change.
TEST(PersonaDraft, TheUsersEditsGoOverANewerPersona) {
  const PersonaDraft basis{"", "Corvane", PersonaPreset::professional, "short"};
  const PersonaDraft newest{"Boss", "外部名字", PersonaPreset::warm, "elsewhere"};
  const struct {
    const char* name;
    PersonaDraft edited;
    PersonaDraft expected;
  } cases[] = {
      {"nothing edited", basis, newest},
      {"the address", {"老师", "Corvane", PersonaPreset::professional, "short"}, {"老师", "外部名字", PersonaPreset::warm, "elsewhere"}},
      {"the name and the preset", {"", "Mine", PersonaPreset::concise, "short"}, {"Boss", "Mine", PersonaPreset::concise, "elsewhere"}},
      {"re-spaced only", {"  ", " Corvane ", PersonaPreset::professional, "short\r\n"}, newest},
      {"the instructions", {"", "Corvane", PersonaPreset::professional, "long\r\nlines"}, {"Boss", "外部名字", PersonaPreset::warm, "long\nlines"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(keepEditsOver(basis, c.edited, newest), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace features::identity
