/*
 * Shows what installing a plugin would download and which runtime and device it would use, then
 * hands the user's decision to a callback. Opening the view, choosing another device preference or
 * retrying goes through reload, which withdraws any consent and starts a coroutine that asks the
 * loader for a plan. The outcome is held in plan_, loading_ and failed_, and render turns these
 * into a spinner, a failure line or the plan. Widgets are created once and then refilled, apart
 * from the keyed layer rows, which follow the plan. The install button and the confirm step apply
 * the same installAllowed test, and a GPU consent given in the terms box is part of it.
 */
#include "features/plugins/presentation/plugin_install_dialog.h"

#include "core/async/clock.h"
#include "core/file/format_utils.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/responsive_dialog.h"
#include "core/widgets/page_parts.h"
#include "features/plugins/presentation/plugin_style.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager {

using core::file::formatBytes;
using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;
using Reason = PluginRuntimeSelectionReason;

namespace {
// A small secondary line cut with an ellipsis after maxLines; the whole text is its tooltip.
QWidget* elidedLine(const QString& text, int maxLines, QWidget* parent) {
  // The text is handed over three times, to the line, its tooltip and its accessible name, so code
  // that changes it later must update all three. The Ignored width lets the dialog decide how much
  // is shown instead of a long id widening it.
  auto* line = new core::widgets::ElidedText(text, parent);
  line->setMaxLines(maxLines);
  line->setTextRole(TextRole::bodySmall);
  line->setColorOf([](const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textSecondary); });
  core::widgets::setPlainToolTip(line, text);
  line->setAccessibleName(text);
  line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  return line;
}

// The combo box index is cast straight to this enum and back, so the order here must match the
// enum's numeric values, starting at 0.
constexpr PluginDevicePreference kPreferences[] = {PluginDevicePreference::automatic,
                                                   PluginDevicePreference::cpuPreferred,
                                                   PluginDevicePreference::gpuPreferred};
}  // namespace

QString installLayerSummary(const QWidget* c, const PluginInstallPlanLayer& layer) {
  const bool shared = !layer.sharedArchiveWithLayerId.isEmpty();
  // Sharing wins over being installed: a layer that is both gets the two-way arrow, and the check
  // mark is left for installed layers with an archive of their own.
  const QString marker = shared ? QStringLiteral("↔") : layer.alreadyInstalled ? QStringLiteral("✓") : QStringLiteral("↓");
  QString text = marker + QLatin1Char(' ') + layerTypeLabel(layer.layerType) + QStringLiteral(" · ") +
                 formatBytes(layer.downloadBytes) + QStringLiteral(" · ") + layer.layerId;
  // An unknown device adds no part at all, so the line does not end in an empty separator.
  if (layer.executionDevice != PluginExecutionDevice::unknown) {
    text += QStringLiteral(" · ") + executionDeviceLabel(layer.executionDevice, {});
  }
  if (shared) {
    // The leading separator belongs to the translated text here, unlike the parts above, so a
    // translation has to carry it too.
    text += pmText(c, QStringLiteral("plugin_manager.install.shared_archive"), QStringLiteral(" · 与 {layer} 共享下载和磁盘空间"),
                   {{QStringLiteral("layer"), layer.sharedArchiveWithLayerId}});
  }
  return text;
}

// Explains why the plan fell back; renderPlan asks for it just when the plan is degraded. Reasons
// without a case of their own get the general CPU text, so a new enum value still yields a
// readable line.
QString installSelectionReasonLabel(const QWidget* c, Reason reason) {
  switch (reason) {
    case Reason::acceleratorUnavailable:
      return pmText(c, QStringLiteral("plugin_manager.install.fallback_unavailable"),
                    QStringLiteral("未检测到可用加速设备，计划使用 CPU"));
    case Reason::acceleratorIncompatible:
      return pmText(c, QStringLiteral("plugin_manager.install.fallback_incompatible"),
                    QStringLiteral("加速设备与 runtime 不兼容，计划使用 CPU"));
    case Reason::acceleratorRuntimeNotInstalled:
      return pmText(c, QStringLiteral("plugin_manager.install.fallback_runtime_missing"),
                    QStringLiteral("加速 runtime 尚未安装，本次将补装或使用 CPU"));
    case Reason::acceleratorFailure:
      return pmText(c, QStringLiteral("plugin_manager.install.fallback_failure"),
                    QStringLiteral("GPU 最近运行失败，计划使用 CPU"));
    case Reason::userPreferredCpu:
      return pmText(c, QStringLiteral("plugin_manager.runtime.preference_cpu"), QStringLiteral("仅 CPU"));
    default:
      return pmText(c, QStringLiteral("plugin_manager.runtime.fallback_cpu"), QStringLiteral("计划使用 CPU runtime"));
  }
}

