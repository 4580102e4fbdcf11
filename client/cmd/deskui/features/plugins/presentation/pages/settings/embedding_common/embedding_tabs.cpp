/*
 * Builds the configuration tab, the instance tab and the result widgets shared by the embedding
 * pages. What differs between pages arrives in an EmbeddingPluginAccess value: its callbacks reach
 * the worker, and textVariant switches the parts only the text page shows. Constructors create the
 * widgets largely without texts; updateView and the render functions fill them from the current
 * translation table and the stored answers. Requests are coroutines that can outlive their widget,
 * so they take a lifetime token before waiting and check it before they touch a member again.
 */
#include "features/plugins/presentation/pages/settings/embedding_common/embedding_tabs.h"

#include "core/widgets/plain_text.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/page_parts.h"
#include "features/plugins/domain/hardware_metrics.h"
#include "features/plugins/presentation/pages/settings/plugin_refusal.h"
#include "features/plugins/presentation/pages/settings/widgets/plugin_form_widgets.h"
#include "features/plugins/presentation/plugin_style.h"

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager {

namespace {

// Fixed texts of the embedding pages, looked up by a key of their own.
QString embeddingText(const std::optional<core::i18n::I18nService>& t, const char* key, const char* fallback,
                      const core::i18n::I18nArgs& args = {}) {
  // The key is read as Latin-1 and the fallback as UTF-8, because the fallbacks contain Chinese
  // text that Latin-1 would garble.
  return core::i18n::tr(t, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

QLineEdit* embeddingField(QWidget* parent, const QString& objectName) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(objectName);
  return field;
}

// A coloured dot and a bold text in the same colour; text is set to the label.
QWidget* embeddingStatusLine(bool available, QLabel*& text, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::xxs));
  layout->setSpacing(Spacing::sm);
  const auto color = available ? pluginSuccessColor() : pluginErrorColor();
  layout->addWidget(core::widgets::pageIcon(QStringLiteral("circle"), 10, color, row));
  // The label is created empty and returned through the reference, so the caller can set its text
  // now or at each translation change.
  text = pluginText(QString(), core::theme::TextRole::labelLarge, row, color);
  QFont font = text->font();
  font.setBold(true);
  text->setFont(font);
  layout->addWidget(text);
  layout->addStretch(1);
  return row;
}

// The null exception pointer asks for the public message that belongs to no particular exception.
// It stands in wherever a provider reports a last error, so the row tells that something failed
// without showing the worker's own words.
QString embeddingGenericFailure() { return core::services::publicErrorMessage(std::exception_ptr()); }

}  // namespace

