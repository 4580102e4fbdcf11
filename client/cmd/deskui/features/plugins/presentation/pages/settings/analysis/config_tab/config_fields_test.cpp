// The chunk strategy field: what it offers for the stored number, and what a choice reports.

#include "features/plugins/presentation/pages/settings/analysis/config_tab/config_fields.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <memory>

namespace features::plugin_manager::analysis {
namespace {

// Builds a field for known and unknown stored numbers, checks the entry it selects, then fires
// each entry in turn. A known number such as 2 finds four entries; an unknown one such as 7 or -1
// finds a fifth that carries the number itself and is selected, yet is never reported as a
// strategy.
TEST(AnalysisConfigChunkModeField, ShowsTheStoredNumberAndReportsOnlyTheStrategiesItKnows) {
  const struct {
    int stored;
    int count;
    int shownData;
  } cases[] = {{0, 4, 0}, {2, 4, 2}, {3, 4, 3}, {7, 5, 7}, {-1, 5, -1}};
  for (const auto& c : cases) {
    ConfigChunkModeField field(QStringLiteral("切分策略"), c.stored, QString());
    QComboBox* combo = field.combo();
    ASSERT_EQ(combo->count(), c.count) << c.stored;
    EXPECT_EQ(combo->currentData().toInt(), c.shownData) << c.stored;
    std::vector<AnalysisChunkMode> reported;
    QObject::connect(&field, &ConfigChunkModeField::valueChanged, &field,
                     [&reported](AnalysisChunkMode mode) { reported.push_back(mode); });
    for (int i = 0; i < combo->count(); ++i) {
      // Emits the combo's own signal in place of a user's choice. With 7 stored this runs five
      // times and still expects four reports, so the extra entry must stay silent.
      emit combo->activated(i);
    }
    EXPECT_EQ(reported, (std::vector<AnalysisChunkMode>{AnalysisChunkMode::unspecified, AnalysisChunkMode::sentence,
                                                         AnalysisChunkMode::paragraph, AnalysisChunkMode::fixedSize}))
        << c.stored;
  }
  ConfigChunkModeField unknown(QStringLiteral("切分策略"), 9, QString());
  EXPECT_EQ(unknown.combo()->currentText(), QStringLiteral("9"));
}

}  // namespace
}  // namespace features::plugin_manager::analysis
