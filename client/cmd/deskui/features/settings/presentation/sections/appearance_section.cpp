/*
 * Builds the appearance card: drop-downs for theme family, theme mode and language, a preview of
 * the AI Core theme and two switches for developer and experimental features. A choice is written
 * to its provider or settings action, and updateView, which watches those providers, puts the
 * resulting state back into the rows. Drop-downs work by position, so the arrays of values, the
 * labels and the index checks have to keep the same order and length. Language and switch changes
 * run as coroutines that post a notice when saving did not work; a language change also reports
 * success.
 */
#include "features/settings/presentation/sections/appearance_section.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/language_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/theme_prefs.h"
#include "core/widgets/ai_core_widget.h"
#include "core/widgets/accessible_role.h"
#include "features/settings/domain/developer_settings.h"
#include "features/settings/presentation/settings_text.h"
#include "features/settings/presentation/widgets/settings_dialog_parts.h"
#include "features/settings/presentation/widgets/settings_section_builder.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::settings {

namespace {

using core::theme::AppThemeFamily;
using core::theme::ThemeContextX;
using core::theme::ThemeMode;
using core::theme::toQColor;

// The position is the drop-down index in both directions: choosing entry 1 sets aiCore, and aiCore
// selects entry 1 again. The labels in updateView must follow this order, and the handler's bound
// of 2 is written out, so a new family has to change that as well.
constexpr AppThemeFamily kFamilies[] = {AppThemeFamily::minimal, AppThemeFamily::aiCore};
// Same rule as for the families: system, light and dark are entries 0, 1 and 2, matching the
// labels in updateView and the handler's bound of 3.
constexpr ThemeMode kModes[] = {ThemeMode::system, ThemeMode::light, ThemeMode::dark};

}  // namespace

// The emblem is a child widget in the layout, while frame and caption are painted by paintEvent
// behind and beside it. The stretch keeps the emblem at the left and leaves the rest of the row
// free for the caption.
AiCoreThemePreview::AiCoreThemePreview(const QString& label, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("settings_ai_core_preview"));
  core::widgets::setAccessibleRole(this, QAccessible::Graphic);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lg));
  row->setSpacing(Spacing::lg);
  emblem_ = new core::widgets::AiCoreWidget(core::widgets::AiCoreState::idle, 0, 44, QString(), this);
  row->addWidget(emblem_);
  row->addStretch(1);
  setMinimumHeight(68);
  setLabel(label);
}

// Changes the accessible name alone; the caption that paintEvent draws is fixed.
void AiCoreThemePreview::setLabel(const QString& label) { setAccessibleName(label); }

void AiCoreThemePreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& scheme = ThemeContextX::scheme(this);
  // Pulled in by half a pixel so that the one-pixel outline, centred on its path, falls on whole
  // pixels and is not clipped: a widget 200 wide gets a box from 0.5 to 199.5, and the line covers
  // 0 to 1 and 199 to 200.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(toQColor(scheme.outlineVariant), 1));
  painter.setBrush(toQColor(scheme.surfaceContainer));
  painter.drawRoundedRect(box, 8, 8);
  painter.setPen(toQColor(scheme.onSurface));
  painter.setFont(core::theme::fontFor(ThemeContextX::theme(this), core::theme::TextRole::titleSmall,
                                       ThemeContextX::textScale(this)));
  // Taken from the emblem's laid-out position, so the caption follows it. If the emblem covers x
  // 16 to 59, the text starts at 71, and in a widget 200 wide it gets 113 pixels, ending 16 before
  // the right edge.
  const int left = emblem_->geometry().right() + 12;
  // visible-text-ok: the emblem's own name, drawn as part of the picture
  painter.drawText(QRect(left, 0, width() - left - 16, height()), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("AI Core"));
}

