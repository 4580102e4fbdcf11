/*
 * Fetches the voices, emotions and languages from the speech client and shows them as three cards,
 * with a spinner in their place while a load runs. Attaching to the scope and clicking refresh
 * both start loadConfig, which fills the lists and then calls render. The cards are built in
 * render alone, from loading_, the lists and table_, so these must be set before it is called. A
 * new text table arrives through updateView and redraws from the lists already held, without
 * another request.
 */
#include "features/plugin_manager/presentation/pages/settings/tts/config_tab/tts_config_tab.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>

#include "core/i18n/i18n_providers.h"
#include "features/plugin_manager/presentation/pages/settings/local_plugin_tabs/plugin_tab_parts.h"
#include "features/plugin_manager/presentation/pages/settings/tts/providers/tts_client_providers.h"
#include "features/plugin_manager/presentation/pages/settings/widgets/plugin_form_widgets.h"
#include "features/plugin_manager/presentation/plugin_style.h"

namespace features::plugin_manager {

namespace {

constexpr char kTTSConfigLog[] = "TTSConfig";

template <class T>
QList<T> ttsListOf(const google::protobuf::RepeatedPtrField<T>& items) {
  return QList<T>(items.begin(), items.end());
}

}  // namespace

TTSConfigTab::TTSConfigTab(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("tts_config_tab"));
  stack_ = new QStackedLayout(this);
  // The order of the two addWidget calls fixes the page numbers render relies on: 0 is the
  // spinner, 1 the scrolled cards.
  stack_->addWidget(pluginCenteredSpinner(this));
  const auto [scroll, holder, column] = pmScrolledColumn(this, QMargins(16, 16, 16, 16), 16);
  column_ = column;
  scroll->setWidget(holder);
  stack_->addWidget(scroll);
  stack_->setCurrentIndex(1);
}

void TTSConfigTab::attachedToScope() {
  auto task = loadConfig();
  (void)task;
}

QCoro::Task<void> TTSConfigTab::loadConfig() {
  auto* container = scope();
  // Both early returns come before loading_ is set, so a tab without a scope or client stays on
  // the cards page and not on a spinner that nothing would end.
  if (container == nullptr) {
    co_return;
  }
  const auto client = container->read(ttsClientProvider);
  if (!client) {
    co_return;
  }
  // The token is a local of the coroutine, so it can still be asked once the widget is gone. It is
  // checked after each await, before a member is touched.
  const auto alive = lifetime_.token();
  loading_ = true;
  render();
  try {
    const auto voices = co_await client->getVoices({});
    if (!alive) {
      co_return;
    }
    const auto emotions = co_await client->getSupportedEmotions({});
    if (!alive) {
      co_return;
    }
    const auto languages = co_await client->getSupportedLanguages({});
    if (!alive) {
      co_return;
    }
    // Reached only when all three requests succeeded. If the third throws, the voices and emotions
    // just fetched are dropped and the lists of the last good load stay.
    voices_ = ttsListOf(voices.voices());
    emotions_ = ttsListOf(emotions.emotions());
    languages_ = ttsListOf(languages.languages());
  } catch (...) {
    pluginLogFailure(QStringLiteral("Load config error: "), kTTSConfigLog, std::current_exception());
  }
  // An exception skips the checks inside the try block, so the widget's life is checked again
  // before loading_ is written.
  if (!alive) {
    co_return;
  }
  // Runs after a failure as well, so the spinner ends either way. After a failed first load the
  // cards show counts of 0 and the empty hints.
  loading_ = false;
  render();
}

void TTSConfigTab::updateView() {
  // Must come before render, which takes its texts from table_. During a load render only shows
  // the spinner, and the render that ends the load picks up the new table.
  table_ = watch(core::i18n::effectiveI18nProvider);
  render();
}

