/*
 * Shows the folders a knowledge base is kept in sync with and lets the user add one, sync it at
 * once or stop it. DirectorySyncState holds the path, detection, mode, error and busy flag; the
 * handlers change it and refresh() copies it into the widgets. Choosing a folder starts detection,
 * which settles the modes on offer, and saving comes after that. The coroutines that call the
 * gateway mark the state busy meanwhile, and after a wait they check that the dialog still exists
 * before touching it. showDirectorySyncDialog() puts the form into a dialog frame.
 */
#include "features/knowledge/bases/presentation/directory_sync_dialog.h"

#include "core/widgets/file_pick.h"

#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/services/public_failure.h"
#include "core/state/consumer.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/responsive_dialog.h"
#include "features/knowledge/bases/presentation/kb_ui.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::knowledge_base {

namespace {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

// Keys are plain ASCII, but the fallbacks hold Chinese text, so they have to be decoded as UTF-8.
QString t(const QWidget* context, const char* key, const char* fallback, const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(context, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

}  // namespace

// The switch has no default, so a compiler can warn when a new enumerator is not handled. States
// that break out, and values outside the enum, get the text after the switch; the text functions
// below work the same way.
QString syncHealthText(DirectorySyncHealth health, const QWidget* c) {
  switch (health) {
    case DirectorySyncHealth::healthy: return t(c, "kb.directory_sync.health.healthy", "同步正常");
    case DirectorySyncHealth::degraded: return t(c, "kb.directory_sync.health.degraded", "需要校验");
    case DirectorySyncHealth::suspended: return t(c, "kb.directory_sync.health.suspended", "已暂停");
    case DirectorySyncHealth::unavailable: return t(c, "kb.directory_sync.health.unavailable", "暂不可用");
    case DirectorySyncHealth::failed: return t(c, "kb.directory_sync.health.failed", "同步失败");
    case DirectorySyncHealth::starting:
    case DirectorySyncHealth::unspecified: break;
  }
  return t(c, "kb.directory_sync.health.starting", "正在启动");
}

QString syncModeText(DirectorySyncMode mode, const QWidget* c) {
  switch (mode) {
    case DirectorySyncMode::nativeEvents: return t(c, "kb.directory_sync.mode.native", "本机变更通知");
    case DirectorySyncMode::providerEvents: return t(c, "kb.directory_sync.mode.provider", "云服务变更通知");
    case DirectorySyncMode::localEventsOnly: return t(c, "kb.directory_sync.mode.local_only", "仅本机变更");
    case DirectorySyncMode::hybrid: return t(c, "kb.directory_sync.mode.hybrid", "混合模式");
    case DirectorySyncMode::manual: return t(c, "kb.directory_sync.mode.manual", "手动校验");
    case DirectorySyncMode::automatic:
    case DirectorySyncMode::unspecified: break;
  }
  return t(c, "kb.directory_sync.mode.auto", "自动选择");
}

QString syncStorageText(StorageLocationKind kind, const QWidget* c) {
  switch (kind) {
    case StorageLocationKind::localFixed: return t(c, "kb.directory_sync.storage.local", "本机目录");
    case StorageLocationKind::localRemovable: return t(c, "kb.directory_sync.storage.removable", "可移动存储");
    case StorageLocationKind::networkMount: return t(c, "kb.directory_sync.storage.network", "网络存储目录");
    case StorageLocationKind::cloudSyncFolder: return t(c, "kb.directory_sync.storage.cloud", "云端同步目录");
    case StorageLocationKind::virtualFilesystem: return t(c, "kb.directory_sync.storage.virtual", "虚拟目录");
    case StorageLocationKind::unknown:
    case StorageLocationKind::unspecified: break;
  }
  return t(c, "kb.directory_sync.storage.unknown", "未确定的存储类型");
}

// An unspecified confidence reads as low, so a missing value does not claim more certainty than
// there is.
QString syncConfidenceText(DetectionConfidence confidence, const QWidget* c) {
  switch (confidence) {
    case DetectionConfidence::high: return t(c, "kb.directory_sync.confidence.high", "判断可信度高");
    case DetectionConfidence::medium: return t(c, "kb.directory_sync.confidence.medium", "判断可信度中等");
    case DetectionConfidence::low:
    case DetectionConfidence::unspecified: break;
  }
  return t(c, "kb.directory_sync.confidence.low", "判断仅供参考");
}

// An empty result means that there is no failure to report, and syncWatchStatus() then leaves the
// part out. Reasons without a text of their own share the generic one.
QString syncFailureText(DirectorySyncFailureReason reason, const QWidget* c) {
  switch (reason) {
    case DirectorySyncFailureReason::unspecified: return {};
    case DirectorySyncFailureReason::pathMissing: return t(c, "kb.directory_sync.failure.path_missing", "目录不可用");
    case DirectorySyncFailureReason::permissionDenied:
      return t(c, "kb.directory_sync.failure.permission_denied", "没有目录访问权限");
    case DirectorySyncFailureReason::mountDisconnected:
      return t(c, "kb.directory_sync.failure.disconnected", "目录连接已断开，未删除知识内容");
    case DirectorySyncFailureReason::eventOverflow: return t(c, "kb.directory_sync.failure.overflow", "变更较多，需要校验");
    case DirectorySyncFailureReason::queueLimitExceeded:
      return t(c, "kb.directory_sync.failure.queue_limit", "待处理变更已达上限");
    case DirectorySyncFailureReason::providerEventsUnavailable:
      return t(c, "kb.directory_sync.failure.provider_unavailable", "云服务变更通知暂不可用");
    case DirectorySyncFailureReason::nativeEventsUnavailable:
    case DirectorySyncFailureReason::pathEscaped:
    case DirectorySyncFailureReason::reconciliationFailed: break;
  }
  return t(c, "kb.directory_sync.failure.generic", "同步需要处理");
}

// Joins the parts that apply into one line. With the fallback texts, a healthy watch on native
// events with 3 pending changes and no times yet reads "本机变更通知 · 同步正常 · 待处理 3 项". The times are
// added when set, in local time, and a failure comes last.
QString syncWatchStatus(const KnowledgeDirectoryWatch& watch, const QWidget* c) {
  const auto time = [](const QDateTime& at) {
    return at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
  };
  QStringList parts{syncModeText(watch.syncMode, c), syncHealthText(watch.health, c),
                    t(c, "kb.directory_sync.pending_count", "待处理 {count} 项",
                      {{QStringLiteral("count"), QVariant(QString::number(watch.pendingEventCount))}})};
  if (watch.lastEventAt) {
    parts << t(c, "kb.directory_sync.last_event", "最近变更 {time}", {{QStringLiteral("time"), QVariant(time(*watch.lastEventAt))}});
  }
  if (watch.lastSuccessfulSyncAt) {
    parts << t(c, "kb.directory_sync.last_sync", "最近同步 {time}",
               {{QStringLiteral("time"), QVariant(time(*watch.lastSuccessfulSyncAt))}});
  }
  const QString failure = syncFailureText(watch.failureReason, c);
  if (!failure.isEmpty()) parts << failure;
  return parts.join(QStringLiteral(" · "));
}

// state_ gets a copy of the gateway pointer and gateway_ then takes the parameter by move. Members
// are initialised in declaration order, so state_ has to be declared before gateway_, or it would
// be given an empty pointer. Texts are looked up through `parent`.
DirectorySyncDialog::DirectorySyncDialog(QString knowledgeBaseId, std::shared_ptr<KBDirectoryWatchGateway> gateway,
                                         QWidget* parent)
    : QWidget(parent),
      state_(std::make_unique<DirectorySyncState>(knowledgeBaseId, gateway)),
      gateway_(std::move(gateway)) {
  setObjectName(QStringLiteral("kb_directory_sync_dialog"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::mdPlus);
  auto* description = ui::label(t(parent, "kb.directory_sync.description",
                                  "选择一个文件夹，其中新增、修改和删除的文件会持续同步到这个知识库。"),
                                TextRole::bodyMedium, this, "secondary");
  description->setWordWrap(true);
  column->addWidget(description);
  // A layout of its own for the watch rows; watchRows_ manages what is in it, and nothing else
  // should be added here.
  watches_ = new QVBoxLayout;
  watches_->setSpacing(Spacing::md);
  column->addLayout(watches_);
  watchRows_ = std::make_unique<core::widgets::KeyedRowList<DirectorySyncWatchTile>>(watches_);

  auto* row = new QHBoxLayout;
  // The folder comes from the picker, so that what is detected and watched is a real folder.
  path_ = new QLineEdit(this);
  path_->setObjectName(QStringLiteral("kb-directory-sync-path"));
  path_->setReadOnly(true);
  path_->setPlaceholderText(t(parent, "kb.directory_sync.path", "目录"));
  path_->setAccessibleName(path_->placeholderText());
  row->addWidget(path_, 1);
  detect_ = new QPushButton(this);
  detect_->setObjectName(QStringLiteral("kb-directory-sync-choose"));
  detect_->setToolTip(t(parent, "kb.directory_sync.choose", "选择目录"));
  detect_->setAccessibleName(detect_->toolTip());
  core::theme::setVariant(detect_, "variant", "text");
  ui::setButtonIcon(detect_, QStringLiteral("folder_open"), ui::primary);
  // The task is dropped on purpose: a QCoro task starts at once and runs on without its handle.
  // Its own checks handle a dialog that closes meanwhile.
  connect(detect_, &QPushButton::clicked, this, [this] { (void)chooseDirectory(); });
  row->addWidget(detect_);
  column->addLayout(row);
  detection_ = ui::label(QString(), TextRole::bodySmall, this, "secondary");
  detection_->setObjectName(QStringLiteral("kb-directory-sync-detection"));
  detection_->setWordWrap(true);
  column->addWidget(detection_);
  mode_ = new QComboBox(this);
  mode_->setObjectName(QStringLiteral("kb-directory-sync-mode"));
  core::widgets::setComboBoxTitle(mode_, t(parent, "kb.directory_sync.mode", "同步方式"));
  // activated() comes from a choice by the user, not from changes made in code. So refresh() can
  // clear and refill the box without overwriting the mode in the state.
  connect(mode_, &QComboBox::activated, this, [this](int index) {
    state_->mode = static_cast<DirectorySyncMode>(mode_->itemData(index).toInt());
  });
  column->addWidget(mode_);
  deleteMissing_ = new QCheckBox(t(parent, "kb.directory_sync.delete_missing", "文件从文件夹删除后，也从知识库移除"), this);
  deleteMissing_->setObjectName(QStringLiteral("kb-directory-sync-delete-missing"));
  connect(deleteMissing_, &QCheckBox::toggled, this, [this](bool on) { state_->deleteMissingFiles = on; });
  column->addWidget(deleteMissing_);
  error_ = ui::label(QString(), TextRole::bodySmall, this, "error");
  error_->setObjectName(QStringLiteral("kb-directory-sync-error"));
  error_->setWordWrap(true);
  column->addWidget(error_);
  column->addStretch(1);

  // Close and save are made without a parent and are not in this column: showDirectorySyncDialog()
  // hands them to the frame as its action buttons. The form still enables and disables the save
  // button in refresh().
  close_ = new QPushButton(t(parent, "common.close", "关闭"));
  close_->setObjectName(QStringLiteral("kb-directory-sync-close"));
  core::theme::setVariant(close_, "variant", "text");
  connect(close_, &QPushButton::clicked, this, [this] { emit closeRequested(); });
  save_ = new QPushButton(t(parent, "kb.directory_sync.save", "开始同步"));
  save_->setObjectName(QStringLiteral("kb-directory-sync-save"));
  core::theme::setVariant(save_, "variant", "filled");
  connect(save_, &QPushButton::clicked, this, [this] { (void)state_->save(); });
  // Connected once all the widgets exist, because refresh() uses them. The first refresh() shows
  // the initial state before load() brings the watches.
  state_->onChanged = [this] { refresh(); };
  refresh();
  (void)state_->load();
}

// The callback goes first, so that nothing dispose() or a late result does can call refresh() on a
// dialog that is being destroyed.
DirectorySyncDialog::~DirectorySyncDialog() {
  state_->onChanged = nullptr;
  state_->dispose();
}

// Replaces the standard folder picker, for example in a test. The function gets this dialog and
// returns the folder, or an empty string for no choice.
void DirectorySyncDialog::setDirectoryPicker(std::function<QString(QWidget*)> picker) { picker_ = std::move(picker); }

QCoro::Task<void> DirectorySyncDialog::chooseDirectory() {
  if (state_->busy) co_return;
  // A picker can run its own event loop, in which this dialog may be deleted; the pointer turns
  // null then.
  QPointer<DirectorySyncDialog> self(this);
  const QString picked =
      picker_ ? picker_(this)
              : core::widgets::pickExistingFolder(this, t(this, "kb.directory_sync.choose", "选择目录"), state_->path);
  // A cancelled picker leaves the earlier path and detection as they were.
  if (!self || picked.isEmpty()) co_return;
  state_->path = picked;
  refresh();
  co_await detect();
}

// Asks the gateway what kind of storage the path is on and which modes suit it. Does nothing for a
// blank path or while another operation runs.
QCoro::Task<void> DirectorySyncDialog::detect() {
  const QString path = state_->path.trimmed();
  if (path.isEmpty() || state_->busy) co_return;
  QPointer<DirectorySyncDialog> self(this);
  // The local copy lives in the coroutine frame and keeps the gateway alive during the call, even
  // if the dialog and its members are gone.
  auto gateway = gateway_;
  state_->busy = true;
  state_->errorText.reset();
  refresh();
  try {
    const auto detection = co_await gateway->detect(path);
    if (!self) co_return;
    state_->detection = detection;
    const auto modes = offeredSyncModes(detection);
    // The recommended mode is taken only if it is also on offer. Otherwise the first offered mode
    // is used, and manual if the list is empty: with a recommendation of hybrid and an offer of
    // manual alone, the result is manual.
    state_->mode = detection.recommendedMode != DirectorySyncMode::unspecified && modes.contains(detection.recommendedMode)
                       ? detection.recommendedMode
                       : modes.value(0, DirectorySyncMode::manual);
  } catch (...) {
    if (!self) co_return;
    state_->errorText = core::services::publicErrorMessage(std::current_exception());
  }
  // Reached after success and failure alike; without it the controls would stay disabled.
  state_->busy = false;
  refresh();
}

// Asks for confirmation, stops the watch and reads the list again. `watch` is taken by value
// because the tile that passes it may get a newer state, or be deleted, while the coroutine waits.
QCoro::Task<void> DirectorySyncDialog::removeWatch(KnowledgeDirectoryWatch watch) {
  if (state_->busy) co_return;
  QPointer<DirectorySyncDialog> self(this);
  const QString title = t(this, "kb.directory_sync.remove", "停止同步");
  const QString message = t(this, "kb.directory_sync.remove_confirm", "停止同步“{path}”？已导入的文件保留在知识库中。",
                            {{QStringLiteral("path"), QVariant(watch.directoryPath)}});
  auto* confirm = core::widgets::AppDialog::confirmDanger(
      this, title, message, {.confirmLabel = title, .confirmKey = QStringLiteral("kb-directory-watch-remove-confirm")});
  const auto answer = co_await core::widgets::AppDialog::result(confirm);
  // Closing the question without an answer counts as no. Busy is tested again because another
  // operation may have started while the question was open.
  if (!self || answer != std::optional<bool>(true) || state_->busy) co_return;
  auto gateway = gateway_;
  state_->busy = true;
  state_->errorText.reset();
  refresh();
  // The exception is kept for later because co_await is not allowed inside a catch block, and so
  // both outcomes share the steps below.
  std::exception_ptr failure;
  try {
    co_await gateway->remove(watch.watchId, watch.version);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  // Busy is cleared before load(), so the reload starts from an idle state. After a failure the
  // list is not read again, and the rows stay beside the error text.
  state_->busy = false;
  if (failure) state_->errorText = core::services::publicErrorMessage(failure);
  refresh();
  if (!failure) co_await state_->load();
}

// Same course as removeWatch() but without a question, as nothing is removed from the list. The
// gateway's reply is dropped, since load() fetches the new state of the watches.
QCoro::Task<void> DirectorySyncDialog::reconcileWatch(KnowledgeDirectoryWatch watch) {
  if (state_->busy) co_return;
  QPointer<DirectorySyncDialog> self(this);
  auto gateway = gateway_;
  state_->busy = true;
  state_->errorText.reset();
  refresh();
  std::exception_ptr failure;
  try {
    (void)co_await gateway->reconcile(watch.watchId, watch.version);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  state_->busy = false;
  if (failure) state_->errorText = core::services::publicErrorMessage(failure);
  refresh();
  if (!failure) co_await state_->load();
}

// One watched folder; made once per watch and given its newer state in place.
class DirectorySyncWatchTile final : public QFrame {
 public:
  // Builds the parts that stay the same for a watch. Status, pill texts and button states are left
  // for show() to fill.
  DirectorySyncWatchTile(const KnowledgeDirectoryWatch& watch, DirectorySyncDialog* dialog) : QFrame(dialog), watch_(watch) {
    setObjectName(QStringLiteral("kb-directory-watch-") + watch.watchId);
    core::theme::setVariant(this, "surface", "card");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::md));
    row->addWidget(core::widgets::pageIcon(QStringLiteral("folder_special"), 20, ui::primary, this));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(Spacing::xxs);
    path_ = ui::label(watch.directoryPath, TextRole::bodyMedium, this);
    texts->addWidget(path_);
    status_ = ui::label(QString(), TextRole::bodySmall, this, "muted");
    status_->setObjectName(QStringLiteral("kb-directory-watch-status-") + watch.watchId);
    status_->setWordWrap(true);
    texts->addWidget(status_);
    row->addLayout(texts, 1);
    // Both pills are made once; the health picks the one shown.
    healthy_ = ui::pill(QString(), this, [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).successText); },
                        [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).successBackground); });
    warning_ = ui::pill(QString(), this, [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).warningText); },
                        [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).warningBackground); });
    row->addWidget(healthy_);
    row->addWidget(warning_);
    // An icon-only action on the watch, named by its tooltip text.
    const auto action = [&](const QString& name, const QString& label, const QString& icon, auto run) {
      auto* button = new QPushButton(this);
      button->setObjectName(QStringLiteral("kb-directory-watch-") + name + QLatin1Char('-') + watch.watchId);
      button->setAccessibleName(label);
      core::widgets::setPlainToolTip(button, label);
      core::theme::setVariant(button, "variant", "text");
      ui::setButtonIcon(button, icon, ui::primary);
      // watch_ is read at the click, not when the button is made, so the call carries the version
      // last given to show(). `run` is a pointer to a coroutine method of the dialog, and its task
      // is dropped as with the folder button.
      connect(button, &QPushButton::clicked, dialog, [this, dialog, run] { (void)(dialog->*run)(watch_); });
      row->addWidget(button);
      return button;
    };
    reconcile_ = action(QStringLiteral("reconcile"), t(dialog, "kb.directory_sync.reconcile", "立即同步"), QStringLiteral("sync"),
                        &DirectorySyncDialog::reconcileWatch);
    remove_ = action(QStringLiteral("remove"), t(dialog, "kb.directory_sync.remove", "停止同步"), QStringLiteral("delete_outline"),
                     &DirectorySyncDialog::removeWatch);
  }

  // Brings the row up to date in place. It hides QWidget::show() for callers that hold a tile, and
  // does not make the tile itself visible.
  void show(const KnowledgeDirectoryWatch& watch, bool busy) {
    watch_ = watch;
    setText(path_, watch.directoryPath);
    setText(status_, syncWatchStatus(watch, this));
    // Starting counts as healthy, so a new watch does not appear as a warning while it gets going.
    const bool healthy = watch.health == DirectorySyncHealth::healthy || watch.health == DirectorySyncHealth::starting;
    const QString health = syncHealthText(watch.health, this);
    setText(healthy ? healthy_ : warning_, health);
    healthy_->setVisible(healthy);
    warning_->setVisible(!healthy);
    reconcile_->setEnabled(!busy);
    remove_->setEnabled(!busy);
  }

 private:
  static void setText(QLabel* label, const QString& text) {
    // A label whose text is the same is left alone, as refresh() runs over every row on each
    // change of state.
    if (label->text() != text) core::widgets::setPlainText(label, text);
  }

  KnowledgeDirectoryWatch watch_;
  QLabel* path_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* healthy_ = nullptr;
  QLabel* warning_ = nullptr;
  QPushButton* reconcile_ = nullptr;
  QPushButton* remove_ = nullptr;
};

