/*
 * Shows a space's transfer records in a dialog and keeps the list on screen in step with a list
 * object that holds the filters, records, loading flag and last failure. User actions go to that
 * object; its change callback runs render(), which derives the visible state anew and hands a
 * fresh set of rows to the model, and the delegate paints them. Opening a row awaits the editor
 * and puts the record it returns back into the list. The body is built first, then placed in the
 * dialog, and asked to load only after the dialog is open. The label functions at the top also
 * serve the editor.
 */
#include "features/settings/presentation/network/transfer_audit/p2p_transfer_audit_dialog.h"

#include "core/paging/paging_failure_text.h"
#include "core/state/consumer.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/keyed_list_model.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/responsive_dialog.h"
#include "features/settings/presentation/network/network_visuals.h"
#include "features/settings/presentation/network/transfer_audit/p2p_transfer_audit_editor.h"
#include "features/settings/presentation/settings_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QFontMetrics>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::settings {

// A value without its own case reads as unknown, so the text is never blank. The filter box and
// the row titles both take their wording from here.
QString transferAuditRoleLabel(const QWidget* w, P2PTransferAuditRole role) {
  switch (role) {
    case P2PTransferAuditRole::sender:
      return settings::tr(w, "settings.network.transfer_audit.role_sender", "发送方");
    case P2PTransferAuditRole::receiver:
      return settings::tr(w, "settings.network.transfer_audit.role_receiver", "接收方");
    default:
      return settings::tr(w, "common.unknown", "未知");
  }
}

// Covers more results than the filter box offers: expired and in-progress records have a text here
// but no entry in kAuditResultChoices.
QString transferAuditResultLabel(const QWidget* w, P2PTransferResult result) {
  switch (result) {
    case P2PTransferResult::completed:
      return settings::tr(w, "settings.network.transfer_audit.result_completed", "已完成");
    case P2PTransferResult::failed:
      return settings::tr(w, "settings.network.transfer_audit.result_failed", "失败");
    case P2PTransferResult::cancelled:
      return settings::tr(w, "settings.network.transfer_audit.result_cancelled", "已取消");
    case P2PTransferResult::expired:
      return settings::tr(w, "settings.network.transfer_audit.result_expired", "已过期");
    case P2PTransferResult::blocked:
      return settings::tr(w, "settings.network.transfer_audit.result_blocked", "已阻止");
    case P2PTransferResult::inProgress:
      return settings::tr(w, "settings.network.transfer_audit.result_running", "进行中");
    default:
      return settings::tr(w, "common.unknown", "未知");
  }
}

// Direct and relayed transfers over the shared network have separate texts, so the row tells them
// apart; a kind without a case reads as unknown.
QString transferAuditRouteLabel(const QWidget* w, P2PTransferRouteKind route) {
  switch (route) {
    case P2PTransferRouteKind::lanDirect:
      return settings::tr(w, "settings.network.transfer_audit.route_lan", "本地网络直连");
    case P2PTransferRouteKind::dhtP2PDirect:
      return settings::tr(w, "settings.network.transfer_audit.route_vellis_direct", "沃岚共享网络直连");
    case P2PTransferRouteKind::dhtP2PRelay:
      return settings::tr(w, "settings.network.transfer_audit.route_vellis_relay", "沃岚共享网络中继");
    case P2PTransferRouteKind::cloudProvider:
      return settings::tr(w, "settings.network.transfer_audit.route_cloud", "云端服务");
    case P2PTransferRouteKind::thirdPartyStorage:
      return settings::tr(w, "settings.network.transfer_audit.route_storage", "第三方存储");
    default:
      return settings::tr(w, "common.unknown", "未知");
  }
}

