#include "core/access/unexpected_diagnostic_card.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace core::access {
namespace {

TEST(UnexpectedDiagnosticCard, ShowsTheInternalErrorIdUnderItsKeys) {
  UnexpectedDiagnosticCard card;
  EXPECT_EQ(card.objectName(), "diagnostics_status_card");
  const auto* code = card.findChild<QLabel*>(QStringLiteral("diagnostics_code"));
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(code->text(), "VT-2000");
  // Without a text table the keys themselves show: these texts have no fallbacks.
  QStringList texts;
  for (const auto* label : card.findChildren<QLabel*>()) {
    texts << label->text();
  }
  EXPECT_TRUE(texts.contains("settings.diagnostics.status.unavailable"));
  EXPECT_TRUE(texts.contains("settings.diagnostics.failure.internal"));
}

}  // namespace
}  // namespace core::access
