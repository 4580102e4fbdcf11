/*
 * Lets the user type or pick a storage directory, has it validated and then initialized, and shows
 * the outcome under the path. The notifier does the work and keeps the result: the page sends it
 * requests, and updateView() copies its state into state_ and redraws through showFeedback(). The
 * folder dialog and its failure are the page's own state, in picking_ and pickerFailed_.
 * Initialization is offered only for the path that was validated, and its success invalidates the
 * status providers before the caller's callback runs. Coroutines that use the page after a wait
 * hold it in a QPointer.
 */
#include "features/storage_setup/presentation/storage_setup_page.h"

#include "core/widgets/file_pick.h"

#include "core/connection/connection_providers.h"
#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/log/log.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/plain_text.h"
#include "features/storage_setup/domain/storage_setup_readiness_providers.h"

#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <system_error>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::storage_setup {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

const core::log::TaggedLogger& storageSetupPageLogger() {
  static const core::log::TaggedLogger log(QStringLiteral("StorageSetup"));
  return log;
}

// Gives a colour its own alpha for a style sheet, to two decimals: 10, 20, 30 at 0.08 becomes
// rgba(10,20,30,0.08). The colour is taken by value, so the caller's stays as it was.
QString colourCss(QColor colour, double opacity) {
  colour.setAlphaF(opacity);
  return QStringLiteral("rgba(%1,%2,%3,%4)")
      .arg(colour.red())
      .arg(colour.green())
      .arg(colour.blue())
      .arg(colour.alphaF(), 0, 'f', 2);
}

// The scheme is looked up inside the callback, not outside it, so a change of theme redraws the
// icon in the new colour.
void iconOn(QLabel* label, const QString& name, int size, bool error) {
  core::theme::onThemeChange(label, [label, name, size, error] {
    const auto& scheme = ThemeContextX::scheme(label);
    core::theme::MaterialIcons::setOn(label, name, size, toQColor(error ? scheme.error : scheme.primary));
  });
}

// Paints the icon in the colour of the moment and does not follow the theme; refreshButtonIcons()
// calls it again on a theme change. The filled buttons use onPrimary, the tonal one primary.
void storageButtonIcon(QPushButton* button, const QString& name, bool onPrimary) {
  const auto& scheme = ThemeContextX::scheme(button);
  button->setIcon(core::theme::MaterialIcons::icon(name, toQColor(onPrimary ? scheme.onPrimary : scheme.primary), 18));
}

}  // namespace

DirectoryPicker systemDirectoryPicker() {
  // The lambda captures nothing: parent and title are parameters and live in the coroutine's
  // frame, so the task does not depend on the picker object. An empty path becomes nullopt, which
  // pickDirectory() takes as no change.
  return [](QWidget* parent, QString title) -> QCoro::Task<std::optional<QString>> {
    const QString path = core::widgets::pickExistingFolder(parent, title);
    if (path.isEmpty()) {
      co_return std::nullopt;
    }
    co_return path;
  };
}

