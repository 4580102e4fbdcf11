/*
 * Maps the state of the system speech provider to a toolbar button with a menu, and runs the
 * chosen action against that provider's notifier. Free functions turn state and download progress
 * into plain values, and the widgets apply those values when they rebuild. Choosing the download
 * entry opens a modal dialog whose body starts the download as soon as it has a scope, then
 * redraws from the notifier's progress record. The body tells the dialog after each rebuild
 * whether the download has finished, which controls the close button. Closing clears the shared
 * record. Coroutines guard their widgets with QPointer because a widget may be destroyed during an
 * await.
 */
#include "features/agent/workbench/presentation/voice/system_tts_button.h"

#include "core/feedback/app_feedback.h"
#include "core/feedback/caught_failure.h"
#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/log/log.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent {

using voice::SystemTTSModelDownloadProgress;
using voice::SystemTTSModelDownloadStage;
using voice::SystemTTSPlaybackState;

namespace {

const core::log::TaggedLogger& log() {
  static const core::log::TaggedLogger logger(QStringLiteral("LLM-SystemTTS"));
  return logger;
}

// Shared by the menu and the failure message, so a failed action is named by the same words the
// user pressed. A value outside the enum yields an empty key.
QString actionKey(SystemTTSAction action) {
  switch (action) {
    case SystemTTSAction::enable:
      return QStringLiteral("llm.system_tts.enable");
    case SystemTTSAction::disable:
      return QStringLiteral("llm.system_tts.disable");
    case SystemTTSAction::pause:
      return QStringLiteral("llm.system_tts.pause");
    case SystemTTSAction::resume:
      return QStringLiteral("llm.system_tts.resume");
    case SystemTTSAction::stop:
      return QStringLiteral("llm.system_tts.stop");
    case SystemTTSAction::download:
      return QStringLiteral("llm.system_tts.download_model");
  }
  return {};
}

// Gives null for loading and failed values alike, so callers have a single "no state" case. The
// pointer refers into the given value and must not outlive it.
const voice::SystemTTSState* loadedState(const core::state::AsyncValue<voice::SystemTTSState>& value) {
  return value.kind() == core::state::AsyncValue<voice::SystemTTSState>::Kind::Data ? value.valuePtr() : nullptr;
}

}  // namespace

// List order decides: with A installed and B and C missing, the result is B. A null state and a
// fully installed list both give nullopt. The model is returned as a copy, so it stays usable
// after the state is replaced.
std::optional<voice::SystemTTSModel> downloadableSystemTTSModel(const voice::SystemTTSState* state) {
  if (state == nullptr) return std::nullopt;
  for (const auto& model : state->models) {
    if (!model.installed) return model;
  }
  return std::nullopt;
}

// A pure mapping without widgets. A null state falls through every test to a disabled button with
// the muted icon, the "unavailable" tooltip and no entries. With speech unavailable and one model
// missing, the button is enabled, asks for the model, and offers the download entry.
SystemTTSButtonView systemTTSButtonView(const voice::SystemTTSState* state, bool downloading) {
  SystemTTSButtonView view;
  const bool readAloud = state != nullptr && state->configuration.enabled;
  const bool available = state != nullptr && state->available;
  const auto playback = state != nullptr ? state->playbackState : SystemTTSPlaybackState::unspecified;
  view.downloadable = downloadableSystemTTSModel(state);
  view.spinner = downloading;
  // Playback outranks the read-aloud setting: a paused reading shows the play icon even though the
  // setting is on.
  if (playback == SystemTTSPlaybackState::paused) {
    view.icon = QStringLiteral("play_circle_outline");
  } else if (playback == SystemTTSPlaybackState::playing) {
    view.icon = QStringLiteral("volume_up");
  } else if (readAloud) {
    view.icon = QStringLiteral("volume_up_outlined");
  } else {
    view.icon = QStringLiteral("volume_off_outlined");
  }
  view.tooltipKey = available                ? QStringLiteral("llm.system_tts.tooltip")
                    : view.downloadable      ? QStringLiteral("llm.system_tts.model_required")
                                             : QStringLiteral("llm.system_tts.unavailable");
  // A missing model keeps the button usable while speech is unavailable, since the menu is the way
  // to the download.
  view.enabled = available || view.downloadable.has_value();
  if (available) {
    view.entries << SystemTTSMenuEntry{readAloud ? SystemTTSAction::disable : SystemTTSAction::enable};
  }
  if (view.downloadable) {
    // The entry stays listed during a download but is disabled, so a second one cannot be started
    // from here.
    view.entries << SystemTTSMenuEntry{SystemTTSAction::download, !downloading};
  }
  if (playback == SystemTTSPlaybackState::playing) {
    view.entries << SystemTTSMenuEntry{SystemTTSAction::pause};
  }
  if (playback == SystemTTSPlaybackState::paused) {
    view.entries << SystemTTSMenuEntry{SystemTTSAction::resume};
  }
  if (readAloud) {
    view.entries << SystemTTSMenuEntry{SystemTTSAction::stop};
  }
  return view;
}