namespace {

// The order is the order in the filter box. Entry 0 of the box means all roles, so box index 1 is
// the receiver and 2 the sender; reordering here moves text and value together, because both are
// read from this array.
constexpr P2PTransferAuditRole kAuditRoleChoices[] = {P2PTransferAuditRole::receiver,
                                                                    P2PTransferAuditRole::sender};
// Follows the same rule as the roles: the box index is the array index plus one, with 0 kept for
// all results.
constexpr P2PTransferResult kAuditResultChoices[] = {
    P2PTransferResult::completed, P2PTransferResult::failed,
    P2PTransferResult::blocked, P2PTransferResult::cancelled};

// A record as the list shows it; equal rows are not painted again.
struct TransferAuditRow {
  // The model's key for the row, and what openRecord() looks the record up by.
  QString auditId;
  QString title;
  // Two lines parted by a newline, the time and then the route. sizeHint() counts the newline and
  // the accessible text replaces it.
  QString subtitle;
  // Chooses the icon only: upload when true, download otherwise.
  bool sender = false;
  bool deletionPending = false;
  // Compares each member in turn, so a field added to the row takes part without a change here.
  bool operator==(const TransferAuditRow&) const = default;
};

// A row drawn in the dialog's theme: the direction icon, the title, the time and route below,
// and the trailing mark (a chevron, or the deletion request's sign).
class TransferAuditDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Data roles of this list's own, above Qt::UserRole so that they cannot collide with the roles
  // Qt defines. The model's role switch answers both.
  static constexpr int kPendingRole = Qt::UserRole + 1;
  static constexpr int kSubtitleRole = Qt::UserRole + 2;

  // Draws the whole row itself and never calls the base class, so the style adds no selection or
  // focus frame of its own. The background fill has to come first, since everything after it is
  // painted on top.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto& scheme = core::theme::ThemeContextX::scheme(option.widget);
    using core::theme::toQColor;
    painter->save();
    const QRect r = option.rect;
    const bool hovered = (option.state & QStyle::State_MouseOver) != 0;
    // Selection and keyboard focus look the same, and either one wins over hovering when the fill
    // is chosen.
    const bool current = (option.state & (QStyle::State_Selected | QStyle::State_HasFocus)) != 0;
    if (hovered || current) {
      QColor fill = toQColor(current ? scheme.primary : scheme.onSurface);
      fill.setAlphaF(current ? 0.10 : 0.06);
      painter->fillRect(r, fill);
    }
    // The divider sits at the top of each row but the first, so there is no line above the list or
    // below its last row.
    if (index.row() > 0) painter->fillRect(QRect(r.left() + kPad, r.top(), r.width() - 2 * kPad, 1), toQColor(scheme.outlineVariant));
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    icon.paint(painter, QRect(r.left() + kPad, r.center().y() - kIcon / 2, kIcon, kIcon));
    // In a row 400 wide the text starts at 10 + 24 + 12 = 46 and is 400 - 20 - 24 - 24 - 16 = 316
    // wide, which leaves a gap before the trailing mark. The second kGap in the sum is that gap.
    const QRect text(r.left() + kPad + kIcon + kGap, r.top() + kPad, r.width() - 2 * kPad - kIcon - 2 * kGap - kMark,
                     r.height() - 2 * kPad);
    painter->setFont(titleFont(option));
    painter->setPen(toQColor(scheme.onSurface));
    // Measured with the title's own font, because the subtitle begins right below this height and
    // sizeHint() adds up the same figures.
    const int titleHeight = QFontMetrics(titleFont(option)).height();
    // A title too long for its width ends in an ellipsis on one line; the subtitle below is not
    // elided but clipped to its rectangle.
    painter->drawText(QRect(text.left(), text.top(), text.width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(titleFont(option)).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width()));
    painter->setFont(option.font);
    painter->setPen(toQColor(scheme.onSurfaceVariant));
    painter->drawText(QRect(text.left(), text.top() + titleHeight, text.width(), text.height() - titleHeight),
                      Qt::AlignLeft | Qt::AlignTop, index.data(kSubtitleRole).toString());
    // The mark changes both sign and colour for a requested deletion, so the difference does not
    // rest on colour alone.
    const bool pending = index.data(kPendingRole).toBool();
    const QColor colour = pending ? networkToneColor(option.widget, NetworkTone::warning) : toQColor(scheme.onSurfaceVariant);
    core::theme::MaterialIcons::paint(*painter, QRectF(r.right() - kPad - kMark, r.center().y() - kMark / 2.0, kMark, kMark),
                                      pending ? QStringLiteral("delete_sweep") : QStringLiteral("arrow_forward_ios"), colour);
    // Undoes the font and pen set above; the view paints its rows with the same painter, and they
    // would otherwise carry over.
    painter->restore();
  }
  // The height follows the text: with a title font 20 high, a body font 18 high and a two-line
  // subtitle it is 20 + 2 * 18 + 2 * 10 = 76. Small fonts are held to at least 56. The width
  // counts only the fixed parts, so a long title never asks for a wider row and is elided in
  // paint() instead.
  [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int lines = int(index.data(kSubtitleRole).toString().count(u'\n')) + 1;
    const int height = QFontMetrics(titleFont(option)).height() + lines * QFontMetrics(option.font).height() + 2 * kPad;
    return {kPad + kIcon + kGap + kMark + kPad, std::max(height, 56)};
  }

 private:
  // paint() and sizeHint() both build on these four measures, so a change to one of them moves the
  // drawing and the reserved space together.
  static constexpr int kPad = 10;
  // The same size as the icon the model supplies for Qt::DecorationRole.
  static constexpr int kIcon = 24;
  static constexpr int kGap = 12;
  static constexpr int kMark = 16;
  // Starts from the option's font, so it follows the view's font size; painting and measuring
  // share it and cannot drift apart.
  [[nodiscard]] static QFont titleFont(const QStyleOptionViewItem& option) {
    QFont font = option.font;
    font.setWeight(QFont::DemiBold);
    return font;
  }
};

