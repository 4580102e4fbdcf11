#pragma once

// Fetching the original of a knowledge reference from the peer that holds it. The controller
// holds one transfer: a new one asks for a save path and a lawful-use declaration; a paused or
// retryable one resumes with the same path, transfer id and declaration and asks nothing. A
// received file is never opened on its own: completion offers "open" and "show in folder", and
// only for the file this transfer wrote in the folder the user chose, of the size it reported and
// with no look-alike name beside it, whatever path the node agent names; its identity is checked
// again when the user asks.

#include "core/file/file_identity.h"
#include "features/agent/workbench/domain/gateways/reference_download_gateway.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace features::agent::conversation {

// Slashes, backslashes, colons, wildcards, quotes, angle brackets and bars become "_"; a blank
// name becomes "download".
[[nodiscard]] QString safeDownloadFileName(const QString& name);
// "<algorithmVersion>-<keyEpoch>-<digest hex>" of the file's content route.
[[nodiscard]] QString downloadDebugIdentity(const ReferenceFile& file);

// The file a finished transfer names, as it was when checked.
struct DownloadedFile final {
  QString path;  // canonical, right in the chosen folder
  core::file::FileIdentity identity;
};

// The file `destinationPath` names when it is a plain file (no link, no second name elsewhere)
// right in `canonicalFolder` (the node agent may give it a free name there); none for any other
// place, a folder, a link or a missing file.
[[nodiscard]] std::optional<DownloadedFile> fileInChosenFolder(const QString& canonicalFolder, const QString& destinationPath);

// The chosen folder as a transfer found it: a completion that names a file which was there
// already names one the transfer never wrote, unless it is the chosen name and its file changed.
struct FolderBeforeTransfer final {
  QSet<QString> names;
  QString chosenName;
  std::optional<core::file::FileIdentity> chosen;

  [[nodiscard]] static FolderBeforeTransfer read(const QString& canonicalFolder, const QString& chosenName);
  [[nodiscard]] bool wrote(const DownloadedFile& file) const;
};

// A name as a person reads it: case, compatibility forms and normalisation set aside, and every
// default-ignorable character (a soft hyphen, a zero-width space or joiner, a variation
// selector, ...) dropped. None when it cannot be folded.
[[nodiscard]] std::optional<QString> nameAsRead(const QString& name);

// Another entry of the folder whose name reads the same as `name` ("Report.pdf" beside
// "report.pdf", a decomposed "é" beside a composed one, "re<U+200B>port.pdf" beside
// "report.pdf"): the user cannot tell which of them a name shown means. A name that cannot be
// folded counts as matched.
[[nodiscard]] bool nameMatchedByAnotherEntry(const QString& canonicalFolder, const QString& name);

// The file a completion names (`destinationPath`, of `sizeBytes` as the transfer reported it) when
// it is the one this transfer wrote in the chosen folder: a plain file right there, new or changed
// since the transfer began, of the size reported, and no other entry's look-alike.
[[nodiscard]] std::optional<DownloadedFile> receivedFile(const QString& canonicalFolder, const FolderBeforeTransfer& before,
                                                         const QString& destinationPath, qint64 sizeBytes);

struct CompletedDownload final {
  QString destinationPath;  // as the node agent names it
  QString openablePath;     // canonical, in the chosen folder, written by this transfer; empty: not to be opened
  bool inChosenFolder = false;  // named there, whether or not this transfer wrote it
};

// The user-facing steps the controller needs; the widget supplies dialogs and messages.
struct ReferenceDownloadUi final {
  std::function<QCoro::Task<QString>(QString suggestedName)> pickSavePath;  // empty: cancelled
  std::function<QCoro::Task<std::optional<LawfulUseDeclaration>>(QString fileName)> confirmTransfer;
  std::function<QCoro::Task<TransferApprovalChoice>(QString fileName, TransferApprovalRequest request)> approve;
  std::function<void(const P2PFileBillingNotice& notice)> billingNotice;
  std::function<void(const CompletedDownload& download)> completed;  // offers open / show in folder
  std::function<void(const QString& message)> failed;
  std::function<void(const QString& message)> approvalFailed;
  std::function<QString()> newTransferId;
  // The public message of a failure (never its raw text).
  std::function<QString(const std::exception_ptr&)> describe;
  std::function<void()> changed;  // redraw
};