// The result indexes the body's four rows and its icon and title arrays, so all of them must keep
// the same order. For verifying it is 1: row 0 is done, row 1 runs, rows 2 and 3 are pending.
int systemTTSStageIndex(const std::optional<SystemTTSModelDownloadProgress>& progress) {
  if (!progress) return -1;
  switch (progress->stage) {
    case SystemTTSModelDownloadStage::verifying:
      return 1;
    case SystemTTSModelDownloadStage::installing:
      return 2;
    case SystemTTSModelDownloadStage::completed:
      return 3;
    case SystemTTSModelDownloadStage::failed:
    case SystemTTSModelDownloadStage::downloading:
      return 0;
    case SystemTTSModelDownloadStage::unspecified:
      break;
  }
  return -1;
}

// The zero check prevents a division by zero before the total is known. The conversion to double
// comes before the division, since integer division would give 0 until the end. 512 of 2048 bytes
// gives 0.25, and a count above the total is held at 1.0.
std::optional<double> systemTTSDownloadFraction(const std::optional<SystemTTSModelDownloadProgress>& progress) {
  if (!progress || progress->totalBytes == 0) return std::nullopt;
  return std::clamp(static_cast<double>(progress->downloadedBytes) / static_cast<double>(progress->totalBytes), 0.0, 1.0);
}

// 1048576 is 1024 * 1024, so 1572864 bytes become "1.5".
QString formatMiB(quint64 bytes) { return QString::number(static_cast<double>(bytes) / 1048576.0, 'f', 1); }

SystemTTSButton::SystemTTSButton(QWidget* parent) : ConsumerWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(Insets::none);
  button_ = new QToolButton(this);
  button_->setObjectName(QStringLiteral("llm_system_tts_button"));
  button_->setAutoRaise(true);
  // A click opens the menu directly, so the button has no action of its own and actions start from
  // menu entries.
  button_->setPopupMode(QToolButton::InstantPopup);
  button_->setIconSize(QSize(20, 20));
  button_->setFixedSize(36, 36);
  button_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
  menu_ = new QMenu(button_);
  menu_->setObjectName(QStringLiteral("llm_system_tts_menu"));
  button_->setMenu(menu_);
  // The ring sits in a layout inside the button, centred where the icon is drawn. updateView
  // clears the icon while the ring is visible so the two do not overlap.
  auto* ringLayout = new QHBoxLayout(button_);
  ringLayout->setContentsMargins(Insets::none);
  ring_ = new core::widgets::ProgressRing(20, false, button_);
  // Without this the ring would take the mouse presses aimed at the button beneath it.
  ring_->setAttribute(Qt::WA_TransparentForMouseEvents);
  ringLayout->addWidget(ring_, 0, Qt::AlignCenter);
  ring_->hide();
  row->addWidget(button_);
}