// Holds no copy of the list's state: whatever is shown is read from list_ on each render(), which
// can therefore run at any time once the parts exist.
class P2PTransferAuditBody final : public QWidget {
 public:
  // Made under the caller so that its first texts are read in the caller's language; the dialog
  // takes it over.
  P2PTransferAuditBody(QString spaceId, std::shared_ptr<P2PTransferAuditGateway> gateway, QWidget* parent)
      : QWidget(parent), gateway_(gateway), list_(std::move(spaceId), std::move(gateway)) {
    setObjectName(QStringLiteral("p2p_transfer_audit_body"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::none);
    column->setSpacing(Spacing::none);
    auto* description = core::widgets::plainLabel(
        settings::tr(this, "settings.network.transfer_audit.description",
                     "记录保存在当前设备。传输事实不可修改；你可以维护本机备注、标签、归档状态，并按保留规则提出删除请求。"),
        this);
    description->setWordWrap(true);
    core::theme::setTextRole(description, core::theme::TextRole::bodySmall);
    core::theme::setVariant(description, "tone", "secondary");
    column->addWidget(description);
    column->addSpacing(12);
    // The layout comes back without a parent and column takes it over; the boxes in it are already
    // children of this widget.
    column->addLayout(filters());
    column->addSpacing(8);
    content_ = new QWidget(this);
    contentLayout_ = new QVBoxLayout(content_);
    contentLayout_->setContentsMargins(Insets::none);
    contentLayout_->setSpacing(Spacing::none);
    // Has to run before the first render(), which uses the labels, view and model made here
    // without checking them for null.
    setupContent();
    column->addWidget(content_, 1);
    // Set before anything is loaded, so no change of the list is missed. The filter handlers and
    // the load buttons do not call render() themselves and rely on this callback.
    list_.onChanged = [this] { render(); };
    // Hides the parts that do not apply yet. Child widgets are visible by default, so without this
    // call the texts of all states would appear together.
    render();
  }

  // Kept out of the constructor so the caller decides when loading begins. The task is not
  // awaited; its progress and any failure reach the screen through list_.
  void start() { (void)list_.load(true); }

 private:
  QHBoxLayout* filters() {
    auto* row = new QHBoxLayout;
    row->setSpacing(Spacing::md);
    auto* role = new QComboBox(this);
    role->setObjectName(QStringLiteral("p2p_transfer_audit_role_filter"));
    role->addItem(settings::tr(this, "settings.network.transfer_audit.role_all", "全部角色"));
    for (const auto r : kAuditRoleChoices) role->addItem(transferAuditRoleLabel(this, r));
    // Named by what it filters; its choice is its value.
    core::widgets::setComboBoxTitle(role, settings::tr(this, "settings.network.transfer_audit.role_all", "全部角色"));
    // activated is emitted for a choice made by the user, not for an index set by code, and also
    // when the user picks the same entry again.
    connect(role, &QComboBox::activated, this, [this](int index) {
      // Index 2 reads kAuditRoleChoices[1], the sender. Index 0, or a negative one, clears the
      // filter and so never reaches the array.
      list_.setRoleFilter(index <= 0 ? std::nullopt : std::optional(kAuditRoleChoices[index - 1]));
    });
    row->addWidget(role);
    auto* result = new QComboBox(this);
    result->setObjectName(QStringLiteral("p2p_transfer_audit_result_filter"));
    result->addItem(settings::tr(this, "settings.network.transfer_audit.result_all", "全部结果"));
    for (const auto r : kAuditResultChoices) result->addItem(transferAuditResultLabel(this, r));
    core::widgets::setComboBoxTitle(result, settings::tr(this, "settings.network.transfer_audit.result_all", "全部结果"));
    connect(result, &QComboBox::activated, this, [this](int index) {
      // Index 3 reads kAuditResultChoices[2], the blocked transfers; the guard against index 0 is
      // the same as for roles.
      list_.setResultFilter(index <= 0 ? std::nullopt : std::optional(kAuditResultChoices[index - 1]));
    });
    row->addWidget(result);
    auto* archived = new QCheckBox(settings::tr(this, "settings.network.transfer_audit.include_archived", "显示已归档"), this);
    archived->setObjectName(QStringLiteral("p2p_transfer_audit_include_archived"));
    connect(archived, &QCheckBox::toggled, this, [this](bool on) { list_.setIncludeArchived(on); });
    row->addWidget(archived);
    auto* deleted = new QCheckBox(settings::tr(this, "settings.network.transfer_audit.include_deleted", "显示删除请求"), this);
    deleted->setObjectName(QStringLiteral("p2p_transfer_audit_include_deleted"));
    // The box speaks of deletion requests, the list of tombstoned records: it is the same flag
    // that gives a row its pending mark.
    connect(deleted, &QCheckBox::toggled, this, [this](bool on) { list_.setIncludeTombstoned(on); });
    row->addWidget(deleted);
    row->addStretch(1);
    return row;
  }

  // An empty, centred message for one of the whole-area states. The minimum height keeps the area
  // from shrinking to a single line; the caller adds the label to the layout and render() gives it
  // its text. It is a child of content_, which must exist by then.
  QLabel* centred() {
    auto* label = core::widgets::plainLabel({}, content_);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setMinimumHeight(160);
    core::theme::setVariant(label, "tone", "secondary");
    return label;
  }

  // Every part of every state, made once; render() shows the ones the list's state needs.
  void setupContent() {
    // The order in which the parts are added is their order from top to bottom, so the inline
    // error and the loading line end up above the list and the button for more records below it.
    loadingText_ = centred();
    contentLayout_->addWidget(loadingText_);
    errorState_ = new QWidget(content_);
    errorState_->setObjectName(QStringLiteral("p2p_transfer_audit_error"));
    auto* errorColumn = new QVBoxLayout(errorState_);
    errorColumn->setAlignment(Qt::AlignCenter);
    errorColumn->addWidget(networkIcon(errorState_, QStringLiteral("error"), 32, networkColor(NetworkTone::error)), 0,
                           Qt::AlignHCenter);
    errorText_ = core::widgets::plainLabel({}, errorState_);
    errorText_->setWordWrap(true);
    errorText_->setAlignment(Qt::AlignCenter);
    errorColumn->addWidget(errorText_);
    auto* retry = new QPushButton(settings::tr(this, "common.retry", "重试"), errorState_);
    retry->setObjectName(QStringLiteral("p2p_transfer_audit_retry"));
    retry->setProperty("variant", QStringLiteral("text"));
    // Asks for the same kind of load as start(), while the button below the list passes false to
    // continue from the records already there.
    connect(retry, &QPushButton::clicked, this, [this] { (void)list_.load(true); });
    errorColumn->addWidget(retry, 0, Qt::AlignHCenter);
    contentLayout_->addWidget(errorState_);
    emptyText_ = centred();
    contentLayout_->addWidget(emptyText_);
    // For a failure while records are on screen: they stay, and the message appears above them
    // instead of replacing them.
    inlineError_ = core::widgets::plainLabel({}, content_);
    inlineError_->setObjectName(QStringLiteral("p2p_transfer_audit_inline_error"));
    inlineError_->setWordWrap(true);
    inlineError_->setContentsMargins(Insets::symmetric(Spacing::mdPlus, Spacing::md));
    styleNetworkBox(inlineError_, NetworkTone::error, 8);
    setNetworkLabelTone(inlineError_, NetworkTone::error);
    contentLayout_->addWidget(inlineError_);
    // A line of text, not a progress bar; it reports loading while records are already listed.
    loadingBar_ = core::widgets::plainLabel({}, content_);
    core::theme::setVariant(loadingBar_, "tone", "secondary");
    contentLayout_->addWidget(loadingBar_);
    // Fifty records a page and more on demand: a view paints only the rows in sight.
    model_ = new core::widgets::KeyedListModel<TransferAuditRow>(
        [](const TransferAuditRow& row) { return row.auditId; },
        [this](const TransferAuditRow& row, int role) -> QVariant {
          switch (role) {
            case Qt::DisplayRole:
              return row.title;
            case TransferAuditDelegate::kSubtitleRole:
              return row.subtitle;
            // The painted mark and the line break mean nothing to a screen reader, so the parts
            // are joined with commas: title, time, route, and the deletion request if there is
            // one.
            case Qt::AccessibleTextRole: {
              QString text = row.title + QStringLiteral(", ") + QString(row.subtitle).replace(u'\n', QStringLiteral(", "));
              if (row.deletionPending) text += QStringLiteral(", ") + pendingText();
              return text;
            }
            // Only rows with a requested deletion have a tooltip, as the trailing sign has no
            // caption of its own.
            case Qt::ToolTipRole:
              if (!row.deletionPending) return {};
              return core::widgets::plainToolTip(pendingText());
            case Qt::DecorationRole:
              return core::theme::MaterialIcons::icon(row.sender ? QStringLiteral("upload") : QStringLiteral("download"),
                                                      networkToneColor(this, NetworkTone::primary), 24);
            case TransferAuditDelegate::kPendingRole:
              return row.deletionPending;
            default:
              return {};
          }
        },
        this);
    view_ = new QListView(content_);
    view_->setObjectName(QStringLiteral("p2p_transfer_audit_list"));
    view_->setAccessibleName(settings::tr(this, "settings.network.transfer_audit.title", "原文件传输审计"));
    view_->setModel(model_);
    // The view does not take ownership of a delegate, so the view is passed as its parent to have
    // it destroyed along with the view.
    view_->setItemDelegate(new TransferAuditDelegate(view_));
    view_->setFrameShape(QFrame::NoFrame);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Lays the rows out again when the view is resized, since their text width is worked out from
    // the row's rectangle.
    view_->setResizeMode(QListView::Adjust);
    // Lets the view hear mouse movement with no button held, so the hover fill can follow the
    // pointer.
    view_->setMouseTracking(true);
    view_->viewport()->setCursor(Qt::PointingHandCursor);
    // The dialog's surface shows through; the rows draw their own colours.
    view_->viewport()->setAutoFillBackground(false);
    // A click, or Enter on the current row, opens the record.
    connect(view_, &QListView::clicked, this, [this](const QModelIndex& index) { open(index); });
    connect(view_, &QListView::activated, this, [this](const QModelIndex& index) { open(index); });
    contentLayout_->addWidget(view_, 1);
    more_ = new QPushButton(content_);
    more_->setObjectName(QStringLiteral("p2p_transfer_audit_load_more"));
    more_->setProperty("variant", QStringLiteral("text"));
    connect(more_, &QPushButton::clicked, this, [this] { (void)list_.load(false); });
    contentLayout_->addWidget(more_, 0, Qt::AlignHCenter);
  }

  [[nodiscard]] QString pendingText() const {
    return settings::tr(this, "settings.network.transfer_audit.deletion_pending", "已提出删除请求");
  }

  // Does nothing when the model has no row at the index. The id is handed on rather than the row,
  // because render() replaces the rows while the editor may still be open.
  void open(const QModelIndex& index) {
    if (const auto* row = model_->itemAt(index.row())) (void)openRecord(row->auditId);
  }

  // Flattens a record into finished texts, so the model and delegate need no knowledge of the
  // audit types. A completed transfer that was sent gets the sender's label, " · " and the
  // completed label as its title.
  TransferAuditRow rowOf(const P2PTransferAuditRecord& record) const {
    const auto& facts = record.facts;
    TransferAuditRow row;
    row.auditId = facts.auditId;
    // Any role other than sender, an unknown one included, gets the download icon.
    row.sender = facts.localRole == P2PTransferAuditRole::sender;
    row.title = transferAuditRoleLabel(this, facts.localRole) + QStringLiteral(" · ") +
                transferAuditResultLabel(this, facts.transferResult);
    row.subtitle = transferAuditTime(facts.startedAtUnixMs) + u'\n' + transferAuditRouteLabel(this, facts.routeKind);
    row.deletionPending = record.tombstoned;
    return row;
  }

  // Exactly one of loadingFirst, failedFirst, empty and listed is true on each run: the first
  // three need an empty list and exclude each other, the last needs records.
  void render() {
    const auto& records = list_.records();
    const bool loadingFirst = list_.loading() && records.isEmpty();
    const auto failure = list_.failure();
    const std::optional<QString> errorText =
        failure ? std::optional(core::paging::listFailureText(this, failure)) : std::nullopt;
    // Loading goes ahead of an earlier failure, so after a retry the loading text takes the place
    // of the error.
    const bool failedFirst = !loadingFirst && errorText && records.isEmpty();
    const bool empty = !loadingFirst && !failedFirst && records.isEmpty();
    const bool listed = !records.isEmpty();
    loadingText_->setVisible(loadingFirst);
    core::widgets::setPlainText(loadingText_, settings::tr(this, "common.loading", "加载中…"));
    errorState_->setVisible(failedFirst);
    if (failedFirst) core::widgets::setPlainText(errorText_, *errorText);
    emptyText_->setVisible(empty);
    core::widgets::setPlainText(emptyText_, settings::tr(this, "settings.network.transfer_audit.empty", "当前筛选条件下没有传输审计记录"));
    // With fifty records listed and the next page failed, the rows stay in view under this
    // message, and the button for more records remains if the list still has more.
    inlineError_->setVisible(listed && errorText);
    if (listed && errorText) core::widgets::setPlainText(inlineError_, *errorText);
    // Gives way to the error, so the two lines above the list never show at once.
    loadingBar_->setVisible(listed && !errorText && list_.loading());
    core::widgets::setPlainText(loadingBar_, settings::tr(this, "common.loading", "加载中…"));
    view_->setVisible(listed);
    QList<TransferAuditRow> rows;
    rows.reserve(records.size());
    for (const auto& record : records) rows.append(rowOf(record));
    // Passes the complete set each time; the model matches rows by their audit id.
    model_->setItems(rows);
    more_->setVisible(listed && list_.hasMore());
    more_->setText(settings::tr(this, "settings.network.transfer_audit.load_more", "加载更多"));
    // Stops a second page request from this button while one is running.
    more_->setEnabled(!list_.loading());
  }

  // Takes the id by value because the coroutine goes on after the click handler that started it
  // has returned.
  QCoro::Task<void> openRecord(QString auditId) {
    // A copy, since list_ may be reloaded or filtered while the editor is open and a reference
    // into it would not survive that.
    std::optional<P2PTransferAuditRecord> record;
    for (const auto& r : list_.records()) {
      if (r.facts.auditId == auditId) {
        record = r;
        break;
      }
    }
    if (!record) co_return;
    // Closing the dialog destroys this widget, possibly while the editor is awaited. After the
    // co_await, members are touched only once self has been checked.
    QPointer<P2PTransferAuditBody> self(this);
    auto updated = co_await showP2PTransferAuditEditor(this, list_.spaceId(), *record, gateway_);
    // An editor closed without a result gives nothing, and the list is left as it is.
    if (!self || !updated) co_return;
    self->list_.replace(*updated);
  }

  // Must stay declared before list_: members are initialised in this order, and the constructor
  // copies its parameter here before moving it into list_. The other way round this pointer would
  // be null.
  std::shared_ptr<P2PTransferAuditGateway> gateway_;
  P2PTransferAuditList list_;
  QWidget* content_ = nullptr;
  QVBoxLayout* contentLayout_ = nullptr;
  QLabel* loadingText_ = nullptr;
  QWidget* errorState_ = nullptr;
  QLabel* errorText_ = nullptr;
  QLabel* emptyText_ = nullptr;
  QLabel* inlineError_ = nullptr;
  QLabel* loadingBar_ = nullptr;
  core::widgets::KeyedListModel<TransferAuditRow>* model_ = nullptr;
  QListView* view_ = nullptr;
  QPushButton* more_ = nullptr;
};

}  // namespace

