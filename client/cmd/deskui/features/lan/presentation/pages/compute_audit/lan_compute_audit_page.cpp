/*
 * Lists past compute executions with search and an outcome filter, and shows one record in full,
 * beside the list when the page is wide and on a page of its own when it is narrow. Typing,
 * choosing a filter, tapping a tile in the wide layout or crossing the width limit just stores a
 * field and calls scheduleUpdate; updateView then derives the list, footer and side pane from
 * those fields and lanComputeAuditProvider. Refresh and load more go to that provider's notifier,
 * and their result comes back through the same updateView. Tiles are kept per execution id and
 * updated in place, while a detail is built from one copied record and replaced when that record
 * differs. The constructors create all fixed widgets and layouts, which updateView takes for
 * granted.
 */
#include "features/lan/presentation/pages/compute_audit/lan_compute_audit_page.h"
#include "core/theme/spacing.h"
#include "core/widgets/plain_text.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/file/format_utils.h"
#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/pointer_tap.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/keep_place.h"
#include "core/widgets/keyed_rows.h"
#include "features/lan/domain/compute_providers.h"
#include "features/lan/presentation/lan_navigation.h"
#include "features/lan/presentation/lan_pickers.h"
#include "features/lan/presentation/widgets/lan_visuals.h"

#include <QAction>
#include <QButtonGroup>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::lan_sharing {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// Handed to buttons and labels as a function instead of a finished colour, so that the colour is
// looked up from the scheme of the widget it is asked for.
QColor auditVariant(const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurfaceVariant); }

// The switch has no default, so a compiler can warn when a new enumerator is not handled. A value
// that matches no returning case falls through to the unverified text, never to valid.
QString auditVerificationLabel(const QWidget* c, LanComputeReceiptVerification v) {
  switch (v) {
    case LanComputeReceiptVerification::providerSignatureValid:
      return lanTr(c, "lan.compute_audit.signature_valid", "签名有效");
    case LanComputeReceiptVerification::providerSignatureInvalid:
      return lanTr(c, "lan.compute_audit.signature_invalid", "签名无效");
    case LanComputeReceiptVerification::unknown:
      break;
  }
  return lanTr(c, "lan.compute_audit.signature_unknown", "未验证");
}

// Same shape as auditVerificationLabel: what is not known to be valid or invalid gets the neutral
// outline colour, so an unchecked receipt does not look like a failed one.
QColor verificationColor(const QWidget* w, LanComputeReceiptVerification v) {
  const auto& s = ThemeContextX::scheme(w);
  switch (v) {
    case LanComputeReceiptVerification::providerSignatureValid:
      return toQColor(s.primary);
    case LanComputeReceiptVerification::providerSignatureInvalid:
      return toQColor(s.error);
    case LanComputeReceiptVerification::unknown:
      break;
  }
  return toQColor(s.outline);
}

// Sets background and glyph together because both come from the same container and on-container
// pair; changing one alone would lose the contrast. The label is repainted from here on a theme
// change and when a tile's outcome changes.
void paintOutcome(QLabel* avatar, bool succeeded) {
  const auto& s = ThemeContextX::scheme(avatar);
  // A radius of 18 is half of the 36 pixel side fixed in outcomeAvatar, which makes the square
  // label a circle. Changing the size means changing the radius too.
  avatar->setStyleSheet(QStringLiteral("background: %1; border-radius: 18px;")
                            .arg(toQColor(succeeded ? s.primaryContainer : s.errorContainer).name(QColor::HexArgb)));
  // The glyph is rendered for the label's device pixel ratio so that it stays sharp on scaled
  // screens; at a ratio of 2 a 20 pixel glyph needs 40 physical pixels.
  avatar->setPixmap(core::theme::MaterialIcons::pixmap(succeeded ? QStringLiteral("check") : QStringLiteral("close"), 20,
                                                       toQColor(succeeded ? s.onPrimaryContainer : s.onErrorContainer),
                                                       avatar->devicePixelRatioF()));
}

// Succeeded is read again on every theme change.
QLabel* outcomeAvatar(QWidget* parent, const bool* succeeded) {
  auto* avatar = new QLabel(parent);
  avatar->setFixedSize(36, 36);
  avatar->setAlignment(Qt::AlignCenter);
  // The callback keeps the bare pointer, so the flag must live as long as the label. Both callers
  // meet this by passing a field of the widget that is also the label's parent.
  core::theme::onThemeChange(avatar, [avatar, succeeded] { paintOutcome(avatar, *succeeded); });
  return avatar;
}

// A label and its selectable value; stacked below a width of 280.
// Hashes and ids have no spaces to wrap at: a zero-width space every 16 characters of a long run
// lets them wrap inside the side pane instead of widening it. Only the shown text; copies are raw.
QString auditBreakable(const QString& value) {
  QString out;
  out.reserve(value.size() + value.size() / 16);
  // Counts the characters since the last space or inserted break. The break goes in before the
  // 17th character, which then counts as the first of the next run: a run of 40 is split 16, 16
  // and 8, and a run of exactly 16 is left alone. Ordinary words are too short to be touched.
  int run = 0;
  for (const QChar c : value) {
    run = c.isSpace() ? 0 : run + 1;
    if (run > 16) {
      out.append(QChar(0x200B));
      run = 1;
    }
    out.append(c);
  }
  return out;
}

