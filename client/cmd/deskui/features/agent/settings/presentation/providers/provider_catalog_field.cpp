/*
 * Shows one provider's model field with its catalogue status, refresh and cancel controls, and
 * details of the typed model. State flows one way: updateView() watches the texts, the catalogue
 * authority and the catalogue, caches the models in models_, and pushes everything into the child
 * widgets. showDetails() then looks the typed text up in that cache, both after an update and on
 * each text change. The matches_ flag gates it all: while it is false the catalogue is neither
 * watched nor loaded, and the status reads as a draft.
 */
#include "features/agent/settings/presentation/providers/provider_catalog_field.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/widgets/settings_page_parts.h"
#include "features/agent/settings/presentation/providers/provider_model_field.h"
#include "features/agent/settings/presentation/providers/provider_presentation.h"
#include "features/agent/settings/presentation/providers/provider_views.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent {

namespace parts = core::widgets::settings_parts;

// Checks run from the outermost cause inwards, so the first hit wins: a draft form hides whatever
// the catalogue says, and a phase other than ready hides the snapshot. For example, a failed
// refresh that still holds a stale snapshot gives an "error." word, not "stale".
QString providerCatalogStatusWord(bool matches, const ModelCatalogState& state) {
  if (!matches) return QStringLiteral("draft");
  switch (state.phase) {
    case ModelCatalogPhase::failed: return QStringLiteral("error.") + modelCatalogIssueName(state.issue);
    case ModelCatalogPhase::loading: return QStringLiteral("loading");
    case ModelCatalogPhase::refreshing: return QStringLiteral("refreshing");
    case ModelCatalogPhase::cancelled: return QStringLiteral("cancelled");
    case ModelCatalogPhase::unavailable: return QStringLiteral("unavailable");
    case ModelCatalogPhase::ready: break;
  }
  // Only the ready phase gets here. A snapshot must exist and describe the saved configuration
  // before its status or its models mean anything.
  if (!state.snapshot || !state.snapshot->configMatches) return QStringLiteral("mismatch");
  if (state.snapshot->status == ProviderModelCatalogStatus::stale) return QStringLiteral("stale");
  if (state.snapshot->status == ProviderModelCatalogStatus::notRefreshed) return QStringLiteral("not_refreshed");
  return state.snapshot->models.isEmpty() ? QStringLiteral("empty") : QStringLiteral("ready");
}

namespace {

// Gives the built-in text used beside the translation key. An "error." word without a row of its
// own ends at the last row, so the general failure text has to stay last in the table.
QString statusFallback(const QString& word) {
  static const std::pair<const char*, const char*> words[] = {
      {"settings.provider.discovery.draft", "连接设置已修改，保存后才能读取模型目录"},
      {"settings.provider.discovery.loading", "正在读取模型目录…"},
      {"settings.provider.discovery.refreshing", "正在刷新模型目录…"},
      {"settings.provider.discovery.cancelled", "已取消读取模型目录"},
      {"settings.provider.discovery.unavailable", "当前空间不可读取模型目录"},
      {"settings.provider.discovery.mismatch", "模型目录与当前配置不一致"},
      {"settings.provider.discovery.stale", "模型目录可能已过期"},
      {"settings.provider.discovery.not_refreshed", "尚未读取过模型目录"},
      {"settings.provider.discovery.ready", "已读取模型目录"},
      {"settings.provider.discovery.empty", "模型目录为空"},
      {"settings.provider.discovery.error.unspecified", "读取模型目录失败"},
  };
  const QString key = QStringLiteral("settings.provider.discovery.") + word;
  for (const auto& [k, text] : words) {
    if (key == QLatin1String(k)) return QString::fromUtf8(text);
  }
  return QString::fromUtf8(words[std::size(words) - 1].second);
}

}  // namespace

// Builds the children once; texts, options and button states are filled in by updateView().
ProviderCatalogField::ProviderCatalogField(QString providerId, QString initialModel, QWidget* parent)
    : ConsumerWidget(parent), providerId_(std::move(providerId)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::sm);
  field_ = new ProviderModelField({.fieldIdentity = QStringLiteral("edit_") + providerId_,
                                   .automationName = QStringLiteral("edit_") + providerId_,
                                   .fieldKey = core::debug::MCPDebugKeys::providerField(QStringLiteral("edit_model"))},
                                  std::nullopt, this);
  field_->setText(initialModel);
  column->addWidget(field_);
  status_ = parts::textLabel(this, core::theme::TextRole::bodySmall, "secondary");
  status_->setObjectName(core::debug::MCPDebugKeys::providerField(QStringLiteral("catalog_status")));
  column->addWidget(status_);
  lastSuccess_ = parts::textLabel(this, core::theme::TextRole::bodySmall, "muted");
  column->addWidget(lastSuccess_);
  auto* buttons = new QHBoxLayout;
  refresh_ = parts::button(this, "text", QStringLiteral("refresh"));
  refresh_->setObjectName(core::debug::MCPDebugKeys::providerField(QStringLiteral("catalog_refresh")));
  // The flag is tested at click time because it can turn false before the scheduled update has
  // disabled the button.
  connect(refresh_, &QPushButton::clicked, this, [this] {
    if (matches_) (void)read(modelCatalogProvider(providerId_).notifier()).load(true);
  });
  cancel_ = parts::button(this, "text", QStringLiteral("close"));
  cancel_->setObjectName(core::debug::MCPDebugKeys::providerField(QStringLiteral("catalog_cancel")));
  connect(cancel_, &QPushButton::clicked, this, [this] {
    if (matches_) (void)read(modelCatalogProvider(providerId_).notifier()).cancel();
  });
  buttons->addWidget(refresh_);
  buttons->addWidget(cancel_);
  buttons->addStretch(1);
  column->addLayout(buttons);
  details_ = new ModelCapabilityDetails(std::nullopt, std::nullopt, this);
  column->addWidget(details_);
  // Connected last: showDetails() uses details_, so neither the initial setText() nor any earlier
  // step may trigger it before that widget exists.
  connect(field_->lineEdit(), &QLineEdit::textChanged, this, [this] { showDetails(); });
}

