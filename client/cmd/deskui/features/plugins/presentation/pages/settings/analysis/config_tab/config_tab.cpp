/*
 * Shows the analysis configuration as one of four stacked pages: loading, error, empty or the
 * editable content. The pages that need no state are built in the constructor; attachedToScope()
 * then creates the state object, builds the content over it and starts the load. From there
 * control runs in a circle: cards and buttons call the state, its changed signal leads to
 * showState(), and showState() redraws the page, info card and bottom bar. Results of saving and
 * resetting take a separate way, through post(), and appear as feedback messages.
 */
#include "features/plugins/presentation/pages/settings/analysis/config_tab/config_tab.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>

#include "core/feedback/app_feedback.h"
#include "core/services/public_failure.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/dialog_safety.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/responsive_dialog.h"
#include "core/widgets/page_parts.h"
#include "features/plugins/presentation/pages/settings/analysis/config_tab/config_field_rules.h"
#include "features/plugins/presentation/pages/settings/analysis/providers/analysis_client_providers.h"
#include "features/plugins/presentation/plugin_style.h"

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager::analysis {

namespace {

// Keys are plain ASCII, but the fallbacks hold Chinese text in the source's UTF-8, hence the two
// different conversions; reading a fallback as Latin-1 would garble it.
QString configTabText(const QWidget* context, const char* key, const char* fallback,
                      const core::i18n::I18nArgs& args = {}) {
  return pmText(context, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

QColor configStatusColor(const QWidget* w, bool warning) {
  const auto& s = core::theme::ThemeContextX::statusVisual(w);
  return core::theme::toQColor(warning ? s.warning : s.info);
}

}  // namespace

// Lays out the card with empty labels and leaves the wording to show(), which the last line calls
// once so that the card is complete before any state exists.
ConfigInfoCard::ConfigInfoCard(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("analysis_config_info_card"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(Spacing::xl, Spacing::lg, Spacing::lg, Spacing::lg);
  row->setSpacing(Spacing::lg);
  icon_ = new QLabel(this);
  row->addWidget(icon_, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(Spacing::xs);
  title_ = core::widgets::pageLabel(QString(), core::theme::TextRole::titleSmall, this);
  QFont bold = title_->font();
  bold.setBold(true);
  title_->setFont(bold);
  text_ = core::widgets::pageLabel(QString(), core::theme::TextRole::bodySmall, this, nullptr, true);
  updated_ = core::widgets::pageLabel(QString(), core::theme::TextRole::labelSmall, this, "secondary");
  updated_->setObjectName(QStringLiteral("analysis_config_last_update"));
  texts->addWidget(title_);
  texts->addWidget(text_);
  texts->addWidget(updated_);
  row->addLayout(texts, 1);
  reset_ = core::widgets::pageIconButton(QStringLiteral("restore"),
                        configTabText(this, "plugin_manager.analysis.config.reset", "重置配置"), this, {}, 20);
  reset_->setObjectName(QStringLiteral("analysis_config_reset_button"));
  row->addWidget(reset_, 0, Qt::AlignTop);
  // The card only passes the click on; asking which parts to reset and running the reset belong to
  // the tab.
  connect(reset_, &QToolButton::clicked, this, &ConfigInfoCard::resetRequested);
  show(false, 0);
}

// Takes the place of QWidget::show() for callers holding a ConfigInfoCard: it fills the card and
// does not make the widget itself visible. The flag is stored because paintEvent() picks the
// colours from it later.
void ConfigInfoCard::show(bool unsaved, qint64 lastUpdate) {
  unsaved_ = unsaved;
  const QColor tone = configStatusColor(this, unsaved);
  icon_->setPixmap(core::theme::MaterialIcons::icon(unsaved ? QStringLiteral("warning") : QStringLiteral("info"), tone,
                                                    22)
                       .pixmap(22, 22));
  if (unsaved) {
    core::widgets::setPlainText(
        title_, configTabText(this, "plugin_manager.analysis.config.unsaved_title", "⚠️ 有未保存的更改"));
    core::widgets::setPlainText(text_, configTabText(this, "plugin_manager.analysis.config.unsaved_text",
                                                     "请点击下方\"保存配置\"按钮保存更改。"));
  } else {
    core::widgets::setPlainText(title_,
                                configTabText(this, "plugin_manager.analysis.config.info_title", "⚙️ 分词器配置"));
    core::widgets::setPlainText(
        text_, configTabText(this, "plugin_manager.analysis.config.info_text",
                             "修改配置后需要保存才能生效。如需恢复默认配置，请点击右侧\"重置配置\"按钮。"));
  }
  // A reset can be requested only while nothing is unsaved; with pending edits the bottom bar's
  // discard and save are the actions on offer.
  reset_->setVisible(!unsaved);
  // Zero or a negative time means no known update, so the line is hidden and its old text left
  // alone, as nobody sees it.
  updated_->setVisible(lastUpdate > 0);
  if (lastUpdate > 0) {
    core::widgets::setPlainText(updated_, configTabText(this, "plugin_manager.analysis.config.last_update",
                                                        "最后更新: {time}", {{"time", configUpdateTimeText(lastUpdate)}}));
  }
  // Background and border are painted from unsaved_, which no child label knows about, so the card
  // has to request its own repaint.
  update();
}

void ConfigInfoCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& s = core::theme::ThemeContextX::statusVisual(this);
  QPainterPath path;
  // The half-pixel inset centres the 1-pixel pen inside the widget. On a card 200 wide the path
  // runs from 0.5 to 199.5 and the stroke covers 0 to 200; without the inset half of it would be
  // clipped.
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  painter.fillPath(path, core::theme::toQColor(unsaved_ ? s.warningBackground : s.infoBackground));
  painter.setPen(QPen(core::theme::toQColor(unsaved_ ? s.warningBorder : s.infoBorder), 1));
  painter.drawPath(path);
}

// Builds the two choices, opens the dialog and then wires its buttons, since both connections need
// the dialog as receiver. onReset is called from the confirm click only, so cancelling leaves it
// uncalled; confirming with neither box ticked still calls it, with false for both.
void showResetDialog(QWidget* context, std::function<void(bool, bool)> onReset) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::lg);
  column->addWidget(core::widgets::pageLabel(configTabText(context, "plugin_manager.analysis.config.reset_choose", "选择要重置的内容："),
                            core::theme::TextRole::bodyMedium, content));
  // Adds one check box with its hint below and returns the box, so the confirm handler can read
  // its tick. It captures locals by reference and therefore must not be kept beyond this function.
  const auto box = [&](const char* key, const char* title, const char* subKey, const char* subtitle,
                       const char* objectName) {
    auto* holder = new QWidget(content);
    auto* rows = new QVBoxLayout(holder);
    rows->setContentsMargins(Insets::none);
    rows->setSpacing(Spacing::none);
    auto* check = new QCheckBox(holder);
    // Qt reads a single ampersand in a check box text as a shortcut marker; escaping keeps a
    // translated one visible.
    check->setText(core::widgets::escapeMnemonics(configTabText(context, key, title)));
    check->setObjectName(QString::fromLatin1(objectName));
    rows->addWidget(check);
    auto* hint = core::widgets::pageLabel(configTabText(context, subKey, subtitle), core::theme::TextRole::bodySmall, holder, "secondary",
                         true);
    hint->setContentsMargins(28, 0, 0, 0);
    rows->addWidget(hint);
    column->addWidget(holder);
    return check;
  };
  auto* models = box("plugin_manager.analysis.config.reset_models", "重置模型配置",
                     "plugin_manager.analysis.config.reset_models_desc", "重置模型选择/预加载等配置",
                     "analysis_config_reset_models");
  auto* cache = box("plugin_manager.analysis.config.reset_cache", "清理运行时缓存",
                    "plugin_manager.analysis.config.reset_cache_desc", "清理词典/模型缓存，可能导致首次请求变慢",
                    "analysis_config_reset_cache");
  auto* cancel = pmDialogButton(pmText(context, QStringLiteral("common.cancel"), QStringLiteral("取消")), "text",
                                QStringLiteral("analysis_config_reset_cancel"));
  auto* confirm = pmDialogButton(configTabText(context, "plugin_manager.analysis.config.reset_confirm", "Reset"),
                                 "filled", QStringLiteral("analysis_config_reset_confirm"));
  auto* dialog = openPluginDialog(context, configTabText(context, "plugin_manager.analysis.config.reset", "重置配置"),
                                  content, {cancel, confirm}, false, QStringLiteral("analysis_config_reset_dialog"));
  // Resetting discards the configuration: never the default button.
  core::widgets::setDialogActionRole(confirm, core::widgets::DialogActionRole::destructive);
  core::widgets::setDialogActionRole(cancel, core::widgets::DialogActionRole::cancel);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  // The pointers and the callback are captured by value because this function has returned by the
  // time of a click. Using the dialog as context ends the connection together with it.
  QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog, models, cache, onReset] {
    // Both ticks are read before accept(), so the values do not depend on the boxes outliving the
    // closing of the dialog.
    const bool resetModels = models->isChecked();
    const bool resetCache = cache->isChecked();
    dialog->accept();
    onReset(resetModels, resetCache);
  });
}