// One line of a detail section. The widgets are created once and arrange() only moves them between
// a side-by-side and a stacked layout. value_ keeps the raw string, since the text in the label
// may hold inserted breaks or a dash in place of an empty value.
class AuditDetailRow final : public QWidget {
 public:
  AuditDetailRow(const QString& label, const QString& value, std::function<QColor(const QWidget*)> color, bool copyable,
                 QWidget* parent)
      : QWidget(parent), value_(value) {
    setObjectName(QStringLiteral("lan_audit_detail_row"));
    name_ = core::widgets::plainLabel(label, this);
    core::theme::setTextRole(name_, core::theme::TextRole::bodySmall);
    name_->setWordWrap(true);
    text_ = core::widgets::plainLabel(value.isEmpty() ? QStringLiteral("—") : auditBreakable(value), this);
    text_->setWordWrap(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    core::theme::setTextRole(text_, core::theme::TextRole::bodySmall);
    QFont f = text_->font();
    f.setWeight(QFont::Medium);
    text_->setFont(f);
    // An empty function means that the row keeps its normal text colour. Otherwise the function is
    // asked again on a theme change, because a style sheet holds a fixed colour.
    if (color) {
      core::theme::onThemeChange(text_, [this, color] { text_->setStyleSheet(QStringLiteral("color: %1;").arg(color(text_).name())); });
    }
    // Without this copy_ stays null, which arrange() checks before it places the button.
    if (copyable) {
      copy_ = core::widgets::themedIconButton(this, QStringLiteral("lan_audit_copy"), QStringLiteral("content_copy"),
                                              18, auditVariant);
      core::widgets::setTipAndName(copy_, lanTr(this, "lan.compute_audit.copy", "复制"));
      // An empty value shows a dash, and the button is disabled so that a click cannot replace the
      // clipboard with nothing.
      copy_->setEnabled(!value.isEmpty());
      connect(copy_, &QToolButton::clicked, this, [this] { QGuiApplication::clipboard()->setText(value_); });
    }
    arrange();
  }

 protected:
  // The layout is rebuilt only when the width crosses 280, not on each resize: going from 300 to
  // 279 stacks the row, going on to 250 changes nothing, and 280 puts it side by side again.
  // narrow_ starts false, in line with the arrange() call in the constructor.
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    const bool narrow = event->size().width() < 280;
    if (narrow != narrow_) {
      narrow_ = narrow;
      arrange();
    }
  }

 private:
  void arrange() {
    // A widget can have just one layout, and a new one is not installed while the old one exists,
    // so the old one has to go first. Deleting a layout also deletes its nested layouts but not
    // the widgets in it; they stay children of this row and are placed again below.
    delete layout();
    if (narrow_) {
      auto* column = new QVBoxLayout(this);
      column->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::xs));
      column->setSpacing(Spacing::xxs);
      column->addWidget(name_);
      auto* valueRow = new QHBoxLayout;
      valueRow->addWidget(text_, 1);
      if (copy_) valueRow->addWidget(copy_);
      column->addLayout(valueRow);
      // The alignment follows the layout: left under the name when stacked, right against the edge
      // when side by side. It has to be set in both branches because the label is reused.
      text_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    } else {
      auto* row = new QHBoxLayout(this);
      row->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::xs));
      row->setSpacing(Spacing::lg);
      // The stretch factors give the name two fifths and the value three fifths of the width left
      // after the spacing and the copy button.
      row->addWidget(name_, 2);
      row->addWidget(text_, 3);
      if (copy_) row->addWidget(copy_);
      text_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
  }

  QString value_;
  QLabel* name_;
  QLabel* text_;
  QToolButton* copy_ = nullptr;
  bool narrow_ = false;
};

// Puts the rows into a titled card in list order and takes them over: they arrive as children of
// the detail widget and become children of the card, so they are deleted with it. The list must
// hold no null, since each entry is used without a check.
QWidget* detailSection(QWidget* parent, const QString& title, const QList<QWidget*>& rows) {
  auto* card = new QFrame(parent);
  card->setObjectName(QStringLiteral("lan_audit_section"));
  core::widgets::styleBox(
      card, QStringLiteral("lan_card"),
      [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).surfaceContainerLow); },
      [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).outlineVariant); }, 1, 12);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(Insets::all(Spacing::lg));
  column->setSpacing(Spacing::xs);
  auto* heading = core::widgets::plainLabel(title, card);
  core::theme::setTextRole(heading, core::theme::TextRole::titleSmall);
  column->addWidget(heading);
  auto* divider = new QFrame(card);
  divider->setFrameShape(QFrame::HLine);
  core::theme::setVariant(divider, "surface", "divider");
  column->addWidget(divider);
  for (auto* r : rows) {
    r->setParent(card);
    column->addWidget(r);
  }
  return card;
}

}  // namespace