PluginInstallDialogView::PluginInstallDialogView(MarketPlugin plugin, PluginPlanLoader loadPlan,
                                                 PluginInstallConfirm onConfirm,
                                                 PluginDevicePreference initialPreference, QWidget* parent)
    : QWidget(parent),
      plugin_(std::move(plugin)),
      loadPlan_(std::move(loadPlan)),
      onConfirm_(std::move(onConfirm)),
      preferenceValue_(initialPreference) {
  setObjectName(QStringLiteral("plugin_install_dialog_content"));
  setMinimumWidth(0);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::lg);
  column->addWidget(core::widgets::pageLabel(pmText(this, QStringLiteral("plugin_manager.version_label"), QStringLiteral("版本: {version}"),
                                   {{QStringLiteral("version"), plugin_.info.version}}),
                            TextRole::bodyMedium, this, "secondary"));
  auto* row = new QHBoxLayout;
  const QString strategy = pmText(this, QStringLiteral("plugin_manager.runtime.preference"), QStringLiteral("设备策略"));
  row->addWidget(core::widgets::pageLabel(strategy, TextRole::labelLarge, this));
  preference_ = new QComboBox(this);
  preference_->setObjectName(QStringLiteral("plugin_install_device_preference"));
  for (const auto p : kPreferences) {
    preference_->addItem(preferenceLabel(this, p));
  }
  preference_->setCurrentIndex(static_cast<int>(preferenceValue_));
  // activated reports choices made by the user and not setCurrentIndex, so setPreference can
  // correct the box without calling itself.
  connect(preference_, &QComboBox::activated, this,
          [this](int index) { setPreference(static_cast<PluginDevicePreference>(index)); });
  row->addWidget(preference_, 1);
  core::widgets::setComboBoxTitle(preference_, strategy);
  column->addLayout(row);
  body_ = new QVBoxLayout;
  body_->setSpacing(Spacing::sm);
  column->addLayout(body_);
  column->addStretch(1);
  setupPlan();

  // The button is not placed in this view's layout: showPluginInstallDialog fetches it for the
  // dialog's button row. The view goes on enabling and disabling it, so it has to live as long as
  // the view is used.
  install_ = pmDialogButton(pmText(this, QStringLiteral("plugin_manager.install"), QStringLiteral("安装")), "filled",
                            QStringLiteral("plugin_install_confirm"));
  core::widgets::setDialogActionRole(install_, core::widgets::DialogActionRole::approve);
  connect(install_, &QPushButton::clicked, this, [this] { confirm(); });
  // Must stay last: reload renders at once and touches the combo box, the three body views and the
  // install button, which all have to exist by then.
  reload();
}

// Defined in this file, where KeyedRows is a complete type, as deleting the row holders requires.
PluginInstallDialogView::~PluginInstallDialogView() = default;

void PluginInstallDialogView::setPreference(PluginDevicePreference preference) {
  // By the time this runs the box already shows the user's pick, so a refused choice has to be put
  // back to the stored one. Picking the current entry again lands here too and does not fetch a
  // second plan.
  if (loading_ || preference == preferenceValue_) {
    preference_->setCurrentIndex(static_cast<int>(preferenceValue_));
    return;
  }
  preferenceValue_ = preference;
  preference_->setCurrentIndex(static_cast<int>(preference));
  reload();
}