// Only the state-free pages are built here. state_, info_ and the cards stay null or empty until
// attachedToScope(), so the accessors for them give nothing useful before that.
ConfigTab::ConfigTab(QWidget* parent, ConfigFolderPicker picker) : ConsumerWidget(parent), picker_(std::move(picker)) {
  setObjectName(QStringLiteral("analysis_config_tab"));
  setupPages();
}

// A stacked layout makes its first widget current, so adding the loading page first lets the tab
// start with the spinner. The content page is added later by setupContent(), which does not change
// the page on display.
void ConfigTab::setupPages() {
  pages_ = new QStackedLayout(this);
  loadingPage_ = new QWidget(this);
  auto* loading = new QVBoxLayout(loadingPage_);
  loading->addStretch(1);
  loading->addWidget(new PluginSpinner(32, loadingPage_, 3), 0, Qt::AlignHCenter);
  loading->addStretch(1);
  pages_->addWidget(loadingPage_);

  errorPage_ = new QWidget(this);
  errorPage_->setObjectName(QStringLiteral("analysis_config_error"));
  auto* error = new QVBoxLayout(errorPage_);
  error->setSpacing(Spacing::lg);
  error->addStretch(1);
  error->addWidget(core::widgets::pageIcon(QStringLiteral("error_outline"), 48,
                          [](const QWidget* w) {
                            return core::theme::toQColor(core::theme::ThemeContextX::statusVisual(w).error);
                          },
                          errorPage_),
                   0, Qt::AlignHCenter);
  auto* errorTitle = core::widgets::pageLabel(configTabText(this, "plugin_manager.analysis.config.load_failed", "加载配置失败"),
                             core::theme::TextRole::titleMedium, errorPage_, "error");
  error->addWidget(errorTitle, 0, Qt::AlignHCenter);
  errorText_ = core::widgets::pageLabel(QString(), core::theme::TextRole::bodyMedium, errorPage_, "secondary", true);
  errorText_->setObjectName(QStringLiteral("analysis_config_error_text"));
  errorText_->setAlignment(Qt::AlignHCenter);
  // Caps the width so that a long failure text wraps into a centred block instead of stretching
  // across the tab.
  errorText_->setMaximumWidth(520);
  error->addWidget(errorText_, 0, Qt::AlignHCenter);
  auto* retry = core::widgets::pageButton(configTabText(this, "plugin_manager.analysis.config.retry", "重试"), "filled", errorPage_,
                         QStringLiteral("refresh"));
  retry->setObjectName(QStringLiteral("analysis_config_retry"));
  error->addWidget(retry, 0, Qt::AlignHCenter);
  error->addStretch(1);
  pages_->addWidget(errorPage_);
  // The button exists before the state does, hence the null check. The task's result is not used:
  // what the reload brings reaches the screen through the changed signal.
  connect(retry, &QPushButton::clicked, this, [this] {
    if (state_ != nullptr) {
      auto task = state_->load();
      (void)task;
    }
  });

  emptyPage_ = new QWidget(this);
  auto* empty = new QVBoxLayout(emptyPage_);
  empty->addStretch(1);
  empty->addWidget(core::widgets::pageLabel(configTabText(this, "plugin_manager.analysis.config.empty", "暂无配置项"),
                           core::theme::TextRole::bodyMedium, emptyPage_, "secondary"),
                   0, Qt::AlignHCenter);
  empty->addStretch(1);
  pages_->addWidget(emptyPage_);
}

