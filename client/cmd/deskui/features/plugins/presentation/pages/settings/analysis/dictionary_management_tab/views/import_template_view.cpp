/*
 * Shows the rules of the txt import format above a framed preview of the template text. The
 * constructor lays out the heading, the rules and an empty slot; updateView then fills that slot
 * from the watched template provider. The slot goes from shimmer lines to either the text or a
 * failure line, and shown_ remembers which stage it has reached, so repeated updates do not
 * rebuild it.
 */
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/views/import_template_view.h"

#include <QBoxLayout>
#include <QFontDatabase>
#include <QLabel>

#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/shimmer_loading.h"
#include "core/widgets/page_parts.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/import_template.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/views/dictionary_view_kit.h"
#include "features/plugins/presentation/plugin_style.h"

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager::analysis {

using core::theme::TextRole;

// Texts are looked up through context and set once here; updateView later touches nothing but
// box_.
ImportTemplateView::ImportTemplateView(QWidget* context, QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("analysis_dictionary_template_view"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::md);
  auto* heading = core::widgets::pageLabel(dictText(context, "plugin_manager.dictionary.template_heading", "词典导入格式：纯文本（TXT）"),
                          TextRole::titleSmall, this);
  column->addWidget(heading);
  // The rules appear in the order of this list, each key paired with its fallback text.
  for (const auto& [key, fallback] : {std::pair{"plugin_manager.dictionary.template_rule_one_word", "• 每行一个单词"},
                                      std::pair{"plugin_manager.dictionary.template_rule_blank", "• 空行会被自动忽略"},
                                      std::pair{"plugin_manager.dictionary.template_rule_comment", "• 以 # 开头的行为注释"},
                                      std::pair{"plugin_manager.dictionary.template_rule_dedupe", "• 自动去除重复词条"}}) {
    column->addWidget(core::widgets::pageLabel(dictText(context, key, fallback), TextRole::bodySmall, this, "muted"));
  }
  column->addSpacing(4);
  column->addWidget(core::widgets::pageLabel(dictText(context, "plugin_manager.dictionary.template_content", "模板文件内容："),
                            TextRole::labelMedium, this));
  // The frame gets its colours as a function of the widget, so they are read from the scheme in
  // effect for that widget instead of being fixed here.
  auto* frame = new RoundedBox(
      [](const QWidget* w) {
        const auto& s = core::theme::ThemeContextX::scheme(w);
        return BoxColors{core::theme::toQColor(s.surfaceContainerLowest), core::theme::toQColor(s.outlineVariant)};
      },
      8, this);
  auto* frameLayout = new QVBoxLayout(frame);
  frameLayout->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
  box_ = new DictionarySlot(frame);
  frameLayout->addWidget(box_);
  column->addWidget(frame);
}

void ImportTemplateView::updateView() {
  // Watching, not just reading, makes a finished load run updateView again.
  const auto value = watch(importTemplateProvider(ImportFormat::txt));
  if (!value.hasValue()) {
    // shown_ is -1 before anything is shown, 0 for the shimmer and 1 for the final content.
    // Without this check a further update during loading would replace the running shimmer with a
    // new one.
    if (shown_ != 0) {
      auto* lines = new QWidget;
      auto* layout = new QVBoxLayout(lines);
      layout->setContentsMargins(Insets::none);
      layout->setSpacing(Spacing::md);
      layout->addWidget(new core::widgets::ShimmerBox(std::nullopt, 12, 4));
      layout->addWidget(new core::widgets::ShimmerBox(220, 12, 4));
      box_->set(new core::widgets::ShimmerLoading(lines));
      shown_ = 0;
    }
    return;
  }
  // The first value is final: once the text or the failure line is in place, later updates leave
  // it alone, and with it any text the user has selected.
  if (shown_ == 1) {
    return;
  }
  // Set before the empty check, so that the failure line counts as final too.
  shown_ = 1;
  const QString text = value.requireValue();
  // An empty template is treated as a failed load.
  if (text.isEmpty()) {
    box_->set(core::widgets::pageLabel(dictText(this, "plugin_manager.dictionary.template_failed", "（模板加载失败）"), TextRole::bodySmall,
                      nullptr, "error"));
    return;
  }
  auto* label = core::widgets::plainLabel(text);
  label->setObjectName(QStringLiteral("analysis_dictionary_template_text"));
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPixelSize(12);
  label->setFont(mono);
  // Lets the user mark the template and copy it into a file of their own.
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setWordWrap(true);
  // The slot deletes the shimmer that it held until now.
  box_->set(label);
}

}  // namespace features::plugin_manager::analysis
