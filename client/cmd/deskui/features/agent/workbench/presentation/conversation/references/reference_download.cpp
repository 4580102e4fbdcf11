/*
 * Carries one reference download from the choice of a save path to a checked file on disk. start()
 * collects path, transfer id and declaration, then listens to the gateway's stream, whose events
 * pass through onProgress() to approval, finishCompleted() or finishFailed(). The free functions
 * judge what a completion names by comparing it with a folder snapshot taken before the request. A
 * set subscription_ is what counts as downloading, so pausing and both endings empty it before
 * they cancel. After each awaited dialog or gateway call the weak life_ token is tested, since the
 * controller may be gone by then.
 */
#include "features/agent/workbench/presentation/conversation/references/reference_download.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <unicode/unorm2.h>

#include "core/paging/stream_ended.h"

namespace features::agent::conversation {

QString safeDownloadFileName(const QString& name) {
  static const QRegularExpression unsafe(QStringLiteral(R"([/\\:*?"<>|])"));
  QString safe = name.trimmed();
  safe.replace(unsafe, QStringLiteral("_"));
  return safe.isEmpty() ? QStringLiteral("download") : safe;
}

QString downloadDebugIdentity(const ReferenceFile& file) {
  const P2PRouteId id = file.fileContentRouteId.value_or(P2PRouteId{});
  return QStringLiteral("%1-%2-%3")
      .arg(id.algorithmVersion)
      .arg(id.keyEpoch)
      .arg(QString::fromLatin1(id.digest.toHex()));
}

std::optional<DownloadedFile> fileInChosenFolder(const QString& canonicalFolder, const QString& destinationPath) {
  if (canonicalFolder.isEmpty() || !QDir::isAbsolutePath(destinationPath) || destinationPath.endsWith(QLatin1Char('/'))) {
    return std::nullopt;
  }
  const QFileInfo info(destinationPath);
  // The folder it names is resolved; the name itself is not followed.
  if (QFileInfo(info.absolutePath()).canonicalFilePath() != canonicalFolder) return std::nullopt;
  // Rebuilt from the resolved folder, so the stored path passes through no link in the folder
  // part: with /tmp/l linking to /data/dl, "/tmp/l/a.pdf" becomes "/data/dl/a.pdf".
  const QString path = canonicalFolder + QLatin1Char('/') + info.fileName();
  const auto identity = core::file::fileIdentityOf(path);
  if (!identity || !identity->regular || identity->links != 1) return std::nullopt;
  return DownloadedFile{path, *identity};
}

FolderBeforeTransfer FolderBeforeTransfer::read(const QString& canonicalFolder, const QString& chosenName) {
  FolderBeforeTransfer before;
  before.chosenName = chosenName;
  // With no folder the names stay empty and wrote() would accept anything, but receivedFile()
  // calls fileInChosenFolder() first, which refuses an empty folder.
  if (canonicalFolder.isEmpty()) return before;
  // Hidden and system entries are listed too, because wrote() takes a name missing from this set
  // for a new file.
  const auto names = QDir(canonicalFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                     QDir::NoSort);
  before.names = QSet<QString>(names.begin(), names.end());
  if (!chosenName.isEmpty()) before.chosen = core::file::fileIdentityOf(canonicalFolder + QLatin1Char('/') + chosenName);
  return before;
}

// If the folder held a.pdf and b.pdf and the user chose a.pdf, then "a (1).pdf" passes as new,
// b.pdf is refused, and a.pdf passes only when its identity differs from the snapshot. An existing
// chosen file whose identity could not be read is refused.
bool FolderBeforeTransfer::wrote(const DownloadedFile& file) const {
  const QString name = QFileInfo(file.path).fileName();
  if (!names.contains(name)) return true;
  return name == chosenName && chosen && *chosen != file.identity;
}

std::optional<QString> nameAsRead(const QString& name) {
  // NFKC_Casefold: NFKC, full case folding and NFKC again, with the default-ignorable characters
  // removed and what they stood between composed anew.
  UErrorCode status = U_ZERO_ERROR;
  // ICU owns this shared instance; it must not be closed here.
  const UNormalizer2* fold = unorm2_getNFKCCasefoldInstance(&status);
  if (U_FAILURE(status)) return std::nullopt;
  const auto* source = reinterpret_cast<const UChar*>(name.utf16());
  const auto length = static_cast<int32_t>(name.size());
  // Sizing pass without a buffer: ICU returns the length needed and reports an overflow, which is
  // expected here. The source length cannot serve, since "ß" folds to "ss", two units from one.
  const int32_t needed = unorm2_normalize(fold, source, length, nullptr, 0, &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
  QString folded(needed, Qt::Uninitialized);
  // ICU calls do nothing when handed a failed status, so the expected overflow has to be cleared
  // before the second pass.
  status = U_ZERO_ERROR;
  unorm2_normalize(fold, source, length, reinterpret_cast<UChar*>(folded.data()), needed, &status);
  if (U_FAILURE(status)) return std::nullopt;
  return folded;
}

bool nameMatchedByAnotherEntry(const QString& canonicalFolder, const QString& name) {
  const auto read = nameAsRead(name);
  if (!read) return true;
  const auto entries = QDir(canonicalFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                       QDir::NoSort);
  for (const QString& entry : entries) {
    // The file itself is in this listing and must not count as its own look-alike.
    if (entry == name) continue;
    const auto other = nameAsRead(entry);
    // One entry that cannot be folded is enough to report a match.
    if (!other || *other == *read) return true;
  }
  return false;
}

std::optional<DownloadedFile> receivedFile(const QString& canonicalFolder, const FolderBeforeTransfer& before,
                                           const QString& destinationPath, qint64 sizeBytes) {
  auto file = fileInChosenFolder(canonicalFolder, destinationPath);
  // The empty test must stay first because the others dereference the file; the folder listing
  // comes last as the costliest.
  if (!file || !before.wrote(*file) || file->identity.size != sizeBytes ||
      nameMatchedByAnotherEntry(canonicalFolder, QFileInfo(file->path).fileName())) {
    return std::nullopt;
  }
  return file;
}

ReferenceDownloadController::ReferenceDownloadController(ReferenceFile file,
                                                         std::shared_ptr<ReferenceDownloadGateway> gateway,
                                                         ReferenceDownloadUi ui)
    : file_(std::move(file)), gateway_(std::move(gateway)), ui_(std::move(ui)) {}

ReferenceDownloadController::~ReferenceDownloadController() = default;

QString ReferenceDownloadController::describe(const std::exception_ptr& error) const {
  return ui_.describe ? ui_.describe(error) : QString();
}

void ReferenceDownloadController::changed() const {
  if (ui_.changed) ui_.changed();
}

QCoro::Task<> ReferenceDownloadController::start() {
  if (busy()) co_return;
  const std::weak_ptr<int> alive = life_;
  QString path = resumable_ ? savePath_ : QString();
  if (path.isEmpty()) {
    if (!ui_.pickSavePath) co_return;
    // Makes busy() true while the dialog is open, so a second start() returns at once.
    pickingPath_ = true;
    changed();
    const QString picked = co_await ui_.pickSavePath(safeDownloadFileName(file_.fileName));
    if (alive.expired()) co_return;
    pickingPath_ = false;
    path = picked;
    if (!path.isEmpty()) chosenFolder_ = QFileInfo(path).absoluteDir().canonicalPath();
    changed();
  }
  if (path.isEmpty()) co_return;
  // Pausing or a retryable failure keeps both path and id, which makes this a resume. Completion
  // clears the id, so choosing the same path again is a new transfer.
  const bool isNew = !(path == savePath_ && !transferId_.isEmpty());
  if (isNew && (!ui_.newTransferId || !ui_.confirmTransfer)) co_return;
  if (isNew) {
    transferId_ = ui_.newTransferId();
    lastBillingKind_.reset();
    downloaded_.reset();
  }
  savePath_ = path;
  if (isNew) {
    confirming_ = true;
    changed();
    const auto declaration = co_await ui_.confirmTransfer(safeDownloadFileName(file_.fileName));
    if (alive.expired()) co_return;
    confirming_ = false;
    // A declined declaration drops id and path, so the next start() begins from the picker.
    if (!declaration) {
      transferId_.clear();
      savePath_.clear();
      declaration_.reset();
      changed();
      co_return;
    }
    declaration_ = declaration;
    // Read after the dialogs and before the request, so files that appeared while the user was
    // deciding count as already there.
    folderBefore_ = FolderBeforeTransfer::read(chosenFolder_, QFileInfo(savePath_).fileName());
  }
  resumable_ = false;
  core::async::Stream<DownloadProgress> stream;
  try {
    // The declaration is set here in either case: just above for a new transfer, or kept by
    // pause() or a retryable failure for a resumed one.
    stream = gateway_->download(DownloadRequest{file_, savePath_, transferId_, *declaration_});
  } catch (...) {
    // The request never left: nothing to resume.
    finishFailed(describe(std::current_exception()), false);
    co_return;
  }
  subscription_ = stream.listen(
      [this, alive](const DownloadProgress& p) {
        if (!alive.expired()) onProgress(p);
      },
      [this, alive](std::exception_ptr error) {
        if (alive.expired()) return;
        finishFailed(describe(error), true);
      },
      [this, alive] {
        // An empty subscription_ means a pause or an ending has already settled the state.
        if (alive.expired() || !subscription_) return;
        // Neither completed nor failed: the transfer's outcome is unknown, which is no completion.
        finishFailed(describe(std::make_exception_ptr(
                         core::paging::StreamEnded(QStringLiteral("DownloadFile"), progress_.has_value()))),
                     true);
      });
  changed();
}

void ReferenceDownloadController::pause() {
  if (!subscription_) return;
  // Moved out and reset before cancelling, so a callback set off by the cancel finds no download
  // running.
  auto old = std::move(*subscription_);
  subscription_.reset();
  resumable_ = true;
  changed();
  old.cancel();
}

void ReferenceDownloadController::onProgress(const DownloadProgress& p) {
  // Stored before dispatch, because the redraw and finishCompleted() read it.
  progress_ = p;
  changed();
  publishBillingNotice(p.billingNotice);
  switch (p.phase) {
    case DownloadPhase::waitingForApproval:
      if (p.approval) {
        pendingApproval_ = p.approval;
        (void)handleApproval();
      }
      break;
    case DownloadPhase::completed: finishCompleted(p); break;
    case DownloadPhase::failed: finishFailed(p.errorMessage, p.retryable); break;
    case DownloadPhase::other: break;
  }
}

QString ReferenceDownloadController::openableDestination() const {
  if (busy() || !downloaded_ || !progress_ || progress_->phase != DownloadPhase::completed) return {};
  const auto now = fileInChosenFolder(chosenFolder_, downloaded_->path);
  return now && now->identity == downloaded_->identity ? now->path : QString();
}

void ReferenceDownloadController::finishCompleted(const DownloadProgress& completion) {
  const QString& destinationPath = completion.destinationPath;
  // The first completion is the outcome: nothing the stream sends after it is read.
  if (subscription_) {
    auto old = std::move(*subscription_);
    subscription_.reset();
    old.cancel();
  }
  // Copied before the id is cleared, so a finished transfer can still be reported.
  reportTransferId_ = transferId_;
  reportPeerIds_ = progress_ ? progress_->reportableProviderPeerIds : QStringList();
  transferId_.clear();
  declaration_.reset();
  pendingApproval_.reset();
  downloaded_ = receivedFile(chosenFolder_, folderBefore_, destinationPath, completion.sizeBytes);
  changed();
  // Looser than the check above: a file of the wrong size still counts as in the folder, though
  // its openable path is empty.
  const bool inFolder = QDir::isAbsolutePath(destinationPath) && !chosenFolder_.isEmpty() &&
                        QFileInfo(QFileInfo(destinationPath).absolutePath()).canonicalFilePath() == chosenFolder_;
  if (ui_.completed) ui_.completed(CompletedDownload{destinationPath, downloaded_ ? downloaded_->path : QString(), inFolder});
}

void ReferenceDownloadController::finishFailed(const QString& message, bool retryable) {
  if (subscription_) {
    auto old = std::move(*subscription_);
    subscription_.reset();
    old.cancel();
  }
  resumable_ = retryable && !savePath_.isEmpty() && !transferId_.isEmpty();
  // Without a resume, id and declaration are dropped and the next start() asks for everything
  // again.
  if (!resumable_) {
    transferId_.clear();
    declaration_.reset();
    pendingApproval_.reset();
  }
  changed();
  if (ui_.failed) ui_.failed(message);
}

void ReferenceDownloadController::publishBillingNotice(const std::optional<P2PFileBillingNotice>& notice) {
  if (!notice || !ui_.billingNotice) return;
  // An empty last kind equals no notice, so the first one passes; kinds 1, 1, 2, 1 give three
  // calls.
  if (lastBillingKind_ == notice->kind) return;
  lastBillingKind_ = notice->kind;
  ui_.billingNotice(*notice);
}

QCoro::Task<> ReferenceDownloadController::handleApproval() {
  if (!pendingApproval_ || submittingApproval_) co_return;
  const std::weak_ptr<int> alive = life_;
  submittingApproval_ = true;
  changed();
  // A copy, since progress events may replace or clear the pending request while the dialog is
  // open.
  const TransferApprovalRequest request = *pendingApproval_;
  if (!ui_.approve) {
    submittingApproval_ = false;
    co_return;
  }
  const TransferApprovalChoice choice = co_await ui_.approve(safeDownloadFileName(file_.fileName), request);
  if (alive.expired()) co_return;
  std::exception_ptr failure;
  try {
    co_await gateway_->decideApproval(choice, request, file_.spaceId);
  } catch (...) {
    failure = std::current_exception();
  }
  if (alive.expired()) co_return;
  if (failure) {
    // The request stays pending after a failure, so handleApproval() can be called again for it.
    if (ui_.approvalFailed) ui_.approvalFailed(describe(failure));
  } else {
    pendingApproval_.reset();
  }
  submittingApproval_ = false;
  changed();
}

}  // namespace features::agent::conversation
