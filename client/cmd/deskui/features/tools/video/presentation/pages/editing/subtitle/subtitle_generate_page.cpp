/*
 * Shows the state of a managed recognition run for subtitles, together with a notice that
 * recognition from video is not available. updateView() takes the state from the provider and
 * render() writes it to the controls that rebuild() has made, so progress changes texts and
 * visibility without making the page again. The result cards are the exception: they are replaced
 * when the shown results change. Cancel and cleanup retry go to the controller, while the main
 * button is given no action.
 */
#include "features/tools/video/presentation/pages/editing/subtitle/subtitle_generate_page.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/keep_place.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/themed_parts.h"
#include "core/widgets/wrap_layout.h"
#include "features/tools/video/presentation/widgets/processing_widgets.h"
#include "features/tools/video/presentation/widgets/video_tool_style.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::video_tools {

namespace {

using voice::ManagedRecognitionPhase;

// Text for each phase, used in the status line and as the progress label. The switch has no
// default, so a compiler can warn when a new phase lacks a text; a value outside the enum gives an
// empty string.
QString phaseLabel(const QWidget* c, ManagedRecognitionPhase phase) {
  switch (phase) {
    case ManagedRecognitionPhase::idle: return videoText(c, "media.recognition.idle", "等待开始");
    case ManagedRecognitionPhase::adopting: return videoText(c, "media.recognition.adopting", "正在准备文件");
    case ManagedRecognitionPhase::queued: return videoText(c, "media.recognition.queued", "等待识别");
    case ManagedRecognitionPhase::running: return videoText(c, "media.recognition.running", "正在识别");
    case ManagedRecognitionPhase::cancelling: return videoText(c, "media.recognition.cancelling", "正在取消");
    case ManagedRecognitionPhase::completed: return videoText(c, "media.recognition.completed", "识别完成");
    case ManagedRecognitionPhase::failed: return videoText(c, "media.recognition.failed", "识别失败");
    case ManagedRecognitionPhase::cancelled: return videoText(c, "media.recognition.cancelled", "已取消");
  }
  return {};
}

// Covers the time from taking over the file until the run has ended, cancelling included. Idle,
// completed, failed and cancelled count as not busy.
bool busyPhase(ManagedRecognitionPhase phase) {
  return phase == ManagedRecognitionPhase::adopting || phase == ManagedRecognitionPhase::queued ||
         phase == ManagedRecognitionPhase::running || phase == ManagedRecognitionPhase::cancelling;
}

// Narrower than busyPhase(): while the file is being prepared or a cancel is under way the page is
// busy but offers no cancel. An operation must also exist already.
bool cancellablePhase(const voice::ManagedRecognitionState& s) {
  return (s.phase == ManagedRecognitionPhase::queued || s.phase == ManagedRecognitionPhase::running) &&
         s.operation.has_value();
}

}  // namespace