void SystemTTSButton::updateView() {
  const auto& table = watch(core::i18n::effectiveI18nProvider);
  const auto& value = watch(voice::systemTTSProvider);
  // The download flag lives on the notifier and not in the watched state, so it is read again at
  // each rebuild.
  const bool downloading = scope()->read(voice::systemTTSProvider.notifier()).modelDownloading();
  view_ = systemTTSButtonView(loadedState(value), downloading);
  const auto& scheme = core::theme::ThemeContextX::scheme(this);
  button_->setIcon(view_.spinner ? QIcon()
                                 : core::theme::MaterialIcons::icon(view_.icon, core::theme::toQColor(scheme.onSurfaceVariant), 20));
  ring_->setVisible(view_.spinner);
  button_->setToolTip(core::i18n::tr(table, view_.tooltipKey));
  // The button shows no text, so the tooltip also serves as its name for assistive technology.
  button_->setAccessibleName(button_->toolTip());
  button_->setEnabled(view_.enabled);
  // Clearing also deletes the actions the menu owns, and their connections go with them. Entries
  // therefore do not pile up over repeated rebuilds.
  menu_->clear();
  for (const auto& entry : view_.entries) {
    auto args = core::i18n::I18nArgs{};
    if (entry.action == SystemTTSAction::download && view_.downloadable) {
      args = {{QStringLiteral("name"), view_.downloadable->displayName}};
    }
    // The model's name is the node agent's.
    auto* item = menu_->addAction(
        core::widgets::escapeMnemonics(core::i18n::tr(table, actionKey(entry.action), std::nullopt, args)));
    item->setEnabled(entry.enabled);
    // Copied because entry refers into view_.entries, which the next rebuild replaces while the
    // connection may still be in use.
    const auto action = entry.action;
    connect(item, &QAction::triggered, this, [this, action] { (void)perform(action); });
  }
}

// Runs one menu action to its end and reports a failure at the button. The scope is fetched before
// the first await, and self tells afterwards whether the button still exists. Failures of the
// model download itself do not arrive here, because the dialog's body catches them and shows them
// in place.
QCoro::Task<> SystemTTSButton::perform(SystemTTSAction action) {
  auto* container = scope();
  if (container == nullptr) co_return;
  QPointer<SystemTTSButton> self(this);
  auto& notifier = container->read(voice::systemTTSProvider.notifier());
  try {
    switch (action) {
      case SystemTTSAction::enable:
        co_await notifier.setEnabled(true);
        break;
      case SystemTTSAction::disable:
        co_await notifier.setEnabled(false);
        break;
      case SystemTTSAction::pause:
        co_await notifier.pause();
        break;
      case SystemTTSAction::resume:
        co_await notifier.resume();
        break;
      case SystemTTSAction::stop:
        co_await notifier.stop();
        break;
      case SystemTTSAction::download: {
        // The state is read again at the moment of the press, since the menu may have been built
        // from an older one. Holding a local copy keeps the pointer from loadedState valid while
        // the model is picked.
        const auto current = container->read(voice::systemTTSProvider);
        const auto model = downloadableSystemTTSModel(loadedState(current));
        if (model && self) {
          // Resumes when the dialog has been closed, not when the download ends.
          co_await SystemTTSModelDownloadDialog::show(this, *model);
        }
        break;
      }
    }
  } catch (...) {
    const auto error = std::current_exception();
    log().w(QStringLiteral("read-aloud action failed"), core::log::LogError::of(error));
    // After an await the button may be gone. The failure is then logged but not shown.
    if (self) self->sayFailed(action, error);
  }
}

// Where the user pressed: the entry that did not take, with the node agent's cause.
void SystemTTSButton::sayFailed(SystemTTSAction action, const std::exception_ptr& error) {
  auto* container = scope();
  if (container == nullptr) return;
  const auto table = container->read(core::i18n::effectiveI18nProvider);
  try {
    // Rethrowing is how the stored exception gets matched by type. SystemTTSConfigurationKeptOther
    // becomes a warning with its own text, and anything else passes through the empty handler to
    // the general message below.
    std::rethrow_exception(error);
  } catch (const voice::SystemTTSConfigurationKeptOther&) {
    container->read(core::feedback::appFeedbackProvider.notifier())
        .warning(core::i18n::tr(table, QStringLiteral("llm.system_tts.kept_other")));
    return;
  } catch (...) {
  }
  const auto failure = core::feedback::caughtFailure(table, error);
  // The name argument fills the download entry's text, as it does in the menu, and is empty when
  // there is no model left to download.
  const QString entry = core::i18n::tr(table, actionKey(action), std::nullopt,
                                       {{QStringLiteral("name"), view_.downloadable ? view_.downloadable->displayName : QString()}});
  core::feedback::postFailure(container->read(core::feedback::appFeedbackProvider.notifier()),
                              failure.told(core::i18n::tr(table, QStringLiteral("llm.system_tts.action_failed"), std::nullopt,
                                                          {{QStringLiteral("action"), entry}, {QStringLiteral("error"), failure.text}})));
}