// Starts a fresh plan request for the current preference. The flags are set before render so that
// the spinner appears first, and the consent is dropped because the new plan may bind different
// digests. plan_ keeps its old content meanwhile, hidden by loading_. The task is not awaited:
// load deals with its own errors and renders again when it ends.
void PluginInstallDialogView::reload() {
  loading_ = true;
  failed_ = false;
  consentGiven_ = false;
  render();
  (void)load();
}

QCoro::Task<> PluginInstallDialogView::load() {
  // The view can be destroyed while the loader is awaited; the guarded pointer turns null then,
  // and after the await members are reached through it.
  QPointer<PluginInstallDialogView> self(this);
  // Numbers the requests so that a late answer can be told from the current one. If request 1
  // returns after request 2 has started, it finds 2 in generation_ and stops without touching the
  // state.
  const quint64 generation = ++generation_;
  // The copy lives in the coroutine's frame, so the loader stays valid during the await even if
  // the view and its loadPlan_ are gone.
  auto loader = loadPlan_;
  const auto preference = preferenceValue_;
  try {
    auto plan = co_await loader(preference);
    // The null test has to come first, since generation_ belongs to the view.
    if (!self || generation != self->generation_) {
      co_return;
    }
    self->plan_ = std::move(plan);
    self->loading_ = false;
  } catch (...) {
    // An outdated failure must be dropped as well, or it would replace the spinner of a newer
    // request with the failure line.
    if (!self || generation != self->generation_) {
      co_return;
    }
    // The cause is not kept: whatever was thrown leads to the same message with a retry button. An
    // earlier plan may still be in plan_, which is why render looks at this flag as well.
    self->failed_ = true;
    self->loading_ = false;
  }
  // Reached after success and failure alike. Nothing is awaited between the checks above and this
  // call, so self is still valid.
  self->render();
}

// The role arrives as an int and is cast back to TextRole, so callers must pass a value of that
// enum. Lines become children of planView_, which has to be created before the first call.
QLabel* PluginInstallDialogView::addLine(QVBoxLayout* column, int role, const char* tone) {
  auto* label = core::widgets::pageLabel(QString(), static_cast<TextRole>(role), planView_, tone, true);
  column->addWidget(label);
  return label;
}

// Builds the spinner, the failure row and the plan as siblings in body_. They are made once, and
// render shows at most one of them, so a reload swaps views without creating new ones.
void PluginInstallDialogView::setupPlan() {
  auto* spinner = new PluginSpinner(28, this, 3);
  spinner->setObjectName(QStringLiteral("plugin_install_plan_loading"));
  loadingView_ = spinner;
  body_->addWidget(spinner, 0, Qt::AlignHCenter);

  failureView_ = new QWidget(this);
  auto* row = new QHBoxLayout(failureView_);
  row->setContentsMargins(Insets::none);
  auto* text = core::widgets::pageLabel(pmText(this, QStringLiteral("plugin_manager.install.plan_failed"),
                              QStringLiteral("无法获取经过验证的安装计划。")),
                       TextRole::bodyMedium, failureView_, "error", true);
  text->setObjectName(QStringLiteral("plugin_install_plan_failed"));
  row->addWidget(text, 1);
  auto* retry = core::widgets::pageButton(pmText(this, QStringLiteral("common.retry"), QStringLiteral("重试")), "text", failureView_);
  retry->setObjectName(QStringLiteral("plugin_install_plan_retry"));
  connect(retry, &QPushButton::clicked, this, [this] { reload(); });
  row->addWidget(retry);
  body_->addWidget(failureView_);

  planView_ = new QWidget(this);
  auto* column = new QVBoxLayout(planView_);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::sm);
  // These lines stay empty until renderPlan fills them; their order here is their order on screen.
  incremental_ = addLine(column, static_cast<int>(TextRole::titleMedium));
  fullSize_ = addLine(column, static_cast<int>(TextRole::bodySmall), "secondary");
  runtime_ = addLine(column, static_cast<int>(TextRole::bodyMedium));
  device_ = addLine(column, static_cast<int>(TextRole::bodyMedium));
  reason_ = addLine(column, static_cast<int>(TextRole::bodySmall));
  reason_->setObjectName(QStringLiteral("plugin_install_fallback_reason"));
  colorLabel(reason_, [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).tertiary); });
  auto* layers = new QVBoxLayout;
  layers->setContentsMargins(Insets::none);
  layers->setSpacing(Spacing::sm);
  column->addLayout(layers);
  // The rows get a layout of their own, so that layers can come and go without disturbing the
  // lines above and below.
  layers_ = std::make_unique<core::widgets::KeyedRows>(layers);
  modelSize_ = addLine(column, static_cast<int>(TextRole::bodySmall));
  modelsSeparate_ = addLine(column, static_cast<int>(TextRole::bodySmall), "secondary");
  // This text does not depend on the plan, so it is set once; renderPlan shows either this line or
  // the model size, not both.
  modelsSeparate_->setText(pmText(this, QStringLiteral("plugin_manager.install.models_separate"),
                                  QStringLiteral("模型将在插件安装后按需选择并单独下载。")));
  setupTerms(column);
  body_->addWidget(planView_);
}

