/*
 * Shows the voices, emotions and languages reported by the speech plugin in three cards, behind a
 * spinner page while they load. Attaching to a scope or pressing refresh starts `loadConfig`,
 * which fetches the three lists in turn, stores them together and calls `render`. A change of the
 * interface language goes through `updateView`, which stores the new table and renders the lists
 * already held, without a new request. `render` is therefore the one place that writes texts and
 * rows, and it works from members alone.
 */
#include "features/plugins/presentation/pages/settings/tts/config_tab/tts_config_tab.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>

#include "core/i18n/i18n_providers.h"
#include "core/theme/spacing.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/page_parts.h"
#include "features/plugins/presentation/pages/settings/local_plugin_tabs/plugin_tab_parts.h"
#include "features/plugins/presentation/pages/settings/tts/providers/tts_client_providers.h"
#include "features/plugins/presentation/pages/settings/widgets/plugin_form_widgets.h"
#include "features/plugins/presentation/plugin_style.h"

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager {

namespace {

constexpr char kTTSConfigLog[] = "TTSConfig";

}  // namespace

// The order of the stack matters: page 0 is the spinner and page 1 the scrolled cards, and
// `render` picks between them by number. Titles, hints and the refresh tip are left empty here,
// since `render` fills them from the translation table.
TTSConfigTab::TTSConfigTab(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("tts_config_tab"));
  stack_ = new QStackedLayout(this);
  stack_->addWidget(pluginCenteredSpinner(this));
  const auto [scroll, holder, column] = pmScrolledColumn(this, QMargins(16, 16, 16, 16), 16);
  const auto card = [&](const char* glyph, const char* name) {
    auto* made = new PluginCard(QString::fromLatin1(glyph), QString(), holder);
    made->setObjectName(QString::fromLatin1(name));
    column->addWidget(made);
    return made;
  };
  voicesCard_ = card("person", "tts_config_voices");
  refresh_ = core::widgets::pageIconButton(QStringLiteral("refresh"), QString(), voicesCard_, {}, 20);
  refresh_->setObjectName(QStringLiteral("tts_config_refresh"));
  connect(refresh_, &QToolButton::clicked, this, [this] {
    // Dropping the task does not cancel the load: a QCoro task runs on by itself, and `loadConfig`
    // catches its own errors.
    auto task = loadConfig();
    (void)task;
  });
  voicesCard_->header()->addWidget(refresh_);
  voicesCard_->body()->addWidget(pluginDivider(voicesCard_));
  voiceRows_ = std::make_unique<core::widgets::KeyedRowList<PluginListRow>>(voicesCard_->body());
  noVoices_ = pluginText(QString(), core::theme::TextRole::bodyMedium, voicesCard_, pluginHintColor());
  voicesCard_->body()->addWidget(noVoices_);

  emotionsCard_ = card("emoji_emotions", "tts_config_emotions");
  emotionsCard_->body()->addWidget(pluginDivider(emotionsCard_));
  noEmotions_ = pluginText(QString(), core::theme::TextRole::bodyMedium, emotionsCard_, pluginHintColor());
  emotionsCard_->body()->addWidget(noEmotions_);
  emotionChips_ = new QWidget(emotionsCard_);
  auto* flow = new QHBoxLayout(emotionChips_);
  flow->setContentsMargins(Insets::none);
  flow->setSpacing(Spacing::md);
  emotionRows_ = std::make_unique<core::widgets::KeyedRowList<PluginTintChip>>(flow);
  flow->addStretch(1);
  emotionsCard_->body()->addWidget(emotionChips_);

  languagesCard_ = card("language", "tts_config_languages");
  languagesCard_->body()->addWidget(pluginDivider(languagesCard_));
  languageRows_ = std::make_unique<core::widgets::KeyedRowList<PluginListRow>>(languagesCard_->body());
  noLanguages_ = pluginText(QString(), core::theme::TextRole::bodyMedium, languagesCard_, pluginHintColor());
  languagesCard_->body()->addWidget(noLanguages_);
  column->addStretch(1);
  scroll->setWidget(holder);
  stack_->addWidget(scroll);
  stack_->setCurrentIndex(1);
}

void TTSConfigTab::attachedToScope() {
  // Loading starts here and not in the constructor because `loadConfig` reads the client from the
  // scope and returns at once when there is none.
  auto task = loadConfig();
  (void)task;
}

