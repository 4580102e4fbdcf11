#include "features/settings/presentation/network/transfer_audit/p2p_transfer_audit_dialog.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/state/consumer.h"
#include "core/theme/app_style.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/responsive_dialog.h"
#include "features/settings/presentation/network/network_visuals.h"
#include "features/settings/presentation/network/transfer_audit/p2p_transfer_audit_editor.h"
#include "features/settings/presentation/settings_text.h"
#include "features/settings/presentation/widgets/settings_tiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace features::settings {

QString transferAuditRoleLabel(const QWidget* w, audit_pb::P2PFileTransferAuditRole role) {
  switch (role) {
    case audit_pb::P2P_FILE_TRANSFER_AUDIT_ROLE_SENDER:
      return settings::tr(w, "settings.network.transfer_audit.role_sender", "发送方");
    case audit_pb::P2P_FILE_TRANSFER_AUDIT_ROLE_RECEIVER:
      return settings::tr(w, "settings.network.transfer_audit.role_receiver", "接收方");
    default:
      return settings::tr(w, "common.unknown", "未知");
  }
}

QString transferAuditResultLabel(const QWidget* w, audit_pb::P2PFileTransferResult result) {
  switch (result) {
    case audit_pb::P2P_FILE_TRANSFER_RESULT_COMPLETED:
      return settings::tr(w, "settings.network.transfer_audit.result_completed", "已完成");
    case audit_pb::P2P_FILE_TRANSFER_RESULT_FAILED:
      return settings::tr(w, "settings.network.transfer_audit.result_failed", "失败");
    case audit_pb::P2P_FILE_TRANSFER_RESULT_CANCELLED:
      return settings::tr(w, "settings.network.transfer_audit.result_cancelled", "已取消");
    case audit_pb::P2P_FILE_TRANSFER_RESULT_EXPIRED:
      return settings::tr(w, "settings.network.transfer_audit.result_expired", "已过期");
    case audit_pb::P2P_FILE_TRANSFER_RESULT_BLOCKED:
      return settings::tr(w, "settings.network.transfer_audit.result_blocked", "已阻止");
    case audit_pb::P2P_FILE_TRANSFER_RESULT_IN_PROGRESS:
      return settings::tr(w, "settings.network.transfer_audit.result_running", "进行中");
    default:
      return settings::tr(w, "common.unknown", "未知");
  }
}

QString transferAuditRouteLabel(const QWidget* w, audit_pb::TransferRouteKind route) {
  switch (route) {
    case audit_pb::TRANSFER_ROUTE_KIND_LAN_DIRECT:
      return settings::tr(w, "settings.network.transfer_audit.route_lan", "本地网络直连");
    case audit_pb::TRANSFER_ROUTE_KIND_DHT_P2P_DIRECT:
      return settings::tr(w, "settings.network.transfer_audit.route_vellis_direct", "沃岚共享网络直连");
    case audit_pb::TRANSFER_ROUTE_KIND_DHT_P2P_RELAY:
      return settings::tr(w, "settings.network.transfer_audit.route_vellis_relay", "沃岚共享网络中继");
    case audit_pb::TRANSFER_ROUTE_KIND_CLOUD_PROVIDER:
      return settings::tr(w, "settings.network.transfer_audit.route_cloud", "云端服务");
    case audit_pb::TRANSFER_ROUTE_KIND_THIRD_PARTY_STORAGE:
      return settings::tr(w, "settings.network.transfer_audit.route_storage", "第三方存储");
    default:
      return settings::tr(w, "common.unknown", "未知");
  }
}