void PluginInstallDialogView::setupTerms(QVBoxLayout* column) {
  // The spacing above the terms goes with them.
  terms_ = new QWidget(planView_);
  auto* holder = new QVBoxLayout(terms_);
  holder->setContentsMargins(Spacing::none, Spacing::sm, Spacing::none, Spacing::none);
  // Colours are given as a function of the widget, so the box can take the warning pair from the
  // theme in force.
  auto* box = new RoundedBox(
      [](const QWidget* w) {
        const auto& v = ThemeContextX::statusVisual(w);
        return BoxColors{toQColor(v.warningBackground), toQColor(v.warningBorder)};
      },
      12, terms_);
  box->setObjectName(QStringLiteral("plugin_gpu_terms"));
  holder->addWidget(box);
  auto* terms = new QVBoxLayout(box);
  terms->setContentsMargins(Insets::symmetric(Spacing::lgPlus, Spacing::lg));
  terms->setSpacing(Spacing::sm);
  terms->addWidget(core::widgets::pageLabel(pmText(this, QStringLiteral("plugin_manager.gpu_terms.title"),
                                  QStringLiteral("NVIDIA GPU Runtime 附加条款")),
                           TextRole::titleSmall, box));
  termsIdentity_ = core::widgets::pageLabel(QString(), TextRole::bodySmall, box);
  terms->addWidget(termsIdentity_);
  terms->addWidget(core::widgets::pageLabel(pmText(this, QStringLiteral("plugin_manager.gpu_terms.summary"),
                                  QStringLiteral("可选下载；拒绝或撤回后使用 CPU 回退。协议、Notices 或制品摘要变化时必须重新同意。")),
                           TextRole::bodySmall, box, "secondary", true));
  termsDigests_ = core::widgets::pageLabel(QString(), TextRole::labelSmall, box, "muted", true);
  // Makes the digests selectable, so that a user can copy them and compare them with another
  // source.
  termsDigests_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  termsDigests_->setObjectName(QStringLiteral("plugin_gpu_terms_digests"));
  // Digests do not break; they must not widen the dialog.
  termsDigests_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  terms->addWidget(termsDigests_);
  auto* layers = new QVBoxLayout;
  layers->setContentsMargins(Insets::none);
  layers->setSpacing(Spacing::sm);
  terms->addLayout(layers);
  termsLayers_ = std::make_unique<core::widgets::KeyedRows>(layers);
  // The box carries the consent text as its name; the text wraps beside it and toggles it too.
  const QString consentText = pmText(this, QStringLiteral("plugin_manager.gpu_terms.consent"),
                                     QStringLiteral("我已阅读并同意以上条款，同意下载本次精确摘要绑定的 GPU Runtime。"));
  consentRow_ = new QWidget(box);
  auto* row = new QHBoxLayout(consentRow_);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::md);
  consent_ = new QCheckBox(consentRow_);
  consent_->setObjectName(QStringLiteral("plugin_gpu_agreement_consent"));
  consent_->setAccessibleName(consentText);
  // The one place where consent is granted. Just the fully checked state counts, and the install
  // button follows at once.
  connect(consent_, &QCheckBox::stateChanged, this, [this](int state) {
    consentGiven_ = state == Qt::Checked;
    updateInstallButton();
  });
  row->addWidget(consent_, 0, Qt::AlignTop);
  auto* text = core::widgets::pageLabel(consentText, TextRole::bodyMedium, consentRow_, nullptr, true);
  text->setCursor(Qt::PointingHandCursor);
  // The label does not react to clicks by itself; eventFilter recognises it by the object name set
  // below and toggles the box.
  text->installEventFilter(this);
  text->setObjectName(QStringLiteral("plugin_gpu_agreement_consent_text"));
  row->addWidget(text, 1);
  terms->addWidget(consentRow_);
  // Takes the place of the consent row when the plan has GPU terms that need no new acceptance.
  termsReused_ = core::widgets::pageLabel(pmText(this, QStringLiteral("plugin_manager.gpu_terms.reused"),
                                QStringLiteral("本次摘要与现有接受记录一致，无需重新同意。")),
                         TextRole::bodySmall, box, "secondary", true);
  termsReused_->setObjectName(QStringLiteral("plugin_gpu_terms_reused"));
  terms->addWidget(termsReused_);
  column->addWidget(terms_);
}