// Builds one card per result and returns a widget without a parent, which the caller must place in
// a layout or delete. The widget c supplies the language and the icon colour. onArtifact may be
// empty; the buttons then do nothing.
QWidget* buildManagedRecognitionResults(const voice::ManagedRecognitionState& state,
                                        const std::function<void(quint32, voice::ManagedRecognitionArtifactKind)>& onArtifact,
                                        const QWidget* c) {
  auto* list = new QWidget;
  list->setObjectName(QStringLiteral("video_subtitle_results"));
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::mdPlus);
  // Without results the widget stays blank: no heading, and no accessible name announcing zero
  // items.
  if (state.terminalResults.empty()) return list;
  list->setAccessibleName(videoText(c, "video_tools.subtitle_generate.results_semantics", "识别结果，共 {count} 项",
                                    {{QStringLiteral("count"), static_cast<int>(state.terminalResults.size())}}));
  auto* heading = videoLabel(videoText(c, "video_tools.subtitle_generate.result", "生成结果"), list);
  core::theme::setTextRole(heading, core::theme::TextRole::titleSmall);
  column->addWidget(heading);
  // The map yields its entries by ascending key, so the cards stand in item order whatever order
  // the results came in.
  for (const auto& [key, result] : state.terminalResults) {
    auto* card = new QFrame(list);
    card->setObjectName(QStringLiteral("video_subtitle_result_card"));
    auto* inner = new QVBoxLayout(card);
    inner->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
    using Status = voice::ManagedMediaAssetRecognitionStatus;
    // Whatever is neither succeeded nor cancelled reads as failed.
    const QString status = result.status == Status::succeeded
                               ? videoText(c, "video_tools.subtitle_generate.result_succeeded", "识别成功")
                           : result.status == Status::cancelled
                               ? videoText(c, "video_tools.subtitle_generate.result_cancelled", "已取消")
                               : videoText(c, "video_tools.subtitle_generate.result_failed", "识别失败");
    // Keys count from 0 and the shown number from 1, so key 0 is item 1. The number follows the
    // key, not the position: keys 0 and 2 show as 1 and 3.
    const QString item = videoText(c, "video_tools.subtitle_generate.result_item", "第 {index} 项",
                                   {{QStringLiteral("index"), static_cast<int>(key) + 1}});
    inner->addWidget(videoLabel(item + QStringLiteral(" · ") + status, card));
    card->setAccessibleName(item + QStringLiteral("，") + status);
    // The message is a fixed general hint; it is not taken from the result.
    if (result.status == Status::failed) {
      inner->addWidget(videoLabel(
          videoText(c, "video_tools.subtitle_generate.result_error_summary", "识别失败：{message}",
                    {{QStringLiteral("message"),
                      videoText(c, "video_tools.subtitle_generate.result_error_unknown", "请检查 Node 服务后重试")}}),
          card));
    }
    if (!result.transcriptPreview.isEmpty()) {
      auto* preview = videoLabel(result.transcriptPreview, card);
      // Lets the user select and copy the preview with the mouse.
      preview->setTextInteractionFlags(Qt::TextSelectableByMouse);
      inner->addWidget(preview);
    }
    // The button row is made only if there is something to put in it, so a card without artifacts
    // gets no empty gap.
    if (result.transcriptArtifact || result.subtitleArtifact) {
      auto* buttons = new QWidget(card);
      auto* wrap = new core::widgets::WrapLayout(buttons, 8, 8);
      // Captures by reference, which is fine because it is called only within this pass of the
      // loop. The click handler inside lives longer and so holds copies of its own.
      const auto artifact = [&](const char* textKey, const char* fallback, const char* icon, const QString& objectName,
                                voice::ManagedRecognitionArtifactKind kind) {
        auto* b = new QPushButton(core::widgets::escapeMnemonics(videoText(c, textKey, fallback)), buttons);
        b->setObjectName(objectName);
        b->setAutoDefault(false);
        core::theme::setVariant(b, "variant", "outlined");
        b->setIcon(core::theme::MaterialIcons::icon(QString::fromLatin1(icon), videoMutedColor(c), 18));
        // key refers into the map of the given state, which may be gone when the button is
        // clicked; the handler keeps this copy instead.
        const quint32 k = key;
        // The button is also the context object, so the connection ends with it.
        QObject::connect(b, &QPushButton::clicked, b, [onArtifact, k, kind] {
          if (onArtifact) onArtifact(k, kind);
        });
        wrap->addWidget(b);
      };
      if (result.transcriptArtifact) {
        artifact("video_tools.subtitle_generate.transcript_artifact", "完整转写（审批待开放）", "description",
                 core::debug::MCPDebugKeys::mediaRecognitionTranscriptArtifact(static_cast<int>(key)),
                 voice::ManagedRecognitionArtifactKind::transcript);
      }
      if (result.subtitleArtifact) {
        artifact("video_tools.subtitle_generate.subtitle_artifact", "字幕产物（审批待开放）", "subtitles",
                 core::debug::MCPDebugKeys::mediaRecognitionSubtitleArtifact(static_cast<int>(key)),
                 voice::ManagedRecognitionArtifactKind::subtitle);
      }
      inner->addWidget(buttons);
    }
    // The colours are set through a callback for the card's theme, and the selector limits the
    // background to the card itself, since the labels inside are QFrames as well.
    followVideoTheme(card, [card] {
      const auto& s = core::theme::ThemeContextX::scheme(card);
      card->setStyleSheet(QStringLiteral("QFrame#video_subtitle_result_card { background: %1; border-radius: 12px; }")
                              .arg(videoCss(core::theme::toQColor(s.surfaceContainerLow))));
    });
    column->addWidget(card);
  }
  return list;
}