// The order matters. setupContent() wires handlers that use state_ without a check, and
// showState() touches the info card, cards and bottom bar, so the state comes first, then the
// content, then the connection. Loading starts last, so that a change made during it already finds
// showState() connected.
void ConfigTab::attachedToScope() {
  auto* container = scope();
  state_ = new ConfigTabState(
      [container] { return container->read(analysisConfigClientProvider); },
      [this](ConfigTabState::Outcome outcome, const QString& failure) { post(outcome, failure); },
      // A stopped plugin reads as any other internal failure: its state error is never shown.
      [](std::exception_ptr error) { return core::services::publicErrorMessage(error); }, this);
  setupContent();
  connect(state_, &ConfigTabState::changed, this, &ConfigTab::showState);
  showState();
  auto task = state_->load();
  (void)task;
}

// Builds the scrolled column of info card and section cards, with the bottom bar outside the
// scroll area so that save and discard stay in view however far the user scrolls.
void ConfigTab::setupContent() {
  contentPage_ = new QWidget(this);
  auto* column = new QVBoxLayout(contentPage_);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  auto scrolled = pmScrolledColumn(contentPage_, QMargins(16, 16, 16, 16), 12);
  info_ = new ConfigInfoCard(scrolled.holder);
  scrolled.column->addWidget(info_);
  connect(info_, &ConfigInfoCard::resetRequested, this, [this] {
    // The callback runs from a dialog, possibly after the tab is gone. The guarded pointer turns
    // null in that case and the choice is dropped.
    QPointer self(this);
    showResetDialog(this, [self](bool models, bool cache) {
      if (self && self->state_ != nullptr) {
        auto task = self->state_->reset(models, cache);
        (void)task;
      }
    });
  });
  ConfigCardInputs inputs;
  // Hands the cards a const reference, so they read the current working copy at each call and can
  // change it only through update below.
  inputs.working = [this]() -> const AnalysisRuntimeConfig& {
    // Cards open only over a working copy; the empty configuration guards a stray call.
    static const AnalysisRuntimeConfig kEmpty;
    // The fallback is static because the lambda returns a reference; a local object would be gone
    // on return.
    return state_->working() ? *state_->working() : kEmpty;
  };
  // Edits pass through the state instead of touching the configuration directly, which lets it
  // track them as unsaved changes.
  inputs.update = [this](const ConfigMutation& mutation) { state_->updateConfig(mutation); };
  inputs.picker = picker_;
  cards_ = buildAnalysisConfigCards(scrolled.holder, inputs);
  // The order in which the builder returns the cards is their order on screen.
  for (auto* card : cards_) {
    scrolled.column->addWidget(card);
  }
  // The stretch takes the spare height, so a short column keeps its cards at the top instead of
  // spreading them.
  scrolled.column->addStretch(1);
  scrolled.scroll->setWidget(scrolled.holder);
  column->addWidget(scrolled.scroll, 1);

  bottomBar_ = new QWidget(contentPage_);
  bottomBar_->setObjectName(QStringLiteral("analysis_config_bottom_bar"));
  auto* bar = new QHBoxLayout(bottomBar_);
  bar->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::mdPlus));
  bar->setSpacing(Spacing::lg);
  bar->addStretch(1);
  discard_ = core::widgets::pageButton(configTabText(this, "plugin_manager.analysis.config.discard", "放弃更改"), "text", bottomBar_,
                      QStringLiteral("undo"));
  discard_->setObjectName(QStringLiteral("analysis_config_discard"));
  saveSpinner_ = new PluginSpinner(16, bottomBar_);
  save_ = core::widgets::pageButton(configTabText(this, "plugin_manager.analysis.config.save", "保存配置"), "filled", bottomBar_,
                   QStringLiteral("save"));
  save_->setObjectName(QStringLiteral("analysis_config_save"));
  bar->addWidget(discard_);
  bar->addWidget(saveSpinner_);
  bar->addWidget(save_);
  column->addWidget(bottomBar_);
  pages_->addWidget(contentPage_);
  connect(discard_, &QPushButton::clicked, this, [this] { state_->discard(); });
  connect(save_, &QPushButton::clicked, this, [this] {
    auto task = state_->save();
    (void)task;
  });
}