void PluginInstallDialogView::render() {
  // Locks the choice during a request; setPreference refuses changes in that time too.
  preference_->setEnabled(!loading_);
  // Having a plan is not enough: during a reload or after a failure plan_ can still hold the one
  // from before.
  const bool showPlan = !loading_ && !failed_ && plan_.has_value();
  if (showPlan) {
    renderPlan(*plan_);
  } else {
    // With no plan on screen there is no consent to give, and eventFilter relies on this flag to
    // ignore the text.
    consentShown_ = false;
  }
  loadingView_->setVisible(loading_);
  failureView_->setVisible(!loading_ && failed_);
  planView_->setVisible(showPlan);
  updateInstallButton();
}

// Refills the plan view in place; plan refers to plan_ itself, so plan_ must not be replaced while
// this runs. Both sizes are shown as the plan states them, with nothing added up here.
void PluginInstallDialogView::renderPlan(const PluginInstallPlan& plan) {
  core::widgets::setPlainText(incremental_, pmText(this, QStringLiteral("plugin_manager.install.incremental_size"),
                                                   QStringLiteral("本机需下载：{size}"),
                                                   {{QStringLiteral("size"), formatBytes(plan.incrementalDownloadBytes)}}));
  core::widgets::setPlainText(fullSize_, pmText(this, QStringLiteral("plugin_manager.install.full_size"),
                                                QStringLiteral("完整分层大小：{size}"),
                                                {{QStringLiteral("size"), formatBytes(plan.totalDownloadBytes)}}));
  // One placeholder serves two lines: an empty runtime id shows it, and it is passed as the
  // fallback for the device label.
  const QString pending = pmText(this, QStringLiteral("plugin_manager.runtime.pending"), QStringLiteral("待选择"));
  const QString runtime = plan.selectedRuntimeId.isEmpty() ? pending : plan.selectedRuntimeId;
  core::widgets::setPlainText(runtime_, pmText(this, QStringLiteral("plugin_manager.install.selected_runtime"),
                                               QStringLiteral("计划 Runtime：{runtime}"),
                                               {{QStringLiteral("runtime"), runtime}}));
  core::widgets::setPlainText(
      device_, pmText(this, QStringLiteral("plugin_manager.install.planned_device"), QStringLiteral("计划设备：{device}"),
                      {{QStringLiteral("device"), executionDeviceLabel(plan.plannedExecutionDevice, pending)}}));
  // For a plan that is not degraded the old reason stays in the label, but the label is hidden.
  if (plan.degraded) {
    core::widgets::setPlainText(reason_, installSelectionReasonLabel(this, plan.runtimeSelectionReason));
  }
  reason_->setVisible(plan.degraded);
  // keys and texts run in parallel and must have equal length. The loop corrects rows whose text
  // no longer fits, as when a layer keeps its id but is now marked installed. The cast holds
  // because elidedLine builds the rows of both lists.
  const auto lines = [this](core::widgets::KeyedRows& rows, const QStringList& keys, const QStringList& texts,
                            int maxLines, QWidget* parent) {
    rows.setKeys(keys, [&](qsizetype index) { return elidedLine(texts[index], maxLines, parent); });
    for (qsizetype i = 0; i < rows.count(); ++i) {
      if (auto* line = static_cast<core::widgets::ElidedText*>(rows.at(i)); line != nullptr && line->text() != texts[i]) {
        line->setText(texts[i]);
        core::widgets::setPlainToolTip(line, texts[i]);
        line->setAccessibleName(texts[i]);
      }
    }
  };
  QStringList keys;
  QStringList texts;
  for (const auto& layer : plan.layers) {
    keys << layer.layerId;
    texts << installLayerSummary(this, layer);
  }
  // One line per layer here; the terms rows further down get two, because they end in a digest.
  lines(*layers_, keys, texts, 1, planView_);
  if (plan.modelDownloadSizeKnown) {
    core::widgets::setPlainText(modelSize_, pmText(this, QStringLiteral("plugin_manager.install.model_size"), QStringLiteral("模型下载：{size}"),
                               {{QStringLiteral("size"), formatBytes(plan.modelDownloadBytes)}}));
  }
  modelSize_->setVisible(plan.modelDownloadSizeKnown);
  modelsSeparate_->setVisible(!plan.modelDownloadSizeKnown);
  terms_->setVisible(plan.gpuAcceptance.has_value());
  // Set when the plan has GPU terms that still need acceptance. No terms, or terms accepted
  // before, leave it false and hide the consent row.
  consentShown_ = plan.gpuAcceptance && plan.gpuAcceptance->acceptanceRequired;
  // The terms box is already hidden at this point, so its old texts can stay and the rest need not
  // be filled.
  if (!plan.gpuAcceptance) {
    return;
  }
  const auto& terms = *plan.gpuAcceptance;
  core::widgets::setPlainText(termsIdentity_, pmText(this, QStringLiteral("plugin_manager.gpu_terms.identity"),
                                                     QStringLiteral("协议 {version} · 发布 {channel}/{release}"),
                                                     {{QStringLiteral("version"), terms.agreementVersion},
                                                      {QStringLiteral("channel"), terms.releaseChannel},
                                                      {QStringLiteral("release"), terms.releaseId}}));
  core::widgets::setPlainText(termsDigests_, QStringLiteral("Agreement SHA-256: ") + terms.agreementSha256 +
                                                 QStringLiteral("\nNotices subject: ") + terms.noticesSubjectSha256 +
                                                 QStringLiteral("\nPackage index: ") + terms.packageIndexSha256);
  // The lists still hold the plan's layers and are reused for the terms' own, shorter lines of
  // type, id and review digest.
  keys.clear();
  texts.clear();
  for (const auto& layer : terms.nvidiaLayers) {
    keys << layer.layerId;
    texts << layerTypeLabel(layer.layerType) + QLatin1Char(' ') + layer.layerId + QStringLiteral(" · ") +
                 layer.reviewSubjectSha256;
  }
  // Finds the box by the object name given in setupTerms. The two strings must stay equal, or new
  // rows would be created with a null parent.
  lines(*termsLayers_, keys, texts, 2, terms_->findChild<RoundedBox*>(QStringLiteral("plugin_gpu_terms")));
  {
    // A reload withdraws the consent.
    const QSignalBlocker quiet(consent_);
    consent_->setChecked(consentGiven_);
  }
  consentRow_->setVisible(consentShown_);
  termsReused_->setVisible(!consentShown_);
}