// The stage list, the byte progress and the failure line, rebuilt from the notifier's record.
class SystemTTSDownloadBody final : public core::state::ConsumerWidget {
 public:
  SystemTTSDownloadBody(voice::SystemTTSModel model, QWidget* parent) : ConsumerWidget(parent), model_(std::move(model)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::none);
    column->setSpacing(Spacing::none);
    description_ = new QLabel(this);
    description_->setWordWrap(true);
    column->addWidget(description_);
    column->addSpacing(16);
    auto* stages = new QWidget(this);
    stages->setObjectName(QStringLiteral("llm_system_tts_download_stages"));
    core::widgets::setAccessibleRole(stages, QAccessible::List);
    stageColumn_ = new QVBoxLayout(stages);
    stageColumn_->setContentsMargins(Insets::none);
    stageColumn_->setSpacing(Spacing::xs);
    // Four rows, one for each index from 0 to 3 that systemTTSStageIndex can return. Each holds
    // both an icon and a ring, and updateView shows one of the two.
    for (int i = 0; i < 4; ++i) {
      auto* row = new QWidget(stages);
      core::widgets::setAccessibleRole(row, QAccessible::ListItem);
      auto* line = new QHBoxLayout(row);
      line->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::xs));
      line->setSpacing(Spacing::lg);
      auto* icon = new QLabel(row);
      icon->setFixedSize(20, 20);
      auto* ring = new core::widgets::ProgressRing(20, false, row);
      ring->hide();
      auto* title = new QLabel(row);
      line->addWidget(icon);
      line->addWidget(ring);
      line->addWidget(title, 1);
      stageColumn_->addWidget(row);
      rows_.push_back({row, icon, ring, title});
    }
    column->addWidget(stages);
    // A widget instead of layout spacing, because it has to disappear together with the bar.
    barGap_ = new QWidget(this);
    barGap_->setFixedHeight(16);
    column->addWidget(barGap_);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("llm_system_tts_download_bar"));
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(6);
    column->addWidget(bar_);
    bytes_ = new QLabel(this);
    bytes_->setObjectName(QStringLiteral("llm_system_tts_download_bytes"));
    bytes_->setAlignment(Qt::AlignRight);
    bytes_->setContentsMargins(Spacing::none, Spacing::md, Spacing::none, Spacing::none);
    column->addWidget(bytes_);
    failed_ = new QLabel(this);
    failed_->setObjectName(QStringLiteral("llm_system_tts_download_failed"));
    failed_->setWordWrap(true);
    failed_->setContentsMargins(Spacing::none, Spacing::lg, Spacing::none, Spacing::none);
    column->addWidget(failed_);
  }

  // Computed in updateView, so it reflects the last rebuild and not a change that is still waiting
  // for one.
  [[nodiscard]] bool finished() const { return finished_; }
  // isVisible is also false while a parent is hidden, so the text is empty until the dialog itself
  // is on screen.
  [[nodiscard]] QString failedText() const { return failed_->isVisible() ? failed_->text() : QString(); }
  std::function<void()> onChange;

  // Runs the download and afterwards records how the call ended. Progress is not handled here: it
  // reaches the view through the notifier's record. Exceptions stop here, so nothing is thrown
  // towards attachedToScope, which drops the task.
  QCoro::Task<> start() {
    QPointer<SystemTTSDownloadBody> self(this);
    auto* container = scope();
    if (container == nullptr) co_return;
    auto& notifier = container->read(voice::systemTTSProvider.notifier());
    // Kept in a local because the members must not be touched until self has been checked after
    // the await.
    bool failed = false;
    try {
      co_await notifier.downloadModel(model_.modelId);
    } catch (...) {
      // The progress record carries the outcome; without one the dialog offers the way out itself.
      failed = true;
    }
    if (!self) co_return;
    // Set after success as well. Together with a missing progress record it lets updateView treat
    // the download as finished.
    callEnded_ = true;
    callFailed_ = failed;
    scheduleUpdate();
  }

 protected:
  // The earliest point at which scope() can supply the notifier, which is why the constructor does
  // not start the download.
  void attachedToScope() override { (void)start(); }

  // Rebuilds all rows, the byte line and the failure line from the notifier's record, falling back
  // on the call's own outcome when there is no record. It ends by calling onChange, so a listener
  // sees the finished_ value computed here.
  void updateView() override {
    const auto& table = watch(core::i18n::effectiveI18nProvider);
    const auto& value = watch(voice::systemTTSProvider);
    const auto& notifier = scope()->read(voice::systemTTSProvider.notifier());
    const auto& progress = notifier.downloadProgress();
    const bool running = notifier.modelDownloading();
    // A call that ended without leaving a record (refused before the first report) would otherwise
    // leave no way out of the dialog.
    finished_ = (progress.has_value() && !running) || (callEnded_ && !progress.has_value());
    const bool failedStage = progress && progress->stage == SystemTTSModelDownloadStage::failed;
    // Without any record the outcome is what the node now reports of the model.
    bool installed = false;
    if (const auto* state = value.valuePtr()) {
      for (const auto& model : state->models) installed = installed || (model.modelId == model_.modelId && model.installed);
    }
    // Two ways to fail: the record says so, or the call ended without a record and either threw or
    // left the model uninstalled. A call that returns without a record for an installed model
    // counts as finished without a failure line.
    const bool showFailure = failedStage || (callEnded_ && !progress && (callFailed_ || !installed));
    const auto& scheme = core::theme::ThemeContextX::scheme(this);
    core::widgets::setPlainText(description_, core::i18n::tr(table, QStringLiteral("llm.system_tts.download_description"), std::nullopt,
                                         {{QStringLiteral("name"), model_.displayName}}));
    static const char* const icons[] = {"download", "verified", "install_desktop", "check_circle_outline"};
    static const char* const titles[] = {"llm.system_tts.download_stage.downloading", "llm.system_tts.download_stage.verifying",
                                         "llm.system_tts.download_stage.installing", "llm.system_tts.download_stage.completed"};
    // -1 when there is no record or its stage is unspecified. No row then matches and all four
    // stay pending.
    const int index = systemTTSStageIndex(progress);
    const bool completed = progress && progress->stage == SystemTTSModelDownloadStage::completed;
    for (int i = 0; i < 4; ++i) {
      auto& row = rows_[static_cast<size_t>(i)];
      row.title->setText(core::i18n::tr(table, QString::fromLatin1(titles[i])));
      // The last row belongs to "completed", which is a result and not work in progress, so it
      // gets a check mark instead of the ring.
      const bool spinning = progress && !failedStage && !completed && i == index;
      row.ring->setVisible(spinning);
      row.icon->setVisible(!spinning);
      QString name = QString::fromLatin1(icons[i]);
      QColor color = core::theme::toQColor(scheme.onSurfaceVariant);
      QString state = QStringLiteral("pending");
      if (failedStage && i == index) {
        name = QStringLiteral("error_outline");
        color = core::theme::toQColor(scheme.error);
        state = QStringLiteral("failed");
      } else if (i < index || completed) {
        name = QStringLiteral("check_circle");
        color = core::theme::toQColor(scheme.primary);
        state = QStringLiteral("done");
      } else if (spinning) {
        state = QStringLiteral("running");
      }
      row.row->setProperty("stageState", state);
      core::theme::MaterialIcons::setOn(row.icon, name, 20, color);
      row.row->setAccessibleName(row.title->text());
    }
    const auto fraction = systemTTSDownloadFraction(progress);
    // Gap, bar and byte line share one condition: without a known total there is no share to draw.
    barGap_->setVisible(fraction.has_value());
    bar_->setVisible(fraction.has_value());
    bytes_->setVisible(fraction.has_value());
    if (fraction) {
      // The bar counts in thousandths: a fraction of 0.25 sets 250, and the text below shows 25
      // percent.
      bar_->setValue(static_cast<int>(std::lround(*fraction * 1000)));
      core::widgets::setPlainText(bytes_, core::i18n::tr(table, QStringLiteral("llm.system_tts.download_bytes"), std::nullopt,
                                     {{QStringLiteral("downloaded"), formatMiB(progress->downloadedBytes)},
                                      {QStringLiteral("total"), formatMiB(progress->totalBytes)},
                                      {QStringLiteral("percent"), QString::number(std::lround(*fraction * 100))}}));
    }
    failed_->setVisible(showFailure);
    failed_->setText(core::i18n::tr(table, QStringLiteral("llm.system_tts.download_failed")));
    failed_->setStyleSheet(QStringLiteral("color: %1;").arg(core::theme::cssColor(scheme.error)));
    // The callback is assigned after construction, so it can still be empty here.
    if (onChange) onChange();
  }

 private:
  // Non-owning pointers to one stage row's widgets, which belong to their Qt parents.
  struct Row {
    QWidget* row;
    QLabel* icon;
    core::widgets::ProgressRing* ring;
    QLabel* title;
  };
  voice::SystemTTSModel model_;
  QLabel* description_ = nullptr;
  QVBoxLayout* stageColumn_ = nullptr;
  std::vector<Row> rows_;
  QWidget* barGap_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QLabel* bytes_ = nullptr;
  QLabel* failed_ = nullptr;
  // Both flags are written once, when start() resumes after the download call, and matter where no
  // progress record exists.
  bool callEnded_ = false;
  bool callFailed_ = false;
  bool finished_ = false;
};