AppearanceSettingsSection::AppearanceSettingsSection(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("settings_appearance_section"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(Insets::none);
  section_ = new SettingsSection(QStringLiteral("palette"), this);
  layout->addWidget(section_);
  QWidget* card = section_->card();

  family_ = new SettingsDropdownRow(card);
  core::debug::applyDebugKey(family_->comboBox(), QStringLiteral("settings_theme_family_dropdown"));
  family_->setOnChanged([this](int index) {
    // A combo box reports -1 when nothing is selected, so the index is checked before it reaches
    // the array.
    if (auto* scope = this->scope(); scope != nullptr && index >= 0 && index < 2) {
      scope->read(core::theme::themeFamilyProvider.notifier()).set(kFamilies[index]);
    }
  });
  section_->addRow(family_);
  // The preview sits in a holder that carries the margins: updateView hides the holder, and the
  // space around the preview goes with it.
  auto* previewHolder = new QWidget(card);
  auto* previewLayout = new QVBoxLayout(previewHolder);
  previewLayout->setContentsMargins(Spacing::xl, Spacing::none, Spacing::xl, Spacing::lg);
  preview_ = new AiCoreThemePreview(QString(), previewHolder);
  previewLayout->addWidget(preview_);
  section_->addRow(previewHolder);
  section_->addDivider();

  mode_ = new SettingsDropdownRow(card);
  core::debug::applyDebugKey(mode_->comboBox(), QStringLiteral("settings_theme_mode_dropdown"));
  mode_->setOnChanged([this](int index) {
    if (auto* scope = this->scope(); scope != nullptr && index >= 0 && index < 3) {
      scope->read(core::theme::themeModeProvider.notifier()).set(kModes[index]);
    }
  });
  section_->addRow(mode_);
  section_->addDivider();

  language_ = new SettingsDropdownRow(card);
  language_->comboBox()->setObjectName(QStringLiteral("settings_language_dropdown"));
  language_->setOnChanged([this](int index) { changeLanguage(index); });
  section_->addRow(language_);
  section_->addDivider();

  // No handler is set on the two switch rows here; updateView passes them in with each reading,
  // because a tap means something else when the setting could not be read.
  developer_ = new SettingsSwitchRow(card);
  developer_->setObjectName(QStringLiteral("settings_developer_mode_row"));
  section_->addRow(developer_);
  section_->addDivider();

  experimental_ = new SettingsSwitchRow(card);
  core::debug::applyDebugKey(experimental_, QStringLiteral("settings_experimental_features_switch"));
  section_->addRow(experimental_);
}

// Runs again when a watched provider changes and refills the rows from scratch, texts included, so
// a language change reaches the labels by the same path as a changed setting.
void AppearanceSettingsSection::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  section_->setTitle(settings::tr(table, "settings.appearance.title", "外观"));

  const AppThemeFamily family = watch(core::theme::themeFamilyProvider);
  family_->setTexts(settings::tr(table, "settings.appearance.theme_family", "主题风格"),
                    settings::tr(table, "settings.appearance.theme_family.desc", "选择界面的整体风格"));
  family_->setItems({settings::tr(table, "settings.theme_family.minimal", "简约"),
                     settings::tr(table, "settings.theme_family.ai_core", "AI Core")},
                    choiceIndex(kFamilies, family));
  preview_->parentWidget()->setVisible(family == AppThemeFamily::aiCore);
  preview_->setLabel(settings::tr(table, "settings.appearance.ai_core_preview", "AI Core 主题预览，空闲状态"));

  const ThemeMode mode = watch(core::theme::themeModeProvider);
  mode_->setTexts(settings::tr(table, "settings.appearance.theme", "主题模式"),
                  settings::tr(table, "settings.appearance.theme.desc", "浅色、深色或跟随系统"));
  mode_->setItems({settings::tr(table, "settings.theme.system", "跟随系统"), settings::tr(table, "settings.theme.light", "浅色"),
                   settings::tr(table, "settings.theme.dark", "深色")},
                  choiceIndex(kModes, mode));

  const auto current = watch(core::i18n::languageProvider);
  const auto& languages = core::i18n::AppLanguage::applicationLanguages();
  // The name of each application language (the key is AppLanguageX::settingsKey of it).
  struct LanguageName {
    const char* key;
    const char* fallback;
  };
  // Paired by position with applicationLanguages(), so the order here has to match that list. The
  // loop below stops at the shorter of the two: a fourth language without a name here would get no
  // entry.
  static const LanguageName kLanguageNames[] = {
      {"settings.language.zh_CN", "简体中文"}, {"settings.language.zh_TW", "繁體中文"}, {"settings.language.en_US", "English"}};
  QStringList labels;
  for (size_t i = 0; i < languages.size() && i < std::size(kLanguageNames); ++i) {
    labels << settings::tr(table, kLanguageNames[i].key, kLanguageNames[i].fallback);
  }
  language_->setTexts(settings::tr(table, "settings.appearance.language", "显示语言"),
                      settings::tr(table, "settings.appearance.language.desc", "界面文字使用的语言"));
  // The current language is first mapped to one the application offers, so that it can be found in
  // the list. changeLanguage uses the index on the same list.
  language_->setItems(labels, choiceIndex(languages, core::i18n::AppLanguage::forApplication(current)));

  const QString unreadable =
      settings::tr(table, "settings.developer.switch_unreadable", "无法读取当前设置，点按开关重新读取");
  QPointer<AppearanceSettingsSection> self(this);
  // Makes the handler for an unreadable switch: it invalidates the provider so that it is read
  // anew. The provider is captured by reference and must outlive the handler, so a temporary must
  // not be passed in.
  const auto reread = [self](const core::state::FutureProvider<bool>& provider) {
    return [self, &provider] {
      if (self && self->scope()) self->scope()->invalidate(provider);
    };
  };
  // The row gets two handlers: one writes the new value, the other reads the setting again. Both
  // the value and the store entry for this key are watched, so a change of either refreshes the
  // switch.
  showReadSwitch(*developer_, switchReading(watch(developerModeProvider), watch(switchStoreProvider(kDeveloperModeKey))),
                 settings::tr(table, "settings.developer.mode", "开发者模式"),
                 settings::tr(table, "settings.developer.mode.desc", "显示面向开发者的诊断和分析选项"), unreadable,
                 [this](bool enabled) { changeDeveloperMode(enabled); }, reread(developerModeProvider));
  showReadSwitch(*experimental_,
                 switchReading(watch(experimentalFeaturesProvider), watch(switchStoreProvider(kExperimentalFeaturesKey))),
                 settings::tr(table, "settings.experimental.title", "实验功能"),
                 settings::tr(table, "settings.experimental.desc", "提前体验仍在完善中的功能"), unreadable,
                 [this](bool enabled) { changeExperimentalFeatures(enabled); }, reread(experimentalFeaturesProvider));
}

