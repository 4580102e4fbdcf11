/*
 * Builds the category chips and the wrapping rows that hold them. The medium and small variants
 * run through one buildTag(), which takes its sizes from a TagMetrics constant and its emoji,
 * colours and name from CategoryLabelHelper. The list builders add one tag per id to a WrapLayout,
 * and the small one first asks smallTagList() which ids to show. The widget builders of
 * CategoryLabelHelper are defined here too and pass straight on to CategoryTagWidgets.
 */
#include "features/knowledge/bases/presentation/categories/category_tag_widgets.h"

#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/wrap_layout.h"
#include "features/knowledge/bases/presentation/categories/category_label_helper.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

using core::theme::Insets;

namespace features::knowledge_base {
namespace {

// Sizes in pixels of one tag variant. `small` also picks the background tint and the text style,
// so it is more than a label. The constants below fill the fields by position, so a changed field
// order must be followed there.
struct TagMetrics final {
  bool small;
  int radius;
  int padH;
  int padV;
  int emojiSize;
  int gap;
};

// Qt style sheets read the fourth number as alpha from 0 to 255, the same range as
// QColor::alpha(), so no conversion is needed. A border with alpha 60 ends in ",60)".
QString rgba(const QColor& c) {
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// The caller owns the returned frame until a layout or parent takes it. `context` is used just to
// look up the theme and the text scale and does not become the parent.
QWidget* buildTag(const QWidget* context, const QString& id, const std::optional<core::i18n::I18nService>& texts,
                  const TagMetrics& m) {
  const auto& theme = core::theme::ThemeContextX::theme(context);
  const double scale = core::theme::ThemeContextX::textScale(context);
  const QColor c = CategoryLabelHelper::color(id);
  const QColor background = m.small ? CategoryLabelHelper::smallBackground(id) : CategoryLabelHelper::mediumBackground(id);

  auto* tag = new QFrame;
  // The style sheet below selects by this name, which keeps the background and border off the
  // labels inside the frame, since QLabel is a QFrame as well. Tests find the tags by it too.
  tag->setObjectName(QStringLiteral("categoryTag"));
  tag->setProperty("categoryId", id);
  // Half-pixel borders round to one device pixel on most screens; the style sheet takes the nearest.
  tag->setStyleSheet(QStringLiteral("QFrame#categoryTag{background:%1;border:0.5px solid %2;border-radius:%3px;}")
                         .arg(rgba(background), rgba(CategoryLabelHelper::border(id)))
                         .arg(m.radius));
  // Passing the frame to the layout makes it the parent of the labels added later, so deleting the
  // tag deletes them.
  auto* row = new QHBoxLayout(tag);
  row->setContentsMargins(m.padH, m.padV, m.padH, m.padV);
  row->setSpacing(m.gap);

  auto* emoji = core::widgets::plainLabel(CategoryLabelHelper::icon(id));
  emoji->setObjectName(QStringLiteral("categoryEmoji"));
  QFont emojiFont = emoji->font();
  // A fixed pixel size from the metrics; the text scale is applied to the name alone.
  emojiFont.setPixelSize(m.emojiSize);
  emoji->setFont(emojiFont);
  row->addWidget(emoji);

  auto* name = core::widgets::plainLabel(CategoryLabelHelper::translate(id, texts));
  name->setObjectName(QStringLiteral("categoryName"));
  // A copy of the theme's style, so the changes to weight and size below stay with this tag.
  core::theme::TextStyle style = m.small ? theme.typography.labelSmall : theme.typography.labelMedium;
  style.weight = 500;
  if (m.small) {
    style.size = 11;
  }
  name->setFont(core::theme::fontFor(theme, style, scale));
  // No selector here: the rule applies to the label itself and clears its background and border,
  // so the frame's tint shows through.
  name->setStyleSheet(QStringLiteral("color:%1;background:transparent;border:none;").arg(rgba(c)));
  row->addWidget(name);
  return tag;
}

// Medium: radius 16, padding 10 by 5, emoji 13, gap 5. Small: radius 10, padding 8 by 2, emoji 10,
// gap 3.
constexpr TagMetrics kMedium{false, 16, 10, 5, 13, 5};
constexpr TagMetrics kSmall{true, 10, 8, 2, 10, 3};

}  // namespace

QWidget* CategoryTagWidgets::buildMediumTag(const QWidget* context, const QString& id,
                                            const std::optional<core::i18n::I18nService>& texts) {
  return buildTag(context, id, texts, kMedium);
}

QWidget* CategoryTagWidgets::buildSmallTag(const QWidget* context, const QString& id,
                                           const std::optional<core::i18n::I18nService>& texts) {
  return buildTag(context, id, texts, kSmall);
}

QWidget* CategoryTagWidgets::buildMediumTagList(const QWidget* context, const QStringList& ids,
                                                const std::optional<core::i18n::I18nService>& texts) {
  auto* list = new QWidget;
  auto* wrap = new core::widgets::WrapLayout(list, 8, 8);
  wrap->setContentsMargins(Insets::none);
  // Tags keep the order of the ids, and a repeated id gets a tag each time. An empty list gives an
  // empty widget, not null.
  for (const QString& id : ids) {
    wrap->addWidget(buildMediumTag(context, id, texts));
  }
  return list;
}

QWidget* CategoryTagWidgets::buildSmallTagList(const QWidget* context, const QStringList& ids,
                                               const std::optional<core::i18n::I18nService>& texts) {
  const SmallTagListPlan plan = CategoryLabelHelper::smallTagList(ids);
  auto* list = new QWidget;
  auto* wrap = new core::widgets::WrapLayout(list, 4, 4);
  wrap->setContentsMargins(Insets::none);
  for (const QString& id : plan.shown) {
    wrap->addWidget(buildSmallTag(context, id, texts));
  }
  // The chip goes in after the tags and so ends the row: seven ids give five tags and "+2".
  if (!plan.overflowChip.isEmpty()) {
    const auto& theme = core::theme::ThemeContextX::theme(context);
    auto* chip = core::widgets::plainLabel(plan.overflowChip);
    chip->setObjectName(QStringLiteral("overflowChip"));
    core::theme::TextStyle style = theme.typography.labelSmall;
    // The same size as the names in small tags, so the chip's text lines up with theirs.
    style.size = 11;
    chip->setFont(core::theme::fontFor(theme, style, core::theme::ThemeContextX::textScale(context)));
    chip->setStyleSheet(QStringLiteral("QLabel#overflowChip{background:%1;color:%2;border-radius:10px;padding:2px 6px;}")
                            .arg(core::theme::cssColor(theme.scheme.surfaceContainerHighest),
                                 core::theme::cssColor(theme.scheme.outline)));
    wrap->addWidget(chip);
  }
  return list;
}

// This and the three functions below only forward, so the layout rules stay in one place.
QWidget* CategoryLabelHelper::buildMediumTag(const QWidget* context, const QString& id,
                                             const std::optional<core::i18n::I18nService>& texts) {
  return CategoryTagWidgets::buildMediumTag(context, id, texts);
}

QWidget* CategoryLabelHelper::buildSmallTag(const QWidget* context, const QString& id,
                                            const std::optional<core::i18n::I18nService>& texts) {
  return CategoryTagWidgets::buildSmallTag(context, id, texts);
}

QWidget* CategoryLabelHelper::buildMediumTagList(const QWidget* context, const QStringList& ids,
                                                 const std::optional<core::i18n::I18nService>& texts) {
  return CategoryTagWidgets::buildMediumTagList(context, ids, texts);
}

QWidget* CategoryLabelHelper::buildSmallTagList(const QWidget* context, const QStringList& ids,
                                                const std::optional<core::i18n::I18nService>& texts) {
  return CategoryTagWidgets::buildSmallTagList(context, ids, texts);
}

}  // namespace features::knowledge_base
