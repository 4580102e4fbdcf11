/*
 * Gathers the files received over both paths into one list and shows it with a report button on
 * each row. Attaching the tab to a scope starts load(), which awaits both listings, merges them
 * with completedDownloadEntries and schedules an update. updateView() then has rebuild() choose a
 * loading, error, empty or list view from entries_, loading_ and error_. An entry wraps either
 * kind of source and answers through std::visit, so the tab itself need not tell them apart.
 */
#include "features/support/presentation/completed_downloads_tab.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/i18n_providers.h"
#include "core/paging/paging_failure_text.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "features/support/domain/completed_download_sources.h"
#include "features/support/presentation/file_report_dialog.h"
#include "features/support/presentation/support_labels.h"
#include "features/support/presentation/support_list.h"

#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using core::theme::Insets;

namespace features::support {

namespace {

// Joins several lambdas into one callable, from which std::visit picks the overload for the
// alternative held. An alternative that no lambda accepts is a compile error, so a new kind of
// source can't be forgotten in the accessors below.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

QString CompletedDownloadEntry::id() const {
  return std::visit(Overloaded{[](const P2PCompletedDownload& d) { return d.transferId; },
                               [](const LanDeliveryReceipt& r) { return r.deliveryId; }},
                    *source_);
}

QString CompletedDownloadEntry::fileName() const {
  return std::visit(Overloaded{[](const P2PCompletedDownload& d) { return d.fileName; },
                               [](const LanDeliveryReceipt& r) { return r.fileName; }},
                    *source_);
}

qint64 CompletedDownloadEntry::sizeBytes() const {
  return std::visit(Overloaded{[](const P2PCompletedDownload& d) { return d.sizeBytes; },
                               [](const LanDeliveryReceipt& r) { return r.fileSizeBytes; }},
                    *source_);
}

// Zero is a valid answer for a download without reportable peers: it is still listed, but its
// report opens no dialog. A LAN delivery has exactly one sender.
int CompletedDownloadEntry::providerCount() const {
  return std::visit(
      Overloaded{[](const P2PCompletedDownload& d) { return static_cast<int>(d.reportableProviderPeerIds.size()); },
                 [](const LanDeliveryReceipt&) { return 1; }},
      *source_);
}

qint64 CompletedDownloadEntry::completedAt() const {
  return std::visit(Overloaded{[](const P2PCompletedDownload& d) { return d.completedAtUnixMs; },
                               [](const LanDeliveryReceipt& r) { return r.completedAtUnixMs; }},
                    *source_);
}

QCoro::Task<bool> CompletedDownloadEntry::report(QWidget* context, std::shared_ptr<SupportRepository> repository) const {
  // The coroutine takes its own share of the source and does not touch this entry again, since the
  // entry may be destroyed while the dialog is open.
  auto source = source_;
  if (const auto* download = std::get_if<P2PCompletedDownload>(source.get())) {
    co_return co_await showFileReportDialog(context, download->reportableProviderPeerIds, download->transferId,
                                            repository);
  }
  // The variant has two alternatives, so what is not a download here must be a receipt.
  co_return co_await showLANFileReportDialog(context, std::get<LanDeliveryReceipt>(*source), repository);
}

QList<CompletedDownloadEntry> completedDownloadEntries(const QList<P2PCompletedDownload>& p2p,
                                                       const QList<LanDeliveryReceipt>& lan) {
  QList<CompletedDownloadEntry> entries;
  entries.reserve(p2p.size() + lan.size());
  for (const auto& download : p2p) {
    entries.append(CompletedDownloadEntry(download));
  }
  for (const auto& receipt : lan) {
    entries.append(CompletedDownloadEntry(receipt));
  }
  // The sort is stable, so entries with equal times keep the order they were appended in:
  // peer-to-peer before LAN, and each kind in the order of its listing.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.completedAt() > b.completedAt(); });
  return entries;
}

CompletedDownloadsTab::CompletedDownloadsTab(std::shared_ptr<SupportRepository> repository, QWidget* parent)
    : ConsumerWidget(parent), repository_(std::move(repository)) {
  setObjectName(QStringLiteral("support_downloads_tab"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(Insets::none);
}

// load() reads its sources from the scope and returns at once without one, so it starts here and
// not in the constructor.
void CompletedDownloadsTab::attachedToScope() { load(); }

// Runs on attaching, from the error view's retry and from the list view's callback. entries_ is
// replaced only after both listings have succeeded, so a failed reload leaves the earlier list in
// place.
QCoro::Task<> CompletedDownloadsTab::load() {
  auto* container = scope();
  if (container == nullptr) {
    co_return;
  }
  // The tab may be destroyed while a listing is awaited. After a resume, on success as on failure,
  // self is tested before a member is touched.
  QPointer<CompletedDownloadsTab> self(this);
  loading_ = true;
  // With the old error gone and loading_ set, an empty tab shows the loading view during a retry
  // instead of the last failure.
  error_.clear();
  scheduleUpdate();
  const auto sources = container->read(completedDownloadSourcesProvider);
  // A failure of either listing ends in the catch, so one kind alone is never presented as the
  // complete list.
  try {
    // Both listings start at once; the peer-to-peer one is awaited first.
    auto p2pTask = sources.p2p();
    auto lanTask = sources.lan();
    const auto p2p = co_await std::move(p2pTask);
    const auto lan = co_await std::move(lanTask);
    if (!self) {
      co_return;
    }
    entries_ = completedDownloadEntries(p2p, lan);
  } catch (...) {
    if (!self) {
      co_return;
    }
    error_ = core::paging::listFailureText(container->read(core::i18n::effectiveI18nProvider), std::current_exception());
  }
  loading_ = false;
  scheduleUpdate();
}

// The watched value is not used here; watching it makes a change of language run this method
// again, and rebuild() then reads every text anew.
void CompletedDownloadsTab::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  rebuild();
}

void CompletedDownloadsTab::rebuild() {
  // list_ points into the body being deleted, so both go together; otherwise list() would return a
  // dangling pointer. On the first call body_ is null and the delete does nothing.
  delete body_;
  list_ = nullptr;
  QWidget* body = nullptr;
  // The order of these tests is a rule: the loading and error views need an empty entries_. Once
  // there are entries, a reload or its failure leaves the list on screen.
  if (entries_.isEmpty() && loading_) {
    body = supportLoadingView(this);
  } else if (entries_.isEmpty() && !error_.isEmpty()) {
    body = supportErrorView(this, error_, supportText(this, "support.retry"), [this] { load(); });
  } else if (entries_.isEmpty()) {
    body = supportMessageView(this, supportText(this, "support.downloads.empty"));
  } else {
    list_ = new SupportListView([this] { load(); }, this);
    const QString reportTip = supportText(this, "support.report.entry");
    for (const auto& entry : entries_) {
      auto* report = new QToolButton();
      report->setObjectName(core::debug::MCPDebugKeys::fileReportEntry(entry.id()));
      report->setToolTip(reportTip);
      report->setAccessibleName(reportTip);
      report->setAutoRaise(true);
      report->setCursor(Qt::PointingHandCursor);
      report->setIconSize(QSize(20, 20));
      // The icon is drawn in a color of the current theme, so it has to be made again whenever the
      // theme changes.
      core::theme::onThemeChange(report, [report] {
        report->setIcon(core::theme::MaterialIcons::icon(
            QStringLiteral("outlined_flag"), core::theme::toQColor(core::theme::ThemeContextX::scheme(report).onSurfaceVariant), 20));
      });
      QPointer<CompletedDownloadsTab> self(this);
      // The entry is captured by value, because the next load replaces entries_. The returned task
      // is dropped: filing a report changes nothing in this list.
      connect(report, &QToolButton::clicked, this, [self, entry] {
        if (self) {
          (void)entry.report(self, self->repository_);
        }
      });
      const QString summary = supportText(this, "support.downloads.summary",
                                          {{QStringLiteral("size"), formatDownloadBytes(entry.sizeBytes())},
                                           {QStringLiteral("providers"), QString::number(entry.providerCount())}});
      auto* row = new SupportListRow(QStringLiteral("download_done"), entry.fileName(), summary, report, {});
      row->setObjectName(core::debug::MCPDebugKeys::completedDownload(entry.id()));
      list_->addRow(row);
    }
    body = list_;
  }
  body_ = body;
  column_->addWidget(body);
}

}  // namespace features::support
