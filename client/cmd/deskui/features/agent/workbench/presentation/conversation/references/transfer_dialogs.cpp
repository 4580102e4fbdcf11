/*
 * Builds two modal dialogs and wraps each in a coroutine that opens it, waits for it to finish and
 * hands back what the user decided. Each constructor lays out its whole window, and the approve
 * handlers are the only code that stores a positive answer, in declaration_ or choice_, before
 * calling accept(). The show functions read that stored answer after the wait instead of the
 * dialog's result code, then schedule the dialog for deletion. A dialog that was destroyed during
 * the wait gives the same result as a refusal.
 */
#include "features/agent/workbench/presentation/conversation/references/transfer_dialogs.h"

#include "core/async/clock.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/dialog_safety.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/dialog_session.h"
#include "features/agent/workbench/presentation/conversation/conversation_ui.h"
#include "features/tools/convert/domain/format_size.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using core::theme::Spacing;

namespace features::agent::conversation {

using core::theme::toQColor;

namespace {

// One selectable entry of the basis combo box. The enum value becomes the item's data; the key and
// the fallback go to text() when the dialog is built.
struct Basis {
  LawfulUseBasis basis;
  const char* key;
  const char* fallback;
};

// The combo box lists these in this order, after its placeholder. An entry must not have the enum
// value 0: the placeholder uses 0 as its data, and both updateApprove() and the approve handler
// read it as "nothing chosen".
constexpr Basis kBases[] = {
    {LawfulUseBasis::rightsHolder, "rag.p2p_lawful_use.basis_rights_holder", "我是权利人"},
    {LawfulUseBasis::licensed, "rag.p2p_lawful_use.basis_licensed", "我已取得许可"},
    {LawfulUseBasis::publicDomain, "rag.p2p_lawful_use.basis_public_domain", "属于公有领域"},
    {LawfulUseBasis::legalException, "rag.p2p_lawful_use.basis_legal_exception", "适用法定例外"},
    {LawfulUseBasis::enterpriseAuthorization, "rag.p2p_lawful_use.basis_enterprise", "已获组织授权"},
};

QLabel* muted(QWidget* parent, const QString& content) {
  return textLabel(content, 12, toQColor(core::theme::ThemeContextX::semantic(parent).textSecondary), 400, parent);
}

// setModal() takes effect if a dialog is shown with show(); open(), which the functions at the end
// use, makes it window modal by itself. The title set here reaches the window frame and assistive
// tools, while the heading inside the window comes from titleLabel().
void frame(QDialog* dialog, const QString& title) {
  dialog->setModal(true);
  dialog->setWindowTitle(title);
  dialog->setAccessibleName(title);
  dialog->setMinimumWidth(460);
}

QLabel* titleLabel(QWidget* parent, const QString& title) {
  return textLabel(title, 17, toQColor(core::theme::ThemeContextX::scheme(parent).onSurface), 700, parent);
}

}  // namespace

// The switch has no default label. The remote case breaks out to the final return, which also
// catches a value outside the enumerators, so a text comes back for whatever number the enum
// holds.
QString transferRouteLabel(const QWidget* context, TransferRoute route) {
  switch (route) {
    case TransferRoute::lanDirect: return text(context, "rag.p2p_approval.route_lan", "本地网络直连");
    case TransferRoute::networkDirect: return text(context, "rag.p2p_approval.route_vellis_direct", "沃岚共享网络直连");
    case TransferRoute::networkRelay: return text(context, "rag.p2p_approval.route_vellis_relay", "沃岚共享网络中转");
    case TransferRoute::cloudProvider: return text(context, "rag.p2p_approval.route_cloud", "云端服务");
    case TransferRoute::remote: break;
  }
  return text(context, "rag.p2p_approval.route_remote", "远程来源");
}

// The dialog is owned by the top-level window of the given widget, not by the widget itself, so
// Qt's parent-child deletion of a single row does not take the open dialog with it. A null parent
// gives a dialog without an owner.
LawfulUseDialog::LawfulUseDialog(const QString& fileName, QWidget* parent) : QDialog(parent ? parent->window() : nullptr) {
  setObjectName(QStringLiteral("rag_p2p_lawful_use_dialog"));
  core::widgets::endWithSession(*this, parent);
  const QString title = text(this, "rag.p2p_lawful_use.title", "原文件下载声明");
  frame(this, title);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Spacing::xxl, Spacing::xlPlus, Spacing::xxl, Spacing::xl);
  column->setSpacing(Spacing::mdPlus);
  column->addWidget(titleLabel(this, title));
  column->addWidget(textLabel(text(this, "rag.p2p_lawful_use.introduction",
                                   "你将从沃岚共享网络下载“{file}”的原文件。请选择你的合法使用依据，并逐项确认。",
                                   {{QStringLiteral("file"), fileName}}),
                              13, toQColor(core::theme::ThemeContextX::scheme(this).onSurface), 400, this));
  auto* basisRow = new QFormLayout();
  basis_ = new QComboBox(this);
  basis_->setObjectName(QStringLiteral("rag-p2p-lawful-use-basis"));
  const QString basisLabel = text(this, "rag.p2p_lawful_use.basis", "合法使用依据");
  core::widgets::setComboBoxTitle(basis_, basisLabel);
  // Added first, so it is the current item when the dialog opens and the user has to pick a basis
  // deliberately.
  basis_->addItem(text(this, "rag.p2p_lawful_use.basis_unspecified", "请选择"), 0);
  for (const Basis& b : kBases) basis_->addItem(text(this, b.key, b.fallback), static_cast<int>(b.basis));
  basisRow->addRow(new QLabel(basisLabel, this), basis_);
  column->addLayout(basisRow);
  // Adding a row here is enough to make another confirmation mandatory: the loop below puts its
  // box into checks_, and updateApprove() requires every box in that list.
  const struct {
    const char* name;
    const char* key;
    const char* fallback;
  } checks[] = {
      {"rag-p2p-lawful-access-confirmation", "rag.p2p_lawful_use.lawful_access", "我确认对该文件具有合法访问或使用依据。"},
      {"rag-p2p-no-redistribution-confirmation", "rag.p2p_lawful_use.no_redistribution", "我不会将该文件用于未经授权的传播。"},
      {"rag-p2p-cross-node-confirmation", "rag.p2p_lawful_use.cross_node", "我了解跨节点传输可能受所在地法规和组织策略约束。"},
      {"rag-p2p-audit-confirmation", "rag.p2p_lawful_use.audit", "我了解本次声明和传输结果会写入本地审计记录。"},
  };
  for (const auto& c : checks) {
    // A check box treats "&" in its text as a shortcut marker, so a translated sentence containing
    // one needs escaping to show it.
    auto* box = new QCheckBox(core::widgets::escapeMnemonics(text(this, c.key, c.fallback)), this);
    box->setObjectName(QString::fromLatin1(c.name));
    // updateApprove() dereferences approve_, which is created further down, so no box may be
    // toggled in the constructor before that point.
    connect(box, &QCheckBox::toggled, this, [this] { updateApprove(); });
    column->addWidget(box);
    checks_.append(box);
  }
  column->addWidget(muted(this, text(this, "rag.p2p_lawful_use.notice", "本声明不替代版权许可、权限审批、跨境检查或内容下架要求。")));
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  auto* reject = new QPushButton(text(this, "rag.p2p_transfer_consent.reject", "不接收"), this);
  reject->setObjectName(QStringLiteral("rag-p2p-transfer-consent-reject"));
  core::theme::setVariant(reject, "variant", "text");
  // The call is qualified because the local button named reject hides the member function of the
  // same name. Nothing is stored, so declaration_ stays empty.
  connect(reject, &QPushButton::clicked, this, [this] { QDialog::reject(); });
  approve_ = new QPushButton(text(this, "rag.p2p_transfer_consent.approve", "仅本次允许"), this);
  approve_->setObjectName(QStringLiteral("rag-p2p-transfer-consent-approve"));
  core::theme::setVariant(approve_, "variant", "filled");
  connect(approve_, &QPushButton::clicked, this, [this] {
    const int basis = basis_->currentData().toInt();
    // The button is disabled while the placeholder is selected; this check also keeps 0 from being
    // cast to a basis if the handler runs in that state.
    if (basis == 0) return;
    // Stored before accept(), because closing the dialog lets the waiting coroutine go on and read
    // declaration(). The locale and the time in milliseconds are taken at the click, not when the
    // dialog was opened.
    declaration_ = LawfulUseDeclaration{static_cast<LawfulUseBasis>(basis), QLocale().bcp47Name(),
                                        core::async::now().toMSecsSinceEpoch()};
    accept();
  });
  // Connected only after the items were added and approve_ was created. Adding the first item
  // moves the current index from -1 to 0, which would otherwise call updateApprove() while
  // approve_ is still null.
  connect(basis_, &QComboBox::currentIndexChanged, this, [this] { updateApprove(); });
  buttons->addWidget(reject);
  buttons->addWidget(approve_);
  column->addLayout(buttons);
  core::widgets::setDialogActionRole(reject, core::widgets::DialogActionRole::cancel);
  core::widgets::setDialogActionRole(approve_, core::widgets::DialogActionRole::approve);
  core::widgets::guardDialogKeys(this, {.actions = {reject, approve_}});
  // Sets the starting state: placeholder selected and no box ticked, so the approve button begins
  // disabled.
  updateApprove();
}

