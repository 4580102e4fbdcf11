/*
 * Shows a row of small buttons for one referenced file: download or pause, pending approval, show
 * in folder and report. The transfer's state lives in a controller that may be shared through a
 * registry and outlive the row; the widget lends it callbacks for dialogs and messages and takes
 * them back when destroyed. Clicks go to the controller, its changes come back through the changed
 * callback, and refresh then sets the buttons anew from what the controller says.
 */
#include "features/agent/workbench/presentation/conversation/references/reference_file_action.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/file/file_utils_service.h"
#include "core/i18n/i18n_providers.h"
#include "core/paging/paging_failure_text.h"
#include "core/services/public_failure.h"
#include "core/state/consumer.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/file_pick.h"
#include "features/agent/workbench/presentation/conversation/conversation_ui.h"
#include "features/agent/workbench/presentation/conversation/references/transfer_dialogs.h"
#include "features/agent/workbench/presentation/models/p2p_billing_notice_presentation.h"
#include "features/support/domain/file_report.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QStandardPaths>
#include <QToolButton>
#include <QUuid>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent::conversation {

using core::theme::toQColor;

namespace {

// Null when the widget is not inside a state scope. The callers check for that and then drop the
// message.
core::feedback::AppFeedbackNotifier* feedbackOf(const QWidget* widget) {
  auto* scope = core::state::findScope(widget);
  return scope ? &scope->read(core::feedback::appFeedbackProvider.notifier()) : nullptr;
}

// The download button's face while busy: a ring of the progress (a quarter arc when the total is
// not known) around a small pause mark.
QIcon progressIcon(std::optional<double> fraction, const QColor& color) {
  // Twice the 20 by 20 icon size set on the buttons, so the ring keeps its detail on a dense
  // screen.
  QPixmap pixmap(40, 40);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QColor track = color;
  // The full circle is drawn first at a fifth of the opacity, so the part still to come stays
  // visible under the arc.
  track.setAlphaF(0.2);
  p.setPen(QPen(track, 3));
  p.drawEllipse(QRectF(5, 5, 30, 30));
  p.setPen(QPen(color, 3, Qt::SolidLine, Qt::RoundCap));
  // Qt counts arc angles in sixteenths of a degree, and a negative span runs clockwise. A fraction
  // of 0.5 gives -2880, half the ring, from the start at 90 * 16, which is the top. Without a
  // fraction the span is -1440, the same as at 0.25.
  const int span = fraction ? static_cast<int>(-360 * 16 * *fraction) : -90 * 16;
  p.drawArc(QRectF(5, 5, 30, 30), 90 * 16, span);
  p.fillRect(QRectF(15, 14, 3, 12), color);
  p.fillRect(QRectF(22, 14, 3, 12), color);
  return QIcon(pixmap);
}

}  // namespace

