/*
 * Builds the form that edits one stored provider, checks what was typed and hands the trimmed
 * values to a save handler. The constructor makes the widgets once; updateView sets their labels,
 * visibility and chip states again on later updates. Chip and switch changes go into members such
 * as capabilities_ and the manual flags, posted through the event loop before an update shows
 * them. save() runs validate() first, then awaits the handler and keeps the returned report for
 * the next update. openEditProviderDialog puts the form into a dialog that closes as confirmed
 * only once save() returns true.
 */
#include "features/agent/settings/presentation/providers/edit_provider_dialog.h"

#include "core/async/event_loop.h"
#include "core/async/frame.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_listener.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/responsive_dialog.h"
#include "core/widgets/settings_page_parts.h"
#include "features/agent/domain/capabilities/provider_catalog.h"
#include "features/agent/settings/presentation/providers/add_provider_page.h"
#include "features/agent/settings/presentation/providers/provider_catalog_field.h"
#include "features/agent/settings/presentation/providers/provider_endpoint_rules.h"
#include "features/agent/settings/presentation/providers/provider_form_parts.h"
#include "features/agent/settings/presentation/providers/provider_views.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent {

namespace parts = core::widgets::settings_parts;
using core::theme::TextRole;

// The key is the one text not trimmed here: a single space typed into it already makes the result
// false, while a space after the endpoint does not.
bool providerSavedConfigurationMatches(const ProviderDetail& provider, const QString& endpoint, const QString& apiKey,
                                       const QString& serviceRegion, const QString& credentialId) {
  return endpoint.trimmed() == provider.apiEndpoint.trimmed() && apiKey.isEmpty() &&
         serviceRegion.trimmed() == provider.serviceRegion.trimmed() &&
         credentialId.trimmed() == provider.credentialId.trimmed();
}

// Texts other than the key are copied even when empty, so clearing the alias sends an empty alias
// rather than leaving the old one out of the update.
ProviderUpdate providerUpdateFor(const QString& providerId, EditProviderValues values) {
  ProviderUpdate update;
  update.providerId = providerId;
  update.name = values.name;
  update.alias = values.alias;
  update.capabilities = values.capabilities;
  update.modelName = values.modelName;
  update.apiEndpoint = values.apiEndpoint;
  // Assigned only when there is a key, so that "no new key" stays distinct from an empty string
  // sent as the new key.
  if (!values.apiKey.isEmpty()) update.apiKey = values.apiKey;
  update.serviceRegion = values.serviceRegion;
  update.credentialId = values.credentialId;
  update.manualToolCapabilityOverride = values.manualToolCapabilityOverride;
  return update;
}

namespace {

// The fallback offer for a provider without a usable preset. The list is built on the first call
// and returned by reference afterwards; its order is the order of the chips.
const QList<ProviderCapability>& allCapabilities() {
  static const QList<ProviderCapability> all = {
      ProviderCapability::textEmbedding, ProviderCapability::imageEmbedding, ProviderCapability::llm,
      ProviderCapability::vlm,           ProviderCapability::rerank,         ProviderCapability::speechToText,
      ProviderCapability::textToSpeech,  ProviderCapability::translation};
  return all;
}

}  // namespace