// Builds the widgets once, from top to bottom in the order of the setup calls. showFeedback()
// fills in the texts and touches widgets from all four setup methods, so it has to come after
// them, and so does the theme callback, which reaches into the buttons.
StorageSetupPage::StorageSetupPage(std::function<QCoro::Task<>()> onInitialized, DirectoryPicker picker,
                                   QWidget* parent)
    : ConsumerWidget(parent), onInitialized_(std::move(onInitialized)), picker_(std::move(picker)) {
  setObjectName(QStringLiteral("storage_setup_page"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  outer->addWidget(scroll);
  auto* viewport = new QWidget;
  auto* centre = new QHBoxLayout(viewport);
  content_ = new QWidget(viewport);
  content_->setMaximumWidth(760);
  centre->addStretch(1);
  // Stretch 1:100:1 with a cap of 760: in a width of 510 the content gets about 500, and in 1000
  // it stops at 760 with about 120 left on both sides.
  centre->addWidget(content_, 100);
  centre->addStretch(1);
  scroll->setWidget(viewport);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  column->addStretch(1);
  setupHeader(column);
  setupPathInput(column);
  setupFeedback(column);
  setupActions(column);
  column->addStretch(1);
  showFeedback();
  core::theme::onThemeChange(this, [this] { refreshButtonIcons(); });
}

void StorageSetupPage::setupHeader(QVBoxLayout* column) {
  auto* icon = new QLabel(content_);
  iconOn(icon, QStringLiteral("storage"), 44, false);
  column->addWidget(icon, 0, Qt::AlignHCenter);
  column->addSpacing(16);
  auto* title = new QLabel(content_);
  title_ = title;
  title->setObjectName(QStringLiteral("storage_setup_select_title"));
  title->setAlignment(Qt::AlignHCenter);
  core::theme::setTextRole(title, core::theme::TextRole::headlineSmall);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  column->addWidget(title);
  column->addSpacing(8);
  auto* description = new QLabel(content_);
  description_ = description;
  description->setObjectName(QStringLiteral("storage_setup_select_desc"));
  description->setAlignment(Qt::AlignHCenter);
  description->setWordWrap(true);
  description->setProperty("tone", QStringLiteral("secondary"));
  column->addWidget(description);
  column->addSpacing(24);
}

void StorageSetupPage::setupPathInput(QVBoxLayout* column) {
  auto* row = new QHBoxLayout;
  row->setSpacing(Spacing::md);
  path_ = new QLineEdit(content_);
  path_->setObjectName(QStringLiteral("storage_setup_path_input"));
  row->addWidget(path_, 1, Qt::AlignTop);
  pick_ = new QPushButton(content_);
  pick_->setObjectName(QStringLiteral("storage_setup_pick_directory"));
  core::theme::setVariant(pick_, "variant", "tonal");
  row->addWidget(pick_, 0, Qt::AlignTop);
  validate_ = new QPushButton(content_);
  validate_->setObjectName(QStringLiteral("storage_setup_validate_directory"));
  core::theme::setVariant(validate_, "variant", "filled");
  row->addWidget(validate_, 0, Qt::AlignTop);
  column->addLayout(row);

  // textEdited comes only from the user's editing, not from setText(), so a picked path does not
  // go through handlePathChanged(); pickDirectory() validates it itself.
  connect(path_, &QLineEdit::textEdited, this, [this] { handlePathChanged(); });
  connect(path_, &QLineEdit::returnPressed, this, [this] { validateCurrentPath(); });
  // The returned task is dropped: a QCoro task starts at once and goes on without its handle, so
  // the coroutine has to guard the page itself.
  connect(pick_, &QPushButton::clicked, this, [this] { pickDirectory(); });
  connect(validate_, &QPushButton::clicked, this, [this] { validateCurrentPath(); });
}

void StorageSetupPage::setupFeedback(QVBoxLayout* column) {
  feedback_ = new QVBoxLayout;
  feedback_->setContentsMargins(Insets::none);
  feedback_->setSpacing(Spacing::lg);
  column->addSpacing(16);
  column->addLayout(feedback_);
}

void StorageSetupPage::setupActions(QVBoxLayout* column) {
  column->addSpacing(24);
  initialize_ = new QPushButton(content_);
  initialize_->setObjectName(QStringLiteral("storage_setup_initialize"));
  core::theme::setVariant(initialize_, "variant", "filled");
  column->addWidget(initialize_);
  recheck_ = new QPushButton(content_);
  recheck_->setObjectName(QStringLiteral("storage_setup_recheck"));
  core::theme::setVariant(recheck_, "variant", "filled");
  column->addWidget(recheck_);
  connect(initialize_, &QPushButton::clicked, this, [this] { initializeCurrentPath(); });
  connect(recheck_, &QPushButton::clicked, this, [this] { checkRuntimeReady(); });
}

QString StorageSetupPage::trimmedPath() const { return path_->text().trimmed(); }

// Covers the notifier's requests and the open folder dialog, so the page's controls cannot start
// one over the other.
bool StorageSetupPage::isBusy() const { return state_.isLoading || picking_; }

bool StorageSetupPage::initialized() const { return state_.initialization && state_.initialization->success(); }

bool StorageSetupPage::canInitialize() const {
  // A validation counts only for the text it was made for: with D:/store validated, D:/store2 in
  // the field keeps the button off even while the old result is still in state_. The comparison
  // uses the input that was sent, not the normalized path.
  const QString path = trimmedPath();
  return state_.validation && state_.validation->outcome == StorageRootValidationOutcome::valid &&
         state_.validatedInputPath == path && !path.isEmpty() && !isBusy() && !initialized();
}

// state_ is a copy that the rest of the page reads until the next update. The second watch is
// there for its effect alone: a change of language runs this again and redraws the texts.
void StorageSetupPage::updateView() {
  state_ = watch(storageSetupNotifierProvider);
  (void)watch(core::i18n::effectiveI18nProvider);
  showFeedback();
}

void StorageSetupPage::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  // The margins belong to the viewport inside the scroll area but follow the width of the page, so
  // they are set again on a resize.
  if (auto* viewport = content_->parentWidget(); viewport && viewport->layout()) {
    viewport->layout()->setContentsMargins(core::layout::AppLayoutConstraints::setupPagePadding(event->size().width()));
  }
}

// One message under the path: an icon and a text in the primary or the error colour. Made once
// per kind of message and shown or hidden, so that a screen reader keeps its place.
class StorageSetupMessagePanel final : public QFrame {
 public:
  explicit StorageSetupMessagePanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("storage_setup_feedback"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Insets::all(Spacing::lg));
    row->setSpacing(Spacing::lg);
    icon_ = new QLabel(this);
    row->addWidget(icon_, 0, Qt::AlignTop);
    label_ = core::widgets::plainLabel({}, this);
    label_->setWordWrap(true);
    label_->setObjectName(QStringLiteral("storage_setup_feedback_text"));
    core::theme::setTextRole(label_, core::theme::TextRole::bodyMedium);
    // One node for assistive technology, announced when it changes.
    label_->setAccessibleName(QString());
    row->addWidget(label_, 1);
    core::theme::onThemeChange(this, [this] { applyColours(); });
    hide();
  }

  // Shows the message, or hides the panel for none.
  void show(const QString& icon, const std::optional<QString>& text, bool error) {
    setVisible(text.has_value());
    if (!text) return;
    if (icon != iconName_ || error != error_) {
      iconName_ = icon;
      error_ = error;
      applyColours();
    }
    core::widgets::setPlainText(label_, *text);
    // showFeedback() also runs for changes that have nothing to do with this panel; an unchanged
    // text should not be announced again.
    if (accessibleName() != *text) setAccessibleName(*text);
  }

 private:
  // Before the first message there is no icon name and only the frame is coloured. The style picks
  // the panel by object name because QLabel is a QFrame too: a bare QFrame rule would also draw a
  // border round the icon and the text.
  void applyColours() {
    const auto& scheme = ThemeContextX::scheme(this);
    const QColor colour = toQColor(error_ ? scheme.error : scheme.primary);
    if (!iconName_.isEmpty()) core::theme::MaterialIcons::setOn(icon_, iconName_, 20, colour);
    setStyleSheet(QStringLiteral("QFrame#storage_setup_feedback { background: %1; border: 1px solid %2; "
                                 "border-radius: 8px; }")
                      .arg(colourCss(colour, 0.08), colourCss(colour, 0.25)));
  }

  QLabel* icon_ = nullptr;
  QLabel* label_ = nullptr;
  QString iconName_;
  bool error_ = false;
};