// Builds the status card and the form card once; later updates only change texts, visibility and
// enabled state. The access value is moved into the member first, so the body has to read access_,
// as the parameter is already moved from. The object names start with its prefix, which keeps the
// widgets of different pages apart.
EmbeddingConfigTab::EmbeddingConfigTab(EmbeddingPluginAccess access, QWidget* parent)
    : ConsumerWidget(parent), access_(std::move(access)) {
  setObjectName(access_.objectPrefix + QStringLiteral("_config_tab"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  const auto [scroll, holder, column] = pmScrolledColumn(this, QMargins(16, 16, 16, 16), 16);

  statusCard_ = new PluginCard(QStringLiteral("info"), QString(), holder);
  statusCard_->setObjectName(access_.objectPrefix + QStringLiteral("_provider_status"));
  refresh_ = core::widgets::pageIconButton(QStringLiteral("refresh"), QString(), statusCard_, {}, 20);
  refresh_->setObjectName(access_.objectPrefix + QStringLiteral("_config_refresh"));
  connect(refresh_, &QToolButton::clicked, this, [this] {
    // The task starts running at the call and goes on after its handle is dropped, so nothing here
    // waits for it. This is why loadProviderInfo has to guard itself with a lifetime token and
    // catch its own failures.
    auto task = loadProviderInfo();
    (void)task;
  });
  statusCard_->header()->addWidget(refresh_);
  auto* statusHolder = new QWidget(statusCard_);
  auto* statusBody = new QVBoxLayout(statusHolder);
  statusBody->setContentsMargins(Insets::none);
  // The spinner, the hint and the value rows all sit in the same column from the start.
  // renderStatus decides which of them are visible, so no widget is created or deleted when the
  // state changes.
  statusSpinner_ = pluginCenteredSpinner(statusHolder);
  statusBody->addWidget(statusSpinner_);
  noProvider_ = pluginText(QString(), core::theme::TextRole::bodyMedium, statusHolder, pluginHintColor());
  statusBody->addWidget(noProvider_);
  QLabel* availableText = nullptr;
  availableLine_ = embeddingStatusLine(true, availableText, statusHolder);
  core::widgets::setPlainText(availableText, QStringLiteral("Available"));
  statusBody->addWidget(availableLine_);
  unavailableLine_ = embeddingStatusLine(false, unavailableText_, statusHolder);
  statusBody->addWidget(unavailableLine_);
  // The loop runs over the addresses of the member pointers, so each new row is stored in its
  // member. The order in the list is also the order on screen.
  for (auto* row : {&providerRow_, &modelRow_, &dimensionRow_, &endpointRow_, &lastErrorRow_}) {
    *row = new PluginValueRow(80, statusHolder);
    statusBody->addWidget(*row);
  }
  statusCard_->body()->addWidget(statusHolder);
  column->addWidget(statusCard_);

  formCard_ = new PluginCard(QStringLiteral("settings"), QString(), holder);
  // Adds one field to the form, with its label above it. Without an extra widget the field fills
  // the line; with one, both share a row in which the field takes all the spare width. The label
  // is stored through the reference because its text is set later, in updateView.
  const auto labelled = [this](QLabel*& label, QLineEdit* field, QWidget* extra = nullptr) {
    label = pluginText(QString(), core::theme::TextRole::labelMedium, formCard_, pluginHintColor());
    label->setBuddy(field);
    formCard_->body()->addWidget(label);
    if (extra == nullptr) {
      formCard_->body()->addWidget(field);
      return;
    }
    auto* row = new QHBoxLayout;
    row->addWidget(field, 1);
    row->addWidget(extra);
    formCard_->body()->addLayout(row);
  };
  providerField_ = embeddingField(formCard_, access_.objectPrefix + QStringLiteral("_provider_field"));
  labelled(providerLabel_, providerField_);
  modelField_ = embeddingField(formCard_, access_.objectPrefix + QStringLiteral("_model_field"));
  auto* modelExtras = new QWidget(formCard_);
  auto* extras = new QHBoxLayout(modelExtras);
  extras->setContentsMargins(Insets::none);
  // The spinner and the picker button sit beside the model field and start hidden. Only
  // renderModelPicker shows them, and it does so on the text variant alone.
  modelSpinner_ = new PluginSpinner(16, modelExtras);
  modelSpinner_->hide();
  extras->addWidget(modelSpinner_);
  modelPicker_ = core::widgets::pageIconButton(QStringLiteral("arrow_drop_down"), QString(), modelExtras, {}, 20);
  modelPicker_->setObjectName(access_.objectPrefix + QStringLiteral("_runtime_models"));
  modelPicker_->hide();
  connect(modelPicker_, &QToolButton::clicked, this, [this] {
    // The menu is built anew at each click from the models loaded by then, so it needs no update
    // when the list arrives.
    QMenu menu(this);
    // A menu entry is one line: the id, when it differs from the name, is the entry's tooltip.
    menu.setToolTipsVisible(true);
    for (int i = 0; i < runtimeModels_.size(); ++i) {
      // A model without a display name is listed by its id. Whatever the entry shows, choosing it
      // puts the id into the field.
      const auto& model = runtimeModels_[i];
      const QString name = model.displayName.isEmpty() ? model.modelId : model.displayName;
      // Qt reads an ampersand in an action's text as a shortcut marker, so the name is escaped to
      // appear literally. The entry captures the index by value, since the loop variable is gone
      // when the entry is triggered.
      auto* entry = menu.addAction(core::widgets::escapeMnemonics(name), this, [this, i] { chooseRuntimeModel(i); });
      if (name != model.modelId) entry->setToolTip(core::widgets::plainToolTip(model.modelId));
    }
    // Opens the menu at the button's lower left corner and blocks in a nested event loop until it
    // closes. Other events, finished requests among them, are still handled meanwhile.
    menu.exec(modelPicker_->mapToGlobal(QPoint(0, modelPicker_->height())));
  });
  extras->addWidget(modelPicker_);
  labelled(modelLabel_, modelField_, modelExtras);
  endpointField_ = embeddingField(formCard_, access_.objectPrefix + QStringLiteral("_endpoint_field"));
  labelled(endpointLabel_, endpointField_);
  keyField_ = embeddingField(formCard_, access_.objectPrefix + QStringLiteral("_key_field"));
  // The key is a secret: obscured, no completion or history of it, never filled from the worker.
  keyField_->setEchoMode(QLineEdit::Password);
  keyField_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase |
                                 Qt::ImhSensitiveData);
  labelled(keyLabel_, keyField_);
  save_ = core::widgets::pageButton(QString(), "filled", formCard_, QStringLiteral("save"));
  save_->setObjectName(access_.objectPrefix + QStringLiteral("_config_save"));
  connect(save_, &QPushButton::clicked, this, [this] {
    auto task = updateProvider();
    (void)task;
  });
  formCard_->body()->addWidget(save_);
  column->addWidget(formCard_);
  column->addStretch(1);
  scroll->setWidget(holder);
  outer->addWidget(scroll);
}

// Loading waits until the tab is attached, because the provider request needs the container that
// scope() returns. The two requests are not awaited, so they overlap and either may finish first.
// The model list is requested only when the page supplied a callback for it.
void EmbeddingConfigTab::attachedToScope() {
  auto load = loadProviderInfo();
  (void)load;
  if (access_.runtimeModels) {
    auto models = loadRuntimeModels();
    (void)models;
  }
}

// Fetches the provider's state and copies it into the status card and the form. Without a
// container or a connection it returns before changing anything, so the last known state stays on
// screen.
QCoro::Task<void> EmbeddingConfigTab::loadProviderInfo() {
  auto* container = scope();
  if (container == nullptr || !access_.connected(*container)) {
    co_return;
  }
  const auto alive = lifetime_.token();
  // Held here: a failure is logged even when the tab is gone by then.
  const char* log = access_.configLog;
  // The flag is set and rendered before the first wait, so the spinner appears and the save button
  // is disabled while the request runs.
  loading_ = true;
  renderStatus();
  try {
    const auto info = co_await access_.providerInfo(*container);
    if (!alive) {
      co_return;
    }
    // An empty answer keeps the previous provider and the typed texts. An answer with a value
    // replaces the provider, model and endpoint fields, including edits made while the request was
    // running.
    if (info) {
      provider_ = info;
      providerField_->setText(info->provider);
      modelField_->setText(info->modelName);
      endpointField_->setText(info->apiEndpoint);
    }
  } catch (...) {
    pluginLogFailure(QStringLiteral("GetProviderInfo error: "), log, std::current_exception());
  }
  // Checked again because the catch block also leads here, and it may have run after the tab was
  // destroyed. From here on success and failure end alike, with the flag cleared and the status
  // drawn again.
  if (!alive) {
    co_return;
  }
  loading_ = false;
  renderStatus();
}

// Loads the models offered by the picker. It has its own flag, modelsLoading_, so a slow list
// shows the small spinner beside the field but does not block saving or hide the provider's state.
QCoro::Task<void> EmbeddingConfigTab::loadRuntimeModels() {
  const auto alive = lifetime_.token();
  modelsLoading_ = true;
  renderModelPicker();
  auto models = co_await access_.runtimeModels();
  if (!alive) {
    co_return;
  }
  // The list is replaced as a whole after the lifetime check. An empty list keeps the picker
  // button hidden, and the model name can still be typed.
  runtimeModels_ = std::move(models);
  modelsLoading_ = false;
  renderModelPicker();
}

void EmbeddingConfigTab::chooseRuntimeModel(int index) {
  // The index comes from a menu that was filled earlier, so it is checked against the current
  // list. An index out of range leaves the field as it is.
  if (index >= 0 && index < runtimeModels_.size()) {
    modelField_->setText(runtimeModels_[index].modelId);
  }
}

// Sends the form to the worker and reports the result through the access callbacks. Unlike
// loadProviderInfo, it tells the user when the plugin is disconnected, because here the user asked
// for something that will not happen.
QCoro::Task<void> EmbeddingConfigTab::updateProvider() {
  auto* container = scope();
  if (container == nullptr) {
    co_return;
  }
  if (!access_.connected(*container)) {
    access_.setError(*container, QStringLiteral("Plugin disconnected"));
    co_return;
  }
  const auto alive = lifetime_.token();
  const char* log = access_.configLog;
  loading_ = true;
  renderStatus();
  // The fields are read once, before the wait, so later typing does not alter the request. The
  // form is a local of the coroutine and therefore stays alive until the awaited call has
  // finished.
  const EmbeddingProviderForm form{providerField_->text(), modelField_->text(), endpointField_->text(),
                                   keyField_->text()};
  try {
    const auto outcome = co_await access_.updateProvider(*container, form);
    if (!alive) {
      co_return;
    }
    // A refusal is a normal answer with success unset, and it is reported with the worker's
    // message and a translated fallback. Exceptions take the other path, through the catch block.
    if (outcome.success) {
      access_.setMessage(*container, embeddingText(table_, "plugin_manager.embedding.config.updated",
                                                   "Provider 配置已更新"));
      // The saved state is read back from the worker, so the status card shows what the worker
      // reports rather than what was typed.
      auto reload = loadProviderInfo();
      (void)reload;
    } else {
      access_.setError(*container, pluginRefusalText(outcome.message,
                                                     embeddingText(table_, "plugin_manager.embedding.config.update_failed",
                                                                   "更新失败")));
    }
  } catch (...) {
    // The failure is logged before the lifetime check, using the pointer copied before the wait,
    // so it is recorded even without the tab. The user sees only a fixed text, and the exception's
    // details stay in the log.
    pluginLogFailure(QStringLiteral("UpdateProvider error: "), log, std::current_exception());
    if (!alive) {
      co_return;
    }
    access_.setError(*container, embeddingText(table_, "plugin_manager.embedding.config.update_error",
                                               "Update failed"));
  }
  if (!alive) {
    co_return;
  }
  loading_ = false;
  renderStatus();
}

// Applies the current language to every text of the tab. The table is kept in a member because the
// render functions and the coroutines need it outside this method. The two render calls at the end
// translate the texts that also depend on loaded data.
void EmbeddingConfigTab::updateView() {
  table_ = watch(core::i18n::effectiveI18nProvider);
  const auto& t = table_;
  statusCard_->setTitle(embeddingText(t, "plugin_manager.embedding.config.status_title", "当前 Provider 状态"));
  const QString refreshTip = embeddingText(t, "plugin_manager.embedding.config.refresh", "Refresh");
  core::widgets::setPlainToolTip(refresh_, refreshTip);
  refresh_->setAccessibleName(refreshTip);
  formCard_->setTitle(embeddingText(t, "plugin_manager.embedding.config.form_title", "Provider 配置"));
  core::widgets::setPlainText(providerLabel_, QStringLiteral("Provider"));  // visible-text-ok: the field's fixed technical name
  core::widgets::setPlainText(modelLabel_, embeddingText(t, "plugin_manager.embedding.config.model_name", "模型名称"));
  core::widgets::setPlainText(endpointLabel_,
                              embeddingText(t, "plugin_manager.embedding.config.endpoint", "API Endpoint（可选）"));
  core::widgets::setPlainText(keyLabel_, embeddingText(t, "plugin_manager.embedding.config.key", "API Key（可选）"));
  // The accessible names are copied from the labels, so they have to follow the label texts set
  // above; otherwise a screen reader would get the previous language, or nothing the first time.
  providerField_->setAccessibleName(providerLabel_->text());
  modelField_->setAccessibleName(modelLabel_->text());
  endpointField_->setAccessibleName(endpointLabel_->text());
  keyField_->setAccessibleName(keyLabel_->text());
  // The text variant gets no model placeholder here, because renderModelPicker sets it according
  // to the loaded list. The image variant gets its own here, and renderModelPicker leaves it
  // alone.
  if (access_.textVariant) {
    providerField_->setPlaceholderText(embeddingText(t, "plugin_manager.text_embedding.config.provider_hint",
                                                     "如: sentence-transformers, openai"));
    endpointField_->setPlaceholderText(QStringLiteral("http://localhost:8080/v1"));  // visible-text-ok: an example address
  } else {
    providerField_->setPlaceholderText(
        embeddingText(t, "plugin_manager.image_embedding.config.provider_hint", "Provider 标识符"));
    modelField_->setPlaceholderText(
        embeddingText(t, "plugin_manager.image_embedding.config.model_hint", "如: ViT-B/32"));
  }
  keyField_->setPlaceholderText(embeddingText(t, "plugin_manager.embedding.config.key_hint", "留空则不更新"));
  save_->setText(embeddingText(t, "plugin_manager.embedding.config.save", "保存配置"));
  save_->setAccessibleName(save_->text());
  const QString pickTip = embeddingText(t, "plugin_manager.text_embedding.config.pick_model", "选择已安装的模型");
  core::widgets::setPlainToolTip(modelPicker_, pickTip);
  modelPicker_->setAccessibleName(pickTip);
  renderStatus();
  renderModelPicker();
}

// Draws the model field's extras for the text variant. The button appears once at least one model
// is known, and the placeholder then changes from an example name to a hint that a custom name may
// be typed too.
void EmbeddingConfigTab::renderModelPicker() {
  if (!access_.textVariant) {
    return;
  }
  const auto& t = table_;
  modelSpinner_->setVisible(modelsLoading_);
  modelPicker_->setVisible(!runtimeModels_.isEmpty());
  modelField_->setPlaceholderText(
      runtimeModels_.isEmpty()
          ? embeddingText(t, "plugin_manager.text_embedding.config.model_example", "如: all-MiniLM-L6-v2")
          : embeddingText(t, "plugin_manager.text_embedding.config.model_custom", "或输入自定义模型名"));
}

// Draws the status card from loading_ and provider_. While loading only the spinner shows;
// afterwards either the hint or the provider's rows appear. It is called after each change of
// these two members and after a language change.
void EmbeddingConfigTab::renderStatus() {
  const auto& t = table_;
  save_->setEnabled(!loading_);
  statusSpinner_->setVisible(loading_);
  // This is true only when a provider is present, so the conditions below test it first and read
  // provider_ only behind it. Reordering them would read an empty optional.
  const bool shown = !loading_ && provider_.has_value();
  noProvider_->setVisible(!loading_ && !provider_);
  core::widgets::setPlainText(noProvider_, embeddingText(t, "plugin_manager.embedding.config.no_provider",
                                                         "未获取到 Provider 信息"));
  availableLine_->setVisible(shown && provider_->available);
  unavailableLine_->setVisible(shown && !provider_->available);
  core::widgets::setPlainText(unavailableText_, embeddingText(t, "plugin_manager.embedding.unavailable", "不可用"));
  providerRow_->setVisible(shown);
  modelRow_->setVisible(shown);
  dimensionRow_->setVisible(shown);
  // The endpoint and the last error are rows of the text variant alone, and each appears only when
  // the provider has one.
  endpointRow_->setVisible(shown && access_.textVariant && !provider_->apiEndpoint.isEmpty());
  lastErrorRow_->setVisible(shown && access_.textVariant && provider_->hasLastError);
  // The rows below read the provider's values. Without a provider they are already hidden, so
  // their old texts can stay.
  if (!provider_) {
    return;
  }
  providerRow_->setTexts(QStringLiteral("Provider"), provider_->provider);
  modelRow_->setTexts(QStringLiteral("Model"), provider_->modelName);
  dimensionRow_->setTexts(QStringLiteral("Dimensions"), QString::number(provider_->dimension));
  endpointRow_->setTexts(QStringLiteral("Endpoint"), provider_->apiEndpoint);
  lastErrorRow_->setTexts(embeddingText(t, "plugin_manager.last_error", "最后错误"), embeddingGenericFailure());
}

namespace {

LocalPluginInstanceTabSpec embeddingInstanceSpec(const EmbeddingPluginAccess& access) {
  return {access.objectPrefix + QStringLiteral("_instance_tab"), {2, 5, 10, 30}, access.instanceLog,
          access.hardwareProvider};
}

}  // namespace

// The base is initialised before the member, so the spec is built from access while it is still
// intact, and only then is access moved into access_. The body uses access_ for that reason.
EmbeddingInstanceTab::EmbeddingInstanceTab(EmbeddingPluginAccess access, QWidget* parent)
    : LocalPluginInstanceTab(embeddingInstanceSpec(access), parent), access_(std::move(access)) {
  chip_ = new PluginTintChip(QString(), QStringLiteral("wifi_off"), pluginWarningColor(), header());
  chip_->setObjectName(access_.objectPrefix + QStringLiteral("_instance_status"));
  header()->statusSlot()->addWidget(chip_);
  auto* holder = body()->cardsHolder();
  // Creates one hidden card with a divider and the given number of value rows, and appends the
  // rows to the list in display order. renderCards addresses them by index, so a changed row count
  // or order has to be matched there.
  const auto card = [&](const char* glyph, const char* name, int rows, QList<PluginValueRow*>* made) {
    auto* box = new PluginCard(QString::fromLatin1(glyph), QString(), holder);
    box->setObjectName(access_.objectPrefix + QString::fromLatin1(name));
    box->body()->addWidget(pluginDivider(box));
    for (int i = 0; i < rows; ++i) {
      auto* row = new PluginValueRow(80, box);
      box->body()->addWidget(row);
      made->append(row);
    }
    box->hide();
    body()->cardsLayout()->addWidget(box);
    return box;
  };
  providerCard_ = card("dns", "_instance_provider", 5, &providerRows_);
  metricsCard_ = card("analytics", "_instance_metrics", 4, &metricsRows_);
  // The figures card gets no fixed rows, so this list stays empty. Its content is one block for
  // each provider, managed by figures_ in the card's body below the divider.
  QList<PluginValueRow*> none;
  figuresCard_ = card("bar_chart", "_instance_provider_metrics", 0, &none);
  figures_ = std::make_unique<core::widgets::KeyedRows>(figuresCard_->body());
}

// Metrics kept from an earlier load are not enough: while an error is set, the chip shows the
// plugin as disconnected even though metrics_ still holds values.
bool EmbeddingInstanceTab::connectedChip() const { return !error() && metrics_.has_value(); }

bool EmbeddingInstanceTab::connected(core::state::ProviderContainer& container) const {
  return access_.connected(container);
}

// Fetches the metrics, then the provider, one after the other. The members are not written here
// but in the returned function, so both answers are stored together and a failure in either
// request leaves the previous pair untouched. The token is checked after each wait, and an empty
// result is returned once the tab is gone.
QCoro::Task<LocalPluginAnswers> EmbeddingInstanceTab::load(core::state::ProviderContainer& container,
                                                           core::async::LifetimeToken alive) {
  auto metrics = co_await access_.metrics(container);
  if (!alive) {
    co_return {};
  }
  auto provider = co_await access_.providerInfo(container);
  if (!alive) {
    co_return {};
  }
  // The answers are moved into the function because the locals end with the coroutine. It also
  // captures this, so it may run only while the tab exists.
  co_return [this, metrics = std::move(metrics), provider = std::move(provider)] {
    metrics_ = metrics;
    provider_ = provider;
  };
}

QString EmbeddingInstanceTab::errorTitle() const {
  return core::i18n::tr(table(), QStringLiteral("plugin_manager.metrics_failed"), QStringLiteral("获取指标失败"));
}

// Sets the chip's text, icon and colour from one reading of connectedChip, so the three cannot
// disagree.
void EmbeddingInstanceTab::renderStatus() {
  const auto& t = table();
  const bool linked = connectedChip();
  chip_->setText(linked ? core::i18n::tr(t, QStringLiteral("plugin_manager.connected"), QStringLiteral("已连接"))
                        : core::i18n::tr(t, QStringLiteral("plugin_manager.disconnected"), QStringLiteral("断开")));
  chip_->setLook(linked ? QStringLiteral("wifi") : QStringLiteral("wifi_off"),
                 linked ? pluginSuccessColor() : pluginWarningColor());
}

namespace {

// One provider's figures on the text embedding page: its name in bold over its value rows.
class EmbeddingFiguresBlock final : public QWidget {
 public:
  // Takes its row spacing from the caller, so that its rows stand as far apart as those placed
  // directly in a card. The rows are created empty and filled by showFigures.
  explicit EmbeddingFiguresBlock(QWidget* parent, int spacing) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Insets::none);
    layout->setSpacing(spacing);
    name_ = pluginText(QString(), core::theme::TextRole::labelLarge, this);
    QFont font = name_->font();
    font.setBold(true);
    name_->setFont(font);
    layout->addWidget(name_);
    for (auto* row : {&total_, &success_, &latency_, &lastError_}) {
      *row = new PluginValueRow(80, this);
      layout->addWidget(*row);
    }
  }

  // Refreshes the block in place with new figures. It can be called repeatedly on the same block,
  // and a name that has not changed is not set again.
  void showFigures(const EmbeddingProviderFigures& provider, const std::optional<core::i18n::I18nService>& t) {
    if (name_->text() != provider.name) {
      core::widgets::setPlainText(name_, provider.name);
    }
    total_->setTexts(embeddingText(t, "plugin_manager.text_embedding.total", "总请求"),
                     QString::number(provider.totalRequests));
    success_->setTexts(embeddingText(t, "plugin_manager.text_embedding.success", "成功请求"),
                       QString::number(provider.successRequests));
    latency_->setTexts(core::i18n::tr(t, QStringLiteral("plugin_manager.average_latency"), QStringLiteral("平均延迟")),
                       embeddingLatencyText(provider.averageLatencyMs));
    // The row's visibility follows the flag in both directions, so an error that the provider no
    // longer reports disappears at the next refresh.
    lastError_->setVisible(provider.hasLastError);
    lastError_->setTexts(core::i18n::tr(t, QStringLiteral("plugin_manager.last_error"), QStringLiteral("最后错误")),
                         embeddingGenericFailure());
  }

 private:
  QLabel* name_ = nullptr;
  PluginValueRow* total_ = nullptr;
  PluginValueRow* success_ = nullptr;
  PluginValueRow* latency_ = nullptr;
  PluginValueRow* lastError_ = nullptr;
};

}  // namespace