// Recomputes the state from scratch on each change, so clearing a box or going back to the
// placeholder disables the button again. With a basis chosen and three of the four boxes ticked,
// ready starts true, turns false at the open box and stays false.
void LawfulUseDialog::updateApprove() {
  bool ready = basis_->currentData().toInt() != 0;
  for (const QCheckBox* box : checks_) ready = ready && box->isChecked();
  approve_->setEnabled(ready);
}

// The request is read only during construction, and the handlers use members alone.
// acknowledgement_ stays null unless the request demands a manual acknowledgement; the code below
// tests that pointer to tell the two layouts apart.
TransferApprovalDialog::TransferApprovalDialog(const QString& fileName, const TransferApprovalRequest& request, QWidget* parent)
    : QDialog(parent ? parent->window() : nullptr) {
  setObjectName(QStringLiteral("rag_p2p_approval_dialog"));
  core::widgets::endWithSession(*this, parent);
  const QString title = text(this, "rag.p2p_approval.title", "确认接收原文件");
  frame(this, title);
  const auto& scheme = core::theme::ThemeContextX::scheme(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Spacing::xxl, Spacing::xlPlus, Spacing::xxl, Spacing::xl);
  column->setSpacing(Spacing::mdPlus);
  column->addWidget(titleLabel(this, title));
  column->addWidget(textLabel(text(this, "rag.p2p_approval.introduction",
                                   "“{file}”已完成来源身份与文件摘要检查。发送正文前还需要你的明确批准。",
                                   {{QStringLiteral("file"), fileName}}),
                              13, toQColor(scheme.onSurface), 400, this));
  const QString unknown = text(this, "rag.p2p_approval.location_unknown", "暂时无法可靠确认");
  // An empty country code means the place is not known. With "DE" as provider and an empty
  // receiver, the rows show "DE" and the unknown text.
  const auto location = [&](const QString& code) { return code.isEmpty() ? unknown : code; };
  auto* facts = new QFormLayout();
  facts->setHorizontalSpacing(Spacing::xl);
  const std::pair<QString, QString> rows[] = {
      {text(this, "rag.p2p_approval.route", "传输方式"), transferRouteLabel(this, request.route)},
      {text(this, "rag.p2p_approval.source_location", "来源位置"), location(request.providerCountry)},
      {text(this, "rag.p2p_approval.destination_location", "接收位置"), location(request.receiverCountry)},
      {text(this, "rag.p2p_approval.size", "预计大小"), convert_tools::formatSize(request.expectedSizeBytes)},
      {text(this, "rag.p2p_approval.destination_path", "保存位置"), request.destinationPath},
      {text(this, "rag.p2p_approval.provider_rights", "发送方分享声明"),
       text(this, "rag.p2p_approval.provider_rights_verified", "已验证完整声明（不等同于法律授权）")},
  };
  for (const auto& [label, value] : rows) {
    auto* v = textLabel(value, 13, toQColor(scheme.onSurface), 400, this);
    // Lets the user select and copy a value, such as a long destination path.
    v->setTextInteractionFlags(Qt::TextSelectableByMouse);
    facts->addRow(muted(this, label), v);
  }
  column->addLayout(facts);
  if (request.requiresManualAcknowledgement) {
    auto* warning = new QWidget(this);
    warning->setObjectName(QStringLiteral("rag_p2p_approval_location_warning"));
    warning->setAttribute(Qt::WA_StyledBackground, true);
    // The id selector keeps the background and the rounded corners on this box, so the label and
    // check box inside do not pick them up. It has to match the object name set above.
    warning->setStyleSheet(QStringLiteral("#rag_p2p_approval_location_warning{background:%1;border-radius:8px;}")
                               .arg(css(scheme.errorContainer)));
    auto* w = new QVBoxLayout(warning);
    w->addWidget(textLabel(text(this, "rag.p2p_approval.location_unknown_notice",
                                "当前无法可靠确定发送方或本机公网出口所在地区，因此不能自动批准。请仅在你确认本次传输符合所在地法规和组织要求时继续。"),
                           12, toQColor(scheme.onErrorContainer), 400, warning));
    acknowledgement_ = new QCheckBox(text(this, "rag.p2p_approval.location_unknown_ack",
                                          "我已了解位置无法确认的风险，并决定仅批准本次传输。"),
                                     warning);
    acknowledgement_->setObjectName(QStringLiteral("rag-p2p-approval-risk-acknowledgement"));
    w->addWidget(acknowledgement_);
    column->addWidget(warning);
  }
  column->addWidget(muted(this, text(this, "rag.p2p_approval.audit_notice", "批准或拒绝结果会与来源身份、文件摘要和检查结果一同写入本地审计。")));
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  deny_ = new QPushButton(text(this, "common.reject", "拒绝"), this);
  deny_->setObjectName(QStringLiteral("rag-p2p-approval-deny"));
  core::theme::setVariant(deny_, "variant", "text");
  // Closing the dialog without pressing either button also leaves the default choice_, so it
  // counts as a denial too.
  connect(deny_, &QPushButton::clicked, this, [this] {
    choice_ = {};
    reject();
  });
  approve_ = new QPushButton(text(this, "rag.p2p_approval.approve_once", "仅本次批准"), this);
  approve_->setObjectName(QStringLiteral("rag-p2p-approval-approve"));
  core::theme::setVariant(approve_, "variant", "filled");
  connect(approve_, &QPushButton::clicked, this, [this] {
    // The second value is true only if the check box exists and is ticked: a request without the
    // warning yields {true, false}, one with it {true, true}.
    choice_ = {true, acknowledgement_ && acknowledgement_->isChecked()};
    accept();
  });
  // With the warning shown, the button follows the check box both ways, so unticking disables it
  // again. Without the warning it is enabled from the start.
  if (acknowledgement_) {
    approve_->setEnabled(false);
    connect(acknowledgement_, &QCheckBox::toggled, approve_, &QPushButton::setEnabled);
  }
  buttons->addWidget(deny_);
  buttons->addWidget(approve_);
  column->addLayout(buttons);
  // The approval is asked for by the peer while the download waits: it comes over whatever the user
  // is doing.
  core::widgets::setDialogActionRole(approve_, core::widgets::DialogActionRole::approve);
  core::widgets::guardDialogKeys(this, {.unasked = true, .actions = {deny_, approve_}});
}