// One record of the list, made once per execution id and set from the record on every change.
class AuditRecordTile final : public QFrame {
 public:
  // The tile is created empty: showRecord has to be called to give it texts and state. The
  // callback is fixed for the tile's lifetime, which works because a tile belongs to one execution
  // id.
  AuditRecordTile(const QString& executionId, std::function<void()> onTap, QWidget* parent)
      : QFrame(parent), onTap_(std::move(onTap)) {
    // Has to come before the frame is painted, because paintFrame builds its style selector from
    // objectName().
    setObjectName(core::debug::MCPDebugKeys::lanComputeAuditRecord(executionId));
    // Read as an item of the list that a screen reader opens as the tap does.
    core::widgets::setAccessiblePress(
        this,
        [this] {
          if (onTap_) onTap_();
        },
        QAccessible::ListItem);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    core::theme::onThemeChange(this, [this] { paintFrame(); });
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
    row->setSpacing(Spacing::lg);
    // The avatar reads succeeded_ through this pointer, so showRecord must update the field before
    // it repaints.
    avatar_ = outcomeAvatar(this, &succeeded_);
    row->addWidget(avatar_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(Spacing::xxs);
    title_ = new core::widgets::ElidedText(QString(), this);
    title_->setMaxLines(1);
    title_->setTextRole(core::theme::TextRole::titleSmall);
    sub_ = new core::widgets::ElidedText(QString(), this);
    sub_->setMaxLines(2);
    sub_->setTextRole(core::theme::TextRole::bodySmall);
    sub_->setColorOf(auditVariant);
    texts->addWidget(title_);
    texts->addWidget(sub_);
    row->addLayout(texts, 1);
    // The colour is computed from verification_ when the icon is painted, not fixed here. The
    // starting icon matches the field's starting value, unknown.
    shield_ = lanIcon(this, QStringLiteral("gpp_maybe"), 22, [this](const QWidget* w) { return verificationColor(w, verification_); });
    shield_->setObjectName(QStringLiteral("lan_audit_verdict"));
    // The icon has to receive mouse events itself, or hovering would reach the tile below and the
    // icon's own tooltip would not appear.
    shield_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    row->addWidget(shield_, 0, Qt::AlignTop);
  }

  // Brings the tile in line with a record and can be called any number of times. Selection,
  // outcome and verification are compared with the stored fields first, so an update that changes
  // nothing does not set style sheets and pixmaps again for each tile.
  void showRecord(const LanComputeReceiptAuditRecord& r, bool selected) {
    // Records without a model id are titled by their plugin id; the accessible name uses the same
    // text.
    const QString title = r.modelId.isEmpty() ? r.pluginId : r.modelId;
    if (accessibleName() != title) setAccessibleName(title);
    if (selected != selected_) {
      selected_ = selected;
      paintFrame();
    }
    if (r.succeeded != succeeded_) {
      succeeded_ = r.succeeded;
      paintOutcome(avatar_, succeeded_);
    }
    title_->setText(title);
    const QString line1 = auditShortId(r.consumerNodeId) + QStringLiteral(" → ") + auditShortId(r.providerNodeId);
    const QString line2 = formatAuditTime(r.completedAtUnixMs) + QStringLiteral(" · ") + QString::number(r.durationMs()) +
                          QStringLiteral(" ms · ") + core::file::formatBytes(r.requestBytes) + QStringLiteral(" / ") +
                          core::file::formatBytes(r.responseBytes);
    // The line break splits the text into the two lines that sub_ allows: consumer and provider
    // above; time, duration and the request and response sizes below.
    sub_->setText(line1 + u'\n' + line2);
    QString icon = QStringLiteral("gpp_maybe");
    QString tip = lanTr(this, "lan.compute_audit.signature_unknown", "Provider 签名未验证");
    if (r.verification == LanComputeReceiptVerification::providerSignatureValid) {
      icon = QStringLiteral("verified_user");
      tip = lanTr(this, "lan.compute_audit.signature_valid", "Provider 签名有效");
    } else if (r.verification == LanComputeReceiptVerification::providerSignatureInvalid) {
      icon = QStringLiteral("gpp_bad");
      tip = lanTr(this, "lan.compute_audit.signature_not_valid", "Provider 签名未通过验证");
    }
    if (r.verification != verification_ || shield_->iconName() != icon) {
      // Stored before the icon is set, since the icon's colour function reads this field and would
      // otherwise paint the new icon in the old colour.
      verification_ = r.verification;
      shield_->setIcon(icon);
    }
    shield_->setToolTip(core::widgets::plainToolTip(tip));
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    // PointerTap decides whether a press and the following release make a tap. An event it does
    // not accept, or one on a tile without a callback, goes on to the base class.
    if (!onTap_ || !pointer_.press(*this, *event)) QFrame::mousePressEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (!onTap_ || !pointer_.release(*this, *event)) {
      QFrame::mouseReleaseEvent(event);
      return;
    }
    // Last statement on purpose: the callback can change the selection or open another page, so
    // nothing after it should rely on the tile's state.
    onTap_();
  }
  void keyPressEvent(QKeyEvent* event) override {
    // Return, the keypad's Enter and Space do the same as a tap, so the list can be used from the
    // keyboard. Other keys go to the base class, which lets a parent handle them.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && onTap_) {
      onTap_();
      return;
    }
    QFrame::keyPressEvent(event);
  }

 private:
  void paintFrame() {
    const auto& s = ThemeContextX::scheme(this);
    QColor tint = toQColor(s.primary);
    // The primary colour at 12 percent marks the selected tile and at 4 percent the others. The
    // alpha survives only because the colour is written with HexArgb; the plain name would drop it
    // and give a solid fill.
    tint.setAlphaF(selected_ ? 0.12 : 0.04);
    // The selector names this one object. A bare QFrame rule would also match the labels inside,
    // since QLabel derives from QFrame, and draw a border around each of them.
    setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                      .arg(objectName(), tint.name(QColor::HexArgb),
                           toQColor(selected_ ? s.primary : s.outlineVariant).name(QColor::HexArgb)));
  }

  std::function<void()> onTap_;
  core::widgets::PointerTap pointer_;
  bool selected_ = false;
  bool succeeded_ = false;
  LanComputeReceiptVerification verification_ = LanComputeReceiptVerification::unknown;
  QLabel* avatar_;
  core::widgets::ElidedText* title_;
  core::widgets::ElidedText* sub_;
  core::widgets::ThemedIcon* shield_;
};

namespace {

// Shared by the list, the side pane and the detail page. With a resizable widget the content takes
// the viewport's width and scrolls vertically; the viewport paints no background, so what lies
// behind it shows through.
QScrollArea* auditScroll(QWidget* parent) {
  auto* s = new QScrollArea(parent);
  s->setFrameShape(QFrame::NoFrame);
  s->setWidgetResizable(true);
  s->viewport()->setAutoFillBackground(false);
  // The content follows the pane's width; long values wrap instead.
  s->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  return s;
}

}  // namespace