// Lets a click on the wrapped consent text act like one on the box. toggle() passes through the
// box's own handler, so consentGiven_ and the install button change in the same way, and returning
// true ends the event here.
bool PluginInstallDialogView::eventFilter(QObject* watched, QEvent* event) {
  if (consentShown_ && event->type() == QEvent::MouseButtonRelease &&
      watched->objectName() == QLatin1String("plugin_gpu_agreement_consent_text")) {
    consent_->toggle();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// Run from render and from the consent handler, which between them follow each change to the four
// inputs, so the button does not lag behind the state.
void PluginInstallDialogView::updateInstallButton() {
  install_->setEnabled(installAllowed(plan_, loading_, failed_, consentGiven_));
}

// Gathers the texts the view currently shows. Visibility is measured against the view, so it works
// before the dialog is on screen. Labels come first and elided rows after them, so the list does
// not follow the order from top to bottom.
QStringList PluginInstallDialogView::shownLines() const {
  QStringList lines;
  for (auto* label : findChildren<QLabel*>()) {
    if (label->isVisibleTo(const_cast<PluginInstallDialogView*>(this)) && !label->text().isEmpty()) {
      lines << label->text();
    }
  }
  for (auto* line : findChildren<core::widgets::ElidedText*>()) {
    if (line->isVisibleTo(const_cast<PluginInstallDialogView*>(this))) {
      lines << line->text();
    }
  }
  return lines;
}

void PluginInstallDialogView::confirm() {
  // Tested again here instead of relying on the button's state. plan_ is dereferenced next, so
  // installAllowed has to refuse when there is no plan.
  if (!installAllowed(plan_, loading_, failed_, consentGiven_)) {
    return;
  }
  // The clock gives milliseconds and the factor of 1000 makes microseconds: 1 700 000 000 000
  // becomes 1 700 000 000 000 000.
  const auto confirmation =
      gpuInstallConfirmationFor(*plan_, consentGiven_, core::async::now().toMSecsSinceEpoch() * 1000);
  // Callback and preference are copied before the signal, because closing the dialog may destroy
  // this view. After the emit, just local values are used.
  auto onConfirm = onConfirm_;
  const auto preference = preferenceValue_;
  emit closeRequested();
  // An empty callback is allowed; the dialog then closes and nothing else happens.
  if (onConfirm) {
    onConfirm(preference, confirmation);
  }
}

// Puts the view into a dialog and connects the two. The plan request starts in the view's
// constructor, so loading is already under way before the dialog opens. Cancel rejects the dialog,
// while a confirmed install accepts it.
core::widgets::ResponsiveDialog* showPluginInstallDialog(QWidget* context, PluginPlanLoader loadPlan,
                                                         PluginInstallConfirm onConfirm, const MarketPlugin& plugin,
                                                         PluginDevicePreference initialPreference) {
  // Built inside context first, so that its texts come from context's text table.
  auto* view =
      new PluginInstallDialogView(plugin, std::move(loadPlan), std::move(onConfirm), initialPreference, context);
  // As a child of context the view could otherwise appear on top of it before the dialog takes it
  // over. An explicit hide outlasts a change of parent, hence the show() once the dialog exists.
  view->hide();
  auto* cancel = pmDialogButton(pmText(context, QStringLiteral("common.cancel"), QStringLiteral("取消")), "text",
                                QStringLiteral("plugin_install_cancel"));
  const QString title = pmText(context, QStringLiteral("plugin_manager.install_title"), QStringLiteral("安装 {name}"),
                               {{QStringLiteral("name"), plugin.info.name}});
  // The dialog gets the view's own install button beside cancel, so the view still controls when
  // installing is possible.
  auto* dialog = openPluginDialog(context, title, view, {cancel, view->installButton()}, true,
                                  QStringLiteral("plugin_install_dialog"));
  view->show();
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  // The view knows nothing of the dialog around it; this connection is what makes its request
  // close the dialog.
  QObject::connect(view, &PluginInstallDialogView::closeRequested, dialog, &QDialog::accept);
  return dialog;
}

}  // namespace features::plugin_manager