// Fills the three cards from the stored answers. Each card's visibility is set before its contents
// are read, so a missing answer hides the card and skips its rows. The row indexes match the
// counts given in the constructor: five for the provider and four for the metrics.
void EmbeddingInstanceTab::renderCards() {
  const auto& t = table();
  providerCard_->setVisible(provider_.has_value());
  if (provider_) {
    providerCard_->setTitle(
        core::i18n::tr(t, QStringLiteral("plugin_manager.provider_status"), QStringLiteral("Provider 状态")));
    providerRows_[0]->setTexts(QStringLiteral("Provider"), provider_->provider);
    providerRows_[1]->setTexts(QStringLiteral("Model"), provider_->modelName);
    providerRows_[2]->setTexts(QStringLiteral("Dimensions"), QString::number(provider_->dimension));
    providerRows_[3]->setTexts(
        core::i18n::tr(t, QStringLiteral("plugin_manager.status"), QStringLiteral("状态")),
        provider_->available
            ? core::i18n::tr(t, QStringLiteral("plugin_manager.available"), QStringLiteral("Available"))
            : core::i18n::tr(t, QStringLiteral("plugin_manager.unavailable"), QStringLiteral("不可用")));
    providerRows_[4]->setVisible(provider_->hasLastError);
    providerRows_[4]->setTexts(
        core::i18n::tr(t, QStringLiteral("plugin_manager.last_error"), QStringLiteral("最后错误")),
        embeddingGenericFailure());
  }
  metricsCard_->setVisible(metrics_.has_value());
  // The figures card needs metrics, the text variant and at least one provider. The metrics are
  // tested first, because the last condition reads them.
  const bool figures = metrics_ && access_.textVariant && !metrics_->providers.isEmpty();
  figuresCard_->setVisible(figures);
  if (!metrics_) {
    return;
  }
  metricsCard_->setTitle(
      core::i18n::tr(t, QStringLiteral("plugin_manager.service_metrics"), QStringLiteral("服务指标")));
  metricsRows_[0]->setTexts(
      core::i18n::tr(t, QStringLiteral("plugin_manager.total_requests"), QStringLiteral("总请求数")),
      QString::number(metrics_->totalRequests));
  // The rates are fractions, so a success rate of 0.987 is shown as "98.7%".
  metricsRows_[1]->setTexts(core::i18n::tr(t, QStringLiteral("plugin_manager.success_rate"), QStringLiteral("成功率")),
                            embeddingPercentText(metrics_->successRate));
  metricsRows_[2]->setTexts(
      core::i18n::tr(t, QStringLiteral("plugin_manager.cache_hit_rate"), QStringLiteral("缓存命中率")),
      embeddingPercentText(metrics_->cacheHitRate));
  metricsRows_[3]->setTexts(
      core::i18n::tr(t, QStringLiteral("plugin_manager.average_latency"), QStringLiteral("平均延迟")),
      embeddingLatencyText(metrics_->averageLatencyMs));
  if (!figures) {
    return;
  }
  figuresCard_->setTitle(embeddingText(t, "plugin_manager.text_embedding.provider_metrics", "Provider 指标详情"));
  // The provider names are the keys of the blocks. They are listed in the order of
  // metrics_->providers, and the loop below relies on it when it pairs block i with provider i.
  QStringList keys;
  for (const auto& provider : metrics_->providers) {
    keys.append(provider.name);
  }
  const int spacing = figuresCard_->body()->spacing();
  figures_->setKeys(keys, [&](qsizetype) -> QWidget* { return new EmbeddingFiguresBlock(figuresCard_, spacing); });
  for (qsizetype i = 0; i < figures_->count(); ++i) {
    // The cast needs no check because the factory above is the only source of widgets for figures_
    // and makes nothing but EmbeddingFiguresBlock.
    static_cast<EmbeddingFiguresBlock*>(figures_->at(i))->showFigures(metrics_->providers[i], t);
  }
}

