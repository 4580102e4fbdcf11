/*
 * Shows the relay nodes as rows and carries the user's add, switch and delete actions to the
 * node's endpoint service. Data comes in through p2pRelayEndpointsProvider: updateView watches it
 * and fills one RelayEndpointTile per endpoint id, so nothing here edits a row's data directly.
 * Switching goes through that provider's change, which shows the new value while it is written;
 * adding and deleting call the service and then ask the provider to read the list again. The
 * actions are coroutines that can outlive the panel, so they check a QPointer after a suspension
 * before touching it.
 */
#include "features/lan/presentation/widgets/relay_endpoints_panel.h"

#include "core/async/frame.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/services/public_failure.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/utils/text_rules.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/responsive_dialog.h"
#include "core/widgets/wrap_layout.h"
#include "features/lan/domain/p2p_providers.h"
#include "features/lan/presentation/lan_pickers.h"
#include "features/lan/presentation/widgets/lan_visuals.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::lan_sharing {

namespace {

using core::debug::MCPDebugKeys;
using core::theme::ThemeContextX;
using core::theme::toQColor;

// Both helpers look the colour up from the widget at each call and are passed on as functions, so
// badges and icons can ask again after a theme change instead of holding an old colour.
QColor relayNeutral(const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).neutral); }
QColor relayPrimary(const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primary); }


}  // namespace