// The flag takes effect at once for the click handlers, while the visible state follows with the
// scheduled update. An unchanged value schedules nothing, so this can be called on each edit of
// the form.
void ProviderCatalogField::setSavedConfigurationMatches(bool matches) {
  if (matches_ == matches) return;
  matches_ = matches;
  scheduleUpdate();
}

QString ProviderCatalogField::text() const { return field_->text(); }
void ProviderCatalogField::setError(const QString& message) { field_->setError(message); }

void ProviderCatalogField::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  // Watched although only its presence and hash are used here: a change of authority must renew
  // the field identity and the refresh button.
  const auto authority = watch(modelCatalogAuthorityProvider);
  // Only a matching configuration keeps the catalogue alive; otherwise it is disposed, which
  // cancels its request.
  const ModelCatalogState state = matches_ ? watch(modelCatalogProvider(providerId_))
                                           : ModelCatalogState{ModelCatalogPhase::unavailable, std::nullopt,
                                                               ProviderModelCatalogIssueCode::none};
  // Models of a snapshot taken for another configuration are dropped, so they appear neither as
  // suggestions nor in the details.
  const bool usable = matches_ && state.snapshot && state.snapshot->configMatches;
  models_ = usable ? state.snapshot->models : QList<ProviderModelCatalogEntry>();
  const bool busy = state.phase == ModelCatalogPhase::loading || state.phase == ModelCatalogPhase::refreshing;

  QList<ProviderModelOption> options;
  // Suggestions are limited to available models, while models_ keeps the full list. Typing the id
  // of a model that is not available therefore still brings up its details.
  for (const auto& model : models_) {
    if (model.availability == ProviderModelCatalogAvailability::available) options.append({model.modelId, model.displayName});
  }
  // Folds the parts that tell one authority from another into one number for the identity below;
  // without an authority it is 0.
  const size_t authorityHash = authority ? qHashMulti(0, authority->generation, authority->profileId, authority->spaceId,
                                                      authority->spaceRevision)
                                         : 0;
  field_->applyTexts(table);
  // The identity differs per provider, authority and match flag. For provider "p1" without an
  // authority it is "edit_p1_0_true", and "edit_p1_0_false" once the connection settings are
  // edited. The automation name and key stay constant so the field can still be found.
  field_->reconfigure({.fieldIdentity = QStringLiteral("edit_%1_%2_%3")
                                            .arg(providerId_, QString::number(authorityHash),
                                                 matches_ ? QStringLiteral("true") : QStringLiteral("false")),
                       .automationName = QStringLiteral("edit_") + providerId_,
                       .fieldKey = core::debug::MCPDebugKeys::providerField(QStringLiteral("edit_model")),
                       .options = options});

  const QString word = providerCatalogStatusWord(matches_, state);
  const QString statusText = core::i18n::tr(table, QStringLiteral("settings.provider.discovery.") + word,
                                            statusFallback(word));
  // Updates also run for reasons that leave the status as it was. Comparing first keeps a screen
  // reader from being told the same line again.
  if (status_->text() != statusText) {
    status_->setText(statusText);
    QAccessibleEvent announce(status_, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&announce);
  }
  // The time belongs to the snapshot, so it is hidden along with the models when the snapshot is
  // not usable.
  if (usable && state.snapshot->lastSuccessAt) {
    lastSuccess_->setText(core::i18n::tr(table, QStringLiteral("settings.provider.catalog.last_success"),
                                         QString::fromUtf8("上次读取：{time}"),
                                         {{"time", providerCheckedAtText(*state.snapshot->lastSuccessAt)}}));
    lastSuccess_->show();
  } else {
    lastSuccess_->hide();
  }
  refresh_->setText(core::i18n::tr(table, QStringLiteral("settings.provider.catalog.refresh"), QString::fromUtf8("刷新模型目录")));
  refresh_->setAccessibleName(refresh_->text());
  // Needs an authority as well as a matching configuration, and stays off while a request runs;
  // cancel is shown for that time instead.
  refresh_->setEnabled(!busy && matches_ && authority.has_value());
  cancel_->setText(core::i18n::tr(table, QStringLiteral("settings.provider.discovery.cancel"), QString::fromUtf8("取消读取")));
  cancel_->setAccessibleName(cancel_->text());
  cancel_->setVisible(busy && matches_);
  // Typing is not the only thing that changes the details: the models or the language may just
  // have changed under the same text.
  showDetails();
}

void ProviderCatalogField::showDetails() {
  // Ids are compared whole and case-sensitively, with only outer blanks ignored. A partial id
  // finds nothing, and the details are shown without an entry.
  const QString typed = field_->text().trimmed();
  std::optional<ProviderModelCatalogEntry> entry;
  for (const auto& model : models_) {
    if (model.modelId == typed) {
      entry = model;
      break;
    }
  }
  // Also runs from the text signal, outside an update, so the texts are read and not watched.
  // Before the widget has a scope there is nothing to read from, and the details get no table.
  const auto table = scope() != nullptr ? read(core::i18n::effectiveI18nProvider) : std::optional<core::i18n::I18nService>();
  details_->show(entry, table);
}

}  // namespace features::agent