// The provider argument is moved into provider_, so the body has to read the member and not the
// parameter.
EditProviderForm::EditProviderForm(ProviderDetail provider, EditProviderSave save, QWidget* parent)
    : ConsumerWidget(parent), provider_(std::move(provider)), save_(std::move(save)) {
  setObjectName(QStringLiteral("edit_provider_form"));
  // The selection starts from the saved capabilities. The chips do not exist yet; updateView makes
  // them and checks them from this list.
  capabilities_ = provider_.capabilities;
  if (provider_.manualToolCapabilityOverride) {
    manualOverride_ = true;
    manualToolCalls_ = provider_.manualToolCapabilityOverride->supportsToolCalls;
    manualParallelToolCalls_ = provider_.manualToolCapabilityOverride->supportsParallelToolCalls;
  }
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::mdPlus);
  // Must exist before setupCapabilities runs, which adds the heading, chips, error line and tool
  // editor to it.
  top_ = new QVBoxLayout;
  top_->setSpacing(Spacing::md);
  column->addLayout(top_);
  setupCapabilities();
  name_ = new ProviderFormField(QStringLiteral("edit_name"), QString(), this);
  name_->setText(provider_.name);
  column->addWidget(name_);
  alias_ = new ProviderFormField(QStringLiteral("edit_alias"), QString(), this);
  alias_->setText(provider_.alias);
  column->addWidget(alias_);
  model_ = new ProviderCatalogField(provider_.providerId, provider_.modelName, this);
  column->addWidget(model_);
  ollama_ = new QWidget(this);
  ollamaColumn_ = new QVBoxLayout(ollama_);
  ollamaColumn_->setContentsMargins(Insets::none);
  // The backend type does not change while the form is open, so this is decided once. For other
  // backends ollamaHint_ stays null, and updateView tests for that.
  ollama_->setVisible(provider_.backendType == kOllamaBackendType);
  if (provider_.backendType == kOllamaBackendType) {
    // Built without a translation table; updateView gives the hint its text in the current
    // language.
    ollamaHint_ = buildOllamaContextBudgetHint(ollama_, std::nullopt);
    ollamaColumn_->addWidget(ollamaHint_);
  }
  column->addWidget(ollama_);
  endpoint_ = new ProviderFormField(QStringLiteral("edit_endpoint"), QString(), this);
  endpoint_->setText(provider_.apiEndpoint);
  column->addWidget(endpoint_);
  region_ = new ProviderFormField(QStringLiteral("edit_service_region"), QString(), this);
  region_->setText(provider_.serviceRegion);
  region_->setHint(QStringLiteral("eastasia"));  // visible-text-ok: an example region id
  column->addWidget(region_);
  credentialId_ = new ProviderFormField(QStringLiteral("edit_credential_id"), QString(), this);
  credentialId_->setText(provider_.credentialId);
  credentialId_->setNoSuggestions();
  column->addWidget(credentialId_);
  apiKey_ = new ProviderFormField(QStringLiteral("edit_api_key"), QString(), this);
  apiKey_->setSecret();
  column->addWidget(apiKey_);
  // Stays empty until a save has brought back a report; updateView then puts the card in here.
  reportColumn_ = new QVBoxLayout;
  column->addLayout(reportColumn_);
  // The catalogue describes the saved connection only: every keystroke there re-decides it.
  for (auto* field : {endpoint_, apiKey_, region_, credentialId_}) {
    // Connected after the saved texts were set, so filling the form does not trigger it. Typing
    // one character into the key field turns the match off, and deleting it turns the match on
    // again.
    connect(field->lineEdit(), &QLineEdit::textChanged, this,
            [this] { model_->setSavedConfigurationMatches(savedConfigurationMatches()); });
  }
}

EditProviderForm::~EditProviderForm() = default;

// Makes the top part of the form without texts or chips; both come from updateView, which knows
// the language and the presets.
void EditProviderForm::setupCapabilities() {
  capabilitiesHeading_ = parts::textLabel(this, TextRole::titleSmall);
  top_->addWidget(capabilitiesHeading_);
  auto* chips = new QHBoxLayout;
  chips->setSpacing(Spacing::sm);
  top_->addLayout(chips);
  chips_ = std::make_unique<core::widgets::KeyedRowList<QPushButton>>(chips);
  // The stretch takes the row's spare width, so that the chips are not pulled apart.
  chips->addStretch(1);
  capabilityErrorLabel_ = parts::textLabel(this, TextRole::bodySmall, "error");
  capabilityErrorLabel_->setObjectName(QStringLiteral("provider_capability_required"));
  capabilityErrorLabel_->hide();
  top_->addWidget(capabilityErrorLabel_);
  // Starts with an empty input and no table; each updateView shows the real state in it.
  toolEditor_ = new ModelToolCapabilityEditor({}, std::nullopt, this);
  top_->addWidget(toolEditor_);
}

