#include "features/translation/presentation/widgets/translation_selectors.h"

#include "core/services/public_failure.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/themed_parts.h"
#include "features/agent/domain/capabilities/provider_lists.h"
#include "features/translation/presentation/providers/translation_providers.h"
#include "features/translation/presentation/translation_text.h"
#include "features/translation/presentation/widgets/translation_parts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::translation {

namespace {

QPushButton* translationSegment(QWidget* parent, const char* key, const QString& icon) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QString::fromLatin1(key));
  button->setCheckable(true);
  button->setProperty("variant", QStringLiteral("outlined"));
  button->setAutoDefault(false);
  core::widgets::setThemedIcon(button, icon, translationPrimary, core::theme::IconSize::xs);
  return button;
}

// The entries of a language list; the shown entry is value when listed, else the first.
void fillLanguageCombo(QComboBox* combo, QStringList& codes, const QList<LanguageInfo>& languages, const QString& value) {
  QStringList now;
  QStringList names;
  for (const auto& l : languages) {
    now.append(l.code);
    names.append(l.name);
  }
  QStringList shown;
  for (int i = 0; i < combo->count(); ++i) shown.append(combo->itemText(i));
  // Also when only the names changed: the reader switched languages.
  if (now != codes || names != shown) {
    const QSignalBlocker block(combo);
    combo->clear();
    for (const auto& l : languages) combo->addItem(l.name);
    codes = now;
  }
  const int index = codes.indexOf(value);
  const QSignalBlocker block(combo);
  combo->setCurrentIndex(index >= 0 ? index : (codes.isEmpty() ? -1 : 0));
}

}  // namespace

TranslationModeSelector::TranslationModeSelector(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("translation_mode_selector"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::md);
  row->addStretch(1);
  plugin_ = translationSegment(this, "translation_mode_plugin", QStringLiteral("speed"));
  llm_ = translationSegment(this, "translation_mode_llm", QStringLiteral("psychology"));
  row->addWidget(plugin_);
  row->addWidget(llm_);
  providerLoading_ = new core::widgets::ProgressRing(16, false, this);
  providerLoading_->setObjectName(QStringLiteral("translation_llm_provider_loading"));
  row->addWidget(providerLoading_);
  providerError_ = new core::widgets::ThemedIcon(this, QStringLiteral("error"), 18, translationError);
  providerError_->setObjectName(QStringLiteral("translation_llm_provider_error"));
  row->addWidget(providerError_);
  providerLoading_->hide();
  providerError_->hide();
  providerState_ = core::widgets::plainLabel(QString(), this);
  providerState_->setObjectName(QStringLiteral("translation_llm_provider_state"));
  core::theme::setTextRole(providerState_, core::theme::TextRole::labelSmall);
  row->addWidget(providerState_);
  provider_ = new QComboBox(this);
  provider_->setObjectName(QStringLiteral("translation_llm_provider"));
  provider_->setMinimumWidth(150);
  provider_->setMaximumWidth(220);
  row->addWidget(provider_);
  connect(plugin_, &QPushButton::clicked, this, [this] {
    if (auto* s = scope()) s->read(translationModeProvider.notifier()).setState(TranslationMode::plugin);
    scheduleUpdate();
  });
  connect(llm_, &QPushButton::clicked, this, [this] {
    if (auto* s = scope()) s->read(translationModeProvider.notifier()).setState(TranslationMode::llm);
    scheduleUpdate();
  });
  connect(provider_, &QComboBox::activated, this, [this](int index) {
    if (index < 0 || index >= providerIds_.size()) return;
    if (auto* s = scope()) {
      s->read(llmTranslationConfigProvider.notifier()).setState(LLMTranslationConfig{providerIds_.at(index), 0.0, 0});
    }
  });
}

