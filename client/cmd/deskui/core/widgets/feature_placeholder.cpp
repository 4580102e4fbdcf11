/*
 * Builds a placeholder page body, a header above a card, whose texts can change while it is shown.
 * The constructor creates the widgets and calls applyTexts with the fallbacks, so the page has
 * words before any translation table is read. updateView resolves the keys and goes through the
 * same applyTexts. That method rewrites the two labels in place but swaps the empty state for a
 * new one when its texts differ. Both setup methods must run first, since applyTexts writes to the
 * labels and the card layout they create.
 */
#include "core/widgets/feature_placeholder.h"

#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/plain_text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace core::widgets {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// The empty state says the same on each placeholder; only its icon comes from the content.
const QString kEmptyTitleKey = QStringLiteral("placeholder.coming_soon.title");
const QString kEmptyTitle = QStringLiteral("功能建设中");
const QString kEmptySubtitleKey = QStringLiteral("placeholder.coming_soon.subtitle");
const QString kEmptySubtitle = QStringLiteral("此页面将在后续版本中开放，敬请期待。");

}  // namespace

FeaturePlaceholder::FeaturePlaceholder(FeaturePlaceholderContent content, QWidget* parent)
    : ConsumerWidget(parent), content_(std::move(content)) {
  setObjectName(QStringLiteral("feature_placeholder"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(32, 28, 32, 28);
  column->setSpacing(Spacing::none);
  setupHeader(column);
  setupBody(column);
  // empty_ is still null here, so this call also builds the first empty state.
  applyTexts(content_.titleFallback, content_.descriptionFallback, kEmptyTitle, kEmptySubtitle);
}

// Reads the label, so the answer is the text now shown, translated or fallback, not the key.
QString FeaturePlaceholder::title() const { return title_->text(); }
QString FeaturePlaceholder::description() const { return description_->text(); }

void FeaturePlaceholder::setupHeader(QVBoxLayout* column) {
  auto* row = new QHBoxLayout;
  row->setSpacing(Spacing::lg);
  icon_ = new QLabel(this);
  icon_->setObjectName(QStringLiteral("feature_placeholder_icon"));
  // The callback gets copies of the label pointer and the icon name, so it does not reach through
  // this.
  const QString icon = content_.icon;
  QLabel* iconLabel = icon_;
  core::theme::onThemeChange(icon_, [iconLabel, icon] {
    core::theme::MaterialIcons::setOn(iconLabel, icon, 32, toQColor(ThemeContextX::scheme(iconLabel).primary));
  });
  row->addWidget(icon_, 0, Qt::AlignVCenter);
  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("feature_placeholder_title"));
  core::theme::setTextRole(title_, core::theme::TextRole::headlineSmall);
  // The stretch gives the title the spare width and keeps the icon at its own size.
  row->addWidget(title_, 1, Qt::AlignVCenter);
  column->addLayout(row);
  column->addSpacing(8);
  description_ = new QLabel(this);
  description_->setObjectName(QStringLiteral("feature_placeholder_description"));
  description_->setWordWrap(true);
  description_->setProperty("tone", QStringLiteral("secondary"));
  core::theme::setTextRole(description_, core::theme::TextRole::bodyMedium);
  column->addWidget(description_);
  column->addSpacing(20);
}

void FeaturePlaceholder::setupBody(QVBoxLayout* column) {
  auto* card = new QFrame(this);
  card->setObjectName(QStringLiteral("feature_placeholder_card"));
  card->setProperty("surface", QStringLiteral("card"));
  // card_ is the layout inside the frame, not the frame; applyTexts gets the frame back through
  // parentWidget().
  card_ = new QVBoxLayout(card);
  card_->setContentsMargins(Insets::all(Spacing::xxl));
  // Added before the empty state exists, which later goes in above it at index 0. An empty detail
  // leaves no label behind.
  if (!content_.detail.isEmpty()) {
    auto* detail = plainLabel(content_.detail, card);
    detail->setObjectName(QStringLiteral("feature_placeholder_detail"));
    detail->setWordWrap(true);
    detail->setAlignment(Qt::AlignHCenter);
    detail->setProperty("tone", QStringLiteral("muted"));
    core::theme::setTextRole(detail, core::theme::TextRole::bodySmall);
    card_->addWidget(detail);
  }
  column->addWidget(card, 1);
}

void FeaturePlaceholder::applyTexts(const QString& title, const QString& description, const QString& emptyTitle,
                                    const QString& emptySubtitle) {
  setPlainText(title_, title);
  setPlainText(description_, description);
  // Spares the rebuild when only the title or description changed; the null check lets the very
  // first call through.
  if (empty_ != nullptr && emptyTitle == emptyTitle_ && emptySubtitle == emptySubtitle_) {
    return;
  }
  emptyTitle_ = emptyTitle;
  emptySubtitle_ = emptySubtitle;
  // The empty state takes its texts when built, so a new table builds a new one.
  auto* next = new core::widgets::EmptyState(content_.icon, emptyTitle, emptySubtitle, nullptr, card_->parentWidget());
  if (empty_ != nullptr) {
    card_->replaceWidget(empty_, next);
    // Deleted from the event loop, so that an event still being handled by the old widget can
    // finish.
    empty_->deleteLater();
  } else {
    // Index 0 keeps it above the detail line, and the stretch gives it the card's spare height.
    card_->insertWidget(0, next, 1);
  }
  empty_ = next;
}

void FeaturePlaceholder::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const auto text = [&table](const QString& key, const QString& fallback) {
    // A text without a key is used as given, so a page can pass fixed words and leave the key
    // empty.
    return key.isEmpty() ? fallback : core::i18n::tr(table, key, fallback);
  };
  applyTexts(text(content_.titleKey, content_.titleFallback),
             text(content_.descriptionKey, content_.descriptionFallback), text(kEmptyTitleKey, kEmptyTitle),
             text(kEmptySubtitleKey, kEmptySubtitle));
}

// page must not have a layout yet, since Qt refuses a second one. The body becomes page's child
// and is destroyed with it.
FeaturePlaceholder* setUpFeaturePlaceholder(QWidget* page, FeaturePlaceholderContent content) {
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(Insets::none);
  auto* body = new FeaturePlaceholder(std::move(content), page);
  layout->addWidget(body);
  return body;
}

}  // namespace core::widgets