QCoro::Task<> AppearanceSettingsSection::changeLanguage(int languageIndex) {
  const auto& languages = core::i18n::AppLanguage::applicationLanguages();
  auto* container = scope();
  // The index is checked here and not in the drop-down's handler, so any caller may pass -1 or an
  // index past the end; nothing is changed then.
  if (container == nullptr || languageIndex < 0 || languageIndex >= static_cast<int>(languages.size())) {
    co_return;
  }
  const bool stored = co_await container->read(core::i18n::languageProvider.notifier()).set(languages[languageIndex]);
  // The notice is app-wide and in the new language, so it is posted even when the page has gone.
  const auto table = container->read(core::i18n::effectiveI18nProvider);
  // false means that the choice was not saved, not that it was refused: the language has changed
  // for this run, hence a warning and not an error.
  if (stored) {
    feedbackOf(*container).success(settings::tr(table, "settings.language.changed", "语言已切换"));
  } else {
    feedbackOf(*container).warning(
        settings::tr(table, "settings.language.changed_local_only", "语言已在本次运行中切换，但未能保存到本地服务"));
  }
}

QCoro::Task<> AppearanceSettingsSection::changeDeveloperMode(bool enabled) {
  auto* container = scope();
  if (container == nullptr) {
    co_return;
  }
  QPointer<AppearanceSettingsSection> self(this);
  const auto actions = container->read(developerSettingsActionsProvider);
  const bool stored = co_await actions->setDeveloperMode(enabled);
  // Success is silent, as the switch itself shows the new state. The text comes from a table read
  // after the wait, so it is in the language in use by then.
  if (self && !stored) {
    feedbackOf(*container).info(settings::tr(container->read(core::i18n::effectiveI18nProvider),
                                             "settings.developer.mode.local_only", "本地服务未保存开发者模式设置"));
  }
}

// Works like changeDeveloperMode, but a failed save is posted as a warning instead of a plain
// information.
QCoro::Task<> AppearanceSettingsSection::changeExperimentalFeatures(bool enabled) {
  auto* container = scope();
  if (container == nullptr) {
    co_return;
  }
  QPointer<AppearanceSettingsSection> self(this);
  const auto actions = container->read(developerSettingsActionsProvider);
  const bool stored = co_await actions->setExperimentalFeatures(enabled);
  // A page that has gone says nothing of it.
  if (self && !stored) {
    feedbackOf(*container).warning(settings::tr(container->read(core::i18n::effectiveI18nProvider),
                                                "settings.experimental.save_failed", "实验功能设置保存失败"));
  }
}

}  // namespace features::settings