// One relay: its source, whether it is on and its address, with a switch and a delete button.
class RelayEndpointTile final : public QWidget {
 public:
  // Builds the widgets once and leaves them without a layout or endpoint data; show must run
  // before the tile is usable. The handlers read endpoint_ when they fire, not when they are
  // connected, so they act on the endpoint shown last.
  explicit RelayEndpointTile(P2PRelayEndpointsPanel* panel) : QWidget(panel) {
    info_ = new QWidget(this);
    auto* infoColumn = new QVBoxLayout(info_);
    infoColumn->setContentsMargins(Insets::none);
    infoColumn->setSpacing(Spacing::xxs);
    auto* chips = new QWidget(info_);
    auto* flow = new core::widgets::WrapLayout(chips, 6, 2);
    flow->setContentsMargins(Insets::none);
    source_ = new LanBadge(QString(), relayPrimary, 140, chips);
    flow->addWidget(source_);
    state_ = new QLabel(chips);
    core::theme::setTextRole(state_, core::theme::TextRole::labelSmall);
    // paintState writes a fixed colour into the style sheet, so it has to run again on a theme
    // change as well as on a change of state.
    core::theme::onThemeChange(state_, [this] { paintState(); });
    flow->addWidget(state_);
    infoColumn->addWidget(chips);
    address_ = new core::widgets::ElidedText(QString(), info_);
    address_->setTextRole(core::theme::TextRole::bodySmall);
    // The font is copied after the text role is set, so it keeps the role's size and changes only
    // the family. The style hint lets Qt pick another fixed-width font where none is called
    // "monospace".
    QFont mono = address_->font();
    mono.setFamily(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    address_->setFont(mono);
    address_->setColorOf([](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurfaceVariant); });
    infoColumn->addWidget(address_);

    toggle_ = new LanSwitch(this, true);
    QPointer<P2PRelayEndpointsPanel> self(panel);
    toggle_->setWrite([this, self](bool value) {
      // setEnabled runs at once up to its first suspension, so the change has reached the store
      // before shownEnabled is asked below. The dropped task keeps running by itself. The panel is
      // checked again after the call, and the tile's own endpoint is the fallback when the store
      // lists no such id.
      if (!self) return;
      (void)self->setEnabled(endpoint_, value);
      // The list's store shows what the user set at once: the switch keeps it.
      if (self) toggle_->setShown(self->shownEnabled(endpoint_.id).value_or(endpoint_.enabled));
    });
    remove_ = core::widgets::themedIconButton(
        this, QString(), QStringLiteral("delete_outline"), 18,
        [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurfaceVariant); });
    connect(remove_, &QToolButton::clicked, this, [this, self] {
      if (self) self->deleteEndpoint(endpoint_);
    });
  }

  // Fills the tile for an endpoint and may be called any number of times; compact chooses the
  // arrangement and how many lines the address may take.
  void show(const P2PEndpoint& endpoint, bool compact) {
    // Object names depend on the id alone and are rewritten only when it changes. An empty object
    // name marks the first call, so the names are set even if the id equals that of the default
    // endpoint_.
    if (endpoint.id != endpoint_.id || objectName().isEmpty()) {
      setObjectName(QStringLiteral("p2p_relay_endpoint_") + MCPDebugKeys::slug(endpoint.id));
      toggle_->setObjectName(MCPDebugKeys::p2pRelayEndpointSwitch(endpoint.id));
      remove_->setObjectName(MCPDebugKeys::p2pRelayEndpointDelete(endpoint.id));
    }
    // Stored before paintState runs, because that reads the on/off state from endpoint_ and would
    // otherwise colour the new text by the previous endpoint.
    endpoint_ = endpoint;
    source_->setText(endpoint.source == P2PEndpointSource::server ? lanTr(this, "lan.relay_source_server", "服务端下发")
                                                                  : lanTr(this, "lan.relay_source_local", "本机配置"));
    state_->setText(endpoint.enabled ? lanTr(this, "common.enabled", "已启用") : lanTr(this, "common.disabled", "已停用"));
    paintState();
    address_->setText(endpoint.multiaddr);
    address_->setMaxLines(compact ? 6 : 4);
    toggle_->setAccessibleName(endpoint.multiaddr);
    toggle_->setShown(endpoint.enabled);
    core::widgets::setTipAndName(remove_, lanTr(this, "lan.relay_delete", "删除 Relay"));
    arrange(compact);
  }

 private:
  void paintState() {
    const bool on = endpoint_.enabled;
    state_->setStyleSheet(QStringLiteral("color: %1;").arg((on ? relayPrimary(state_) : relayNeutral(state_)).name()));
  }

  // Narrow, the actions go below the address; the same widgets take their new places.
  void arrange(bool compact) {
    // The first call always builds a layout, as there is none yet; later calls return here unless
    // the width class changed, so an ordinary refresh moves no widget.
    if (layout() != nullptr && compact == compact_) return;
    compact_ = compact;
    // Qt refuses a second layout on a widget that has one, so the old one must go first. Deleting
    // a layout does not delete the widgets it placed: they stay children of the tile and are added
    // again below.
    delete layout();
    if (compact) {
      auto* column = new QVBoxLayout(this);
      column->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::xs));
      column->addWidget(info_);
      auto* actions = new QHBoxLayout;
      actions->addStretch(1);
      actions->addWidget(toggle_);
      actions->addWidget(remove_);
      column->addLayout(actions);
    } else {
      auto* row = new QHBoxLayout(this);
      row->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::xs));
      row->setSpacing(Spacing::md);
      // Top alignment keeps the switch and the delete button level with the first line when a long
      // address wraps to several lines.
      row->addWidget(toggle_, 0, Qt::AlignTop);
      row->addWidget(info_, 1);
      row->addWidget(remove_, 0, Qt::AlignTop);
    }
  }

  // Copy of the endpoint shown last; the switch and delete handlers and paintState read it.
  P2PEndpoint endpoint_;
  QWidget* info_;
  LanBadge* source_;
  QLabel* state_;
  core::widgets::ElidedText* address_;
  LanSwitch* toggle_;
  QToolButton* remove_;
  bool compact_ = false;
};