// The key picks the controller: a row built with a key already in the registry takes over the
// running transfer instead of starting its own. The scope is looked up through the parent, so the
// parent should already stand in the widget tree.
RAGReferenceFileAction::RAGReferenceFileAction(ReferenceFile file, const QString& key, ReferenceDownloadRegistry registry,
                                               QWidget* parent)
    : QWidget(parent), file_(std::move(file)) {
  setObjectName(QStringLiteral("rag_reference_file_action"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::xxs);
  // The lambda's key is the button's object name and hides the constructor's key, which is used
  // further down for the registry.
  const auto button = [this, row](const QString& key) {
    auto* b = new QToolButton(this);
    b->setObjectName(key);
    b->setAutoRaise(true);
    b->setFixedSize(34, 34);
    b->setIconSize(QSize(20, 20));
    b->setCursor(Qt::PointingHandCursor);
    row->addWidget(b);
    return b;
  };
  download_ = button(core::debug::MCPDebugKeys::ragReferenceDownload(downloadDebugIdentity(file_)));
  approval_ = button(QStringLiteral("rag-p2p-approval-pending"));
  folder_ = button(QStringLiteral("rag_reference_show_in_folder"));
  // Created without a name, because its name depends on the transfer id; refresh sets it.
  report_ = button(QString());

  auto* scope = core::state::findScope(parent);
  // Outside a scope the row falls back on the gateway of the process, so it can still download.
  auto gateway = scope ? scope->read(referenceDownloadGatewayProvider) : processReferenceDownloadGateway();
  // Used by the two callbacks that may be called with the row gone. The others hold the plain
  // pointer and rest on the destructor taking them back from the controller.
  QPointer<RAGReferenceFileAction> self(this);
  ReferenceDownloadUi ui;
  ui.pickSavePath = [this](QString suggested) { return pickSavePath(std::move(suggested)); };
  ui.confirmTransfer = [this](QString name) { return showP2PFileLawfulUseDialog(this, std::move(name)); };
  ui.approve = [this](QString name, TransferApprovalRequest request) {
    return showP2PFileApprovalDialog(this, std::move(name), std::move(request));
  };
  ui.billingNotice = [this](const P2PFileBillingNotice& notice) {
    // A notice without a presentation is passed over silently, as is one with nowhere to show it.
    const auto shown = P2PFileBillingNoticePresentation::fromNotice(notice);
    if (!shown || !feedbackOf(this)) return;
    core::i18n::I18nArgs args;
    for (auto it = shown->args.begin(); it != shown->args.end(); ++it) args.emplace_back(it.key(), it.value());
    feedbackOf(this)->info(core::i18n::tr(this, shown->key, shown->fallback, args));
  };
  ui.completed = [this](const CompletedDownload& done) {
    // Done before the feedback is looked up, so the buttons follow the completion even in a row
    // that cannot show messages.
    refresh();
    auto* feedback = feedbackOf(this);
    if (!feedback) return;
    if (done.openablePath.isEmpty()) {
      // The node agent named a place the user did not choose, or a file there this transfer did
      // not write (one there before, a link): said, never opened.
      if (done.inChosenFolder) {
        feedback->warning(text(this, "rag.file_downloaded_not_written", "文件下载完成，但所指的文件不是本次下载写入的，不会打开：{path}",
                               {{QStringLiteral("path"), done.destinationPath}}));
      } else {
        feedback->warning(text(this, "rag.file_downloaded_elsewhere", "文件下载完成，但保存位置不在你选择的文件夹中：{path}",
                               {{QStringLiteral("path"), done.destinationPath}}));
      }
      return;
    }
    // Offered, not opened: a file from another peer runs nothing until the user asks, and then only
    // the file this transfer wrote, checked again at the click.
    const std::weak_ptr<ReferenceDownloadController> transfer = controller_;
    // The message can stay on screen longer than the row and the controller, so its action holds
    // both weakly. With the row gone but the controller still in the registry the file can be
    // opened; with the controller gone the path is empty, and the warning appears if the row is
    // left to show it.
    QPointer<RAGReferenceFileAction> row(this);
    feedback->success(text(this, "rag.file_downloaded", "文件下载完成"), std::nullopt,
                      core::feedback::FeedbackAction{text(this, "rag.open_downloaded_file", "打开"), [transfer, row] {
                                                       const auto controller = transfer.lock();
                                                       // Asked at the click and not taken from the
                                                       // completion, since the file may have been replaced
                                                       // in between; an empty answer means it is no longer
                                                       // the one that was written.
                                                       const QString path = controller ? controller->openableDestination() : QString();
                                                       if (!path.isEmpty()) {
                                                         (void)core::file::FileUtilsService::instance().openFile(path);
                                                       } else if (auto* feedback = row ? feedbackOf(row) : nullptr) {
                                                         feedback->warning(text(row, "rag.downloaded_file_changed",
                                                                                "下载的文件已被移动或替换，未打开"));
                                                       }
                                                     }});
  };
  // Both messages are public failure texts (describe below, a failed transfer's event), which name
  // their id and guidance.
  ui.failed = [this](const QString& message) {
    if (auto* feedback = feedbackOf(this)) {
      feedback->error(core::feedback::AppFeedbackMessageForm::explainsItself,
                      text(this, "rag.file_download_failed", "文件下载失败：{error}", {{QStringLiteral("error"), message}}));
    }
  };
  ui.approvalFailed = [this](const QString& message) {
    if (auto* feedback = feedbackOf(this)) {
      feedback->error(core::feedback::AppFeedbackMessageForm::explainsItself,
                      text(this, "rag.p2p_approval.submit_failed", "审批结果提交失败：{error}",
                           {{QStringLiteral("error"), message}}));
    }
  };
  ui.newTransferId = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
  // With the row alive the text is made through its widget; afterwards the variant that needs no
  // widget is used.
  ui.describe = [self](const std::exception_ptr& error) {
    return self ? core::paging::listFailureText(self.data(), error) : core::services::publicErrorMessage(error);
  };
  ui.changed = [self] {
    if (self) self->refresh();
  };
  // The registry is optional, and an unknown key gives a null controller, which the next step
  // replaces with a new one.
  if (registry) controller_ = registry->value(key);
  if (!controller_) {
    // Created with empty callbacks, as the setUi call below serves new and found controllers
    // alike. A found one keeps the file and gateway it was built with; the ones given to this row
    // are then not used.
    controller_ = std::make_shared<ReferenceDownloadController>(file_, gateway, ReferenceDownloadUi{});
    if (registry) registry->insert(key, controller_);
  }
  controller_->setUi(std::move(ui));

  // Decides by the controller's state at the click and not by the icon, so the same button pauses
  // a running download and starts or resumes one otherwise.
  connect(download_, &QToolButton::clicked, this, [this] {
    if (controller_->downloading()) {
      controller_->pause();
    } else {
      (void)controller_->start();
    }
  });
  connect(approval_, &QToolButton::clicked, this, [this] { (void)controller_->handleApproval(); });
  // The file is checked again, because it may have moved since the button was shown. What opens is
  // the folder around it, not the file.
  connect(folder_, &QToolButton::clicked, this, [this] {
    const QString destination = controller_->openableDestination();
    if (!destination.isEmpty()) (void)core::file::FileUtilsService::instance().openDirectory(QFileInfo(destination).path());
  });
  // The scope is looked up at the click, and without one nothing happens. The peers and the
  // transfer id are also read now, so they belong to the controller's latest reportable transfer.
  connect(report_, &QToolButton::clicked, this, [this] {
    auto* scope = core::state::findScope(this);
    if (!scope) return;
    (void)support::showFileReportDialog(this, controller_->reportPeerIds(), controller_->reportTransferId(),
                                        scope->read(support::fileReportDialogOpenerProvider));
  });
  // Kept with its row when the language changes: it reads its texts again.
  core::i18n::followTexts(this, [this](const auto&) { refresh(); });
}

// The transfer goes on without this row: the node agent finishes it, and nothing is announced.
RAGReferenceFileAction::~RAGReferenceFileAction() { controller_->setUi({}); }

// Shows the dialog without a nested event loop and resumes when it finishes. An empty string
// stands for a cancelled dialog, and the controller then starts nothing.
QCoro::Task<QString> RAGReferenceFileAction::pickSavePath(QString suggestedName) {
  // Guarded, because the dialog can be destroyed with its window while the coroutine waits; the
  // check after the wait turns that into a cancel.
  QPointer<QFileDialog> dialog = core::widgets::newFileDialog(
      window(), text(this, "rag.save_source_file", "保存引用文件"),
      QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) + QLatin1Char('/') + suggestedName);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setAccessibleName(dialog->windowTitle());
  dialog->open();
  const int code = co_await core::widgets::dialogFinished(dialog.data());
  if (!dialog) co_return QString();
  // Taken out before the dialog is given up, and guarded against an accepted dialog with an empty
  // selection, where first() would not be allowed.
  const QString chosen = code == QDialog::Accepted && !dialog->selectedFiles().isEmpty() ? dialog->selectedFiles().first()
                                                                                        : QString();
  // Deferred, because this code may still be running inside a signal of the dialog.
  dialog->deleteLater();
  co_return chosen;
}