class ReferenceDownloadController;
// The transfers of one timeline by reference (message and file), so that a row rebuilt or
// scrolled back into view shows the transfer it started.
using ReferenceDownloadRegistry = std::shared_ptr<QHash<QString, std::shared_ptr<ReferenceDownloadController>>>;

class ReferenceDownloadController final {
 public:
  ReferenceDownloadController(ReferenceFile file, std::shared_ptr<ReferenceDownloadGateway> gateway, ReferenceDownloadUi ui);
  ~ReferenceDownloadController();

  [[nodiscard]] bool busy() const { return pickingPath_ || confirming_ || downloading(); }
  [[nodiscard]] bool downloading() const { return subscription_.has_value(); }
  [[nodiscard]] bool pickingPath() const { return pickingPath_; }
  [[nodiscard]] bool resumable() const { return resumable_; }
  [[nodiscard]] bool submittingApproval() const { return submittingApproval_; }
  [[nodiscard]] const QString& transferId() const { return transferId_; }
  [[nodiscard]] const QString& savePath() const { return savePath_; }
  [[nodiscard]] const std::optional<LawfulUseDeclaration>& declaration() const { return declaration_; }
  [[nodiscard]] const std::optional<DownloadProgress>& progress() const { return progress_; }
  // The finished file when this transfer wrote it in the folder the user chose and it is still the
  // same file (checked again at each call); empty otherwise and while busy.
  [[nodiscard]] QString openableDestination() const;
  [[nodiscard]] const std::optional<TransferApprovalRequest>& pendingApproval() const { return pendingApproval_; }
  [[nodiscard]] const QString& reportTransferId() const { return reportTransferId_; }
  [[nodiscard]] const QStringList& reportPeerIds() const { return reportPeerIds_; }

  // The view that shows this transfer now; an empty one (the row left the screen) hears nothing,
  // while the transfer and its state go on.
  void setUi(ReferenceDownloadUi ui) { ui_ = std::move(ui); }

  // The download button: start or resume while idle, pause while downloading.
  QCoro::Task<> start();
  void pause();
  QCoro::Task<> handleApproval();

 private:
  void onProgress(const DownloadProgress& progress);
  void finishCompleted(const DownloadProgress& completion);
  void finishFailed(const QString& message, bool retryable);
  void publishBillingNotice(const std::optional<P2PFileBillingNotice>& notice);
  void changed() const;
  [[nodiscard]] QString describe(const std::exception_ptr& error) const;

  ReferenceFile file_;
  std::shared_ptr<ReferenceDownloadGateway> gateway_;
  ReferenceDownloadUi ui_;
  std::optional<core::async::Subscription> subscription_;
  std::optional<DownloadProgress> progress_;
  bool pickingPath_ = false;
  bool confirming_ = false;
  bool resumable_ = false;
  QString savePath_;
  // Resolved when the user chose it, so that a folder swapped for a link later is not followed.
  QString chosenFolder_;
  // Read when a new transfer starts; a resumed one keeps it.
  FolderBeforeTransfer folderBefore_;
  // What the completion named, when this transfer wrote it.
  std::optional<DownloadedFile> downloaded_;
  QString transferId_;
  std::optional<LawfulUseDeclaration> declaration_;
  QString reportTransferId_;
  QStringList reportPeerIds_;
  std::optional<int> lastBillingKind_;
  std::optional<TransferApprovalRequest> pendingApproval_;
  bool submittingApproval_ = false;
  // Expires with the controller: continuations test it before touching members.
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace features::agent::conversation