namespace {

constexpr audit_pb::P2PFileTransferAuditRole kAuditRoleChoices[] = {audit_pb::P2P_FILE_TRANSFER_AUDIT_ROLE_RECEIVER,
                                                                    audit_pb::P2P_FILE_TRANSFER_AUDIT_ROLE_SENDER};
constexpr audit_pb::P2PFileTransferResult kAuditResultChoices[] = {
    audit_pb::P2P_FILE_TRANSFER_RESULT_COMPLETED, audit_pb::P2P_FILE_TRANSFER_RESULT_FAILED,
    audit_pb::P2P_FILE_TRANSFER_RESULT_BLOCKED, audit_pb::P2P_FILE_TRANSFER_RESULT_CANCELLED};

class P2PTransferAuditBody final : public QWidget {
 public:
  // Made under the caller so that its first texts are read in the caller's language; the dialog
  // takes it over.
  P2PTransferAuditBody(QString spaceId, std::shared_ptr<P2PTransferAuditGateway> gateway, QWidget* parent)
      : QWidget(parent), gateway_(gateway), list_(std::move(spaceId), std::move(gateway)) {
    setObjectName(QStringLiteral("p2p_transfer_audit_body"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* description = core::widgets::plainLabel(
        settings::tr(this, "settings.network.transfer_audit.description",
                     "记录保存在当前设备。传输事实不可修改；你可以维护本机备注、标签、归档状态，并按保留规则提出删除请求。"),
        this);
    description->setWordWrap(true);
    core::theme::setTextRole(description, core::theme::TextRole::bodySmall);
    core::theme::setVariant(description, "tone", "secondary");
    column->addWidget(description);
    column->addSpacing(12);
    column->addLayout(filters());
    column->addSpacing(8);
    content_ = new QWidget(this);
    contentLayout_ = new QVBoxLayout(content_);
    contentLayout_->setContentsMargins(0, 0, 0, 0);
    contentLayout_->setSpacing(0);
    column->addWidget(content_, 1);
    list_.onChanged = [this] { render(); };
  }

  void start() { (void)list_.load(true); }

 private:
  QHBoxLayout* filters() {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* role = new QComboBox(this);
    role->setObjectName(QStringLiteral("p2p_transfer_audit_role_filter"));
    role->setAccessibleName(settings::tr(this, "settings.network.transfer_audit.role_all", "全部角色"));
    role->addItem(settings::tr(this, "settings.network.transfer_audit.role_all", "全部角色"));
    for (const auto r : kAuditRoleChoices) role->addItem(transferAuditRoleLabel(this, r));
    connect(role, &QComboBox::activated, this, [this](int index) {
      list_.setRoleFilter(index <= 0 ? std::nullopt : std::optional(kAuditRoleChoices[index - 1]));
    });
    row->addWidget(role);
    auto* result = new QComboBox(this);
    result->setObjectName(QStringLiteral("p2p_transfer_audit_result_filter"));
    result->setAccessibleName(settings::tr(this, "settings.network.transfer_audit.result_all", "全部结果"));
    result->addItem(settings::tr(this, "settings.network.transfer_audit.result_all", "全部结果"));
    for (const auto r : kAuditResultChoices) result->addItem(transferAuditResultLabel(this, r));
    connect(result, &QComboBox::activated, this, [this](int index) {
      list_.setResultFilter(index <= 0 ? std::nullopt : std::optional(kAuditResultChoices[index - 1]));
    });
    row->addWidget(result);
    auto* archived = new QCheckBox(settings::tr(this, "settings.network.transfer_audit.include_archived", "显示已归档"), this);
    archived->setObjectName(QStringLiteral("p2p_transfer_audit_include_archived"));
    connect(archived, &QCheckBox::toggled, this, [this](bool on) { list_.setIncludeArchived(on); });
    row->addWidget(archived);
    auto* deleted = new QCheckBox(settings::tr(this, "settings.network.transfer_audit.include_deleted", "显示删除请求"), this);
    deleted->setObjectName(QStringLiteral("p2p_transfer_audit_include_deleted"));
    connect(deleted, &QCheckBox::toggled, this, [this](bool on) { list_.setIncludeTombstoned(on); });
    row->addWidget(deleted);
    row->addStretch(1);
    return row;
  }

  void clear() {
    while (auto* item = contentLayout_->takeAt(0)) {
      if (auto* w = item->widget()) {
        // Gone from the screen at once; freed once the loop is back.
        w->hide();
        w->deleteLater();
      }
      delete item;
    }
  }

  QLabel* centred(const QString& text) {
    auto* label = core::widgets::plainLabel(text, content_);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setMinimumHeight(160);
    core::theme::setVariant(label, "tone", "secondary");
    return label;
  }

  void render() {
    clear();
    const auto& records = list_.records();
    if (list_.loading() && records.isEmpty()) {
      contentLayout_->addWidget(centred(settings::tr(this, "common.loading", "加载中…")));
      return;
    }
    if (list_.errorText() && records.isEmpty()) {
      auto* state = new QWidget(content_);
      state->setObjectName(QStringLiteral("p2p_transfer_audit_error"));
      auto* column = new QVBoxLayout(state);
      column->setAlignment(Qt::AlignCenter);
      column->addWidget(networkIcon(state, QStringLiteral("error"), 32, networkColor(NetworkTone::error)), 0, Qt::AlignHCenter);
      auto* text = core::widgets::plainLabel(*list_.errorText(), state);
      text->setWordWrap(true);
      text->setAlignment(Qt::AlignCenter);
      column->addWidget(text);
      auto* retry = new QPushButton(settings::tr(this, "common.retry", "重试"), state);
      retry->setObjectName(QStringLiteral("p2p_transfer_audit_retry"));
      retry->setProperty("variant", QStringLiteral("text"));
      connect(retry, &QPushButton::clicked, this, [this] { (void)list_.load(true); });
      column->addWidget(retry, 0, Qt::AlignHCenter);
      contentLayout_->addWidget(state);
      return;
    }
    if (records.isEmpty()) {
      contentLayout_->addWidget(
          centred(settings::tr(this, "settings.network.transfer_audit.empty", "当前筛选条件下没有传输审计记录")));
      return;
    }
    if (list_.errorText()) {
      auto* inline_ = core::widgets::plainLabel(*list_.errorText(), content_);
      inline_->setObjectName(QStringLiteral("p2p_transfer_audit_inline_error"));
      inline_->setWordWrap(true);
      inline_->setContentsMargins(10, 8, 10, 8);
      styleNetworkBox(inline_, NetworkTone::error, 8);
      setNetworkLabelTone(inline_, NetworkTone::error);
      contentLayout_->addWidget(inline_);
    } else if (list_.loading()) {
      auto* bar = core::widgets::plainLabel(settings::tr(this, "common.loading", "加载中…"), content_);
      core::theme::setVariant(bar, "tone", "secondary");
      contentLayout_->addWidget(bar);
    }
    auto* scroll = new QScrollArea(content_);
    scroll->setObjectName(QStringLiteral("p2p_transfer_audit_list"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* rows = new QWidget(scroll);
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    for (qsizetype i = 0; i < records.size(); ++i) {
      if (i > 0) rowsLayout->addWidget(makeDivider(rows));
      rowsLayout->addWidget(recordRow(rows, records.at(i)));
    }
    if (list_.hasMore()) {
      auto* more = new QPushButton(settings::tr(this, "settings.network.transfer_audit.load_more", "加载更多"), rows);
      more->setObjectName(QStringLiteral("p2p_transfer_audit_load_more"));
      more->setProperty("variant", QStringLiteral("text"));
      more->setEnabled(!list_.loading());
      connect(more, &QPushButton::clicked, this, [this] { (void)list_.load(false); });
      rowsLayout->addWidget(more, 0, Qt::AlignHCenter);
    }
    rowsLayout->addStretch(1);
    scroll->setWidget(rows);
    contentLayout_->addWidget(scroll, 1);
  }

  QWidget* recordRow(QWidget* parent, const audit_pb::P2PFileTransferAuditRecord& record) {
    const auto& facts = record.facts();
    const bool sender = facts.local_role() == audit_pb::P2P_FILE_TRANSFER_AUDIT_ROLE_SENDER;
    auto* row = new SettingsActionTile(sender ? QStringLiteral("upload") : QStringLiteral("download"), TileTone::primary,
                                       false, parent);
    row->setObjectName(core::debug::MCPDebugKeys::p2pTransferAuditRecord(QString::fromStdString(facts.audit_id())));
    row->parts().setTitle(transferAuditRoleLabel(this, facts.local_role()) + QStringLiteral(" · ") +
                          transferAuditResultLabel(this, facts.transfer_result()));
    row->parts().setSubtitle(transferAuditTime(facts.started_at_unix_ms()) + u'\n' +
                             transferAuditRouteLabel(this, facts.route_kind()));
    if (record.has_tombstone()) {
      auto* mark = networkIcon(row, QStringLiteral("delete_sweep"), 20, networkColor(NetworkTone::warning));
      mark->setObjectName(QStringLiteral("p2p_transfer_audit_deletion_pending"));
      mark->setAttribute(Qt::WA_TransparentForMouseEvents, false);
      core::widgets::setPlainToolTip(mark, settings::tr(this, "settings.network.transfer_audit.deletion_pending", "已提出删除请求"));
      row->parts().setTrailing(mark);
    } else {
      row->setChevron(true);
    }
    const std::string auditId = facts.audit_id();
    row->setAction([this, auditId] { (void)openRecord(auditId); });
    row->syncAccessibleText();
    return row;
  }

  QCoro::Task<void> openRecord(std::string auditId) {
    std::optional<audit_pb::P2PFileTransferAuditRecord> record;
    for (const auto& r : list_.records()) {
      if (r.facts().audit_id() == auditId) {
        record = r;
        break;
      }
    }
    if (!record) co_return;
    QPointer<P2PTransferAuditBody> self(this);
    auto updated = co_await showP2PTransferAuditEditor(this, list_.spaceId(), *record, gateway_);
    if (!self || !updated) co_return;
    self->list_.replace(*updated);
  }

  std::shared_ptr<P2PTransferAuditGateway> gateway_;
  P2PTransferAuditList list_;
  QWidget* content_ = nullptr;
  QVBoxLayout* contentLayout_ = nullptr;
};

}  // namespace

QCoro::Task<void> showP2PTransferAuditDialog(QWidget* context, QString spaceId) {
  auto* scope = core::state::findScope(context);
  auto gateway = scope != nullptr ? scope->read(p2pTransferAuditGatewayProvider) : grpcP2PTransferAuditGateway();
  auto* body = new P2PTransferAuditBody(std::move(spaceId), std::move(gateway), context);
  body->setFixedHeight(core::widgets::responsiveDialogMaxHeight(context, 260, 620));
  auto* close = new QPushButton(settings::tr(context, "common.close", "关闭"));
  close->setObjectName(QStringLiteral("p2p_transfer_audit_close"));
  close->setProperty("variant", QStringLiteral("filled"));
  close->setAutoDefault(false);
  const QString title = settings::tr(context, "settings.network.transfer_audit.title", "原文件传输审计");
  core::widgets::ResponsiveDialog::Options options;
  options.title = core::widgets::dialogTitleRow(QStringLiteral("receipt_long"), title);
  options.content = body;
  options.actions = {close};
  options.semanticLabel = title;
  options.barrierDismissible = true;
  auto* dialog = new core::widgets::ResponsiveDialog(context, std::move(options));
  dialog->setObjectName(QStringLiteral("p2p_transfer_audit_dialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  core::widgets::shareScope(dialog, context);
  QObject::connect(close, &QPushButton::clicked, dialog, [dialog] { dialog->reject(); });
  dialog->open();
  body->start();
  (void)co_await core::widgets::dialogFinished(dialog);
}

}  // namespace features::settings
