/*
 * Shows one settings section of four explanatory rows, with layout and wording kept apart. The
 * constructor builds the section and its rows once, without any text; updatePage then writes the
 * titles and subtitles into those same widgets, so it can run repeatedly without rebuilding them.
 * Icons, rows and texts are matched by index alone.
 */
#include "features/settings/presentation/pages/developer_settings_page.h"

#include "core/theme/spacing.h"

#include "features/settings/presentation/settings_text.h"
#include "features/settings/presentation/widgets/settings_section_builder.h"

#include <QVBoxLayout>

using core::theme::Spacing;

namespace features::settings {

DeveloperSettingsPage::DeveloperSettingsPage(QWidget* parent) : SettingsPageFrame(0, parent) {
  setObjectName(QStringLiteral("developer_settings_page"));
  body()->setContentsMargins(Spacing::none, Spacing::md, Spacing::none, Spacing::xxl);
  section_ = new SettingsSection(QStringLiteral("tune"), bodyWidget());
  // The order must follow the texts in updatePage: "analytics" belongs to the scoring formula,
  // "warning_amber" to the next steps.
  const char* const icons[] = {"analytics", "feedback", "schedule", "warning_amber"};
  for (int i = 0; i < 4; ++i) {
    // Dividers go only between rows, so four rows get three.
    if (i > 0) {
      section_->addDivider();
    }
    rows_[i] = new SettingsTile(QString::fromLatin1(icons[i]), TileTone::primary, false, section_->card());
    section_->addRow(rows_[i]);
  }
  body()->addWidget(section_);
  // The stretch takes the spare height and keeps the section at the top.
  body()->addStretch(1);
}

void DeveloperSettingsPage::updatePage() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  setPageTitle(settings::tr(table, "settings.developer.title", "开发者设置"));
  section_->setTitle(settings::tr(table, "settings.developer.analysis_quality.title", "分析质量策略"));
  // One entry per row, title first and subtitle second; a new row needs the array sizes and both
  // loop bounds changed together.
  const QString texts[4][2] = {
      {settings::tr(table, "settings.developer.analysis_quality.current_formula", "当前评分公式"),
       settings::tr(table, "settings.developer.analysis_quality.current_formula.desc",
                    "质量分由模型置信度、证据覆盖度和用户反馈加权得出，满分 1.0。")},
      {settings::tr(table, "settings.developer.analysis_quality.feedback", "用户反馈"),
       settings::tr(table, "settings.developer.analysis_quality.feedback.desc",
                    "确认会提高该结果及同源结果的权重，否定会降低权重并记录原因。")},
      {settings::tr(table, "settings.developer.analysis_quality.decay", "时间衰减"),
       settings::tr(table, "settings.developer.analysis_quality.decay.desc",
                    "长期未被确认的结果权重会随时间缓慢下降，重新分析后恢复。")},
      {settings::tr(table, "settings.developer.analysis_quality.next_step", "后续计划"),
       settings::tr(table, "settings.developer.analysis_quality.next_step.desc",
                    "评分规则仍在调整中，此页只作说明，不提供修改入口。")},
  };
  for (int i = 0; i < 4; ++i) {
    rows_[i]->parts().setTitle(texts[i][0]);
    rows_[i]->parts().setSubtitle(texts[i][1]);
  }
}

}  // namespace features::settings