QCoro::Task<void> TTSConfigTab::loadConfig() {
  auto* container = scope();
  if (container == nullptr) {
    co_return;
  }
  const auto client = container->read(ttsClientProvider);
  if (!client) {
    co_return;
  }
  // Taken before the first suspension: after each `co_await` the tab may be gone, and the token,
  // held in the coroutine, tells so without touching `this`.
  const auto alive = lifetime_.token();
  loading_ = true;
  render();
  try {
    const auto voices = co_await client->getVoices();
    if (!alive) {
      co_return;
    }
    const auto emotions = co_await client->getSupportedEmotions();
    if (!alive) {
      co_return;
    }
    const auto languages = co_await client->getSupportedLanguages();
    if (!alive) {
      co_return;
    }
    // Assigned together once all three replies are in. If the voices arrive and the emotions call
    // throws, the voices on screen stay the earlier ones too, so the cards do not mix two loads.
    voices_ = voices;
    emotions_ = emotions;
    languages_ = languages;
  } catch (...) {
    pluginLogFailure(QStringLiteral("Load config error: "), kTTSConfigLog, std::current_exception());
  }
  // A call can also fail after the tab was destroyed, and the handler above falls through to here,
  // so the token is checked again before a member is written.
  if (!alive) {
    co_return;
  }
  loading_ = false;
  render();
}

void TTSConfigTab::updateView() {
  table_ = watch(core::i18n::effectiveI18nProvider);
  render();
}

// While loading, only the page is switched; the cards keep their old contents until the second
// `render` call in `loadConfig`, made after `loading_` is cleared.
void TTSConfigTab::render() {
  stack_->setCurrentIndex(loading_ ? 0 : 1);
  if (loading_) {
    return;
  }
  const auto& t = table_;
  voicesCard_->setTitle(core::i18n::tr(t, QStringLiteral("plugin_manager.tts.config.voices_title"),
                                       QStringLiteral("可用音色 ({count})"), {{QStringLiteral("count"), voices_.size()}}));
  const QString refreshTip =
      core::i18n::tr(t, QStringLiteral("plugin_manager.tts.config.refresh"), QStringLiteral("Refresh"));
  core::widgets::setPlainToolTip(refresh_, refreshTip);
  refresh_->setAccessibleName(refreshTip);
  // Rows are matched by voice ID. A new row starts with just its icon, and its texts come from the
  // update step, which can also refresh a row that is already there.
  voiceRows_->sync(
      voices_, [](const TTSVoiceInfo& voice) { return voice.voiceId; },
      [this](const TTSVoiceInfo&) { return new PluginListRow(QStringLiteral("person"), voicesCard_); },
      [](PluginListRow& row, const TTSVoiceInfo& voice) {
        row.setTexts(voice.name, QStringLiteral("ID: ") + voice.voiceId);
      });
  noVoices_->setVisible(voices_.isEmpty());
  core::widgets::setPlainText(
      noVoices_, core::i18n::tr(t, QStringLiteral("plugin_manager.tts.config.no_voices"), QStringLiteral("暂无音色信息")));

  emotionsCard_->setTitle(core::i18n::tr(t, QStringLiteral("plugin_manager.tts.config.emotions_title"),
                                         QStringLiteral("支持的情感 ({count})"),
                                         {{QStringLiteral("count"), emotions_.size()}}));
  // The display name is both key and chip text, so a renamed emotion comes as a new key and a new
  // chip. That is why the update step has nothing to do.
  emotionRows_->sync(
      emotions_, [](const TTSEmotionInfo& emotion) { return emotion.displayName; },
      [this](const TTSEmotionInfo& emotion) {
        return new PluginTintChip(emotion.displayName, QStringLiteral("mood"),
                                  pluginPrimaryColor(), emotionChips_);
      },
      [](PluginTintChip&, const TTSEmotionInfo&) {});
  emotionChips_->setVisible(!emotions_.isEmpty());
  noEmotions_->setVisible(emotions_.isEmpty());
  core::widgets::setPlainText(
      noEmotions_,
      core::i18n::tr(t, QStringLiteral("plugin_manager.tts.config.no_emotions"), QStringLiteral("暂无情感信息")));

  languagesCard_->setTitle(core::i18n::tr(t, QStringLiteral("plugin_manager.tts.config.languages_title"),
                                          QStringLiteral("支持的语言 ({count})"),
                                          {{QStringLiteral("count"), languages_.size()}}));
  // The row's second line is translated, so it is set in the update step; a change of interface
  // language then reaches rows that already exist.
  languageRows_->sync(
      languages_,
      [](const TTSLanguageInfo& language) { return language.languageCode; },
      [this](const TTSLanguageInfo&) { return new PluginListRow(QStringLiteral("language"), languagesCard_); },
      [&t](PluginListRow& row, const TTSLanguageInfo& language) {
        row.setTexts(language.displayName,
                     core::i18n::tr(t, QStringLiteral("plugin_manager.tts.config.code"), QStringLiteral("代码: {code}"),
                                    {{QStringLiteral("code"), language.languageCode}}));
      });
  noLanguages_->setVisible(languages_.isEmpty());
  core::widgets::setPlainText(
      noLanguages_,
      core::i18n::tr(t, QStringLiteral("plugin_manager.tts.config.no_languages"), QStringLiteral("暂无语言信息")));
}

}  // namespace features::plugin_manager