bool EditProviderForm::savedConfigurationMatches() const {
  return providerSavedConfigurationMatches(provider_, endpoint_->text(), apiKey_->lineEdit()->text(), region_->text(),
                                           credentialId_->text());
}

// Gives the preset the provider was made from. An empty result means either that no preset list
// has arrived yet or that the list lacks this id, and callers treat both the same way.
std::optional<ProviderPreset> EditProviderForm::matchingPreset() {
  if (!lastPresets_) return std::nullopt;
  for (const auto& preset : *lastPresets_) {
    if (preset.presetId == provider_.presetId) return preset;
  }
  return std::nullopt;
}

// A preset that matches but lists no capabilities does not count: the loop goes on and the full
// list is returned, so the user is not left without chips.
QList<ProviderCapability> EditProviderForm::offeredCapabilities() const {
  if (lastPresets_) {
    for (const auto& preset : *lastPresets_) {
      if (preset.presetId == provider_.presetId && !preset.supportedCapabilities.isEmpty()) {
        return preset.supportedCapabilities;
      }
    }
  }
  return allCapabilities();
}

// The preset's credential requirement decides when there is one. Otherwise a stored key or the
// backend number does: without a key, backend type 20 shows the fields and 19 does not.
bool EditProviderForm::credentialFieldsShown() {
  if (const auto preset = matchingPreset()) {
    return preset->credentialRequirement == ProviderCredentialRequirement::required ||
           preset->credentialRequirement == ProviderCredentialRequirement::optional;
  }
  return provider_.hasApiKey || provider_.backendType >= 20;
}

// A stored key meets the requirement, since leaving the field empty keeps it. Until the presets
// have loaded this is false.
bool EditProviderForm::keyRequired() {
  const auto preset = matchingPreset();
  return preset && preset->credentialRequirement == ProviderCredentialRequirement::required && !provider_.hasApiKey;
}