void TranslationModeSelector::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const auto mode = watch(translationModeProvider);
  plugin_->setText(ttr(table, "translation.mode_plugin", "翻译插件"));
  llm_->setText(ttr(table, "translation.mode_llm", "LLM 翻译"));
  plugin_->setChecked(mode == TranslationMode::plugin);
  llm_->setChecked(mode == TranslationMode::llm);
  core::theme::setVariant(plugin_, "variant", mode == TranslationMode::plugin ? "tonal" : "outlined");
  core::theme::setVariant(llm_, "variant", mode == TranslationMode::llm ? "tonal" : "outlined");
  // Exactly one of the picker's stand-ins (or the picker) shows.
  const auto show = [this](QWidget* shown) {
    for (QWidget* part : {static_cast<QWidget*>(provider_), static_cast<QWidget*>(providerLoading_),
                          static_cast<QWidget*>(providerError_), static_cast<QWidget*>(providerState_)}) {
      part->setVisible(part == shown);
    }
  };
  if (mode != TranslationMode::llm) {
    show(nullptr);
    return;
  }
  const auto config = watch(llmTranslationConfigProvider);
  // visible-text-ok: the picker's fixed label
  core::widgets::setComboBoxTitle(provider_, QStringLiteral("LLM Provider"));
  const auto providers = watch(agent::llmProviderListProvider);
  if (providers.isLoading() && !providers.hasValue()) {
    show(providerLoading_);
    providerLoading_->setAccessibleName(ttr(table, "common.loading", "加载中…"));
    return;
  }
  if (providers.hasError()) {
    show(providerError_);
    core::widgets::setTipAndName(
        providerError_, ttr(table, "translation.error_load_provider", "加载 Provider 失败: {error}",
                            {{QStringLiteral("error"), core::services::publicErrorMessage(providers.error()->exception)}}));
    return;
  }
  const auto list = providers.requireValue();
  if (list.isEmpty()) {
    show(providerState_);
    core::widgets::setPlainText(providerState_, ttr(table, "translation.no_llm_provider", "无可用 LLM Provider"));
    core::theme::setVariant(providerState_, "tone", "error");
    return;
  }
  show(provider_);
  QStringList ids;
  for (const auto& p : list) ids.append(p.providerId);
  if (ids != providerIds_) {
    const QSignalBlocker block(provider_);
    provider_->clear();
    for (const auto& p : list) provider_->addItem(p.alias.isEmpty() ? p.name : p.alias);
    providerIds_ = ids;
  }
  // Showing the first entry stores nothing: only a choice does.
  const int index = config ? providerIds_.indexOf(config->providerId) : -1;
  const QSignalBlocker block(provider_);
  provider_->setCurrentIndex(index >= 0 ? index : 0);
}

LanguagePairSelector::LanguagePairSelector(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("translation_language_pair"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::md);
  source_ = new QComboBox(this);
  source_->setObjectName(QStringLiteral("translation_source_language"));
  target_ = new QComboBox(this);
  target_->setObjectName(QStringLiteral("translation_target_language"));
  swap_ = core::widgets::themedIconButton(this, QStringLiteral("translation_swap_languages"), QStringLiteral("swap_horiz"),
                                          core::theme::IconSize::lg, translationPrimary);
  auto* sourceLabel = new QLabel(ttr(this, "translation.source_language", "源语言"), this);
  sourceLabel->setObjectName(QStringLiteral("translation_source_label"));
  auto* targetLabel = new QLabel(ttr(this, "translation.target_language", "目标语言"), this);
  targetLabel->setObjectName(QStringLiteral("translation_target_label"));
  core::theme::setVariant(sourceLabel, "tone", "secondary");
  core::theme::setVariant(targetLabel, "tone", "secondary");
  core::widgets::setComboBoxTitle(source_, sourceLabel->text());
  core::widgets::setComboBoxTitle(target_, targetLabel->text());
  auto* sourceRow = new QHBoxLayout;
  sourceRow->setSpacing(Spacing::md);
  sourceRow->addWidget(sourceLabel);
  sourceRow->addWidget(source_, 1);
  auto* targetRow = new QHBoxLayout;
  targetRow->setSpacing(Spacing::md);
  targetRow->addWidget(targetLabel);
  targetRow->addWidget(target_, 1);
  row->addLayout(sourceRow, 1);
  row->addWidget(swap_, 0, Qt::AlignCenter);
  row->addLayout(targetRow, 1);
  row_ = row;
  connect(source_, &QComboBox::activated, this, [this](int index) {
    auto* s = scope();
    if (s == nullptr || index < 0 || index >= sourceCodes_.size()) return;
    const QString code = sourceCodes_.at(index);
    if (tab_ == 1) {
      s->read(fileTranslationProvider.notifier()).setSourceLanguage(code);
    } else if (tab_ == 2) {
      s->read(subtitleTranslationProvider.notifier()).setSourceLanguage(code);
    } else {
      s->read(textTranslationProvider.notifier()).setSourceLanguage(code);
    }
  });
  connect(target_, &QComboBox::activated, this, [this](int index) {
    auto* s = scope();
    if (s == nullptr || index < 0 || index >= targetCodes_.size()) return;
    const QString code = targetCodes_.at(index);
    if (tab_ == 1) {
      s->read(fileTranslationProvider.notifier()).setTargetLanguage(code);
    } else if (tab_ == 2) {
      s->read(subtitleTranslationProvider.notifier()).setTargetLanguage(code);
    } else {
      s->read(textTranslationProvider.notifier()).setTargetLanguage(code);
    }
  });
  connect(swap_, &QToolButton::clicked, this, [this] {
    if (auto* s = scope(); s != nullptr && tab_ != 1 && tab_ != 2) s->read(textTranslationProvider.notifier()).swapLanguages();
  });
}