// Builds the whole view once from its own copy of the record. There is no setter: to show another
// or a changed record the owner creates a new instance, which is why both pages compare records
// before they rebuild.
LanComputeAuditDetail::LanComputeAuditDetail(LanComputeReceiptAuditRecord record, QWidget* parent)
    : QWidget(parent), record_(std::move(record)) {
  setObjectName(QStringLiteral("lan_compute_audit_detail"));
  // Refers to the member, because the parameter has already been moved from. The avatar below also
  // points into record_, so the field must not be replaced by one with a shorter life.
  const auto& r = record_;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::all(Spacing::lg));
  column->setSpacing(Spacing::none);
  auto* header = new QHBoxLayout;
  header->setSpacing(Spacing::lg);
  header->addWidget(outcomeAvatar(this, &record_.succeeded));
  auto* headerTexts = new QVBoxLayout;
  auto* outcome = core::widgets::plainLabel(r.succeeded ? lanTr(this, "lan.compute_audit.execution_succeeded", "执行成功")
                                         : lanTr(this, "lan.compute_audit.execution_failed", "执行失败"),
                             this);
  core::theme::setTextRole(outcome, core::theme::TextRole::titleMedium);
  auto* model = new core::widgets::ElidedText(r.modelId.isEmpty() ? r.pluginId : r.modelId, this);
  model->setObjectName(QStringLiteral("lan_audit_detail_model"));
  model->setMaxLines(2);
  model->setColorOf(auditVariant);
  headerTexts->addWidget(outcome);
  headerTexts->addWidget(model);
  header->addLayout(headerTexts, 1);
  column->addLayout(header);
  column->addSpacing(12);
  // Rows are first made as children of this widget, which lets them look up texts and theme;
  // detailSection then moves them into its card. Copying is off unless asked for, and is turned on
  // for ids and digests.
  const auto row = [this](const QString& label, const QString& value, bool copyable = false,
                          std::function<QColor(const QWidget*)> color = {}) -> QWidget* {
    return new AuditDetailRow(label, value, std::move(color), copyable, this);
  };
  QList<QWidget*> result{
      row(lanTr(this, "lan.compute_audit.completed_at", "完成时间"), formatAuditTime(r.completedAtUnixMs, true)),
      row(lanTr(this, "lan.compute_audit.duration", "执行耗时"), QString::number(r.durationMs()) + QStringLiteral(" ms")),
      row(lanTr(this, "lan.compute_audit.transfer_size", "请求 / 响应"),
          core::file::formatBytes(r.requestBytes) + QStringLiteral(" / ") + core::file::formatBytes(r.responseBytes))};
  // Optional fields add a row only when they are filled, here and for revision, precision,
  // quantization, runtime and the model digest. Other empty values keep their row and show a dash.
  if (!r.failureCode.isEmpty()) result.append(row(lanTr(this, "lan.compute_audit.failure_code", "失败代码"), r.failureCode));
  result.append(row(lanTr(this, "lan.compute_audit.recorded_at", "本地记录时间"), formatAuditTime(r.recordedAtUnixMs, true)));
  column->addWidget(detailSection(this, lanTr(this, "lan.compute_audit.result_section", "执行结果"), result));
  column->addSpacing(12);
  column->addWidget(detailSection(
      this, lanTr(this, "lan.compute_audit.identity_section", "执行身份"),
      {row(QStringLiteral("Execution ID"), r.executionId, true),  // visible-text-ok: protocol field name
       row(QStringLiteral("Reservation ID"), r.reservationId, true),  // visible-text-ok: protocol field name
       row(QStringLiteral("Space ID"), r.spaceId, true),  // visible-text-ok: protocol field name
       row(lanTr(this, "lan.compute_audit.consumer_uid", "Consumer UID"), r.consumerUid, true),
       row(lanTr(this, "lan.compute_audit.consumer_node", "Consumer Node ID"), r.consumerNodeId, true),
       row(lanTr(this, "lan.compute_audit.provider_node", "Provider Node ID"), r.providerNodeId, true)}));
  column->addSpacing(12);
  QList<QWidget*> runtime{row(lanTr(this, "lan.compute_audit.worker_type", "Worker 类型"), auditWorkerTypeLabel(r.workerTypeName)),
                          row(QStringLiteral("Plugin ID"), r.pluginId, true),  // visible-text-ok: protocol field name
                          row(QStringLiteral("Instance ID"), r.instanceId, true),  // visible-text-ok: protocol field name
                          row(QStringLiteral("Model ID"), r.modelId, true)};  // visible-text-ok: protocol field name
  if (!r.revision.isEmpty()) runtime.append(row(QStringLiteral("Revision"), r.revision));  // visible-text-ok: protocol field name
  if (!r.precision.isEmpty()) runtime.append(row(QStringLiteral("Precision"), r.precision));  // visible-text-ok: protocol field name
  if (!r.quantization.isEmpty()) runtime.append(row(QStringLiteral("Quantization"), r.quantization));  // visible-text-ok: protocol field name
  if (!r.runtime.isEmpty()) {
    // The version is shown only together with a runtime name: name "abc" and version "1.2" give
    // "abc 1.2", and a version without a name gives no row.
    QStringList parts{r.runtime};
    if (!r.runtimeVersion.isEmpty()) parts.append(r.runtimeVersion);
    runtime.append(row(QStringLiteral("Runtime"), parts.join(u' ')));  // visible-text-ok: protocol field name
  }
  runtime.append(row(QStringLiteral("Replica ID"), r.replicaId, true));  // visible-text-ok: protocol field name
  runtime.append(row(lanTr(this, "lan.compute_audit.devices", "执行设备"),
                     r.deviceIds.isEmpty() ? QStringLiteral("—") : r.deviceIds.join(QStringLiteral(", "))));
  column->addWidget(detailSection(this, lanTr(this, "lan.compute_audit.runtime_section", "模型与运行实例"), runtime));
  column->addSpacing(12);
  // Copied so that the colour function kept by the row holds a plain value and no reference to a
  // local or to the record.
  const auto verification = r.verification;
  QList<QWidget*> integrity{
      row(lanTr(this, "lan.compute_audit.signature_status", "Provider 公钥签名"), auditVerificationLabel(this, r.verification), false,
          [verification](const QWidget* w) { return verificationColor(w, verification); }),
      row(lanTr(this, "lan.compute_audit.signature_algorithm", "签名算法"),
          r.providerSignatureAlgorithm.isEmpty() ? QStringLiteral("—") : r.providerSignatureAlgorithm),
      row(lanTr(this, "lan.compute_audit.certificate_fingerprint", "证书 SHA-256"), auditHex(r.providerCertificateSha256), true),
      row(lanTr(this, "lan.compute_audit.request_digest", "请求 SHA-256"), auditHex(r.requestSha256), true),
      row(lanTr(this, "lan.compute_audit.response_digest", "响应 SHA-256"), auditHex(r.responseSha256), true)};
  if (!r.modelAssetsSha256.isEmpty()) {
    integrity.append(row(lanTr(this, "lan.compute_audit.model_digest", "模型制品 SHA-256"), auditHex(r.modelAssetsSha256), true));
  }
  column->addWidget(detailSection(this, lanTr(this, "lan.compute_audit.integrity_section", "完整性证明"), integrity));
  column->addSpacing(8);
  auto* copy = core::widgets::themedPushButton(this, QStringLiteral("lan_compute_audit_copy_diagnostics"),
                                               lanTr(this, "lan.compute_audit.copy_diagnostics", "复制诊断摘要"),
                                               QStringLiteral("copy_all"), "tonal");
  connect(copy, &QPushButton::clicked, this, [this] { copyDiagnosticSummary(); });
  column->addWidget(copy, 0, Qt::AlignLeft);
  column->addStretch(1);
}