// The row list tiles_ is initialised from rows_ in the class, so rows_ must stay declared before
// it. list_ starts without a parent and gets one when it is added to the frame's column below.
P2PRelayEndpointsPanel::P2PRelayEndpointsPanel(QWidget* parent)
    : ConsumerWidget(parent), list_(new QVBoxLayout), rowsBox_(new QWidget(this)), rows_(new QVBoxLayout(rowsBox_)) {
  setObjectName(QStringLiteral("p2p_relay_panel"));
  auto* frame = new QFrame(this);
  frame->setObjectName(QStringLiteral("p2p_relay_box"));
  core::widgets::styleBox(
      frame, QStringLiteral("lan_card"),
      [](const QWidget* w) { return lanAlpha(toQColor(ThemeContextX::scheme(w).surfaceContainerHighest), 0.28); },
      [](const QWidget*) { return QColor(Qt::transparent); }, 0, 10);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  outer->addWidget(frame);
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(Spacing::mdPlus, Spacing::sm, Spacing::sm, Spacing::md);
  column->setSpacing(Spacing::xs);
  auto* header = new QHBoxLayout;
  header->setSpacing(Spacing::sm);
  header->addWidget(lanIcon(frame, QStringLiteral("cable"), 16, relayNeutral));
  auto* title = new QLabel(frame);
  title->setObjectName(QStringLiteral("p2p_relay_panel_title"));
  core::theme::setTextRole(title, core::theme::TextRole::labelLarge);
  header->addWidget(title, 1);
  auto* add = core::widgets::themedIconButton(frame, QStringLiteral("p2p_relay_add_button"), QStringLiteral("add"), 20,
                                              relayPrimary);
  header->addWidget(add);
  column->addLayout(header);
  list_->setSpacing(Spacing::xs);
  column->addLayout(list_);
  // Makes one hidden message line, used for both the empty and the failed state; error selects its
  // object name and its colour. The text is left empty for the language callback below.
  const auto message = [frame](bool error) {
    auto* label = new core::widgets::ElidedText(QString(), frame);
    label->setObjectName(error ? QStringLiteral("p2p_relay_load_failed") : QStringLiteral("p2p_relay_empty"));
    label->setMaxLines(2);
    label->setTextRole(core::theme::TextRole::bodySmall);
    label->setColorOf([error](const QWidget* w) {
      const auto& s = ThemeContextX::statusVisual(w);
      return toQColor(error ? s.error : s.neutral);
    });
    label->hide();
    return label;
  };
  // Kept as typed locals besides the members because empty_ and failed_ are plain QWidget
  // pointers, on which the language callback could not set a text.
  auto* empty = message(false);
  auto* failed = message(true);
  empty_ = empty;
  failed_ = failed;
  busy_ = thinBusyBar(frame);
  list_->addWidget(empty_);
  list_->addWidget(failed_);
  list_->addWidget(busy_);
  rows_->setContentsMargins(Insets::none);
  rows_->setSpacing(Spacing::xs);
  rowsBox_->hide();
  list_->addWidget(rowsBox_);
  connect(add, &QToolButton::clicked, this, [this] { showAddRelayDialog(); });
  // Covers only the panel's fixed texts. The texts in the rows are set by the tiles' show, which
  // updateView calls again when the language changes.
  core::i18n::followTexts(this, [this, title, add, empty, failed](const auto&) {
    title->setText(lanTr(this, "lan.relay_nodes", "Relay 节点"));
    core::widgets::setTipAndName(add, lanTr(this, "lan.relay_add", "添加 Relay"));
    empty->setText(lanTr(this, "lan.relay_empty", "尚未配置 Relay 节点"));
    failed->setText(lanTr(this, "lan.relay_load_failed", "Relay 节点读取失败"));
  });
}

void P2PRelayEndpointsPanel::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  // Only crossing the compact limit matters to the rows, so other width changes cost nothing. The
  // tiles are not touched here: the scheduled updateView hands them the new compact_.
  const bool compact = core::layout::AppBoxConstraintsX::isCompact(event->size().width());
  if (compact != compact_) {
    compact_ = compact;
    scheduleUpdate();
  }
}