void EditProviderForm::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const auto presets = watch(presetListProvider);
  // Overwritten only when the watched state holds a value. While it has none, the form goes on
  // with the last list, so chips and credential fields do not flip back to their fallbacks.
  if (const auto* list = presets.valuePtr()) lastPresets_ = *list;
  const auto t = [&](const char* key, const char* fallback) {
    return core::i18n::tr(table, QString::fromLatin1(key), QString::fromUtf8(fallback));
  };
  capabilitiesHeading_->setText(t("settings.provider.capabilities", "能力"));
  // The callbacks set up below run after this method has returned, perhaps after the form is gone,
  // so they hold this guard instead of relying on the form.
  QPointer<EditProviderForm> self(this);
  // Chips are matched to capabilities by enum name. The second function makes a missing chip, the
  // third brings a chip up to date with the language and the selection.
  chips_->sync(
      offeredCapabilities(), [](ProviderCapability capability) { return providerCapabilityEnumName(capability); },
      [this, self, &table](ProviderCapability capability) {
        auto* chip = providerCapabilityChip(this, capability, QStringLiteral("edit_") + providerCapabilityEnumName(capability),
                                            providerCapabilityShortLabel(table, capability), false);
        // This handler outlives the call, so it captures the guard and the capability but not
        // table, which is a local.
        connect(chip, &QPushButton::toggled, this, [self, capability](bool on) {
          // Posted so that the selection changes and the update is scheduled after the chip has
          // finished its own signal.
          core::async::post([self, capability, on] {
            if (!self) return;
            // Removing before appending keeps a capability from appearing twice and keeps the
            // order of choice: with llm and vlm selected, switching llm off and on again gives
            // vlm, llm.
            self->capabilities_.removeAll(capability);
            if (on) self->capabilities_.append(capability);
            // Any toggle takes the error line away; the next save checks the selection again.
            self->capabilityError_ = false;
            self->scheduleUpdate();
          });
        });
        return chip;
      },
      [this, &table](QPushButton& chip, ProviderCapability capability) {
        const QString shortLabel = providerCapabilityShortLabel(table, capability);
        // An ampersand in a button's text would otherwise be read by Qt as a keyboard shortcut
        // mark.
        chip.setText(core::widgets::escapeMnemonics(shortLabel));
        chip.setAccessibleName(providerText(table, providerCapabilityPresentation(capability).fullName));
        // The short label on the chip ("VLM") is heard too.
        chip.setAccessibleDescription(shortLabel);
        // setChecked emits toggled when the state changes. Without the blocker that would post a
        // selection change nobody made, clear the capability error and schedule another update.
        const QSignalBlocker quiet(&chip);
        chip.setChecked(capabilities_.contains(capability));
      });
  capabilityErrorLabel_->setText(t("settings.provider.capability_required", "请至少选择一项能力"));
  capabilityErrorLabel_->setVisible(capabilityError_);
  ModelToolCapabilityEditorInput editor;
  // The override switch is offered for this one preset id. An override already stored is still
  // shown, because manualOverride_ is set apart from this.
  editor.allowManualOverride = provider_.presetId == u"custom_openai";
  editor.manualOverrideEnabled = manualOverride_;
  if (manualOverride_) {
    editor.source = ModelToolCapabilitySource::manualOverride;
    editor.supportsToolCalls = manualToolCalls_;
    editor.supportsParallelToolCalls = manualParallelToolCalls_;
  } else {
    // Without an override the facts come from the report stored with the provider, not from
    // lastReport_.
    const auto& report = provider_.validationReport;
    // A report that names no source is shown as the conservative fallback; its two flags are still
    // taken as they are.
    editor.source = report.toolCapabilitySource == ModelToolCapabilitySource::unspecified
                        ? ModelToolCapabilitySource::conservativeFallback
                        : report.toolCapabilitySource;
    editor.supportsToolCalls = report.supportsToolCalls;
    editor.supportsParallelToolCalls = report.supportsParallelToolCalls;
  }
  // Wraps a change for the event loop: it runs only if the form still lives, and an update follows
  // it. The editor is thus not shown anew from inside its own callback.
  const auto later = [self](std::function<void(EditProviderForm&)> change) {
    core::async::post([self, change = std::move(change)] {
      if (!self) return;
      change(*self);
      self->scheduleUpdate();
    });
  };
  editor.onManualOverrideChanged = [later](bool on) {
    later([on](EditProviderForm& form) {
      form.manualOverride_ = on;
      // Switching the override off forgets both flags. With both on, switching it off and on again
      // gives both off, not the earlier choice or the report's values.
      if (!on) form.manualToolCalls_ = form.manualParallelToolCalls_ = false;
    });
  };
  editor.onSupportsToolCallsChanged = [later](bool on) {
    later([on](EditProviderForm& form) {
      form.manualToolCalls_ = on;
      // Parallel calls make no sense without tool calls, so switching the latter off takes the
      // former with it.
      if (!on) form.manualParallelToolCalls_ = false;
    });
  };
  editor.onSupportsParallelToolCallsChanged = [later](bool on) {
    later([on](EditProviderForm& form) { form.manualParallelToolCalls_ = on; });
  };
  toolEditor_->show(std::move(editor), table);

  name_->setLabel(t("settings.provider.name", "名称 *"));
  alias_->setLabel(t("settings.provider.alias", "别名"));
  endpoint_->setLabel(t("settings.provider.api_endpoint", "API 端点"));
  region_->setLabel(t("settings.provider.service_region_optional", "服务区域（可选）"));
  // Hiding the field does not empty it: save() still sends the region it holds.
  region_->setVisible(providerShowsServiceRegion(provider_.presetId));
  if (ollamaHint_ != nullptr) showOllamaContextBudgetHint(ollamaHint_, table);
  const bool credentials = credentialFieldsShown();
  const bool needsId = credentials && providerRequiresCredentialId(provider_.presetId);
  credentialId_->setVisible(needsId);
  // The label depends on the preset, so it is looked up only for one that needs a credential id.
  if (needsId) {
    const auto label = providerCredentialIdLabel(provider_.presetId);
    credentialId_->setLabel(core::i18n::tr(table, QString::fromLatin1(label.key), QString::fromUtf8(label.fallback)));
  }
  apiKey_->setVisible(credentials);
  // A stored key is tested first, so even a preset that requires a key then shows the "leave
  // empty" text.
  apiKey_->setLabel(provider_.hasApiKey ? t("settings.provider.api_key_leave_empty", "API Key（留空不修改）")
                    : keyRequired()     ? t("settings.provider.api_key", "API Key *")
                                        : t("settings.provider.api_key_optional", "API Key（可选）"));
  // One card, made for the first report: later reports and languages are shown on its lines.
  if (shownReport_ != lastReport_ || shownReportTable_ != table) {
    // Remembering the report and table shown keeps the unrelated updates, such as a chip toggle,
    // from touching the card.
    shownReport_ = lastReport_;
    shownReportTable_ = table;
    if (lastReport_ && report_ == nullptr) {
      report_ = new ProviderValidationReportCard(QStringLiteral("edit_") + provider_.providerId, *lastReport_, false, table, this);
      reportColumn_->addWidget(report_);
    } else if (lastReport_) {
      report_->show(*lastReport_, table);
    }
    if (report_ != nullptr) report_->setVisible(lastReport_.has_value());
  }
  // Needed here as well as on typing: the first update has had no textChanged yet, and the model
  // field must still learn that the form matches the saved settings.
  model_->setSavedConfigurationMatches(savedConfigurationMatches());
}