// The file name is taken by value so that it lives in the coroutine frame across the wait. The
// context widget is used only before the suspension and may be gone afterwards.
QCoro::Task<std::optional<LawfulUseDeclaration>> showP2PFileLawfulUseDialog(QWidget* context, QString fileName) {
  // The owning window can delete the dialog during the wait; QPointer then turns null instead of
  // dangling.
  QPointer<LawfulUseDialog> dialog = new LawfulUseDialog(fileName, context);
  dialog->open();
  (void)co_await core::widgets::dialogFinished(dialog.data());
  if (!dialog) co_return std::nullopt;
  // auto drops the reference that declaration() returns, so this is a copy that outlives the
  // dialog. deleteLater() postpones the deletion to the event loop, so a handler of the dialog
  // that is still running can return first.
  const auto declaration = dialog->declaration();
  dialog->deleteLater();
  co_return declaration;
}

// Works like the function above, with the request also copied into the frame. There is no separate
// "no answer" result: if the dialog vanishes, the caller gets a default choice, which it cannot
// tell from a pressed deny button.
QCoro::Task<TransferApprovalChoice> showP2PFileApprovalDialog(QWidget* context, QString fileName,
                                                              TransferApprovalRequest request) {
  QPointer<TransferApprovalDialog> dialog = new TransferApprovalDialog(fileName, request, context);
  dialog->open();
  (void)co_await core::widgets::dialogFinished(dialog.data());
  if (!dialog) co_return TransferApprovalChoice{};
  const TransferApprovalChoice choice = dialog->choice();
  dialog->deleteLater();
  co_return choice;
}

}  // namespace features::agent::conversation