// Redraws the tab from the state and can be called at any time after setupContent(). The checks
// are ranked: loading wins over an error, an error over the empty page, so a reload with an old
// error text still set shows the spinner. Everything below the early returns can rely on a working
// copy.
void ConfigTab::showState() {
  if (state_->isLoading()) {
    pages_->setCurrentWidget(loadingPage_);
    return;
  }
  if (state_->errorText()) {
    core::widgets::setPlainText(errorText_, *state_->errorText());
    pages_->setCurrentWidget(errorPage_);
    return;
  }
  if (!state_->loaded() || !state_->working()) {
    pages_->setCurrentWidget(emptyPage_);
    return;
  }
  pages_->setCurrentWidget(contentPage_);
  // Rebuilding replaces what the user is editing, so it happens only when the working copy's
  // generation has moved. With 3 shown and 3 reported the fields stay as typed; with 4 reported
  // each card is rebuilt once. The initial -1 stands for nothing shown yet.
  if (shownGeneration_ != state_->workingGeneration()) {
    // Stored before the loop, so a showState() triggered from within a rebuild would not start
    // another one.
    shownGeneration_ = state_->workingGeneration();
    for (auto* card : cards_) {
      card->rebuild();
    }
  }
  const bool saving = state_->isSaving();
  info_->show(state_->hasUnsavedChanges(), state_->lastUpdateTime());
  // The cards are read-only while a save or reset is in flight.
  for (auto* card : cards_) {
    // Runs after the rebuild so that newly made fields also get the right enabled state; a card
    // may have no fields widget, which is skipped.
    if (auto* fields = card->fields()) {
      fields->setEnabled(!saving);
    }
  }
  // The bar follows the unsaved changes, not the saving flag, so it remains during a save for as
  // long as the edits count as unsaved.
  bottomBar_->setVisible(state_->hasUnsavedChanges());
  // Both buttons are locked while the state is busy, so a click can neither start a second save
  // nor discard the edits being saved.
  discard_->setEnabled(!saving);
  save_->setEnabled(!saving);
  saveSpinner_->setVisible(saving);
  save_->setText(saving ? configTabText(this, "plugin_manager.analysis.config.saving", "保存中...")
                        : configTabText(this, "plugin_manager.analysis.config.save", "保存配置"));
}

