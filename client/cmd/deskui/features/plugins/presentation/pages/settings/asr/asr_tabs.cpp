/*
 * Implements the config, instance and debug tabs of the ASR page, and the result list that the
 * debug tab shows. The config and instance tabs fetch their data through the ASR client in
 * coroutines, which test a lifetime token after each wait before touching the widget. The debug
 * tab holds only the picked path and the translation table; the progress of a recognition lives in
 * the provider for the asrDebug surface. Its buttons send commands to that provider's controller,
 * and updateView watches the same provider to redraw the buttons, the phase line and the results.
 */
#include "features/plugins/presentation/pages/settings/asr/asr_tabs.h"

#include <QAccessible>
#include <QBoxLayout>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/services/state_error.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/outside_text.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/page_parts.h"
#include "features/plugins/data/hardware_monitoring_service_client.h"
#include "features/plugins/presentation/pages/settings/asr/providers/asr_client_providers.h"
#include "features/plugins/presentation/pages/settings/widgets/plugin_form_widgets.h"
#include "features/plugins/presentation/plugin_style.h"

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager {

namespace {

constexpr char kASRConfigLog[] = "ASRConfig";
constexpr char kASRInstanceLog[] = "ASRInstance";

// Looks up a key with no fallback text; asrText is the variant for keys that bring their own.
QString asrKey(const std::optional<core::i18n::I18nService>& t, const char* key, const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(t, QString::fromLatin1(key), std::nullopt, args);
}
QString asrText(const std::optional<core::i18n::I18nService>& t, const char* key, const char* fallback,
                const core::i18n::I18nArgs& args = {}) {
  // Keys are plain ASCII, but the fallbacks are Chinese literals, so they must be decoded as
  // UTF-8; Latin-1 would garble them.
  return core::i18n::tr(t, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

// Every command of the debug tab goes through here, so it reaches the same surface that updateView
// watches. With another surface the buttons would act on a recognition that the tab does not show.
voice::ManagedRecognitionController& asrRecognition(core::state::ProviderContainer& container) {
  return container.read(voice::managedRecognitionProvider(voice::ManagedRecognitionSurface::asrDebug).notifier());
}

}  // namespace

// Takes the first two characters, whatever the code's form: "zh-CN" gives "ZH", "yue" gives "YU"
// and an empty code gives an empty badge.
QString asrLanguageBadge(const QString& code) { return code.left(2).toUpper(); }

QString asrPhaseLabel(const std::optional<core::i18n::I18nService>& t, voice::ManagedRecognitionPhase phase) {
  using voice::ManagedRecognitionPhase;
  // There is no default case, so a compiler can warn when a new phase lacks a label. A value
  // outside the enum falls through to the empty string below.
  switch (phase) {
    case ManagedRecognitionPhase::idle:
      return asrText(t, "media.recognition.idle", "等待开始");
    case ManagedRecognitionPhase::adopting:
      return asrText(t, "media.recognition.adopting", "正在准备文件");
    case ManagedRecognitionPhase::queued:
      return asrText(t, "media.recognition.queued", "等待识别");
    case ManagedRecognitionPhase::running:
      return asrText(t, "media.recognition.running", "正在识别");
    case ManagedRecognitionPhase::cancelling:
      return asrText(t, "media.recognition.cancelling", "正在取消");
    case ManagedRecognitionPhase::completed:
      return asrText(t, "media.recognition.completed", "识别完成");
    case ManagedRecognitionPhase::failed:
      return asrText(t, "media.recognition.failed", "识别失败");
    case ManagedRecognitionPhase::cancelled:
      return asrText(t, "media.recognition.cancelled", "已取消");
  }
  return {};
}

ASRConfigTab::ASRConfigTab(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("asr_config_tab"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  const auto [scroll, holder, column] = pmScrolledColumn(this, QMargins(16, 16, 16, 16), 16);
  card_ = new PluginCard(QStringLiteral("language"), QString(), holder);
  card_->setObjectName(QStringLiteral("asr_config_languages"));
  refresh_ = core::widgets::pageIconButton(QStringLiteral("refresh"), QString(), card_, {}, 20);
  refresh_->setObjectName(QStringLiteral("asr_config_refresh"));
  connect(refresh_, &QToolButton::clicked, this, [this] {
    // The task is dropped on purpose: loadConfig catches and logs a failed request itself, so
    // there is nothing for the click to wait for.
    auto task = loadConfig();
    (void)task;
  });
  card_->header()->addWidget(refresh_);
  card_->body()->addWidget(pluginDivider(card_));
  auto* listHolder = new QWidget(card_);
  auto* list = new QVBoxLayout(listHolder);
  list->setContentsMargins(Insets::none);
  spinner_ = pluginCenteredSpinner(listHolder);
  list->addWidget(spinner_);
  empty_ = pluginText(QString(), core::theme::TextRole::bodyMedium, listHolder, pluginHintColor());
  list->addWidget(empty_);
  // The row list works on the same layout as the spinner and the empty text, so all three share
  // one place in the card and render() decides which of them shows.
  rows_ = std::make_unique<core::widgets::KeyedRowList<PluginListRow>>(list);
  card_->body()->addWidget(listHolder);
  column->addWidget(card_);
  column->addStretch(1);
  scroll->setWidget(holder);
  outer->addWidget(scroll);
}

// The first load starts here and not in the constructor, because loadConfig gives up at once when
// scope() has no container.
void ASRConfigTab::attachedToScope() {
  auto task = loadConfig();
  (void)task;
}

// Fetches the language list and redraws before and after the request. Without a container or a
// client it returns before loading_ is set, so the spinner cannot be left turning for a request
// that was never sent. A failed request is logged and the earlier list stays in languages_.
QCoro::Task<void> ASRConfigTab::loadConfig() {
  auto* container = scope();
  if (container == nullptr) {
    co_return;
  }
  const auto client = container->read(asrClientProvider);
  if (!client) {
    co_return;
  }
  // Taken before the first wait, because the tab may be destroyed while the request runs and no
  // member may be read after that.
  const auto alive = lifetime_.token();
  loading_ = true;
  render();
  try {
    auto answer = co_await client->getSupportedLanguages();
    // The answer is first held in a local, so languages_ is written only once the tab is known to
    // exist.
    if (!alive) {
      co_return;
    }
    languages_ = std::move(answer);
  } catch (...) {
    pluginLogFailure(QStringLiteral("Load config error: "), kASRConfigLog, std::current_exception());
  }
  // Needed a second time: a request that throws skips the test inside the try block, and the tab
  // may be gone by then too.
  if (!alive) {
    co_return;
  }
  loading_ = false;
  render();
}

void ASRConfigTab::updateView() {
  // The table is kept in a member because render() also runs from loadConfig, outside this update,
  // and needs the current translations there.
  table_ = watch(core::i18n::effectiveI18nProvider);
  card_->setTitle(asrKey(table_, "plugin_manager.supported_languages"));
  const QString tip = asrKey(table_, "common.refresh");
  core::widgets::setPlainToolTip(refresh_, tip);
  refresh_->setAccessibleName(tip);
  render();
}

// Draws one of three states from loading_ and languages_: the spinner, the empty text, or the
// rows. It reads members only, so it can be called at any time after construction.
void ASRConfigTab::render() {
  const auto& t = table_;
  spinner_->setVisible(loading_);
  empty_->setVisible(!loading_ && languages_.isEmpty());
  core::widgets::setPlainText(empty_, asrKey(t, "plugin_manager.asr.no_language_info"));
  // While loading only the spinner shows; the rows stay made for the answer.
  const QList<ASRLanguageInfo> shown = loading_ ? QList<ASRLanguageInfo>() : languages_;
  auto* host = empty_->parentWidget();
  // Rows are keyed by language code. The badge is set only when a row is made, which is enough
  // because it derives from that key; the name and the code line are set in the update step, so
  // they follow new answers and a change of translation.
  rows_->sync(
      shown, [](const ASRLanguageInfo& language) { return language.languageCode; },
      [host](const ASRLanguageInfo& language) {
        return new PluginListRow(QString(), host,
                                 pluginCodeBadge(asrLanguageBadge(language.languageCode), 36, nullptr));
      },
      [&t](PluginListRow& row, const ASRLanguageInfo& language) {
        const QString& code = language.languageCode;
        row.setTexts(language.displayName,
                     asrKey(t, "plugin_manager.code_value", {{QStringLiteral("code"), code}}));
      });
}

// The base class gets the tab's names, log tag and hardware monitoring provider; this constructor
// only adds the ASR overview card and a spinner to the card area. The spinner starts hidden and
// renderCards shows it while a load runs.
ASRInstanceTab::ASRInstanceTab(QWidget* parent)
    : LocalPluginInstanceTab({QStringLiteral("asr_instance_tab"), {}, kASRInstanceLog,
                              &asrHardwareMonitoringClientProvider, {QMargins(16, 12, 16, 10), -1},
                              "LoadInitialData error: "},
                             parent) {
  header()->refreshButton()->setObjectName(QStringLiteral("asr_instance_refresh"));
  auto* holder = body()->cardsHolder();
  spinner_ = pluginCenteredSpinner(holder);
  spinner_->hide();
  body()->cardsLayout()->addWidget(spinner_);
  overview_ = new PluginCard(QString(), QString(), holder);
  overview_->setObjectName(QStringLiteral("asr_instance_overview"));
  overview_->body()->addWidget(pluginDivider(overview_));
  modelCount_ = pluginText(QString(), core::theme::TextRole::bodyMedium, overview_);
  overview_->body()->addWidget(modelCount_);
  languageCount_ = pluginText(QString(), core::theme::TextRole::bodyMedium, overview_);
  overview_->body()->addWidget(languageCount_);
  statusHint_ = pluginText(QString(), core::theme::TextRole::bodySmall, overview_, pluginHintColor(), true);
  overview_->body()->addWidget(statusHint_);
  body()->cardsLayout()->addWidget(overview_);
}

// load() calls this same client without a null test, so it counts on this having been true when it
// starts.
bool ASRInstanceTab::connected(core::state::ProviderContainer& container) const {
  return container.read(asrClientProvider) != nullptr;
}

QString ASRInstanceTab::disconnectedText() const { return asrKey(table(), "plugin_manager.plugin_disconnected"); }

QString ASRInstanceTab::refreshTip() const { return asrKey(table(), "common.refresh"); }

// Asks for the models and then the languages, one after the other, and returns a closure that
// stores both. The members stay untouched until that closure runs, so a failure of the second
// request cannot leave new models beside old languages.
QCoro::Task<LocalPluginAnswers> ASRInstanceTab::load(core::state::ProviderContainer& container,
                                                     core::async::LifetimeToken alive) {
  const auto client = container.read(asrClientProvider);
  auto models = co_await client->getModels();
  // A destroyed tab ends the load with an empty answer, and the second request is not sent.
  if (!alive) {
    co_return {};
  }
  auto languages = co_await client->getSupportedLanguages();
  if (!alive) {
    co_return {};
  }
  // The closure owns the two lists but only points at the tab, so it may run only while the tab
  // still exists.
  co_return [this, models = std::move(models), languages = std::move(languages)] {
    models_ = models;
    languages_ = languages;
  };
}

// The spinner and the overview exclude each other. The texts are set even while the overview is
// hidden, so the card is already up to date when it appears.
void ASRInstanceTab::renderCards() {
  const auto& t = table();
  spinner_->setVisible(loading());
  overview_->setVisible(!loading());
  overview_->setTitle(asrKey(t, "plugin_manager.service_overview"));
  core::widgets::setPlainText(modelCount_,
                              asrKey(t, "plugin_manager.asr.model_count", {{QStringLiteral("count"), models_.size()}}));
  core::widgets::setPlainText(
      languageCount_, asrKey(t, "plugin_manager.asr.language_count", {{QStringLiteral("count"), languages_.size()}}));
  core::widgets::setPlainText(statusHint_, asrKey(t, "plugin_manager.model_status_hint"));
}

// Builds the controls once, with empty texts; updateView fills in the labels and decides what is
// shown and enabled. The click handlers look up the scope at the time of the click and do nothing
// without a container.
ASRDebugTab::ASRDebugTab(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("asr_debug_tab"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  const auto [scroll, holder, column] = pmScrolledColumn(this, QMargins(16, 16, 16, 16), 16);
  auto* card = new RoundedBox(
      [](const QWidget* w) {
        return BoxColors{core::theme::toQColor(core::theme::ThemeContextX::scheme(w).surfaceContainerLow),
                         core::theme::toQColor(core::theme::ThemeContextX::scheme(w).outlineVariant)};
      },
      12, holder);
  card->setObjectName(QStringLiteral("asr_debug_card"));
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(Insets::all(Spacing::xl));
  row->setSpacing(Spacing::lg);
  row->addWidget(core::widgets::pageIcon(QStringLiteral("info"), 22, pluginPrimaryColor(), card), 0, Qt::AlignTop);
  auto* body = new QVBoxLayout;
  body->setSpacing(Spacing::md);
  info_ = pluginText(QString(), core::theme::TextRole::bodyMedium, card, {}, true);
  body->addWidget(info_);
  auto* buttons = new QHBoxLayout;
  select_ = core::widgets::pageButton(QString(), "outlined", card, QStringLiteral("audio_file"));
  select_->setObjectName(QStringLiteral("media_asr_file_select"));
  connect(select_, &QPushButton::clicked, this, &ASRDebugTab::pick);
  start_ = core::widgets::pageButton(QString(), "filled", card, QStringLiteral("play_arrow"));
  start_->setObjectName(QStringLiteral("media_asr_file_start"));
  // start() turns its own exceptions into feedback messages, so its task can be dropped here.
  connect(start_, &QPushButton::clicked, this, [this] {
    auto task = start();
    (void)task;
  });
  cancel_ = core::widgets::pageButton(QString(), "text", card);
  cancel_->setObjectName(QStringLiteral("media_recognition_cancel"));
  connect(cancel_, &QPushButton::clicked, this, [this] {
    if (auto* container = scope()) {
      auto task = asrRecognition(*container).cancel();
      (void)task;
    }
  });
  buttons->addWidget(select_);
  buttons->addWidget(start_);
  buttons->addWidget(cancel_);
  buttons->addStretch(1);
  body->addLayout(buttons);
  selected_ = pluginText(QString(), core::theme::TextRole::bodySmall, card, pluginHintColor());
  body->addWidget(selected_);
  retry_ = core::widgets::pageButton(QString(), "outlined", card, QStringLiteral("sync"));
  retry_->setObjectName(QStringLiteral("media_recognition_retry_cleanup"));
  connect(retry_, &QPushButton::clicked, this, [this] {
    if (auto* container = scope()) {
      auto task = asrRecognition(*container).retryFailureCleanup();
      (void)task;
    }
  });
  body->addWidget(retry_, 0, Qt::AlignLeft);
  phase_ = pluginText(QString(), core::theme::TextRole::bodyMedium, card);
  phase_->setObjectName(QStringLiteral("media_recognition_phase"));
  body->addWidget(phase_);
  // Both artifact buttons of every result end in this handler. It ignores which result and which
  // kind was clicked and only shows a notice; nothing is exported.
  results_ = new ManagedRecognitionResults(
      [this](quint32, voice::ManagedRecognitionArtifactKind) {
        if (auto* container = scope()) {
          container->read(core::feedback::appFeedbackProvider.notifier())
              .info(asrText(table_, "plugin_manager.asr.artifact_approval_required",
                            "产物导出需要审批，当前仅提供受控入口。"));
        }
      },
      card);
  body->addWidget(results_);
  row->addLayout(body, 1);
  column->addWidget(card);
  column->addStretch(1);
  scroll->setWidget(holder);
  outer->addWidget(scroll);
}

void ASRDebugTab::pick() {
  auto* container = scope();
  if (container == nullptr) {
    return;
  }
  const auto pickers = container->read(pluginFilePickersProvider);
  const QString path = pickers.pickFile(this, asrText(table_, "plugin_manager.asr.select_file", "选择音频文件"),
                                        QStringLiteral("WAV (*.wav)"));
  // An empty path means that the dialog gave no file. The earlier selection then stays as it was.
  if (!path.isEmpty()) {
    usePickedFile(path);
  }
}

// Stores the path and asks for an update, since the start button and the selected file line both
// depend on path_. It does not test the path itself: an empty one would still count as a
// selection, so the caller filters it out.
void ASRDebugTab::usePickedFile(const QString& path) {
  path_ = path;
  scheduleUpdate();
}

// Hands the picked file to the recognition controller and reports only what that call throws.
// Progress and results do not come back through this coroutine; they reach the tab through the
// provider watched in updateView.
QCoro::Task<void> ASRDebugTab::start() {
  auto* container = scope();
  if (container == nullptr || !path_) {
    co_return;
  }
  // The tab can be closed while the start is pending, so the coroutine keeps a guarded pointer and
  // its own copy of the translations instead of reading members after the wait.
  const QPointer<ASRDebugTab> self(this);
  const auto t = table_;
  try {
    co_await asrRecognition(*container).start(*path_);
  } catch (const core::services::StateError&) {
    // Refused: another recognition or its clean-up still holds the surface. Say so.
    if (self) {
      container->read(core::feedback::appFeedbackProvider.notifier())
          .error(asrText(t, "plugin_manager.asr.start_refused", "上一次识别尚未结束或其后台清理尚未完成，请稍后重试。"));
    }
  } catch (...) {
    // With the tab gone the message is dropped, and the container, which was obtained through the
    // tab, is not used either.
    if (self) {
      container->read(core::feedback::appFeedbackProvider.notifier())
          .error(core::feedback::AppFeedbackMessageForm::explainsItself,
                 core::services::publicErrorMessage(std::current_exception()));
    }
  }
}

// Derives every control from the watched state and path_, so no handler has to enable or hide a
// button itself. For example, with a file picked and the phase failed with clean-up pending, start
// is disabled and retry is visible; once the clean-up is done, retry disappears and start is
// available again.
void ASRDebugTab::updateView() {
  table_ = watch(core::i18n::effectiveI18nProvider);
  const auto& t = table_;
  const auto state = watch(voice::managedRecognitionProvider(voice::ManagedRecognitionSurface::asrDebug));
  using voice::ManagedRecognitionPhase;
  const bool busy = voice::isActiveManagedRecognitionPhase(state.phase);
  core::widgets::setPlainText(
      info_, state.error ? asrText(t, "plugin_manager.asr.typed_asset_unavailable", "Node 文件识别服务不可用，请检查服务后重试。")
                         : asrText(t, "plugin_manager.asr.typed_asset_ready",
                                   "当前仅支持 WAV，由 Node 采用并识别；实时音频只使用 WebRTC。"));
  select_->setText(asrText(t, "plugin_manager.asr.select_file", "选择音频文件"));
  select_->setAccessibleName(select_->text());
  // The file cannot be exchanged during an active recognition, so the name on screen stays that of
  // the file being processed.
  select_->setEnabled(!busy);
  start_->setText(asrText(t, "plugin_manager.asr.start_file_recognition", "开始文件识别"));
  start_->setAccessibleName(start_->text());
  // A start would be refused while the last failure's clean-up is pending: offer the retry instead.
  start_->setEnabled(path_.has_value() && !busy && !state.failureCleanupPending);
  cancel_->setText(asrText(t, "common.cancel", "取消"));
  cancel_->setAccessibleName(cancel_->text());
  // Cancelling needs an operation to cancel, and is offered only while it is queued or running.
  // During adopting the button is hidden, and it disappears again as soon as the phase turns to
  // cancelling.
  cancel_->setVisible(state.operation.has_value() &&
                      (state.phase == ManagedRecognitionPhase::queued || state.phase == ManagedRecognitionPhase::running));
  selected_->setVisible(path_.has_value());
  if (path_) {
    core::widgets::setPlainText(selected_, asrText(t, "plugin_manager.asr.selected_file", "已选择：{name}",
                                                   {{QStringLiteral("name"), QFileInfo(*path_).fileName()}}));
  }
  retry_->setText(asrText(t, "media.recognition.retry_cleanup", "重试清理后台任务"));
  retry_->setAccessibleName(retry_->text());
  retry_->setVisible(state.phase == ManagedRecognitionPhase::failed && state.failureCleanupPending);
  // Idle is the resting state and gets no line, so a tab that has not started anything shows only
  // its controls.
  const bool showPhase = state.phase != ManagedRecognitionPhase::idle;
  phase_->setVisible(showPhase);
  if (showPhase) {
    const QString line = asrText(t, "plugin_manager.asr.operation_state", "识别状态：{state}",
                                 {{QStringLiteral("state"), asrPhaseLabel(t, state.phase)}});
    // This method also runs when the language changes or a file is picked. Without the comparison,
    // assistive technology would be told about the same phase again on each of those updates.
    if (phase_->text() != line) {
      core::widgets::setPlainText(phase_, line);
      phase_->setAccessibleName(line);
      QAccessibleEvent event(phase_, QAccessible::NameChanged);
      QAccessible::updateAccessibility(&event);
    }
  }
  results_->showResults(state, t);
}

namespace {

// One result of a managed recognition; the artifact buttons exist once and show when offered.
class ManagedRecognitionResultCard final : public QWidget {
 public:
  // The index and the artifact handler are fixed for the life of the card; everything else arrives
  // through showResult, which may be called again with a newer result.
  ManagedRecognitionResultCard(quint32 index, const ManagedRecognitionResults::OnArtifact& onArtifact, QWidget* parent)
      : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Insets::none);
    card_ = new PluginCard(QString(), QString(), this);
    card_->setObjectName(QStringLiteral("managed_recognition_result"));
    layout->addWidget(card_);
    status_ = pluginText(QString(), core::theme::TextRole::labelLarge, card_);
    card_->body()->addWidget(status_);
    error_ = pluginText(QString(), core::theme::TextRole::bodySmall, card_, pluginErrorColor(), true);
    card_->body()->addWidget(error_);
    preview_ = pluginOutsideText(core::theme::TextRole::bodyMedium, card_);
    preview_->label()->setTextInteractionFlags(Qt::TextSelectableByMouse);
    card_->body()->addWidget(preview_);
    const auto artifact = [&](voice::ManagedRecognitionArtifactKind kind) {
      auto* button = core::widgets::pageButton(QString(), "text", card_);
      // The handler is copied into the connection because onArtifact is a reference to the
      // creator's object and the click comes long after this constructor has returned.
      QObject::connect(button, &QPushButton::clicked, this, [onArtifact, index, kind] { onArtifact(index, kind); });
      card_->body()->addWidget(button, 0, Qt::AlignLeft);
      return button;
    };
    transcript_ = artifact(voice::ManagedRecognitionArtifactKind::transcript);
    subtitle_ = artifact(voice::ManagedRecognitionArtifactKind::subtitle);
  }

  // Refreshes the whole card from one result. Parts that the result lacks are hidden, not removed,
  // so a later result can bring them back.
  void showResult(quint32 index, const voice::ManagedMediaAssetRecognitionResult& result,
                  const std::optional<core::i18n::I18nService>& t) {
    // Indexes count from zero and titles from one: index 0 is shown as item 1.
    card_->setTitle(asrText(t, "video_tools.subtitle_generate.result_item", "第 {index} 项",
                            {{QStringLiteral("index"), static_cast<int>(index) + 1}}));
    using voice::ManagedMediaAssetRecognitionStatus;
    // Any status other than succeeded or cancelled is labelled as failed, so the label is never
    // empty.
    setShown(status_, result.status == ManagedMediaAssetRecognitionStatus::succeeded
                          ? asrText(t, "video_tools.subtitle_generate.result_succeeded", "识别成功")
                      : result.status == ManagedMediaAssetRecognitionStatus::cancelled
                          ? asrText(t, "video_tools.subtitle_generate.result_cancelled", "已取消")
                          : asrText(t, "video_tools.subtitle_generate.result_failed", "识别失败"));
    error_->setVisible(result.status == ManagedMediaAssetRecognitionStatus::failed);
    // The outer text receives the inner one as its {message}. Both are fixed, translated texts; no
    // error detail of the result itself is shown.
    setShown(error_, asrText(t, "video_tools.subtitle_generate.result_error_summary", "识别失败：{message}",
                             {{QStringLiteral("message"),
                               asrText(t, "video_tools.subtitle_generate.result_error_unknown", "请检查 Node 服务后重试")}}));
    preview_->setVisible(!result.transcriptPreview.isEmpty());
    preview_->setText(result.transcriptPreview);
    // Each artifact button depends on its own artifact, so a result may show both, one or neither.
    transcript_->setVisible(result.transcriptArtifact.has_value());
    setButton(transcript_, asrText(t, "video_tools.subtitle_generate.transcript_artifact", "完整转写（审批待开放）"));
    subtitle_->setVisible(result.subtitleArtifact.has_value());
    setButton(subtitle_, asrText(t, "video_tools.subtitle_generate.subtitle_artifact", "字幕产物（审批待开放）"));
  }

 private:
  static void setShown(QLabel* label, const QString& text) {
    if (label->text() != text) {
      core::widgets::setPlainText(label, text);
    }
  }
  static void setButton(QPushButton* button, const QString& text) {
    // A button reads "&" as the mark of a shortcut key, so a translated text has to be escaped to
    // show it. The accessible name has no such rule and gets the plain text.
    button->setText(core::widgets::escapeMnemonics(text));
    button->setAccessibleName(text);
  }

  PluginCard* card_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* error_ = nullptr;
  core::widgets::OutsideTextLabel* preview_ = nullptr;
  QPushButton* transcript_ = nullptr;
  QPushButton* subtitle_ = nullptr;
};

}  // namespace

// Starts hidden, as there are no results yet; showResults makes the list visible when the first
// one arrives.
ManagedRecognitionResults::ManagedRecognitionResults(OnArtifact onArtifact, QWidget* parent)
    : QWidget(parent), onArtifact_(std::move(onArtifact)) {
  setObjectName(QStringLiteral("managed_recognition_results"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  heading_ = pluginText(QString(), core::theme::TextRole::titleSmall, this);
  column->addWidget(heading_);
  rows_ = std::make_unique<core::widgets::KeyedRows>(column);
  hide();
}

// Brings the list in line with the terminal results of the given state. An empty set hides the
// whole widget, heading included.
void ManagedRecognitionResults::showResults(const voice::ManagedRecognitionState& state,
                                            const std::optional<core::i18n::I18nService>& t) {
  setVisible(!state.terminalResults.empty());
  core::widgets::setPlainText(heading_, asrText(t, "video_tools.subtitle_generate.result", "生成结果"));
  setAccessibleName(asrText(t, "video_tools.subtitle_generate.results_semantics", "识别结果，共 {count} 项",
                            {{QStringLiteral("count"), static_cast<int>(state.terminalResults.size())}}));
  // Both lists are filled in one pass, so position i means the same result in each: the key
  // identifies the row and the index finds the result. Results 0 and 2 give the keys "0" and "2",
  // and cards titled 1 and 3.
  QStringList keys;
  QList<quint32> indexes;
  for (const auto& entry : state.terminalResults) {
    keys.append(QString::number(entry.first));
    indexes.append(entry.first);
  }
  // The index goes into a new card by value, so the local lists need not outlive this call.
  rows_->setKeys(keys, [&](qsizetype i) -> QWidget* {
    return new ManagedRecognitionResultCard(indexes[i], onArtifact_, this);
  });
  for (qsizetype i = 0; i < rows_->count(); ++i) {
    const quint32 index = indexes[i];
    // The cast holds because the factory above is the only source of rows and makes nothing but
    // these cards. Every card is refreshed, not just the new ones, so that results and
    // translations stay current.
    static_cast<ManagedRecognitionResultCard*>(rows_->at(i))->showResult(index, state.terminalResults.at(index), t);
  }
}

}  // namespace features::plugin_manager