// Returns true only when the clipboard gives back exactly the text that was written. Setting the
// text reports no failure of its own, so reading it back is the only check; on a mismatch no
// success message is shown.
bool LanComputeAuditDetail::copyDiagnosticSummary() {
  auto* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return false;
  const QString summary = auditDiagnosticSummary(record_);
  clipboard->setText(summary);
  if (clipboard->text() != summary) return false;
  // Feedback is optional: without it the copy still counts as done and true is returned.
  if (auto* feedback = lanFeedback(this)) feedback->success(lanTr(this, "lan.compute_audit.copied", "诊断摘要已复制"));
  return true;
}

// Several of these members serve as parent or argument for later ones, such as bar_ for refresh_,
// filters_ for search_, and data_ for list_ and detail_. C++ initialises members in the order of
// their declaration in the class, not of this list, so the declarations have to keep these parents
// first.
LanComputeAuditPage::LanComputeAuditPage(QWidget* parent)
    : ConsumerWidget(parent),
      bar_(new LanPageBar(this)),
      refresh_(core::widgets::themedIconButton(bar_, QStringLiteral("lan_compute_audit_refresh"),
                                               QStringLiteral("refresh"), 22, auditVariant)),
      filters_(new QWidget(this)),
      filtersLayout_(new QBoxLayout(QBoxLayout::LeftToRight, filters_)),
      search_(new QLineEdit(filters_)),
      outcome_(new QButtonGroup(filters_)),
      body_(new QStackedWidget(this)),
      status_(new QWidget),
      error_(new QWidget),
      data_(new QWidget),
      dataRow_(new QHBoxLayout(data_)),
      list_(auditScroll(data_)),
      detail_(auditScroll(data_)) {
  setObjectName(QStringLiteral("lan_compute_audit_page"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  bar_->addAction(refresh_);
  connect(refresh_, &QToolButton::clicked, this, [this] { refresh(); });
  column->addWidget(bar_);
  column->addWidget(body_, 1);

  status_->setObjectName(QStringLiteral("lan_compute_audit_status"));
  core::widgets::setAccessibleRole(status_, QAccessible::StatusBar);
  auto* statusColumn = new QVBoxLayout(status_);
  auto* busy = new QProgressBar(status_);
  // A range of 0 to 0 makes the bar run without showing a percentage, as no progress figure is
  // known.
  busy->setRange(0, 0);
  busy->setTextVisible(false);
  busy->setFixedSize(120, 4);
  statusColumn->addWidget(busy, 0, Qt::AlignCenter);
  // status_, error_ and data_ are created without a parent and become owned by the stack when they
  // are added to it. updateView chooses which of the three is shown.
  body_->addWidget(status_);

  error_->setObjectName(QStringLiteral("lan_compute_audit_status_error"));
  core::widgets::setAccessibleRole(error_, QAccessible::StatusBar);
  auto* errorColumn = new QVBoxLayout(error_);
  errorColumn->addStretch(1);
  errorColumn->addWidget(lanIcon(error_, QStringLiteral("error_outline"), 48,
                                 [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).error); }),
                         0, Qt::AlignHCenter);
  auto* errorText = new QLabel(error_);
  errorText->setAlignment(Qt::AlignCenter);
  errorColumn->addWidget(errorText);
  auto* retry = core::widgets::themedPushButton(error_, QStringLiteral("lan_compute_audit_retry"), QString(), QString(),
                                                "filled");
  connect(retry, &QPushButton::clicked, this, [this] { refresh(); });
  errorColumn->addWidget(retry, 0, Qt::AlignHCenter);
  errorColumn->addStretch(1);
  body_->addWidget(error_);

  auto* dataColumn = new QVBoxLayout;
  dataColumn->setContentsMargins(Insets::none);
  dataColumn->setSpacing(Spacing::none);
  // Must run before followTexts below, whose callback takes the filter buttons by id and uses them
  // without a null check.
  buildFilters();
  dataColumn->addWidget(filters_);
  dataColumn->addWidget(list_, 1);
  dataRow_->setContentsMargins(Insets::none);
  dataRow_->setSpacing(Spacing::lg);
  dataRow_->addLayout(dataColumn, 1);
  dataRow_->addWidget(detail_);
  // The side pane stays hidden until updateView finds the page wide enough for it.
  detail_->hide();
  body_->addWidget(data_);
  buildList();
  buildDetailPane();
  // Gathers the texts of widgets that live as long as the page, so a language change updates them
  // in place. Texts that depend on the records are set in updateView and showFooter.
  core::i18n::followTexts(this, [this, errorText, retry](const auto&) {
    bar_->setTitle(lanTr(this, "lan.compute_audit.title", "LAN 算力执行记录"));
    core::widgets::setTipAndName(refresh_, lanTr(this, "lan.refresh", "刷新"));
    status_->setAccessibleName(lanTr(this, "lan.compute_audit.loading", "正在加载 LAN 算力执行记录"));
    errorText->setText(lanTr(this, "lan.compute_audit.load_failed", "执行记录加载失败"));
    error_->setAccessibleName(errorText->text());
    retry->setText(lanTr(this, "lan.retry", "重试"));
    search_->setPlaceholderText(lanTr(this, "lan.compute_audit.search_hint", "搜索节点、模型或执行 ID"));
    // The first action is the search glyph, because buildFilters adds it before the clear action;
    // swapping the two would give this text to the wrong one.
    if (!search_->actions().isEmpty()) search_->actions().first()->setText(search_->placeholderText());
    search_->setAccessibleName(search_->placeholderText());
    outcome_->button(0)->setText(lanTr(this, "lan.compute_audit.filter_all", "全部"));
    outcome_->button(1)->setText(lanTr(this, "lan.compute_audit.filter_success", "成功"));
    outcome_->button(2)->setText(lanTr(this, "lan.compute_audit.filter_failed", "失败"));
  });
}