// Runs through all checks without stopping at the first error, so that the user sees every problem
// after one attempt.
bool EditProviderForm::validate() {
  // read needs a scope. Without one the table stays empty, and each message is still passed with
  // its fallback text.
  const auto table = scope() != nullptr ? read(core::i18n::effectiveI18nProvider) : std::optional<core::i18n::I18nService>();
  bool ok = true;
  // Sets or clears the field's error. An empty key removes a message left from an earlier attempt,
  // but never turns ok back to true.
  const auto check = [&](ProviderFormField* field, const std::optional<QString>& key) {
    field->setError(key ? std::optional(core::i18n::tr(table, *key, providerMessageFallback(*key))) : std::nullopt);
    if (key) ok = false;
  };
  check(name_, name_->text().trimmed().isEmpty() ? std::optional(QStringLiteral("settings.provider.name_required")) : std::nullopt);
  if (!isValidProviderModelId(model_->text())) {
    model_->setError(core::i18n::tr(table, QStringLiteral("settings.provider.model.invalid"), QString::fromUtf8("请输入有效的模型 ID")));
    ok = false;
  } else {
    model_->setError(QString());
  }
  const bool credentials = credentialFieldsShown();
  // A hidden key field is passed as empty, so that text left in it cannot count as the new key
  // that a changed endpoint calls for.
  ProviderEndpointFieldContext context{.apiKey = credentials ? apiKey_->lineEdit()->text() : QString(),
                                       .providerKind = provider_.presetId,
                                       .endpointRequired = false,
                                       .hasStoredCredential = provider_.hasApiKey,
                                       .originalEndpoint = provider_.apiEndpoint,
                                       .usesKeyGroup = !provider_.keyGroupId.isEmpty()};
  check(endpoint_, providerEndpointFieldErrorKey(endpoint_->text(), context));
  if (credentials && providerRequiresCredentialId(provider_.presetId)) {
    check(credentialId_, providerCredentialIdErrorKey(credentialId_->text()));
  }
  // Trimmed, so a key of blanks counts as missing. The other branch clears the error of an earlier
  // attempt.
  if (credentials && keyRequired() && apiKey_->text().trimmed().isEmpty()) {
    check(apiKey_, QStringLiteral("settings.provider.api_key_required"));
  } else {
    apiKey_->setError(std::nullopt);
  }
  // The capability error has no form field to sit on, so it is kept as a flag that the scheduled
  // update turns into the visible line.
  if (capabilities_.isEmpty()) {
    capabilityError_ = true;
    scheduleUpdate();
    ok = false;
  }
  return ok;
}