// The language provider is watched for its side effect alone: a change runs this again and so
// renews the texts in the rows.
void P2PRelayEndpointsPanel::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  const auto value = watch(p2pRelayEndpointsProvider);
  const bool loaded = value.hasValue();
  // An error counts as failed only with no value at hand and no read under way, so a retry after a
  // failure shows the busy bar. Exactly one of the four widgets below is visible: a loaded list of
  // 0 shows the empty line, a loaded list of 2 shows the rows.
  const bool failed = !loaded && value.hasError() && !value.isLoading();
  const QList<P2PEndpoint> endpoints = loaded ? value.requireValue() : QList<P2PEndpoint>();
  empty_->setVisible(loaded && endpoints.isEmpty());
  failed_->setVisible(failed);
  busy_->setVisible(!loaded && !failed);
  rowsBox_->setVisible(loaded && !endpoints.isEmpty());
  if (!loaded) return;
  // The endpoint id is the key that ties a tile to its entry, so ids have to be unique in the
  // list. The second function builds a bare tile, the third fills it with the data and the current
  // width class.
  tiles_.sync(
      endpoints, [](const P2PEndpoint& e) { return e.id; }, [this](const P2PEndpoint&) { return new RelayEndpointTile(this); },
      [this](RelayEndpointTile& tile, const P2PEndpoint& e) { tile.show(e, compact_); });
}