// Defined here, after AuditRecordTile, because destroying tiles_ needs the complete type of the
// list and its tiles.
LanComputeAuditPage::~LanComputeAuditPage() = default;

void LanComputeAuditPage::buildFilters() {
  filtersLayout_->setContentsMargins(Spacing::xxl, Spacing::lg, Spacing::xxl, Spacing::md);
  filtersLayout_->setSpacing(Spacing::lg);
  search_->setObjectName(QStringLiteral("lan_compute_audit_search"));
  auto* lead = new QAction(search_);
  search_->addAction(lead, QLineEdit::LeadingPosition);
  auto* clear = new QAction(search_);
  clear->setVisible(false);
  search_->addAction(clear, QLineEdit::TrailingPosition);
  core::theme::onThemeChange(search_, [this, lead, clear] {
    lead->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("search"), auditVariant(this), 16));
    clear->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("close"), auditVariant(this), 16));
    clear->setToolTip(lanTr(this, "lan.clear", "清除"));
  });
  // Clearing the field emits textChanged, so the handler below resets query_, hides this action
  // and schedules the update; nothing more is needed here.
  connect(clear, &QAction::triggered, this, [this] { search_->clear(); });
  connect(search_, &QLineEdit::textChanged, this, [this, clear](const QString& text) {
    query_ = text;
    clear->setVisible(!text.isEmpty());
    scheduleUpdate();
  });
  filtersLayout_->addWidget(search_, 1);
  auto* segments = new QWidget(filters_);
  auto* row = new QHBoxLayout(segments);
  row->setContentsMargins(Insets::none);
  row->setSpacing(1);
  // The position in this array becomes the button id, and the id is cast to AuditOutcomeFilter on
  // a click. The order all, success, failed must therefore match the values of that enum.
  const char* names[] = {"lan_compute_audit_filter_all", "lan_compute_audit_filter_success", "lan_compute_audit_filter_failed"};
  for (int i = 0; i < 3; ++i) {
    auto* b = new QPushButton(segments);
    b->setObjectName(QString::fromLatin1(names[i]));
    b->setCheckable(true);
    b->setAutoDefault(false);
    b->setProperty("variant", QStringLiteral("chip"));
    outcome_->addButton(b, i);
    row->addWidget(b);
  }
  // Checking a button in code does not emit idClicked, so this neither sets filter_ nor schedules
  // an update. The checked button has to agree with the initial value of filter_.
  outcome_->button(0)->setChecked(true);
  connect(outcome_, &QButtonGroup::idClicked, this, [this](int id) {
    filter_ = static_cast<AuditOutcomeFilter>(id);
    scheduleUpdate();
  });
  filtersLayout_->addWidget(segments, 0, Qt::AlignLeft);
}

// Does nothing when the page has no scope. The page does not touch its view here; the change
// arrives through the provider that updateView watches.
void LanComputeAuditPage::refresh() {
  if (auto* s = scope()) s->read(lanComputeAuditProvider.notifier()).refresh();
}

void LanComputeAuditPage::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  const int w = event->size().width();
  filtersLayout_->setDirection(core::layout::AppBoxConstraintsX::isCompact(w) ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
  // Decides between list with side pane and list alone. An update is scheduled only when the
  // answer changes, because the tiles' selection, the list's margin and the pane all depend on
  // wide_.
  const bool wide = core::layout::AppLayoutConstraints::canUseAdaptiveSidePanel(w, 0.28, 300, 420, 520, 12);
  if (wide != wide_) {
    wide_ = wide;
    scheduleUpdate();
  }
  // The back button is added only if there is a page to go back to, and only while the leading
  // button is still hidden, so later resizes do not set it again.
  if (lanCanPop(this) && bar_->leadingButton()->isHidden()) {
    bar_->setLeading(QStringLiteral("arrow_back"), lanTr(this, "common.back", "返回"), [this] { lanPop(this); });
  }
}

void LanComputeAuditPage::buildList() {
  auto* content = new QWidget(list_);
  listColumn_ = new QVBoxLayout(content);
  listColumn_->setSpacing(Spacing::md);

  empty_ = new QWidget(content);
  empty_->setObjectName(QStringLiteral("lan_compute_audit_empty"));
  auto* emptyColumn = new QVBoxLayout(empty_);
  emptyColumn->setContentsMargins(Insets::all(Spacing::xxl));
  emptyColumn->addStretch(1);
  emptyIcon_ = lanIcon(empty_, QStringLiteral("receipt_long"), 48,
                       [](const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textMuted); });
  emptyColumn->addWidget(emptyIcon_, 0, Qt::AlignHCenter);
  emptyText_ = new QLabel(empty_);
  emptyText_->setAlignment(Qt::AlignCenter);
  emptyText_->setWordWrap(true);
  emptyColumn->addWidget(emptyText_);
  emptyColumn->addStretch(1);
  listColumn_->addWidget(empty_, 1);

  // The tiles have a layout of their own, so that syncing them cannot disturb the empty message
  // above or the footer below.
  auto* tiles = new QVBoxLayout;
  tiles->setContentsMargins(Insets::none);
  tiles->setSpacing(Spacing::md);
  listColumn_->addLayout(tiles);
  tiles_ = std::make_unique<core::widgets::KeyedRowList<AuditRecordTile>>(tiles);

  footer_ = new QWidget(content);
  footer_->setObjectName(QStringLiteral("lan_compute_audit_footer"));
  footerColumn_ = new QVBoxLayout(footer_);
  footerBusy_ = new QProgressBar(footer_);
  footerBusy_->setRange(0, 0);
  footerBusy_->setTextVisible(false);
  footerBusy_->setFixedSize(80, 4);
  footerColumn_->addWidget(footerBusy_, 0, Qt::AlignCenter);
  footerError_ = core::widgets::plainLabel({}, footer_);
  footerError_->setObjectName(QStringLiteral("lan_compute_audit_load_more_error"));
  footerError_->setWordWrap(true);
  footerError_->setAlignment(Qt::AlignCenter);
  core::theme::setVariant(footerError_, "tone", "error");
  footerColumn_->addWidget(footerError_);
  footerMore_ = core::widgets::themedPushButton(footer_, QStringLiteral("lan_compute_audit_load_more"), QString(),
                                                QStringLiteral("expand_more"), "outlined");
  connect(footerMore_, &QPushButton::clicked, this, [this] {
    if (auto* s = scope()) s->read(lanComputeAuditProvider.notifier()).loadMore();
  });
  footerColumn_->addWidget(footerMore_, 0, Qt::AlignHCenter);
  listColumn_->addWidget(footer_);
  // This stretch must stay the last item: updateView addresses it as count() - 1 to switch it on
  // and off. Anything added after it would get that stretch factor instead.
  listColumn_->addStretch(1);
  // Set last, when the content already has its layout, as QScrollArea expects.
  list_->setWidget(content);
}

