/*
 * Shows the plugin's supported languages as a list the user can search and reload. loadConfig
 * fetches the list into languages_ when the tab is attached to its scope or the refresh button is
 * clicked, while setSearch only stores the search text, so searching asks nothing of the plugin.
 * Both end in render, which reads the members and picks one of three stacked pages: spinner, rows
 * or empty text. updateView refreshes the translated texts and keeps the table in table_, because
 * render also runs outside it.
 */
#include "features/plugins/presentation/pages/settings/translation/config_tab/translation_config_tab.h"

#include <QBoxLayout>
#include <QSet>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>

#include "core/i18n/i18n_providers.h"
#include "core/theme/spacing.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/page_parts.h"
#include "features/plugins/presentation/pages/settings/local_plugin_tabs/plugin_tab_parts.h"
#include "features/plugins/presentation/pages/settings/translation/debug_tab/translation_debug_models.h"
#include "features/plugins/presentation/pages/settings/translation/providers/translation_client_providers.h"
#include "features/plugins/presentation/pages/settings/widgets/plugin_form_widgets.h"
#include "features/plugins/presentation/plugin_style.h"

using core::theme::Spacing;

namespace features::plugin_manager {

namespace {
constexpr char kTranslationConfigLog[] = "TranslationConfig";
}  // namespace

TranslationConfigTab::TranslationConfigTab(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("translation_config_tab"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Spacing::xl, Spacing::lg, Spacing::xl, Spacing::none);
  outer->setSpacing(Spacing::md);
  auto* header = new QHBoxLayout;
  header->addWidget(core::widgets::pageIcon(QStringLiteral("language"), 20, pluginPrimaryColor(), this));
  title_ = pluginText(QString(), core::theme::TextRole::titleMedium, this);
  header->addWidget(title_, 1);
  refresh_ = core::widgets::pageIconButton(QStringLiteral("refresh"), QString(), this, {}, 20);
  refresh_->setObjectName(QStringLiteral("translation_config_refresh"));
  auto* refresh = refresh_;
  connect(refresh, &QToolButton::clicked, this, [this] {
    // The coroutine starts running at the call and goes on after the task object is gone, so
    // dropping the task does not cancel the load.
    auto task = loadConfig();
    (void)task;
  });
  header->addWidget(refresh);
  outer->addLayout(header);
  searchField_ = new QLineEdit(this);
  searchField_->setObjectName(QStringLiteral("translation_config_search"));
  searchField_->setClearButtonEnabled(true);
  connect(searchField_, &QLineEdit::textChanged, this, &TranslationConfigTab::setSearch);
  outer->addWidget(searchField_);
  outer->addWidget(pluginDivider(this));
  auto* body = new QWidget(this);
  stack_ = new QStackedLayout(body);
  // The order in which the pages join the stack is what render relies on: 0 is the spinner, 1 the
  // scrolled rows, 2 the empty text. A page inserted between them would shift those numbers.
  stack_->addWidget(pluginCenteredSpinner(body));
  const auto [scroll, holder, column] = pmScrolledColumn(body, QMargins(0, 8, 0, 16), 4);
  listHolder_ = holder;
  rows_ = std::make_unique<core::widgets::KeyedRowList<PluginListRow>>(column);
  column->addStretch(1);
  scroll->setWidget(holder);
  stack_->addWidget(scroll);
  empty_ = pluginText(QString(), core::theme::TextRole::bodyMedium, body, pluginHintColor());
  empty_->setAlignment(Qt::AlignCenter);
  stack_->addWidget(empty_);
  outer->addWidget(body, 1);
}

void TranslationConfigTab::attachedToScope() {
  auto task = loadConfig();
  (void)task;
}

QCoro::Task<void> TranslationConfigTab::loadConfig() {
  auto* container = scope();
  if (container == nullptr) {
    co_return;
  }
  const auto client = container->read(translationClientProvider);
  if (!client) {
    co_return;
  }
  // Taken before the await, since the tab can be destroyed while the request runs. Once the token
  // reads false no member may be touched, and the coroutine leaves at once.
  const auto alive = lifetime_.token();
  loading_ = true;
  render();
  try {
    auto answer = co_await client->getSupportedLanguages();
    if (!alive) {
      co_return;
    }
    languages_ = std::move(answer);
  } catch (...) {
    // A failed load is only logged: languages_ keeps the last good answer, so a failed refresh
    // brings the old rows back.
    pluginLogFailure(QStringLiteral("Load config error: "), kTranslationConfigLog, std::current_exception());
  }
  if (!alive) {
    co_return;
  }
  loading_ = false;
  render();
}

void TranslationConfigTab::setSearch(const QString& text) {
  search_ = text;
  // Setting the field emits textChanged, which calls this method again with the same text; the
  // comparison stops the loop there. Typing arrives with the field already equal and goes straight
  // to render.
  if (searchField_->text() != text) {
    searchField_->setText(text);
  }
  render();
}

void TranslationConfigTab::updateView() {
  table_ = watch(core::i18n::effectiveI18nProvider);
  const auto& t = table_;
  searchField_->setPlaceholderText(
      core::i18n::tr(t, QStringLiteral("plugin_manager.translation.config.search_hint"), QStringLiteral("搜索语言...")));
  searchField_->setAccessibleName(searchField_->placeholderText());
  const QString refreshTip = core::i18n::tr(t, QStringLiteral("plugin_manager.translation.config.refresh"),
                                            QStringLiteral("Refresh"));
  core::widgets::setPlainToolTip(refresh_, refreshTip);
  refresh_->setAccessibleName(refreshTip);
  core::widgets::setPlainText(empty_, core::i18n::tr(t, QStringLiteral("plugin_manager.translation.config.no_languages"),
                                                     QStringLiteral("暂无语言信息")));
  render();
}

void TranslationConfigTab::render() {
  const auto& t = table_;
  core::widgets::setPlainText(
      title_, core::i18n::tr(t, QStringLiteral("plugin_manager.translation.config.languages_title"),
                             QStringLiteral("支持的语言 ({count})"), {{QStringLiteral("count"), languages_.size()}}));
  if (loading_) {
    stack_->setCurrentIndex(0);
    return;
  }
  const auto filtered = filterTranslationLanguages(languages_, search_);
  shown_ = static_cast<int>(filtered.size());
  // Reached when the plugin reports no languages and also when the search matches none. shown_ is
  // already 0 by now, and the rows stay as they were behind the empty page.
  if (filtered.isEmpty()) {
    stack_->setCurrentIndex(2);
    return;
  }
  // Every language keeps its row; the search only hides the ones it leaves out.
  QSet<QString> matching;
  for (const auto& language : filtered) {
    matching.insert(language.languageCode);
  }
  auto* holder = listHolder_;
  rows_->sync(
      languages_,
      [](const TranslationLanguage& language) { return language.languageCode; },
      [holder](const TranslationLanguage& language) {
        // The badge is made once, from the code. The code is also the row's key, so a kept row
        // cannot carry an outdated badge, while the name can change and is set again below.
        return new PluginListRow(QString(), holder,
                                 pluginCodeBadge(translationCodeBadge(language.languageCode), 36, nullptr));
      },
      [&matching](PluginListRow& row, const TranslationLanguage& language) {
        const QString& code = language.languageCode;
        row.setTexts(language.name, code);
        row.setVisible(matching.contains(code));
      });
  stack_->setCurrentIndex(1);
}

}  // namespace features::plugin_manager