// Title, description and colour are left empty for the base; rebuild() and render() set them.
SubtitleGeneratePage::SubtitleGeneratePage(QWidget* parent)
    : VideoToolPageBase({QString(), QString(), QStringLiteral("closed_caption"), QColor()}, VideoPageFallbacks::chinese,
                        parent) {
  setObjectName(QStringLiteral("subtitle_generate_page"));
  rebuild();
}

// A new state or language is set on the controls made by rebuild().
void SubtitleGeneratePage::updateView() {
  state_ = watch(voice::managedRecognitionProvider(voice::ManagedRecognitionSurface::subtitle));
  render();
}

// Always renders, even for the language already chosen: the click has toggled that chip off, and
// renderStatus() marks it again.
void SubtitleGeneratePage::setLanguage(const QString& language) {
  language_ = language;
  render();
}

// Null while the page has no scope, so each caller checks it. The buttons ask for it at the time
// of the click instead of keeping it from when they were made.
voice::ManagedRecognitionController* SubtitleGeneratePage::controller() const {
  return scope() != nullptr
             ? &scope()->read(voice::managedRecognitionProvider(voice::ManagedRecognitionSurface::subtitle).notifier())
             : nullptr;
}

// Both arguments are ignored: either kind of artifact of any result only brings up the notice that
// export needs approval. Nothing is exported here.
void SubtitleGeneratePage::requestArtifact(quint32, voice::ManagedRecognitionArtifactKind) {
  if (auto* fb = feedback()) {
    fb->info(t("video_tools.subtitle_generate.artifact_approval_required", "产物导出需要审批，当前仅提供受控入口。"));
  }
}