namespace {

core::widgets::ResponsiveDialog::Options downloadOptions(QWidget* parent, SystemTTSDownloadBody* body, QPushButton* close) {
  const QString title = core::i18n::tr(parent, QStringLiteral("llm.system_tts.download_title"));
  core::widgets::ResponsiveDialog::Options options;
  options.title = core::widgets::dialogTitleRow(QStringLiteral("record_voice_over"), title);
  options.content = body;
  options.actions = {close};
  options.semanticLabel = title;
  // A click outside must not close the dialog during a download. reject() holds back Escape in the
  // same way.
  options.barrierDismissible = false;
  return options;
}

}  // namespace

// The body and the button are created first because the base class needs them in its options and
// this class keeps pointers to them. Delegating lets both uses share the same objects.
SystemTTSModelDownloadDialog::SystemTTSModelDownloadDialog(QWidget* parent, voice::SystemTTSModel model)
    : SystemTTSModelDownloadDialog(parent, model, new SystemTTSDownloadBody(model, nullptr), new QPushButton()) {}

SystemTTSModelDownloadDialog::SystemTTSModelDownloadDialog(QWidget* parent, voice::SystemTTSModel, SystemTTSDownloadBody* body,
                                                           QPushButton* close)
    : ResponsiveDialog(parent, downloadOptions(parent, body, close)), body_(body), close_(close) {
  setObjectName(QStringLiteral("llm_system_tts_download_dialog"));
  body_->setMinimumWidth(static_cast<int>(core::layout::AppLayoutConstraints::dialogWidthForContext(parent)) - 48);
  close_->setObjectName(QStringLiteral("llm_system_tts_download_close"));
  close_->setText(core::i18n::tr(parent, QStringLiteral("llm.system_tts.download_close")));
  close_->setProperty("variant", QStringLiteral("text"));
  // Hidden until the body reports its end through onChange, so a running download offers no close
  // button.
  close_->hide();
  // Lets the dialog's widgets reach the parent's providers. The body needs them for the download,
  // and closeFinished() to clear the record.
  core::widgets::shareScope(this, parent);
  body_->onChange = [this] { close_->setVisible(body_->finished()); };
  connect(close_, &QPushButton::clicked, this, [this] { closeFinished(); });
}

bool SystemTTSModelDownloadDialog::finished() const { return body_->finished(); }

void SystemTTSModelDownloadDialog::reject() {
  // Escape and back close only a finished download.
  if (finished()) closeFinished();
}

// The record lives in the notifier and outlasts this dialog. If it stayed, the body of the next
// dialog would read the old result. Calling done() directly does not pass through reject() again.
void SystemTTSModelDownloadDialog::closeFinished() {
  if (auto* container = core::state::findScope(this)) {
    container->read(voice::systemTTSProvider.notifier()).clearModelDownloadProgress();
  }
  done(QDialog::Rejected);
}

// open() returns at once, and the await lasts until the dialog has a result. The dialog deletes
// itself on close, so the pointer must not be used after the await.
QCoro::Task<> SystemTTSModelDownloadDialog::show(QWidget* context, voice::SystemTTSModel model) {
  auto* dialog = new SystemTTSModelDownloadDialog(context, std::move(model));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
  (void)co_await core::widgets::AppDialog::result(dialog);
}

}  // namespace features::agent