// Picks one of three forms: a running bar while loading, a plain 24 pixel gap when there is
// nothing more to load and no error, and otherwise the button, with the error above it if there is
// one. A failed load shows the button even if hasMore is false, so that it can be retried.
void LanComputeAuditPage::showFooter(const LanComputeAuditState& state) {
  const bool busy = state.isLoadingMore;
  const bool none = !busy && !state.hasMore && state.loadMoreError.isEmpty();
  footerBusy_->setVisible(busy);
  footerError_->setVisible(!busy && !none && !state.loadMoreError.isEmpty());
  footerMore_->setVisible(!busy && !none);
  if (none) {
    footer_->setFixedHeight(24);
  } else {
    // The gap form fixes both the minimum and the maximum height, so both have to be released
    // here. Leaving the maximum at 24 would squeeze the button and the error text.
    footer_->setMinimumHeight(0);
    footer_->setMaximumHeight(QWIDGETSIZE_MAX);
  }
  footerColumn_->setContentsMargins(busy ? QMargins(16, 16, 16, 16) : none ? QMargins(11, 11, 11, 11) : QMargins(12, 12, 12, 12));
  // A spacing of -1 hands the choice back to the style's default; 8 separates the error text from
  // the button.
  footerColumn_->setSpacing(busy || none ? -1 : 8);
  // Asks for visibility relative to the footer, since isVisible() is also false while any ancestor
  // is hidden, for instance before the page is first shown, and the text would then not be set.
  if (footerError_->isVisibleTo(footer_) && footerError_->text() != state.loadMoreError) footerError_->setText(state.loadMoreError);
  footerMore_->setText(state.loadMoreError.isEmpty() ? lanTr(this, "lan.compute_audit.load_more", "加载更多")
                                                     : lanTr(this, "lan.retry", "重试"));
}

// Builds the frame that stays in place; updateView fills paneColumn_ with a detail or the
// placeholder. The outer holder supplies the margins, so that the frame does not touch the edges
// of the scroll area.
void LanComputeAuditPage::buildDetailPane() {
  auto* holder = new QWidget(detail_);
  auto* holderColumn = new QVBoxLayout(holder);
  holderColumn->setContentsMargins(Spacing::none, Spacing::lg, Spacing::xxl, Spacing::xxl);
  auto* pane = new QFrame(holder);
  pane->setObjectName(QStringLiteral("lan_compute_audit_detail_pane"));
  core::widgets::styleBox(
      pane, QStringLiteral("lan_card"),
      [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).surfaceContainerLowest); },
      [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).outlineVariant); }, 1, 12);
  paneColumn_ = new QVBoxLayout(pane);
  paneColumn_->setContentsMargins(Insets::none);
  holderColumn->addWidget(pane);
  detail_->setWidget(holder);
}