// Turns the outcome of a save or reset into a feedback message. The failure text is used only by
// the two failed cases, where it replaces {error} in the sentence.
void ConfigTab::post(ConfigTabState::Outcome outcome, const QString& failure) {
  auto* container = scope();
  // An outcome can arrive when the tab has no scope; there is then nowhere to read the feedback
  // service from, and the message is dropped.
  if (container == nullptr) {
    return;
  }
  auto& feedback = container->read(core::feedback::appFeedbackProvider.notifier());
  switch (outcome) {
    case ConfigTabState::Outcome::saved:
      feedback.success(configTabText(this, "plugin_manager.config.saved", "配置已保存"));
      break;
    case ConfigTabState::Outcome::saveFailed:
      // The failure's public text names its id and guidance.
      feedback.error(core::feedback::AppFeedbackMessageForm::explainsItself,
                     configTabText(this, "plugin_manager.config.save_failed", "保存配置失败: {error}", {{"error", failure}}));
      break;
    // Uses the same sentence as a failed save but fills {error} with fixed advice to try again
    // later, ignoring the failure argument.
    case ConfigTabState::Outcome::saveTimedOut:
      feedback.error(configTabText(
          this, "plugin_manager.config.save_failed", "保存配置失败: {error}",
          {{"error", configTabText(this, "plugin_manager.analysis.config.save_timeout",
                                   "请求超时：正在加载模型/刷新词典，请稍后再试（或提升超时时间）")}}));
      break;
    case ConfigTabState::Outcome::reset:
      feedback.success(configTabText(this, "plugin_manager.config.reset", "配置已重置"));
      break;
    case ConfigTabState::Outcome::resetFailed:
      feedback.error(core::feedback::AppFeedbackMessageForm::explainsItself,
                     configTabText(this, "plugin_manager.config.reset_failed", "重置配置失败: {error}", {{"error", failure}}));
      break;
  }
}

}  // namespace features::plugin_manager::analysis