// Makes all controls but leaves their changing parts, such as texts, check marks and visibility,
// to the render() call at its end. That call must stay last, after every control exists.
void SubtitleGeneratePage::rebuild() {
  frame()->setTexts(t("video_tools.subtitle_generate.title", "生成字幕"),
                    t("video_tools.subtitle_generate.description", "从视频语音生成字幕产物；当前等待 Node 音轨提取能力。"));
  auto* notice = new QFrame;
  notice->setObjectName(QStringLiteral("video_subtitle_unavailable"));
  auto* row = new QHBoxLayout(notice);
  row->setContentsMargins(Insets::symmetric(Spacing::lgPlus, Spacing::lg));
  row->addWidget(new core::widgets::ThemedIcon(notice, QStringLiteral("info"), 22, [](const QWidget* w) {
    return videoAccentColor(w, VideoAccent::tertiary);
  }), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  auto* title = videoLabel(t("video_tools.subtitle_generate.video_unavailable_title", "视频字幕识别暂不可用"), notice);
  core::theme::setTextRole(title, core::theme::TextRole::titleSmall);
  texts->addWidget(title);
  texts->addWidget(videoLabel(t("video_tools.subtitle_generate.video_unavailable_reason",
                                   "当前内建批量识别仅支持 WAV；视频需等待 Node 权威音轨提取。"),
                                 notice));
  row->addLayout(texts, 1);
  // Assistive tools get the notice as one alert with a single sentence, in addition to the labels
  // inside it.
  core::widgets::setAccessibleRole(notice, QAccessible::AlertMessage);
  notice->setAccessibleName(t("video_tools.subtitle_generate.video_unavailable", "视频字幕识别暂不可用：等待 Node 权威音轨提取能力。"));
  followVideoTheme(notice, [notice] {
    QColor tint = videoAccentColor(notice, VideoAccent::tertiary);
    // A tenth of the accent's opacity gives a light tint, over which the text stays readable.
    tint.setAlphaF(0.1);
    notice->setStyleSheet(QStringLiteral("QFrame#video_subtitle_unavailable { background: %1; border-radius: 12px; }").arg(videoCss(tint)));
  });
  frame()->setPreview(notice);
  auto* settings = new QWidget;
  auto* column = new QVBoxLayout(settings);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::lg);
  auto* heading = videoLabel(t("video_tools.subtitle_generate.recognition_language", "识别语言"), settings);
  core::theme::setTextRole(heading, core::theme::TextRole::titleSmall);
  column->addWidget(heading);
  auto* chips = new QWidget(settings);
  auto* wrap = new core::widgets::WrapLayout(chips, 8, 8);
  // The old entries point to the chips of the earlier build, so they go before new ones are added.
  languageChips_.clear();
  for (const char* code : {"zh", "en", "ja", "ko", "auto"}) {
    const QString value = QString::fromLatin1(code);
    // The text key is made from the code, "video_tools.language.zh" for zh, so a new code in this
    // list also needs a text under that key.
    const QString language = videoKeyText(this, QStringLiteral("video_tools.language.") + value);
    auto* chip = new QPushButton(core::widgets::escapeMnemonics(language), chips);
    chip->setObjectName(QStringLiteral("video_subtitle_language_") + value);
    chip->setCheckable(true);
    chip->setAutoDefault(false);
    chip->setAccessibleName(language);
    core::theme::setVariant(chip, "variant", "chip");
    connect(chip, &QPushButton::clicked, this, [this, value] { setLanguage(value); });
    wrap->addWidget(chip);
    // Keeps the code beside its chip, so renderStatus() can compare it with language_ without
    // reading the translated label.
    languageChips_.append({value, chip});
  }
  column->addWidget(chips);
  // The status line and its buttons; the buttons show only in the states that offer them.
  auto* status = new QWidget(settings);
  auto* statusRow = new QHBoxLayout(status);
  statusRow->setContentsMargins(Insets::none);
  status_ = videoLabel(QString(), status);
  status_->setObjectName(QStringLiteral("video_subtitle_status"));
  statusRow->addWidget(status_, 1);
  cancel_ = new QPushButton(t("common.cancel", "取消"), status);
  cancel_->setObjectName(QStringLiteral("media_recognition_cancel"));
  cancel_->setAutoDefault(false);
  core::theme::setVariant(cancel_, "variant", "text");
  connect(cancel_, &QPushButton::clicked, this, [this] {
    // The controller is looked up on each click, and the task it returns is not awaited; the
    // outcome shows through the next state.
    if (auto* c = controller()) (void)c->cancel();
  });
  statusRow->addWidget(cancel_);
  retry_ = new QPushButton(t("media.recognition.retry_cleanup", "重试清理后台任务"), status);
  retry_->setObjectName(QStringLiteral("media_recognition_retry_cleanup"));
  retry_->setAutoDefault(false);
  core::theme::setVariant(retry_, "variant", "text");
  connect(retry_, &QPushButton::clicked, this, [this] {
    if (auto* c = controller()) (void)c->retryFailureCleanup();
  });
  statusRow->addWidget(retry_);
  column->addWidget(status);
  results_ = new QVBoxLayout;
  results_->setContentsMargins(Insets::none);
  column->addLayout(results_);
  // The new results layout is empty, so the record of what was shown must go too. Otherwise
  // renderStatus() would find completed results unchanged and leave the list blank after a
  // rebuild.
  resultsFor_.reset();
  frame()->setSettings(settings);
  render();
}