// The flag changes before the callback runs, so a listener that asks isSaving() gets the new
// state.
void EditProviderForm::setSaving(bool saving) {
  saving_ = saving;
  if (onSavingChanged) onSavingChanged(saving);
}

QCoro::Task<bool> EditProviderForm::save() {
  // A second call during a save ends here with false, before validate() can change any error text.
  if (saving_ || !validate()) co_return false;
  QPointer<EditProviderForm> self(this);
  // Set before the first co_await, so that a click arriving while the handler runs finds saving_
  // already true.
  setSaving(true);
  // Everything is read from the widgets before the coroutine suspends; typing during the save does
  // not change what is sent.
  EditProviderValues values;
  values.name = name_->text().trimmed();
  values.alias = alias_->text().trimmed();
  values.capabilities = capabilities_;
  values.modelName = model_->text().trimmed();
  values.apiEndpoint = endpoint_->text().trimmed();
  // A key field that is not shown sends nothing, whatever was typed into it.
  values.apiKey = credentialFieldsShown() ? apiKey_->lineEdit()->text().trimmed() : QString();
  // Region and credential id are sent even when their fields are hidden. The fields still hold the
  // loaded values, so the stored ones go back unchanged.
  values.serviceRegion = region_->text().trimmed();
  values.credentialId = credentialId_->text().trimmed();
  if (manualOverride_) {
    values.manualToolCapabilityOverride =
        ModelToolCapabilityFacts{ModelToolCapabilitySource::manualOverride, manualToolCalls_, manualParallelToolCalls_};
  }
  // The dialog frame holds itself open until the answer; what follows it runs only while the form lives.
  auto accepted = std::make_shared<bool>(false);
  // The flag is shared with the success handler and starts as false, so a failed save, or a form
  // destroyed meanwhile, counts as not accepted.
  co_await core::widgets::runDialogSave<ProviderMutationResult>(
      this,
      core::async::bindFrame(
          [](EditProviderSave save, EditProviderValues values) -> QCoro::Task<ProviderMutationResult> {
            // The lambda captures nothing and gets the handler and the values as parameters, which
            // live in the coroutine frame. Captures would die with the lambda object while the
            // coroutine is still suspended.
            co_return co_await save(std::move(values));
          },
          save_, std::move(values)),
      [self, accepted](ProviderMutationResult result) {
        // The report is kept for a rejected provider too: the dialog then stays open and the next
        // update shows why.
        self->setSaving(false);
        self->lastReport_ = result.validationReport;
        self->scheduleUpdate();
        *accepted = result.validationPassed;
      },
      [self](std::exception_ptr error) {
        // The failure shown unless the exception names its own. Rethrowing is how the stored
        // exception's type is found out.
        ProviderSettingsFailure failure = ProviderSettingsFailure::updateProvider;
        try {
          std::rethrow_exception(error);
        } catch (const ProviderSettingsException& e) {
          failure = e.failure();
        } catch (...) {
          // An exception of another type carries no failure code, so it is reported with its
          // details while the user sees the general message.
          reportProviderSettingsFailure(ProviderSettingsFailure::updateProvider, error);
        }
        self->setSaving(false);
        const QString key = providerSettingsFailureMessageKey(failure);
        core::feedback::showError(self, core::i18n::tr(self, key, providerMessageFallback(key)));
      });
  // Reads the shared flag and no member, because the form may be gone by now.
  co_return *accepted;
}