// Builds the card with empty rows; showResult fills it and can be called again for each new
// result. The copy button uses clipboard_ and copied_, which showResult sets, so the card should
// be shown only after that call.
EmbeddingResultCard::EmbeddingResultCard(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(Insets::none);
  card_ = new PluginCard(QStringLiteral("check_circle"), QString(), this);
  card_->setObjectName(QStringLiteral("embedding_result_card"));
  layout->addWidget(card_);
  copy_ = core::widgets::pageIconButton(QStringLiteral("content_copy"), QString(), card_, {}, 20);
  copy_->setObjectName(QStringLiteral("embedding_copy_vector"));
  connect(copy_, &QToolButton::clicked, this, [this] {
    QApplication::clipboard()->setText(clipboard_);
    // The vector is already on the clipboard at this point. Without a scope only the confirmation
    // is left out.
    if (auto* container = core::state::findScope(this)) {
      container->read(core::feedback::appFeedbackProvider.notifier()).info(copied_);
    }
  });
  card_->header()->addWidget(copy_);
  card_->body()->addWidget(pluginDivider(card_));
  // Five rows, in the order in which showResult addresses them: dimensions, provider, model,
  // processing time and cache hit.
  for (int i = 0; i < 5; ++i) {
    auto* row = new PluginValueRow(80, card_);
    card_->body()->addWidget(row);
    rows_.append(row);
  }
  previewTitle_ = pluginText(QString(), core::theme::TextRole::bodySmall, card_, pluginHintColor());
  card_->body()->addWidget(previewTitle_);
  auto* box = new RoundedBox(
      [](const QWidget* w) {
        return BoxColors{core::theme::toQColor(core::theme::ThemeContextX::scheme(w).surfaceContainerHighest),
                         QColor()};
      },
      8, card_);
  auto* boxLayout = new QVBoxLayout(box);
  preview_ = pluginText(QString(), core::theme::TextRole::bodySmall, box, {}, true);
  preview_->setObjectName(QStringLiteral("embedding_vector_preview"));
  // The fixed-width font replaces the one from the text role, so digits line up. The text can be
  // selected with the mouse, which lets a user copy a part of it.
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  preview_->setFont(mono);
  preview_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  boxLayout->addWidget(preview_);
  card_->body()->addWidget(box);
}