// Writes the state to the language chips, the status line, the two buttons and the result list. It
// can run at any time: without a status line it returns, and cancel_ and retry_ are made in the
// same rebuild() as that line.
void SubtitleGeneratePage::renderStatus() {
  if (!status_) return;
  for (const auto& [code, chip] : languageChips_) {
    if (chip) chip->setChecked(code == language_);
  }
  QString line;
  // Before any run there is no progress to report, so the line explains how files are handled
  // instead.
  if (state_.phase == ManagedRecognitionPhase::idle) {
    line = t("video_tools.subtitle_generate.node_managed_hint", "文件由 Node 采用并在本机识别，Tessel 不读取媒体内容。");
  } else {
    line = t("video_tools.subtitle_generate.operation_state", "识别状态：{state}", {{QStringLiteral("state"), phaseLabel(this, state_.phase)}});
    // The error is only tested for presence; its content is not shown, and a general sentence
    // follows the phase instead.
    if (state_.error) line += QStringLiteral("。") + t("video_tools.subtitle_generate.operation_failed", "批量识别不可用，请检查 Node 服务后重试。");
  }
  status_->setText(line);
  status_->setAccessibleName(line);
  const bool controlled = controller() != nullptr;
  // Both buttons also need a controller, since without one a click would have no effect.
  cancel_->setVisible(cancellablePhase(state_) && controlled);
  // Offered only after a failure that has left cleanup work pending; a failure without it shows no
  // button.
  retry_->setVisible(state_.phase == ManagedRecognitionPhase::failed && state_.failureCleanupPending && controlled);
  // The result list changes its rows only with the results themselves.
  const bool completed = state_.phase == ManagedRecognitionPhase::completed;
  // Empty stands for "not completed", which differs from a completed run with an empty map. Moving
  // from queued to running therefore compares equal and leaves the list alone, while completion
  // always differs from it.
  const std::optional<std::map<quint32, voice::ManagedMediaAssetRecognitionResult>> shown =
      completed ? std::optional(state_.terminalResults) : std::nullopt;
  // Compares the results by value, so repeated states with the same results keep their cards, and
  // with them any text selected in a preview.
  if (shown == resultsFor_) return;
  resultsFor_ = shown;
  core::widgets::rebuildKeepingPlace(results_, [this, completed] {
    // A run that is no longer completed adds no rows, so results of an earlier run do not stand
    // beside the progress of a new one.
    if (!completed) return;
    results_->addWidget(buildManagedRecognitionResults(
        state_, [this](quint32 key, voice::ManagedRecognitionArtifactKind kind) { requestArtifact(key, kind); }, this));
  });
}

// Brings the whole page in line with state_ and language_. It makes no page controls of its own
// and can be repeated freely.
void SubtitleGeneratePage::render() {
  renderStatus();
  const QColor accent = videoAccentColor(this, VideoAccent::tertiary);
  frame()->setAccent(accent);
  const bool busy = busyPhase(state_.phase);
  auto* controller = this->controller();
  // The cancel action is passed only in the phases that allow it; while a file is being prepared,
  // for example, the progress shows without one.
  frame()->setProcessing(busy,
                         busy && cancellablePhase(state_) && controller != nullptr
                             ? std::function<void()>([controller] { (void)controller->cancel(); })
                             : nullptr,
                         phaseLabel(this, state_.phase));
  // The action is null in every phase, so this button starts no recognition; the notice at the top
  // of the page tells the user why.
  frame()->processButton()->setState(t("video_tools.subtitle_generate.action", "生成字幕"), QStringLiteral("closed_caption"),
                                     nullptr, busy, accent);
  frame()->processButton()->setProperty("automationKey", QStringLiteral("media_subtitle_recognition_start"));
}

}  // namespace features::video_tools