// Sets the buttons from the controller's present state and keeps nothing of its own, so it can be
// called again at any time: after a state change, a completion or a change of language.
void RAGReferenceFileAction::refresh() {
  const auto& scheme = core::theme::ThemeContextX::scheme(this);
  const QColor ink = toQColor(scheme.primary);
  const bool busy = controller_->busy();
  // The file is offered once it is here, never opened on its own: the tip says download only.
  const QString tip = busy ? text(this, "rag.pause_file_download", "暂停下载")
                           : text(this, "rag.download_source_file", "下载来源文件");
  download_->setToolTip(tip);
  download_->setAccessibleName(tip);
  // Disabled while the save dialog is open, so a second click cannot ask for another path. During
  // the download it stays enabled, as it is then the pause button.
  download_->setEnabled(!controller_->pickingPath());
  const auto& progress = controller_->progress();
  // The fraction is missing both before the first event and when the total is unknown; either way
  // the quarter arc is drawn.
  download_->setIcon(busy ? progressIcon(progress ? progress->fraction : std::nullopt, ink)
                          : core::theme::MaterialIcons::icon(QStringLiteral("download"), ink, 20));

  // A request stays pending when its submission fails, so the button remains and a click tries
  // again.
  approval_->setVisible(controller_->pendingApproval().has_value());
  const QString pending = text(this, "rag.p2p_approval.pending", "等待你的传输审批");
  approval_->setToolTip(pending);
  approval_->setAccessibleName(pending);
  // Locked while a decision is on its way, so it is not sent twice; the hourglass shows why the
  // button does not react.
  approval_->setEnabled(!controller_->submittingApproval());
  approval_->setIcon(core::theme::MaterialIcons::icon(
      controller_->submittingApproval() ? QStringLiteral("hourglass_empty") : QStringLiteral("shield"), ink, 20));

  // Asks the controller on each refresh, so the button also goes away once the file has been moved
  // or replaced, though not before the next refresh.
  folder_->setVisible(!controller_->openableDestination().isEmpty());
  const QString folder = text(this, "rag.show_downloaded_file", "在文件夹中显示");
  folder_->setToolTip(folder);
  folder_->setAccessibleName(folder);
  folder_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("folder_open"), ink, 20));

  auto* scope = core::state::findScope(this);
  // A report needs a dialog to open, a transfer to name and at least one peer to hold responsible.
  // A completion whose event listed no reportable peers therefore leaves the button hidden.
  const bool canReport = scope && scope->read(support::fileReportDialogOpenerProvider) && !controller_->reportTransferId().isEmpty() &&
                         !controller_->reportPeerIds().isEmpty();
  report_->setVisible(canReport);
  // The name follows the transfer id, so a new transfer in the same row changes it.
  report_->setObjectName(core::debug::MCPDebugKeys::fileReportEntry(controller_->reportTransferId()));
  const QString report = text(this, "support.report.entry", "举报文件");
  report_->setToolTip(report);
  report_->setAccessibleName(report);
  report_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("flag"), toQColor(scheme.onSurfaceVariant), 20));
}

}  // namespace features::agent::conversation
