/*
 * Builds a drop-down for one provider, with placeholder pages for when there is no list to choose
 * from. Four pages share one stacked layout, and the current page is itself the state: shownState
 * and preselection read it instead of a separate flag. setTexts and show each store their input
 * and end in rebuild, so they may come in either order and may be repeated. Nothing is chosen here
 * on the user's behalf: chosen leaves only from the combo box's activated signal, and the owner
 * hands the choice back through show as the current id.
 */
#include "features/knowledge/bases/presentation/kb_provider_selector.h"

#include "core/services/public_failure.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "features/agent/domain/capabilities/provider_lists.h"
#include "features/knowledge/bases/presentation/kb_ui.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::knowledge_base {

using core::theme::TextRole;

// The returned box belongs to parent and the layout written to *column belongs to the box, so the
// caller adds content and deletes neither. column is written unconditionally and must point to a
// variable.
QWidget* kbFramedBox(const QString& icon, QWidget* parent, QVBoxLayout** column) {
  auto* box = new QFrame(parent);
  box->setObjectName(QStringLiteral("kb_framed_box"));
  // The colours go into the style sheet as text, so a new theme needs the string built again. The
  // object name in the selector keeps the border off labels inside the box, which are QFrames too.
  core::theme::onThemeChange(box, [box] {
    box->setStyleSheet(QStringLiteral("QFrame#kb_framed_box { border: 1px solid %1; border-radius: 8px; background: %2; }")
                           .arg(ui::css(ui::outline(box)), ui::css(ui::withAlpha(ui::onSurface(box), 8))));
  });
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
  row->setSpacing(Spacing::mdPlus);
  auto* mark = core::widgets::pageIcon(
      icon, 18, [](const QWidget* w) { return ui::onSurface(w); }, box);
  row->addWidget(mark, 0, Qt::AlignTop);
  auto* inner = new QVBoxLayout;
  inner->setSpacing(Spacing::xs);
  row->addLayout(inner, 1);
  *column = inner;
  return box;
}

// Child names are derived from name: "x" gives "x_failed", "x_empty" and "x_field", so two
// selectors in one form need different names to be told apart.
KBProviderSelector::KBProviderSelector(const QString& name, QWidget* parent) : QWidget(parent) {
  setObjectName(name);
  stack_ = new QStackedLayout(this);
  stack_->setContentsMargins(Insets::none);

  loading_ = new QWidget(this);
  auto* ring = new QHBoxLayout(loading_);
  ring->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::sm));
  ring->addStretch(1);
  ring->addWidget(new core::widgets::ProgressRing(18, false, loading_));
  ring->addStretch(1);
  stack_->addWidget(loading_);

  failed_ = ui::label(QString(), TextRole::bodySmall, this, "error");
  failed_->setObjectName(name + QStringLiteral("_failed"));
  failed_->setWordWrap(true);
  stack_->addWidget(failed_);

  QVBoxLayout* emptyColumn = nullptr;
  emptyBox_ = kbFramedBox(QStringLiteral("info"), this, &emptyColumn);
  empty_ = ui::label(QString(), TextRole::bodySmall, emptyBox_, "secondary");
  empty_->setObjectName(name + QStringLiteral("_empty"));
  empty_->setWordWrap(true);
  emptyColumn->addWidget(empty_);
  stack_->addWidget(emptyBox_);

  choice_ = new QWidget(this);
  auto* column = new QVBoxLayout(choice_);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::xs);
  label_ = ui::label(QString(), TextRole::labelLarge, choice_);
  column->addWidget(label_);
  field_ = new QComboBox(choice_);
  field_->setObjectName(name + QStringLiteral("_field"));
  // The width follows from 12 characters rather than from the longest entry, so a long model name
  // cannot widen the form.
  field_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  field_->setMinimumContentsLength(12);
  column->addWidget(field_);
  stack_->addWidget(choice_);
  // Qt emits activated for a user's pick but not for setCurrentIndex, so rebuild can move the
  // selection without reporting a choice.
  connect(field_, &QComboBox::activated, this, [this](int index) {
    const QString id = field_->itemData(index).toString();
    for (const auto& provider : shown_) {
      if (provider.providerId == id) {
        emit chosen(provider);
        return;
      }
    }
  });
  stack_->setCurrentWidget(loading_);
}