namespace {

// A plain function, so that the coroutine owns copies of everything it uses.
QCoro::Task<ProviderMutationResult> saveThroughState(core::state::ProviderContainer* container, QString providerId,
                                                    EditProviderValues values) {
  auto& notifier = container->read(providerSettingsProvider.notifier());
  auto task = notifier.updateProvider(providerUpdateFor(providerId, std::move(values)));
  co_return co_await std::move(task);
}

}  // namespace

// Does nothing when the widget has no scope, since saving needs the container found there.
void openEditProviderDialog(QWidget* context, const ProviderDetail& provider) {
  auto* container = core::state::findScope(context);
  if (container == nullptr) return;
  // Copied because provider is a reference from the caller, while the save handler runs long after
  // this function has returned.
  const QString providerId = provider.providerId;
  EditProviderSave save = [container, providerId](EditProviderValues values) {
    return saveThroughState(container, providerId, std::move(values));
  };
  // The form and the buttons are made without a parent and reach the dialog through the options
  // below.
  auto* form = new EditProviderForm(provider, std::move(save));
  // Used during this call only: title and button texts are translated once at opening, while the
  // form's own labels follow the language.
  const auto tr = [context](const char* key, const char* fallback, const core::i18n::I18nArgs& args = {}) {
    return core::i18n::tr(context, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
  };
  auto* cancel = parts::button(nullptr, "text");
  cancel->setText(tr("common.cancel", "取消"));
  cancel->setObjectName(QStringLiteral("provider_edit_cancel"));
  auto* saveButton = parts::button(nullptr, "filled");
  saveButton->setText(tr("common.save", "保存"));
  saveButton->setObjectName(QStringLiteral("provider_save"));
  const QString title = tr("settings.provider.edit", "编辑 {name}", {{"name", provider.name}});
  auto* heading = core::widgets::plainLabel(title);
  heading->setWordWrap(true);
  core::theme::setTextRole(heading, TextRole::titleLarge);
  core::widgets::ResponsiveDialog::Options options;
  options.title = heading;
  options.content = form;
  options.actions = {cancel, saveButton};
  options.scrollable = true;
  options.semanticLabel = title;
  auto* dialog = new core::widgets::ResponsiveDialog(context, std::move(options));
  // The dialog deletes itself when closed, which is why the save coroutine holds it through a
  // QPointer.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(title);
  dialog->setAccessibleName(title);
  // Both buttons are off during a save, so neither a second save nor a cancel can be clicked until
  // the answer is in.
  form->onSavingChanged = [cancel, saveButton](bool saving) {
    cancel->setEnabled(!saving);
    saveButton->setEnabled(!saving);
  };
  QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(core::widgets::AppDialog::kCancelled); });
  QPointer<core::widgets::ResponsiveDialog> guard(dialog);
  // With the dialog as context object, the connection ends when the dialog does. The inner
  // coroutine takes the form and the guard as parameters, so they outlast this handler.
  QObject::connect(saveButton, &QPushButton::clicked, dialog, [form, guard] {
    auto run = [](EditProviderForm* f, QPointer<core::widgets::ResponsiveDialog> d) -> QCoro::Task<void> {
      const bool accepted = co_await f->save();
      // The dialog is tested again after the wait. A rejected save leaves it open with the report
      // and the typed values.
      if (accepted && d) d->done(core::widgets::AppDialog::kConfirmed);
    };
    (void)run(form, guard);
  });
  // open() returns at once instead of running its own event loop, so the outcome arrives through
  // the connections above.
  dialog->open();
}

}  // namespace features::agent