// Redraws the page from state_, picking_ and pickerFailed_ and leaves those fields alone, so a
// method that changes one of them can simply call it again.
void StorageSetupPage::showFeedback() {
  auto* texts = scope();
  const auto tr = [texts](const char* key, const char* fallback) {
    return core::i18n::tr(texts, QString::fromLatin1(key), QString::fromUtf8(fallback));
  };
  // Made on the first run and then kept at fixed places: 0 validation, 1 request failure, 2 folder
  // dialog, 3 failed initialization, 4 success. A further message needs a higher loop bound.
  // Several panels can show at once, but 3 and 4 exclude each other.
  if (panels_.isEmpty()) {
    for (int i = 0; i < 5; ++i) {
      auto* panel = new StorageSetupMessagePanel(content_);
      feedback_->addWidget(panel);
      panels_.append(panel);
    }
  }
  std::optional<QString> validation;
  bool valid = false;
  if (state_.validation) {
    const auto& v = *state_.validation;
    QString text = validationOutcomeText(texts, v.outcome);
    text += QLatin1Char('\n') + tr("storage_setup.validation_path", "路径") + QStringLiteral("：") + v.normalizedPath;
    text += QLatin1Char('\n') + tr("storage_setup.validation_state", "状态") + QStringLiteral("：") +
            (v.exists ? tr("storage_setup.exists", "已存在") : tr("storage_setup.will_create", "将创建")) +
            QStringLiteral(" / ") +
            (v.writable ? tr("storage_setup.writable", "可写") : tr("storage_setup.not_writable", "不可写"));
    // Zero leaves the line out instead of telling the user that no space is free.
    if (v.availableBytes >= 1) {
      text += QLatin1Char('\n') + tr("storage_setup.available_space", "可用空间") + QStringLiteral("：") +
              formatStorageBytes(v.availableBytes);
    }
    valid = v.outcome == StorageRootValidationOutcome::valid;
    validation = text;
  }
  panels_[0]->show(valid ? QStringLiteral("check_circle_outline") : QStringLiteral("error_outline"), validation, !valid);
  std::optional<QString> request;
  if (state_.requestFailure) {
    // Anything but validationUnavailable gets the initialization text, so a new kind of failure
    // needs its own case here.
    request = *state_.requestFailure == StorageSetupRequestFailure::validationUnavailable
                  ? tr("storage_setup.request.validation_unavailable", "暂时无法校验目录，请重试")
                  : tr("storage_setup.request.initialization_unavailable", "暂时无法初始化目录，请重试");
  }
  panels_[1]->show(QStringLiteral("error_outline"), request, true);
  panels_[2]->show(QStringLiteral("error_outline"),
                   pickerFailed_ ? std::optional<QString>(tr("storage_setup.directory_picker_failed", "无法打开目录选择器，请重试。"))
                                 : std::nullopt,
                   true);
  panels_[3]->show(QStringLiteral("error_outline"),
                   state_.initialization && !state_.initialization->success()
                       ? std::optional<QString>(initializationOutcomeText(texts, state_.initialization->outcome))
                       : std::nullopt,
                   true);
  panels_[4]->show(QStringLiteral("sync"),
                   initialized() ? std::optional<QString>(initializationOutcomeText(texts, state_.initialization->outcome) +
                                                          QLatin1Char('\n') +
                                                          tr("storage_setup.runtime_starting_desc",
                                                             "node_agent 正在启动完整业务服务，稍后会自动继续。"))
                                 : std::nullopt,
                   false);

  title_->setText(tr("storage_setup.select_title", "选择数据存储目录"));
  description_->setText(tr("storage_setup.select_desc",
                           "知识库、索引、模型、插件缓存、证书和运行数据会保存到这里。启动配置仍保留在系统应用目录中。"));
  const bool busy = isBusy();
  path_->setEnabled(!busy);
  path_->setPlaceholderText(tr("storage_setup.path_label", "数据存储目录"));
  path_->setAccessibleName(path_->placeholderText());
  pick_->setEnabled(!busy);
  pick_->setToolTip(tr("storage_setup.choose_dir", "选择目录"));
  pick_->setAccessibleName(pick_->toolTip());
  validate_->setEnabled(!busy);
  validate_->setToolTip(tr("storage_setup.validate_dir", "校验目录"));
  validate_->setAccessibleName(validate_->toolTip());
  // Success swaps the buttons: recheck takes the place of initialize, and exactly one of the two
  // is offered.
  recheck_->setVisible(initialized());
  recheck_->setText(tr("common.recheck", "重新检查"));
  initialize_->setVisible(!initialized());
  initialize_->setText(tr("storage_setup.initialize_continue", "初始化并继续"));
  initialize_->setEnabled(canInitialize());
  refreshButtonIcons();
}