QString KBProviderSelector::itemText(const features::agent::ProviderDetail& provider,
                                     const std::optional<core::i18n::I18nService>& texts) {
  static const QString dot = QStringLiteral("  ·  ");
  QString text = provider.name + dot + provider.modelName;
  if (provider.isDefaultForRequestedCapability) text += dot + ui::tr(texts, "kb.provider.recommended", "推荐");
  return text;
}

void KBProviderSelector::setTexts(const QString& label, const QString& emptyText,
                                  const std::optional<core::i18n::I18nService>& texts) {
  texts_ = texts;
  label_->setText(label);
  core::widgets::setComboBoxTitle(field_, label);
  emptyText_ = emptyText;
  rebuild();
}

void KBProviderSelector::show(const ProviderList& list, const QString& currentId) {
  list_ = list;
  currentId_ = currentId;
  rebuild();
}

QString KBProviderSelector::shownState() const {
  if (stack_->currentWidget() == loading_) return QStringLiteral("loading");
  if (stack_->currentWidget() == failed_) return QStringLiteral("failed");
  if (stack_->currentWidget() == emptyBox_) return QStringLiteral("empty");
  return QStringLiteral("list");
}

// A current id that is no longer in the list also yields nothing, although the box is then blank:
// a stored choice is not replaced silently.
std::optional<features::agent::ProviderDetail> KBProviderSelector::preselection() const {
  if (stack_->currentWidget() != choice_ || !currentId_.isEmpty() || field_->currentIndex() >= 0) return std::nullopt;
  return features::agent::preferredProviderForSelection(shown_);
}

// A value without an error wins even while a reload runs; next comes an error that is not being
// retried; whatever remains shows the ring.
void KBProviderSelector::rebuild() {
  // A list that is refreshed keeps showing what it had.
  if (list_.hasValue() && !list_.hasError()) {
    const auto& providers = list_.requireValue();
    if (providers.isEmpty()) {
      shown_.clear();
      empty_->setText(emptyText_);
      stack_->setCurrentWidget(emptyBox_);
      return;
    }
    shown_ = providers;
    // The same choices are left as they are, so that an open list and its highlight stay.
    bool same = field_->count() == providers.size();
    for (int i = 0; same && i < providers.size(); ++i) {
      // The text is compared as well as the id, because a language change or a new default alters
      // the entry while the id stays.
      same = field_->itemData(i).toString() == providers[i].providerId && field_->itemText(i) == itemText(providers[i], texts_);
    }
    if (!same) {
      field_->clear();
      for (const auto& provider : providers) {
        field_->addItem(itemText(provider, texts_), provider.providerId);
        field_->setItemData(field_->count() - 1, core::widgets::plainToolTip(field_->itemText(field_->count() - 1)), Qt::ToolTipRole);
      }
    }
    int selected = -1;
    for (int i = 0; i < providers.size(); ++i) {
      if (!currentId_.isEmpty() && providers[i].providerId == currentId_) selected = i;
    }
    // QComboBox selects the first entry added to an empty box by itself. With no matching id
    // selected is -1, and this call blanks the box again.
    if (field_->currentIndex() != selected) field_->setCurrentIndex(selected);
    stack_->setCurrentWidget(choice_);
    return;
  }
  shown_.clear();
  if (list_.hasError() && !list_.isLoading()) {
    failed_->setText(ui::tr(texts_, "kb.load_failed_with_error", "加载失败: {error}",
                            {{QStringLiteral("error"), QVariant(core::services::publicErrorMessage(list_.error()->exception))}}));
    stack_->setCurrentWidget(failed_);
    return;
  }
  stack_->setCurrentWidget(loading_);
}

}  // namespace features::knowledge_base