// Completes only when the dialog has finished, so a caller can await it to act afterwards; it
// returns no result.
QCoro::Task<void> showP2PTransferAuditDialog(QWidget* context, QString spaceId) {
  auto* scope = core::state::findScope(context);
  // A context without a scope still works and gets the gRPC gateway.
  auto gateway = scope != nullptr ? scope->read(p2pTransferAuditGatewayProvider) : grpcP2PTransferAuditGateway();
  auto* body = new P2PTransferAuditBody(std::move(spaceId), std::move(gateway), context);
  // A fixed height, not just a maximum, so the dialog keeps its size when a short message gives
  // way to a full list.
  body->setFixedHeight(core::widgets::responsiveDialogMaxHeight(context, 260, 620));
  auto* close = new QPushButton(settings::tr(context, "common.close", "关闭"));
  close->setObjectName(QStringLiteral("p2p_transfer_audit_close"));
  close->setProperty("variant", QStringLiteral("filled"));
  // Keeps Enter from pressing this button while the focus is elsewhere, as on a row of the list.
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
  // The dialog deletes itself and its content when closed, which is why openRecord() guards its
  // widget with a QPointer.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The record editor is opened with the body as its context and looks for its scope from there,
  // inside this dialog.
  core::widgets::shareScope(dialog, context);
  QObject::connect(close, &QPushButton::clicked, dialog, [dialog] { dialog->reject(); });
  dialog->open();
  // Runs after open(), so the loading text is seen in the dialog rather than the load starting for
  // a window not yet shown.
  body->start();
  (void)co_await core::widgets::dialogFinished(dialog);
}

}  // namespace features::settings