// The one place that brings the widgets in line with state_. It may be called at any time and as
// often as needed, since it reads the whole state and compares before replacing the mode choices
// or the path.
void DirectorySyncDialog::refresh() {
  const bool busy = state_->busy;
  // A row's button is disabled while something runs; the focus it had comes back to it afterwards.
  auto* focused = QApplication::focusWidget();
  // Must run before the rows are updated, since disabling a focused button makes Qt move the
  // focus. A button whose parent is not the dialog itself sits in a row; the folder button is a
  // direct child and is left out.
  if (busy && focused != nullptr && focused != this && isAncestorOf(focused) && qobject_cast<QPushButton*>(focused) &&
      focused->parentWidget() != this) {
    focusReturn_ = focused;
  }
  // Rows are matched by watchId, so a row keeps its widgets, and with them its focus, when only
  // its data changes.
  watchRows_->sync(
      state_->watches, [](const KnowledgeDirectoryWatch& w) { return w.watchId; },
      [this](const KnowledgeDirectoryWatch& w) { return new DirectorySyncWatchTile(w, this); },
      [busy](DirectorySyncWatchTile& tile, const KnowledgeDirectoryWatch& w) { tile.show(w, busy); });
  const bool detected = state_->detection.has_value();
  // The choices are filled again only when the offered modes change, so an open list stays.
  QList<int> offered;
  if (detected) {
    for (const auto m : offeredSyncModes(*state_->detection)) offered.append(static_cast<int>(m));
  }
  // The box itself tells what it offers now. The comparison includes the order, and without a
  // detection `offered` is empty, so old entries are cleared.
  QList<int> shown;
  for (int i = 0; i < mode_->count(); ++i) shown.append(mode_->itemData(i).toInt());
  if (offered != shown) {
    mode_->clear();
    for (const int m : offered) mode_->addItem(syncModeText(static_cast<DirectorySyncMode>(m), this), m);
  }
  // findData() gives -1 when the mode is not on offer; the first entry is then selected instead of
  // leaving the box blank.
  if (detected) mode_->setCurrentIndex(std::max(0, mode_->findData(static_cast<int>(state_->mode))));
  mode_->setEnabled(detected && !state_->busy);
  mode_->setVisible(detected);
  // Storage kind, confidence and recommendation in one line, such as "本机目录 · 判断可信度高 · 建议 本机变更通知"
  // with the fallback texts.
  detection_->setText(detected ? syncStorageText(state_->detection->locationKind, this) + QStringLiteral(" · ") +
                                     syncConfidenceText(state_->detection->confidence, this) + QStringLiteral(" · ") +
                                     t(this, "kb.directory_sync.recommended", "建议") + QLatin1Char(' ') +
                                     syncModeText(state_->detection->recommendedMode, this)
                               : QString());
  detection_->setVisible(detected);
  if (path_->text() != state_->path) path_->setText(state_->path);
  detect_->setEnabled(!state_->busy);
  error_->setText(state_->errorText.value_or(QString()));
  error_->setVisible(state_->errorText.has_value());
  save_->setEnabled(state_->canSave());
  // Focus goes back once, when the work is over and the button can take it. If the user has
  // meanwhile moved to a widget outside this form, the focus stays there.
  if (!busy && focusReturn_) {
    auto* back = focusReturn_.data();
    focusReturn_.clear();
    auto* now = QApplication::focusWidget();
    if (back->isVisible() && back->isEnabled() && (now == nullptr || isAncestorOf(now))) back->setFocus(Qt::OtherFocusReason);
  }
}