// Set with the rest of the view (and again on a theme change): icons set while the buttons were
// first polished, before the page sat in its themed host, came out blank.
void StorageSetupPage::refreshButtonIcons() {
  storageButtonIcon(pick_, QStringLiteral("folder_open"), false);
  storageButtonIcon(validate_, QStringLiteral("checklist"), true);
  storageButtonIcon(recheck_, QStringLiteral("refresh"), true);
  storageButtonIcon(initialize_, isBusy() ? QStringLiteral("hourglass_empty") : QStringLiteral("check_circle_outline"), true);
}

QCoro::Task<> StorageSetupPage::pickDirectory() {
  // A second call while the dialog is open does nothing; it would otherwise open another dialog
  // over the first.
  if (picking_) {
    co_return;
  }
  picking_ = true;
  pickerFailed_ = false;
  // Locks the controls and hides an earlier picker error before the dialog opens. picking_ is no
  // part of the notifier's state, so changing it does not redraw the page by itself.
  showFeedback();
  QPointer<StorageSetupPage> self(this);
  std::optional<QString> picked;
  try {
    picked = co_await picker_(this, core::i18n::tr(this, QStringLiteral("storage_setup.select_dialog_title"),
                                                    QStringLiteral("选择数据存储目录")));
  } catch (const std::system_error& e) {
    storageSetupPageLogger().w(QStringLiteral("目录选择器调用失败: code=") + QString::number(e.code().value()),
               core::log::LogError::of(e), true);
    if (self) {
      self->pickerFailed_ = true;
    }
  }
  // No member may be touched before this check: the page can have been destroyed while the dialog
  // was open.
  if (!self) {
    co_return;
  }
  // Cleared before the validation starts and before the redraw, or isBusy() would keep the
  // controls locked.
  picking_ = false;
  if (picked && !picked->trimmed().isEmpty()) {
    path_->setText(*picked);
    validateCurrentPath();
  }
  showFeedback();
}