void TTSConfigTab::render() {
  stack_->setCurrentIndex(loading_ ? 0 : 1);
  // The old cards are left standing behind the spinner, among them the refresh button whose click
  // may have started this load.
  if (loading_) {
    return;
  }
  const auto& t = table_;
  clearLayout(column_);
  auto* holder = column_->parentWidget();

  auto* voices = new PluginCard(
      QStringLiteral("person"),
      core::i18n::tr(t, QStringLiteral("plugin_manager.tts.config.voices_title"), QStringLiteral("可用音色 ({count})"),
                     {{QStringLiteral("count"), voices_.size()}}),
      holder);
  voices->setObjectName(QStringLiteral("tts_config_voices"));
  auto* refresh = pmIconButton(QStringLiteral("refresh"),
                               core::i18n::tr(t, QStringLiteral("plugin_manager.tts.config.refresh"),
                                              QStringLiteral("Refresh")),
                               voices);
  refresh->setObjectName(QStringLiteral("tts_config_refresh"));
  connect(refresh, &QToolButton::clicked, this, [this] {
    auto task = loadConfig();
    (void)task;
  });
  voices->header()->addWidget(refresh);
  voices->body()->addWidget(pluginDivider(voices));
  for (const auto& voice : voices_) {
    voices->body()->addWidget(pluginListRow(QStringLiteral("person"), QString::fromStdString(voice.name()),
                                            QStringLiteral("ID: ") + QString::fromStdString(voice.voice_id()), voices));
  }
  if (voices_.isEmpty()) {
    voices->body()->addWidget(pluginText(
        core::i18n::tr(t, QStringLiteral("plugin_manager.tts.config.no_voices"), QStringLiteral("暂无音色信息")),
        core::theme::TextRole::bodyMedium, voices, pluginHintColor()));
  }
  column_->addWidget(voices);

  auto* emotions = new PluginCard(
      QStringLiteral("emoji_emotions"),
      core::i18n::tr(t, QStringLiteral("plugin_manager.tts.config.emotions_title"),
                     QStringLiteral("支持的情感 ({count})"), {{QStringLiteral("count"), emotions_.size()}}),
      holder);
  emotions->setObjectName(QStringLiteral("tts_config_emotions"));
  emotions->body()->addWidget(pluginDivider(emotions));
  if (emotions_.isEmpty()) {
    emotions->body()->addWidget(pluginText(
        core::i18n::tr(t, QStringLiteral("plugin_manager.tts.config.no_emotions"), QStringLiteral("暂无情感信息")),
        core::theme::TextRole::bodyMedium, emotions, pluginHintColor()));
  } else {
    auto* chips = new QWidget(emotions);
    auto* flow = new QHBoxLayout(chips);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setSpacing(8);
    for (const auto& emotion : emotions_) {
      flow->addWidget(new PluginTintChip(QString::fromStdString(emotion.display_name()), QStringLiteral("mood"),
                                         pluginPrimaryColor(), chips));
    }
    // The chips share one row; the stretch takes the spare width, so they stay together at its
    // start.
    flow->addStretch(1);
    emotions->body()->addWidget(chips);
  }
  column_->addWidget(emotions);

  auto* languages = new PluginCard(
      QStringLiteral("language"),
      core::i18n::tr(t, QStringLiteral("plugin_manager.tts.config.languages_title"),
                     QStringLiteral("支持的语言 ({count})"), {{QStringLiteral("count"), languages_.size()}}),
      holder);
  languages->setObjectName(QStringLiteral("tts_config_languages"));
  languages->body()->addWidget(pluginDivider(languages));
  for (const auto& language : languages_) {
    languages->body()->addWidget(
        pluginListRow(QStringLiteral("language"), QString::fromStdString(language.display_name()),
                      core::i18n::tr(t, QStringLiteral("plugin_manager.tts.config.code"), QStringLiteral("代码: {code}"),
                                     {{QStringLiteral("code"), QString::fromStdString(language.language_code())}}),
                      languages));
  }
  if (languages_.isEmpty()) {
    languages->body()->addWidget(pluginText(
        core::i18n::tr(t, QStringLiteral("plugin_manager.tts.config.no_languages"), QStringLiteral("暂无语言信息")),
        core::theme::TextRole::bodyMedium, languages, pluginHintColor()));
  }
  column_->addWidget(languages);
  column_->addStretch(1);
}

}  // namespace features::plugin_manager