void EmbeddingResultCard::showResult(const EmbeddingResultView& result, const std::optional<core::i18n::I18nService>& t) {
  card_->setTitle(core::i18n::tr(t, QStringLiteral("plugin_manager.result"), QStringLiteral("结果")));
  const QString copyTip = core::i18n::tr(t, QStringLiteral("plugin_manager.copy_vector"), QStringLiteral("复制向量"));
  core::widgets::setPlainToolTip(copy_, copyTip);
  copy_->setAccessibleName(copyTip);
  // The whole vector is turned into text now, so a click needs no access to the result. The
  // preview further down is shortened and rounded and is never what gets copied.
  clipboard_ = embeddingVectorClipboardText(result.vector);
  copied_ = core::i18n::tr(t, QStringLiteral("plugin_manager.vector.copied"), QStringLiteral("向量已复制到剪贴板"));
  rows_[0]->setTexts(QStringLiteral("Dimensions"), QString::number(result.dimension));
  rows_[1]->setTexts(QStringLiteral("Provider"), result.provider);
  rows_[2]->setTexts(QStringLiteral("Model"), result.modelName);
  rows_[3]->setTexts(embeddingText(t, "plugin_manager.embedding.processing_time", "处理时间"),
                     embeddingMicrosText(result.processingTimeUs));
  rows_[4]->setTexts(embeddingText(t, "plugin_manager.embedding.cache_hit", "缓存命中"),
                     result.cached ? embeddingText(t, "plugin_manager.embedding.yes", "是")
                                   : embeddingText(t, "plugin_manager.embedding.no", "否"));
  core::widgets::setPlainText(previewTitle_,
                              embeddingText(t, "plugin_manager.embedding.preview", "向量预览 (前10维):"));
  const QString preview = embeddingVectorPreview(result.vector);
  // Setting a label's text drops the user's selection, so an identical preview is left alone when
  // the card is only translated again.
  if (preview_->text() != preview) {
    core::widgets::setPlainText(preview_, preview);
  }
}

// Makes the area below a form where either an error or a result can appear. Both start hidden, and
// the caller shows the one it needs. The holder belongs to the parent and owns the other two, so
// the returned pointers must not be deleted separately or used after the parent is gone.
EmbeddingOutcome embeddingOutcome(QWidget* parent) {
  EmbeddingOutcome made;
  made.holder = new QWidget(parent);
  auto* outcome = new QVBoxLayout(made.holder);
  outcome->setContentsMargins(Insets::none);
  outcome->setSpacing(Spacing::xl);
  made.error = new PluginErrorCard(made.holder);
  made.error->hide();
  outcome->addWidget(made.error);
  made.result = new EmbeddingResultCard(made.holder);
  made.result->hide();
  outcome->addWidget(made.result);
  return made;
}

}  // namespace features::plugin_manager