// Safe order matters more than it seems: both providers are watched before the first return, so
// the loading and error views are updated as well. Each call derives the whole view again from the
// provider's value and the page's fields.
void LanComputeAuditPage::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  const auto value = watch(lanComputeAuditProvider);
  refresh_->setEnabled(!value.isLoading());
  // A refresh also counts as loading but keeps the records on screen; only a load without that
  // shows the progress view. The refresh button is disabled in both cases, so a second request
  // cannot be started from it.
  if (value.isLoading() && !value.isRefreshing()) {
    body_->setCurrentWidget(status_);
    return;
  }
  // An error replaces the page only when there is no value. If a refresh fails and earlier records
  // are still held, the code goes on and shows them.
  if (value.hasError() && !value.hasValue()) {
    body_->setCurrentWidget(error_);
    return;
  }
  if (!value.hasValue()) {
    body_->setCurrentWidget(status_);
    return;
  }
  body_->setCurrentWidget(data_);
  const auto state = value.requireValue();
  QList<LanComputeReceiptAuditRecord> filtered;
  for (const auto& r : state.records) {
    if (auditRecordMatches(r, filter_, query_)) filtered.append(r);
  }
  // The selection counts only while its record passes the filter, but selected_ itself is not
  // cleared. If B is selected and a search leaves only A, A is shown in the wide layout; emptying
  // the search brings B back.
  std::optional<LanComputeReceiptAuditRecord> shown;
  for (const auto& r : filtered) {
    if (selected_ && r.executionId == *selected_) {
      shown = r;
      break;
    }
  }
  // The wide layout falls back to the first match so that the pane is not blank. The fallback is
  // not stored in selected_, so without a choice by the user the pane follows whichever record
  // comes first.
  if (!shown && wide_ && !filtered.isEmpty()) shown = filtered.first();
  // In the wide layout the right margin is dropped, because dataRow_'s spacing already separates
  // the list from the pane.
  listColumn_->setContentsMargins(24, 0, wide_ ? 0 : 24, 12);
  const bool none = filtered.isEmpty();
  empty_->setVisible(none);
  if (none) {
    // Tells an empty log from one whose records were all filtered out: 5 records and no match give
    // the search message, 0 records the message for no executions.
    const bool filteredOut = !state.records.isEmpty();
    emptyIcon_->setIcon(filteredOut ? QStringLiteral("search_off") : QStringLiteral("receipt_long"));
    emptyText_->setText(filteredOut ? lanTr(this, "lan.compute_audit.empty_filtered", "没有匹配的执行记录")
                                    : lanTr(this, "lan.compute_audit.empty", "暂无 LAN 算力执行记录"));
  }
  // With no records the message takes the room; the footer then shows only to load more.
  listColumn_->setStretch(listColumn_->count() - 1, none ? 0 : 1);
  // An empty result still offers the footer if more can be loaded or a load failed, since a match
  // may lie among records not loaded yet.
  footer_->setVisible(!none || state.hasMore || !state.loadMoreError.isEmpty());
  showFooter(state);
  // Tiles outlive this call, so their callbacks hold a guarded pointer and check it on a tap.
  QPointer<LanComputeAuditPage> self(this);
  tiles_->sync(
      filtered, [](const LanComputeReceiptAuditRecord& r) { return r.executionId; },
      [this, self](const LanComputeReceiptAuditRecord& r) {
        const QString id = r.executionId;
        // The callback keeps only the id and reads wide_ at the time of the tap. A tile made in
        // the narrow layout therefore selects in place once the page has become wide, without
        // being made again.
        return new AuditRecordTile(
            id,
            [self, id] {
              if (!self) return;
              if (self->wide_) {
                self->selected_ = id;
                self->scheduleUpdate();
              } else {
                lanPush(self, computeAuditDetailLocation(id));
              }
            },
            list_->widget());  // in the page from the start: its texts are looked up in the page's language
      },
      [this, &shown](AuditRecordTile& tile, const LanComputeReceiptAuditRecord& r) {
        // When wide, the marked tile is the one in the pane, including the fallback to the first
        // match; when narrow, only one the user has chosen is marked. shown is captured by
        // reference, so this function may be used only during the sync call.
        tile.showRecord(r, wide_ ? (shown && shown->executionId == r.executionId) : (selected_ && *selected_ == r.executionId));
      });

  detail_->setVisible(wide_);
  if (wide_) {
    detail_->setFixedWidth(static_cast<int>(core::layout::AppLayoutConstraints::toolSidePanelWidth(width())));
    const QString placeholder = lanTr(this, "lan.compute_audit.select_record", "选择一条记录查看审计详情");
    // Another record (or none) changes which rows the pane holds; the same record keeps them.
    if (!paneBuilt_ || shown != paneRecord_ || (!shown && placeholder != panePlaceholder_)) {
      paneBuilt_ = true;
      paneRecord_ = shown;
      panePlaceholder_ = placeholder;
      // The new content comes entirely from this function, which captures the record and text by
      // value. The parent is taken from the layout, so the new widget belongs to the pane frame.
      core::widgets::rebuildKeepingPlace(paneColumn_, [this, shown, placeholder] {
        auto* pane = paneColumn_->parentWidget();
        if (shown) {
          paneColumn_->addWidget(new LanComputeAuditDetail(*shown, pane));
        } else {
          auto* label = new QLabel(placeholder, pane);
          label->setObjectName(QStringLiteral("lan_compute_audit_placeholder"));
          label->setAlignment(Qt::AlignCenter);
          label->setWordWrap(true);
          paneColumn_->addWidget(label, 1);
        }
      });
    }
  }
}

// Holds only the execution id; the record is looked up in updateView from the same provider as the
// list page uses. The holder and its row are made here once, and just the row's content is
// replaced later.
LanComputeAuditDetailPage::LanComputeAuditDetailPage(QString executionId, QWidget* parent)
    : ConsumerWidget(parent), executionId_(std::move(executionId)), bar_(new LanPageBar(this)), body_(auditScroll(this)) {
  setObjectName(QStringLiteral("lan_compute_audit_detail_page"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  column->addWidget(bar_);
  column->addWidget(body_, 1);
  auto* holder = new QWidget(this);
  holderRow_ = new QHBoxLayout(holder);
  holderRow_->setContentsMargins(Insets::none);
  body_->setWidget(holder);
  core::i18n::followTexts(bar_, [this](const auto&) { bar_->setTitle(lanTr(this, "lan.compute_audit.detail_title", "执行审计详情")); });
}

void LanComputeAuditDetailPage::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  // Done as on the list page: set once, and only when there is a page to return to.
  if (lanCanPop(this) && bar_->leadingButton()->isHidden()) {
    bar_->setLeading(QStringLiteral("arrow_back"), lanTr(this, "common.back", "返回"), [this] { lanPop(this); });
  }
}

void LanComputeAuditDetailPage::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  const auto value = watch(lanComputeAuditProvider);
  // Stays empty while the provider has no value, and also when no loaded record has this id. Both
  // cases show the placeholder label, and a later update can still fill in the record.
  std::optional<LanComputeReceiptAuditRecord> record;
  if (value.hasValue()) {
    for (const auto& r : value.requireValue().records) {
      if (r.executionId == executionId_) {
        record = r;
        break;
      }
    }
  }
  // built_ is needed because a missing record equals the initial empty shown_, and without it the
  // first call would return before the placeholder was made. Later calls return here unless the
  // record itself has changed, so a list update elsewhere leaves the page as it is.
  if (built_ && record == shown_) return;
  built_ = true;
  shown_ = record;
  // Another record changes which rows the detail holds.
  core::widgets::rebuildKeepingPlace(holderRow_, [this, record] {
    auto* holder = holderRow_->parentWidget();
    holderRow_->addStretch(1);
    QWidget* content = nullptr;
    if (record) {
      content = new LanComputeAuditDetail(*record, holder);
    } else {
      content = new QLabel(lanTr(this, "lan.compute_audit.select_record", "选择一条记录查看审计详情"), holder);
    }
    // The width limit and the stretch factors 1, 100 and 1 work together: the content takes nearly
    // all the room until it reaches 760, and the rest is shared equally by both sides. At a width
    // of 1000 that leaves about 120 on each side, at 500 only about 5.
    content->setMaximumWidth(760);
    holderRow_->addWidget(content, 100);
    holderRow_->addStretch(1);
  });
}

}  // namespace features::lan_sharing