// Opens the dialog and waits until it is finished; the outcome is not used, because the save
// button's handler does the saving, the re-read and the error message while the dialog is still
// open.
QCoro::Task<void> P2PRelayEndpointsPanel::showAddRelayDialog() {
  QPointer<P2PRelayEndpointsPanel> self(this);
  auto* container = scope();
  if (container == nullptr) co_return;
  auto service = container->read(p2pEndpointServiceProvider);
  // The inputs are made without a parent; adding them to the form's layout makes them children of
  // form, which is handed to the dialog as its content.
  auto* field = new QPlainTextEdit;
  field->setObjectName(QStringLiteral("p2p_relay_address_field"));
  field->setAccessibleName(QStringLiteral("Multiaddr"));  // visible-text-ok: protocol term
  field->setPlaceholderText(QStringLiteral("/ip4/127.0.0.1/tcp/4001/p2p/..."));  // visible-text-ok: address example
  // A plain text edit would otherwise insert a tab character, and keyboard users could not leave
  // the field for the buttons.
  field->setTabChangesFocus(true);
  // Room for three text lines plus 16 pixels: with a line spacing of 17 the field is 67 pixels
  // high.
  field->setFixedHeight(field->fontMetrics().lineSpacing() * 3 + 16);
  auto* caption = new QLabel(QStringLiteral("Multiaddr"));  // visible-text-ok: protocol term
  core::theme::setTextRole(caption, core::theme::TextRole::labelMedium);
  auto* error = new QLabel;
  error->setObjectName(QStringLiteral("p2p_relay_address_error"));
  error->hide();
  core::theme::setTextRole(error, core::theme::TextRole::bodySmall);
  core::theme::setVariant(error, "tone", "error");
  auto* form = new QWidget;
  auto* column = new QVBoxLayout(form);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::sm);
  column->addWidget(caption);
  column->addWidget(field);
  column->addWidget(error);
  form->setMaximumHeight(core::widgets::responsiveDialogMaxHeight(this, 260, 260));

  auto* cancel = new QPushButton(lanTr(this, "common.cancel", "取消"));
  cancel->setObjectName(QStringLiteral("p2p_relay_cancel_button"));
  cancel->setProperty("variant", QStringLiteral("text"));
  // Push buttons in a dialog are auto-default, so Return could trigger one that the user did not
  // choose.
  cancel->setAutoDefault(false);
  auto* save = new QPushButton(lanTr(this, "common.save", "保存"));
  save->setObjectName(QStringLiteral("p2p_relay_save_button"));
  save->setProperty("variant", QStringLiteral("filled"));
  save->setAutoDefault(false);
  const QString title = lanTr(this, "lan.relay_add_title", "添加 Relay 节点");
  core::widgets::ResponsiveDialog::Options options;
  options.title = core::widgets::dialogTitleRow(QString(), title);
  options.content = form;
  options.actions = {cancel, save};
  options.semanticLabel = title;
  options.barrierDismissible = true;
  auto* dialog = new core::widgets::ResponsiveDialog(this, std::move(options));
  dialog->setObjectName(QStringLiteral("p2p_relay_add_dialog"));
  // The dialog deletes itself on closing, which is why guard below is a QPointer.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  core::widgets::shareScope(dialog, this);
  QPointer<core::widgets::ResponsiveDialog> guard(dialog);
  connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->reject(); });
  // The dialog is the context object, so the connection ends with it and the raw field and error
  // pointers cannot be used after their widgets are gone. The service is captured as a shared
  // pointer and stays alive for the call.
  connect(save, &QPushButton::clicked, dialog, [self, guard, field, error, service, container] {
    const QString address = core::utils::trimmed(field->toPlainText());
    // Only an empty address is refused here. Any other text goes to the service, and its refusal
    // comes back as the failure below.
    if (address.isEmpty()) {
      error->setText(lanTr(guard, "lan.relay_address_required", "请输入 Relay 节点地址"));
      error->show();
      return;
    }
    // Clears the message of an earlier empty attempt. The coroutine below has parameters instead
    // of captures: parameters are copied into its frame, while captures would live in the lambda
    // object, which may be gone when the coroutine resumes.
    error->hide();
    // The frame holds the dialog open until the answer; the list is read again whoever is left.
    (void)guard->runSave<void>(
        core::async::bindFrame(
            [](core::state::ProviderContainer* container, std::weak_ptr<const bool> scope,
               std::shared_ptr<P2PEndpointGateway> service, P2PEndpoint endpoint) -> QCoro::Task<void> {
              (void)co_await service->upsertEndpoint(std::move(endpoint));
              // The container may have been destroyed during the write, so its raw pointer is used
              // only if the liveness flag still exists and is true. The panel is not needed: the
              // list is read again even if it is gone. A write that throws never gets here.
              if (const auto live = scope.lock(); live && *live) (void)container->read(p2pRelayEndpointsProvider.notifier()).read();
            },
            container, container->liveness(), service, P2PEndpoint::newLocalRelay(address)),
        [guard] { guard->accept(); },
        [self](std::exception_ptr failure) {
          // The error is shown through the panel's feedback, so nothing is told once the panel is
          // gone. The dialog is not accepted on this path; only the success callback does that.
          if (!self) return;
          if (auto* feedback = lanFeedback(self)) {
            const LanFeedbackFailure told = lanFeedbackFailure(self, failure);
            feedback->error(told.form, lanTr(self, "lan.relay_save_failed", "保存 Relay 失败：{error}",
                                             {{"error", told.text}}));
          }
        });
  });
  dialog->open();
  field->setFocus(Qt::OtherFocusReason);
  (void)co_await core::widgets::dialogFinished(dialog);
}