// Opens the form in a frame and finishes when that frame is closed. Without a provider scope
// around `context` there is no gateway to read, and nothing opens.
QCoro::Task<void> showDirectorySyncDialog(QWidget* context, QString knowledgeBaseId) {
  auto* container = core::state::findScope(context);
  if (container == nullptr) co_return;
  // The form is built with `context` as its parent so that its texts and theme can be looked up in
  // the constructor. It is then detached, because the frame takes it as content.
  auto* form = new DirectorySyncDialog(knowledgeBaseId, container->read(kbDirectoryWatchGatewayProvider), context);
  form->setParent(nullptr);
  form->setFixedWidth(static_cast<int>(core::layout::AppLayoutConstraints::dialogWidthForContext(context)));
  core::widgets::ResponsiveDialog::Options o;
  const QString title = core::i18n::tr(context, QStringLiteral("kb.directory_sync.title"), QString::fromUtf8("持续同步目录"));
  o.title = core::widgets::dialogTitleRow(QStringLiteral("sync"), title);
  o.content = form;
  o.actions = {form->closeButton(), form->saveButton()};
  o.semanticLabel = title;
  auto* dialog = new core::widgets::ResponsiveDialog(context, std::move(o));
  dialog->setObjectName(QStringLiteral("kb_directory_sync_dialog_frame"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Gives the frame the scope of `context`, so that widgets in the dialog can find the same
  // providers.
  core::widgets::shareScope(dialog, context);
  // The frame is the receiver, so the connection ends with it and the captured pointer is not used
  // after deletion.
  QObject::connect(form, &DirectorySyncDialog::closeRequested, dialog, [dialog] { dialog->done(QDialog::Accepted); });
  // open() returns at once instead of running a nested event loop; the wait is left to the
  // co_await below.
  dialog->open();
  co_await core::widgets::dialogFinished(dialog);
}

}  // namespace features::knowledge_base