void LanguagePairSelector::paintSwap() {
  core::widgets::setThemedIcon(swap_,
                               row_ != nullptr && row_->direction() == QBoxLayout::TopToBottom ? QStringLiteral("swap_vert")
                                                                                               : QStringLiteral("swap_horiz"),
                               translationPrimary, core::theme::IconSize::lg);
}

void LanguagePairSelector::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  // Below 600 the two languages stand above each other, the swap between them.
  const auto direction = width() < 600 ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
  if (row_->direction() != direction) {
    row_->setDirection(direction);
    paintSwap();
  }
}

void LanguagePairSelector::setTabIndex(int tabIndex) {
  tab_ = tabIndex;
  scheduleUpdate();
}

void LanguagePairSelector::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  if (auto* l = findChild<QLabel*>(QStringLiteral("translation_source_label"))) {
    l->setText(ttr(table, "translation.source_language", "源语言"));
    core::widgets::setComboBoxTitle(source_, l->text());
  }
  if (auto* l = findChild<QLabel*>(QStringLiteral("translation_target_label"))) {
    l->setText(ttr(table, "translation.target_language", "目标语言"));
    core::widgets::setComboBoxTitle(target_, l->text());
  }
  // One width for both labels, so that the two drop-downs line up when stacked.
  auto* sourceLabel = findChild<QLabel*>(QStringLiteral("translation_source_label"));
  auto* targetLabel = findChild<QLabel*>(QStringLiteral("translation_target_label"));
  if (sourceLabel != nullptr && targetLabel != nullptr) {
    sourceLabel->setMinimumWidth(0);
    targetLabel->setMinimumWidth(0);
    const int width = std::max(sourceLabel->sizeHint().width(), targetLabel->sizeHint().width());
    sourceLabel->setMinimumWidth(width);
    targetLabel->setMinimumWidth(width);
  }
  const auto supported = watch(supportedLanguagesProvider);
  QList<LanguageInfo> languages = defaultTranslationLanguages();
  if (supported.hasValue() && !supported.requireValue().isEmpty()) languages = supported.requireValue();
  QList<LanguageInfo> targets;
  for (const auto& l : languages) {
    if (l.code != QLatin1String("auto")) targets.append(l);
  }
  if (targets.isEmpty()) {
    for (const auto& l : defaultTranslationLanguages()) {
      if (l.code != QLatin1String("auto")) targets.append(l);
    }
  }
  QString source;
  QString target;
  if (tab_ == 1) {
    const auto s = watch(fileTranslationProvider);
    source = s.sourceLanguage;
    target = s.targetLanguage;
  } else if (tab_ == 2) {
    const auto s = watch(subtitleTranslationProvider);
    source = s.sourceLanguage;
    target = s.targetLanguage;
  } else {
    const auto s = watch(textTranslationProvider);
    source = s.sourceLanguage;
    target = s.targetLanguage;
  }
  // The built-in names are the client's own texts: shown in the reader's language.
  const auto localised = [this](QList<LanguageInfo> list) {
    for (auto& l : list) l.name = shownLanguageName(this, l.code, l.name);
    return list;
  };
  languages = localised(languages);
  targets = localised(targets);
  fillLanguageCombo(source_, sourceCodes_, languages, source);
  fillLanguageCombo(target_, targetCodes_, targets, target);
  const bool canSwap = tab_ != 1 && tab_ != 2;
  swap_->setEnabled(canSwap);
  const QString tip = canSwap ? ttr(this, "translation.swap_languages", "交换语言")
                              : ttr(this, "translation.swap_unavailable", "无法交换（源语言为自动检测）");
  core::widgets::setPlainToolTip(swap_, tip);
  swap_->setAccessibleName(tip);
}

}  // namespace features::translation