// The endpoint is taken by value because the coroutine may still need it after the caller's tile
// shows another one or is deleted.
QCoro::Task<void> P2PRelayEndpointsPanel::setEnabled(P2PEndpoint endpoint, bool enabled) {
  QPointer<P2PRelayEndpointsPanel> self(this);
  auto* container = scope();
  if (container == nullptr) co_return;
  const QString id = endpoint.id;
  // The edit finds its entry by id in whatever list the store passes in, not by position. If the
  // id is no longer listed, it changes nothing.
  auto task = container->read(p2pRelayEndpointsProvider.notifier()).change([id, enabled](QList<P2PEndpoint>& endpoints) {
    for (auto& e : endpoints) {
      if (e.id == id) e.enabled = enabled;
    }
  });
  // The store reads the list again after its writes; the switch follows it.
  const auto change = co_await std::move(task);
  // Ends silently when the panel is gone, a newer change has taken over, the write succeeded, or
  // the record itself is gone. Success needs no message because the switch already shows the
  // value.
  if (!self || !change.newest || change.saved() || change.refusal == core::state::RecordRefusal::gone) co_return;
  auto* feedback = lanFeedback(self);
  if (feedback == nullptr) co_return;
  // Here the node agent answered but holds another value, so the user gets a warning. The refusals
  // left after this are reported as errors with their cause.
  if (change.refusal == core::state::RecordRefusal::keptOther) {
    feedback->warning(lanTr(self, "lan.relay_kept_other", "节点代理保存的中继开关与所选的不同，页面显示节点代理保存的设置"));
    co_return;
  }
  const LanFeedbackFailure told = lanFeedbackFailure(self, change.error);
  feedback->error(told.form, lanTr(self, "lan.relay_update_failed", "更新 Relay 失败：{error}", {{"error", told.text}}));
}

// Reads without watching, for use inside a switch's handler. No scope, no list yet and an unlisted
// id all give nullopt, which the tile replaces with its own last known state.
std::optional<bool> P2PRelayEndpointsPanel::shownEnabled(const QString& id) {
  auto* container = scope();
  if (container == nullptr) return std::nullopt;
  const auto endpoints = container->read(p2pRelayEndpointsProvider);
  const auto& listed = endpoints.valueOrNone();
  if (!listed) return std::nullopt;
  for (const auto& e : *listed) {
    if (e.id == id) return e.enabled;
  }
  return std::nullopt;
}

// The endpoint is a copy, since the list may refresh while the question is open and the tile that
// asked may then hold another endpoint or be deleted.
QCoro::Task<void> P2PRelayEndpointsPanel::deleteEndpoint(P2PEndpoint endpoint) {
  QPointer<P2PRelayEndpointsPanel> self(this);
  core::widgets::AppDialog::DangerOptions danger;
  danger.confirmLabel = lanTr(this, "lan.relay_delete", "删除 Relay");
  danger.cancelLabel = lanTr(this, "common.cancel", "取消");
  auto* dialog = core::widgets::AppDialog::confirmDanger(
      this, lanTr(this, "lan.relay_delete_title", "删除 Relay"),
      lanTr(this, "lan.relay_delete_message", "确定要删除这个 Relay 节点吗？\n\n{address}", {{"address", endpoint.multiaddr}}),
      danger);
  const auto confirmed = co_await core::widgets::AppDialog::result(dialog);
  // Only an explicit yes goes on. The panel is checked first because it can be destroyed while the
  // dialog waits, and the scope is looked up afresh afterwards.
  if (!self || confirmed != true) co_return;
  auto* container = self->scope();
  if (container == nullptr) co_return;
  auto service = container->read(p2pEndpointServiceProvider);
  try {
    co_await service->deleteEndpoint(endpoint.id);
  } catch (...) {
    // The exception is kept as a pointer so that lanFeedbackFailure can turn it into text. The
    // failure path returns without reading the list, and the row simply stays, as nothing removed
    // it beforehand.
    const auto failure = std::current_exception();
    if (self) {
      if (auto* feedback = lanFeedback(self)) {
        const LanFeedbackFailure told = lanFeedbackFailure(self, failure);
        feedback->error(told.form, lanTr(self, "lan.relay_delete_failed", "删除 Relay 失败：{error}",
                              {{"error", told.text}}));
      }
    }
    co_return;
  }
  // The row disappears only through this new read of the list. The panel and its scope are checked
  // again because the delete call was another suspension.
  if (self && self->scope()) (void)self->scope()->read(p2pRelayEndpointsProvider.notifier()).read();
}

}  // namespace features::lan_sharing