void StorageSetupPage::validateCurrentPath() {
  auto* container = scope();
  if (container == nullptr) {
    return;
  }
  auto& notifier = container->read(storageSetupNotifierProvider.notifier());
  // The path is moved into a parameter, so it stays alive for the wait. The coroutine does not
  // touch the page afterwards; the result comes back through updateView(). An empty path is sent
  // on as well.
  [](StorageSetupNotifier& n, QString path) -> QCoro::Task<> { co_await n.validateRoot(std::move(path)); }(
      notifier, trimmedPath());
}

void StorageSetupPage::handlePathChanged() {
  if (pickerFailed_) {
    pickerFailed_ = false;
    showFeedback();
  }
  // An edit makes the last result worthless, so the notifier is told to drop it, and the
  // validation panel goes with it on the next update.
  if (auto* container = scope()) {
    container->read(storageSetupNotifierProvider.notifier()).clearValidation();
  }
  // The enabled state follows the text even before the notifier's change arrives.
  initialize_->setEnabled(canInitialize());
}

QCoro::Task<> StorageSetupPage::initializeCurrentPath() {
  // Only an empty path and a null scope are refused here; that the path was validated is kept by
  // the button, which canInitialize() enables.
  const QString path = trimmedPath();
  auto* container = scope();
  if (path.isEmpty() || container == nullptr) {
    co_return;
  }
  QPointer<StorageSetupPage> self(this);
  const auto result = co_await container->read(storageSetupNotifierProvider.notifier()).initializeRoot(path);
  if (!result.success() || !self) {
    co_return;
  }
  // Marks the status stale before the callback runs, so a callback that reads the status gets a
  // fresh one. An empty callback is skipped, as calling it would throw.
  self->invalidateStatus();
  if (self->onInitialized_) {
    co_await self->onInitialized_();
  }
}

QCoro::Task<> StorageSetupPage::checkRuntimeReady() {
  auto* container = scope();
  if (container == nullptr) {
    co_return;
  }
  QPointer<StorageSetupPage> self(this);
  // Kept in a local copy, so the wait does not reach through the page.
  const auto gateway = container->read(storageSetupGatewayProvider);
  try {
    co_await gateway->reconnect();
  } catch (...) {
    // The status is read again whatever the reconnect answered.
  }
  if (self) {
    self->invalidateStatus();
  }
}

// The status and the readiness are invalidated together, so that one is not left standing from
// before the change. Without a scope there is nothing to refresh.
void StorageSetupPage::invalidateStatus() {
  if (auto* container = scope()) {
    container->invalidate(storageSetupStatusProvider);
    container->invalidate(storageSetupReadyProvider);
  }
}

}  // namespace features::storage_setup
