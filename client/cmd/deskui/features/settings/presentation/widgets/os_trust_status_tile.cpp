#include "features/settings/presentation/widgets/os_trust_status_tile.h"

#include "core/widgets/file_pick.h"

#include "core/feedback/app_feedback.h"
#include "core/feedback/caught_failure.h"
#include "core/feedback/local_failure_text.h"
#include "core/feedback/reveal_in_folder.h"
#include "core/file/file_utils_service.h"
#include "core/file/replace_file.h"
#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/services/public_failure.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/utils/text_rules.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/responsive_dialog.h"
#include "features/account/auth/domain/auth_providers.h"
#include "features/account/identity/domain/profile_space_controller.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::settings {

namespace {

using auth::OsTrustStatusInfo;
using auth::OsTrustStatusKind;
using core::theme::ThemeContextX;
using core::theme::toQColor;

QString text(const std::optional<core::i18n::I18nService>& table, const char* key, const char* fallback,
             const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(table, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

QColor roleColour(const QWidget* w, const QString& role) {
  const auto& status = ThemeContextX::statusVisual(w);
  if (role == QLatin1String("success")) return toQColor(status.success);
  if (role == QLatin1String("error")) return toQColor(status.error);
  if (role == QLatin1String("warning")) return toQColor(status.warning);
  if (role == QLatin1String("primary")) return toQColor(ThemeContextX::scheme(w).primary);
  return toQColor(ThemeContextX::scheme(w).onSurfaceVariant);
}

// The whole row is one button; its labels let clicks through.
class TrustRow final : public QAbstractButton {
 public:
  explicit TrustRow(QWidget* parent) : QAbstractButton(parent) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
  }
  [[nodiscard]] QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(320, 64); }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!isEnabled() || !(underMouse() || hasFocus())) {
      return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor hover = toQColor(ThemeContextX::scheme(this).onSurface);
    hover.setAlphaF(isDown() ? 0.1 : 0.05);
    p.setPen(Qt::NoPen);
    p.setBrush(hover);
    p.drawRoundedRect(QRectF(rect()), 12, 12);
  }
};

QLabel* transparent(QLabel* label) {
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

OsTrustStatusInfo placeholderInfo() { return OsTrustStatusInfo(); }

}  // namespace

OsTrustStatusLook osTrustStatusLook(OsTrustStatusKind kind) {
  switch (kind) {
    case OsTrustStatusKind::unspecified:
      return {QStringLiteral("settings.os_trust.status.checking"), QString::fromUtf8("正在检查"), QStringLiteral("muted")};
    case OsTrustStatusKind::appOnly:
      return {QStringLiteral("settings.os_trust.status.app_only"), QString::fromUtf8("仅 App 内信任"),
              QStringLiteral("primary")};
    case OsTrustStatusKind::notInstalled:
      return {QStringLiteral("settings.os_trust.status.not_installed"), QString::fromUtf8("未安装"),
              QStringLiteral("primary")};
    case OsTrustStatusKind::installed:
      return {QStringLiteral("settings.os_trust.status.installed"), QString::fromUtf8("已安装"), QStringLiteral("success")};
    case OsTrustStatusKind::failed:
      return {QStringLiteral("settings.os_trust.status.failed"), QString::fromUtf8("检查失败"), QStringLiteral("error")};
    case OsTrustStatusKind::unsupported:
      return {QStringLiteral("settings.os_trust.status.unsupported"), QString::fromUtf8("当前系统不支持"),
              QStringLiteral("error")};
    case OsTrustStatusKind::staleFingerprint:
      return {QStringLiteral("settings.os_trust.status.stale_fingerprint"), QString::fromUtf8("指纹已变化"),
              QStringLiteral("warning")};
    case OsTrustStatusKind::invalidSpace:
      return {QStringLiteral("settings.os_trust.status.invalid_space"), QString::fromUtf8("Space 无效"),
              QStringLiteral("error")};
  }
  return {};
}

QString osTrustStatusLabel(const OsTrustStatusInfo& info, const std::optional<core::i18n::I18nService>& table) {
  // A failure the node agent explained is shown in its words.
  if (info.kind == OsTrustStatusKind::failed && !info.errorMessage.isEmpty()) {
    return info.errorMessage;
  }
  const auto look = osTrustStatusLook(info.kind);
  return core::i18n::tr(table, look.key, look.fallback);
}

QString osTrustScopeLabel(auth::OsTrustScopeKind scope, const std::optional<core::i18n::I18nService>& table) {
  switch (scope) {
    case auth::OsTrustScopeKind::currentUser:
      return text(table, "settings.os_trust.scope.current_user", "当前用户");
    case auth::OsTrustScopeKind::localMachine:
      return text(table, "settings.os_trust.scope.local_machine", "本机");
    case auth::OsTrustScopeKind::appOnly:
      return text(table, "settings.os_trust.scope.app_only", "App 内");
    case auth::OsTrustScopeKind::unspecified:
      break;
  }
  return text(table, "settings.os_trust.scope.unspecified", "未指定");
}

QString osTrustTime(const QDateTime& time) { return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")); }

QString suggestedCaFileName(const QString& filename, const QString& spaceId) {
  return filename.isEmpty() ? QStringLiteral("space-") + spaceId + QStringLiteral("-ca.pem") : filename;
}

OsTrustExportServices OsTrustExportServices::system() {
  OsTrustExportServices services;
  services.chooseSavePath = [](QWidget* parent, QString title, QString suggested) -> QCoro::Task<std::optional<QString>> {
    const QString path = core::widgets::pickSaveFile(parent, title, suggested);
    if (path.isEmpty()) {
      co_return std::nullopt;
    }
    co_return path;
  };
  services.reveal = [](QString path) -> QCoro::Task<bool> {
    co_return co_await core::file::FileUtilsService::instance().revealInExplorer(path);
  };
  return services;
}

OsTrustStatusTile::OsTrustStatusTile(OsTrustExportServices services, QWidget* parent)
    : ConsumerWidget(parent), services_(std::move(services)) {
  setObjectName(QStringLiteral("settings_os_trust_tile"));
  setupRow();
}

void OsTrustStatusTile::setupRow() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  row_ = new TrustRow(this);
  row_->setObjectName(QStringLiteral("settings_os_trust_row"));
  outer->addWidget(row_);
  auto* layout = new QHBoxLayout(row_);
  layout->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
  layout->setSpacing(Spacing::lgPlus);
  icon_ = transparent(new QLabel(row_));
  layout->addWidget(icon_, 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(Spacing::xxs);
  title_ = transparent(new QLabel(row_));
  core::theme::setTextRole(title_, core::theme::TextRole::bodyLarge);
  subtitle_ = transparent(new QLabel(row_));
  subtitle_->setWordWrap(true);
  subtitle_->setProperty("tone", QStringLiteral("secondary"));
  core::theme::setTextRole(subtitle_, core::theme::TextRole::bodySmall);
  texts->addWidget(title_);
  texts->addWidget(subtitle_);
  layout->addLayout(texts, 1);
  spinner_ = new core::widgets::ProgressRing(18, false, row_);
  layout->addWidget(spinner_);
  chip_ = transparent(new QLabel(row_));
  chip_->setObjectName(QStringLiteral("settings_os_trust_chip"));
  layout->addWidget(chip_, 0, Qt::AlignVCenter);
  chevron_ = transparent(new QLabel(row_));
  layout->addWidget(chevron_, 0, Qt::AlignVCenter);
  connect(row_, &QAbstractButton::clicked, this, [this] {
    if (!loadingLook_) {
      openDetails();
    }
  });
  core::theme::onThemeChange(this, [this] { showRow(shown_, loadingLook_); });
}

void OsTrustStatusTile::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  activeSpaceId_ = core::utils::trimmed(watch(features::identity::activeSpaceIdProvider));
  const auto value = watch(auth::activeSpaceOsTrustStatusProvider);
  const std::optional<OsTrustStatusInfo> remembered =
      rememberedSpaceId_ == activeSpaceId_ ? remembered_ : std::nullopt;
  if (!value.isLoading() && value.hasValue() && !value.hasError()) {
    showRow(remembered.value_or(*value.valueOrNone()), false);
  } else if (!value.isLoading() && value.hasError()) {
    showRow(OsTrustStatusInfo::failedFor(activeSpaceId_, core::services::publicErrorMessage(value.error()->exception)),
            false);
  } else if (remembered) {
    showRow(*remembered, false);
  } else {
    showRow(placeholderInfo(), true);
  }
}

void OsTrustStatusTile::showRow(const OsTrustStatusInfo& info, bool loading) {
  shown_ = info;
  loadingLook_ = loading;
  const auto table = scope() != nullptr ? read(core::i18n::effectiveI18nProvider) : std::nullopt;
  const auto look = osTrustStatusLook(info.kind);
  const QColor colour = roleColour(this, look.colorRole);
  core::theme::MaterialIcons::setOn(icon_, QStringLiteral("shield"), 24, colour);
  title_->setText(text(table, "settings.os_trust.title", "共享空间安全证书"));
  const QString label = osTrustStatusLabel(info, table);
  core::widgets::setPlainText(subtitle_, info.spaceId.isEmpty()
                         ? text(table, "settings.os_trust.invalid_space", "当前 Space 无效")
                         : text(table, "settings.os_trust.subtitle", "Space: {spaceId} · {status}",
                                {{QStringLiteral("spaceId"), info.spaceId}, {QStringLiteral("status"), label}}));
  subtitle_->setMaximumHeight(subtitle_->fontMetrics().lineSpacing() * 2 + 2);
  const bool compact = core::layout::BreakpointContextX::isCompact(this);
  spinner_->setVisible(loading);
  chip_->setVisible(!loading && !compact);
  chevron_->setVisible(!loading && !compact);
  core::widgets::setPlainText(chip_, label);
  QColor tint = colour;
  tint.setAlphaF(0.12);
  chip_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: rgba(%2,%3,%4,%5); border-radius: 10px;"
                                      " padding: 3px 10px; font-weight: 600; }")
                           .arg(colour.name())
                           .arg(tint.red())
                           .arg(tint.green())
                           .arg(tint.blue())
                           .arg(tint.alphaF(), 0, 'f', 2));
  core::theme::MaterialIcons::setOn(chevron_, QStringLiteral("chevron_right"), 20,
                                    toQColor(ThemeContextX::scheme(this).onSurfaceVariant));
  row_->setEnabled(!busy_.has_value());
  row_->setAccessibleName(title_->text());
  row_->setAccessibleDescription(subtitle_->text());
}

QString OsTrustStatusTile::subtitleText() const { return subtitle_->text(); }
QString OsTrustStatusTile::chipText() const { return chip_->isHidden() ? QString() : chip_->text(); }

void OsTrustStatusTile::setBusy(std::optional<QString> action) {
  busy_ = std::move(action);
  row_->setEnabled(!busy_.has_value());
}

void OsTrustStatusTile::info(const QString& message) {
  if (auto* container = scope()) {
    container->read(core::feedback::appFeedbackProvider.notifier()).info(message);
  }
}

void OsTrustStatusTile::recheck(const QString& spaceId) {
  remembered_.reset();
  rememberedSpaceId_.reset();
  if (auto* container = scope()) {
    container->invalidate(auth::osTrustStatusProvider(spaceId));
    container->invalidate(auth::activeSpaceOsTrustStatusProvider);
  }
  scheduleUpdate();
}

void OsTrustStatusTile::openDetails() {
  if (scope() == nullptr || details_) {
    return;
  }
  const auto table = read(core::i18n::effectiveI18nProvider);
  const OsTrustStatusInfo info = shown_;
  const QString spaceId = info.spaceId;
  const bool free = !busy_.has_value();
  const bool hasSpace = !spaceId.isEmpty();

  auto* body = new QWidget();
  auto* grid = new QGridLayout(body);
  grid->setContentsMargins(Insets::none);
  grid->setHorizontalSpacing(18);
  grid->setVerticalSpacing(Spacing::mdPlus);
  grid->setColumnStretch(1, 1);
  int line = 0;
  const auto addRow = [&](const QString& label, const QString& value, bool mono = false) {
    auto* name = core::widgets::plainLabel(label, body);
    name->setProperty("tone", QStringLiteral("secondary"));
    auto* shown = core::widgets::plainLabel(value, body);
    shown->setWordWrap(true);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (mono) {
      QFont font(QStringLiteral("monospace"));
      font.setStyleHint(QFont::Monospace);
      font.setPointSizeF(shown->font().pointSizeF() * 0.92);
      shown->setFont(font);
    }
    grid->addWidget(name, line, 0, Qt::AlignTop);
    grid->addWidget(shown, line, 1);
    ++line;
  };
  addRow(text(table, "settings.os_trust.current_space", "当前 Space"),
         hasSpace ? spaceId : text(table, "settings.os_trust.invalid", "无效"));
  addRow(text(table, "settings.os_trust.app_trust", "App 内信任"),
         hasSpace ? text(table, "settings.os_trust.enabled", "已启用") : text(table, "settings.os_trust.unavailable", "不可用"));
  addRow(text(table, "settings.os_trust.system_status", "系统状态"), osTrustStatusLabel(info, table));
  addRow(text(table, "settings.os_trust.scope", "信任范围"), osTrustScopeLabel(info.scope, table));
  if (!info.os.isEmpty()) addRow(text(table, "settings.os_trust.system", "系统"), info.os);
  if (!info.installLocation.isEmpty()) addRow(text(table, "settings.os_trust.install_location", "安装位置"), info.installLocation);
  if (!info.fingerprintSha256.isEmpty()) addRow(QStringLiteral("SHA-256"), info.fingerprintSha256, true);
  if (!info.subject.isEmpty()) addRow(QStringLiteral("Subject"), info.subject);
  if (!info.issuer.isEmpty()) addRow(QStringLiteral("Issuer"), info.issuer);
  if (info.notAfter) addRow(text(table, "settings.os_trust.valid_until", "有效期至"), osTrustTime(*info.notAfter));
  if (info.lastVerifiedAt) addRow(text(table, "settings.os_trust.last_checked", "最后检查"), osTrustTime(*info.lastVerifiedAt));
  if (!info.errorMessage.isEmpty()) addRow(text(table, "settings.os_trust.error", "错误"), info.errorMessage);

  const auto button = [&](const QString& name, const QString& label, const QString& icon, const char* variant) {
    auto* b = new QPushButton(core::widgets::escapeMnemonics(label));
    b->setObjectName(name);
    b->setProperty("variant", QString::fromLatin1(variant));
    b->setAutoDefault(false);
    b->setCursor(Qt::PointingHandCursor);
    if (!icon.isEmpty()) {
      core::theme::onThemeChange(b, [b, icon, variant] {
        const auto& scheme = ThemeContextX::scheme(b);
        b->setIcon(core::theme::MaterialIcons::icon(
            icon, toQColor(QString::fromLatin1(variant) == QLatin1String("filled") ? scheme.onPrimary : scheme.primary),
            18));
      });
    }
    return b;
  };
  QList<QWidget*> actions;
  auto* recheckButton = button(QStringLiteral("settings_os_trust_recheck"), text(table, "settings.os_trust.recheck", "重新检查"),
                               QStringLiteral("refresh"), "text");
  recheckButton->setEnabled(free);
  actions << recheckButton;
  auto* exportButton =
      button(QStringLiteral("settings_os_trust_export"), text(table, "common.export", "导出"), QStringLiteral("share"), "text");
  exportButton->setEnabled(free && hasSpace);
  actions << exportButton;
  QPushButton* removeButton = nullptr;
  if (info.kind == OsTrustStatusKind::installed || info.kind == OsTrustStatusKind::staleFingerprint) {
    removeButton = button(QStringLiteral("settings_os_trust_remove"), text(table, "common.remove", "移除"),
                          QStringLiteral("delete_outline"), "text");
    removeButton->setEnabled(free && hasSpace);
    actions << removeButton;
  }
  QPushButton* installButton = nullptr;
  if (info.kind == OsTrustStatusKind::notInstalled || info.kind == OsTrustStatusKind::staleFingerprint ||
      info.kind == OsTrustStatusKind::failed) {
    installButton = button(QStringLiteral("settings_os_trust_install"), text(table, "settings.os_trust.install", "安装"),
                           QStringLiteral("add_moderator"), "filled");
    installButton->setEnabled(free && hasSpace);
    actions << installButton;
  }
  auto* closeButton = button(QStringLiteral("settings_os_trust_close"), text(table, "common.close", "关闭"), QString(), "text");
  actions << closeButton;

  auto* titleRow = new QWidget();
  auto* titleLayout = new QHBoxLayout(titleRow);
  titleLayout->setContentsMargins(Insets::none);
  titleLayout->setSpacing(Spacing::mdPlus);
  auto* shield = new QLabel(titleRow);
  core::theme::MaterialIcons::setOn(shield, QStringLiteral("shield"), 24,
                                    roleColour(this, osTrustStatusLook(info.kind).colorRole));
  auto* title = new QLabel(text(table, "settings.os_trust.title", "共享空间安全证书"), titleRow);
  core::theme::setTextRole(title, core::theme::TextRole::titleLarge);
  titleLayout->addWidget(shield);
  titleLayout->addWidget(title, 1);

  core::widgets::ResponsiveDialog::Options o;
  o.title = titleRow;
  o.content = body;
  o.actions = actions;
  o.scrollable = true;
  o.semanticLabel = title->text();
  auto* dialog = new core::widgets::ResponsiveDialog(this, std::move(o));
  dialog->setObjectName(QStringLiteral("settings_os_trust_details"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  details_ = dialog;
  QPointer<OsTrustStatusTile> self(this);
  connect(closeButton, &QPushButton::clicked, dialog, [dialog] { dialog->reject(); });
  connect(recheckButton, &QPushButton::clicked, dialog, [dialog, self, spaceId] {
    dialog->accept();
    if (self) {
      self->recheck(spaceId);
    }
  });
  connect(exportButton, &QPushButton::clicked, dialog, [self, spaceId] {
    if (self) {
      self->exportCa(spaceId);
    }
  });
  if (removeButton != nullptr) {
    connect(removeButton, &QPushButton::clicked, dialog, [dialog, self, spaceId] {
      dialog->accept();
      if (self) {
        self->remove(spaceId);
      }
    });
  }
  if (installButton != nullptr) {
    connect(installButton, &QPushButton::clicked, dialog, [dialog, self, spaceId] {
      dialog->accept();
      if (self) {
        self->install(spaceId);
      }
    });
  }
  dialog->open();
}

QCoro::Task<> OsTrustStatusTile::install(QString spaceId) { co_await confirmThenRun(QStringLiteral("install"), spaceId); }

QCoro::Task<> OsTrustStatusTile::remove(QString spaceId) { co_await confirmThenRun(QStringLiteral("remove"), spaceId); }

QCoro::Task<> OsTrustStatusTile::confirmThenRun(QString action, QString spaceId) {
  if (scope() == nullptr) {
    co_return;
  }
  const auto table = read(core::i18n::effectiveI18nProvider);
  const bool installing = action == QLatin1String("install");
  const core::i18n::I18nArgs args{{QStringLiteral("spaceId"), spaceId}};
  core::widgets::ResponsiveDialog* ask = nullptr;
  const QString cancel = text(table, "common.cancel", "取消");
  if (installing) {
    core::widgets::AppDialog::ConfirmOptions options;
    options.cancelLabel = cancel;
    options.confirmKey = QStringLiteral("settings_os_trust_install_confirm");
    ask = core::widgets::AppDialog::confirm(
        this, text(table, "settings.os_trust.install_ca", "安装 Space CA"),
        text(table, "settings.os_trust.install_confirm", "将 Space \"{spaceId}\" 的 CA 安装到当前用户系统信任库。", args),
        text(table, "settings.os_trust.install", "安装"), options);
  } else {
    core::widgets::AppDialog::DangerOptions options;
    options.cancelLabel = cancel;
    options.confirmLabel = text(table, "common.remove", "移除");
    options.confirmKey = QStringLiteral("settings_os_trust_remove_confirm");
    ask = core::widgets::AppDialog::confirmDanger(
        this, text(table, "settings.os_trust.remove_ca", "移除 Space CA"),
        text(table, "settings.os_trust.remove_confirm", "将 Space \"{spaceId}\" 的 CA 从当前用户系统信任库移除。", args),
        options);
  }
  QPointer<OsTrustStatusTile> self(this);
  const auto answer = co_await core::widgets::AppDialog::result(ask);
  if (!self || answer != std::optional<bool>(true)) {
    co_return;
  }
  const QString success = installing ? text(table, "settings.os_trust.install_success", "Space CA 已安装")
                                     : text(table, "settings.os_trust.remove_success", "Space CA 已移除");
  co_await runStatusAction(action, spaceId, success);
}

QCoro::Task<> OsTrustStatusTile::runStatusAction(QString name, QString spaceId, QString successText) {
  auto* container = scope();
  if (container == nullptr || busy_) {
    co_return;
  }
  setBusy(name);
  QPointer<OsTrustStatusTile> self(this);
  auto admin = container->read(auth::osTrustAdminProvider);
  std::optional<OsTrustStatusInfo> answer;
  std::exception_ptr failure;
  try {
    if (name == QLatin1String("install")) {
      answer = co_await admin->install(spaceId);
    } else {
      answer = co_await admin->remove(spaceId);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) {
    co_return;
  }
  if (answer) {
    rememberedSpaceId_ = spaceId;
    remembered_ = answer;
    container->invalidate(auth::osTrustStatusProvider(spaceId));
    container->invalidate(auth::activeSpaceOsTrustStatusProvider);
    info(answer->success ? successText : answer->displayMessage());
  } else {
    info(core::services::publicErrorMessage(failure));
  }
  setBusy(std::nullopt);
  scheduleUpdate();
}

QCoro::Task<> OsTrustStatusTile::exportCa(QString spaceId) {
  auto* container = scope();
  if (container == nullptr || busy_) {
    co_return;
  }
  setBusy(QStringLiteral("export"));
  QPointer<OsTrustStatusTile> self(this);
  const auto table = read(core::i18n::effectiveI18nProvider);
  auto gateway = container->read(auth::authGatewayProvider);
  std::exception_ptr failure;
  try {
    const auto result = co_await gateway->exportSpaceTrustAnchor(spaceId);
    if (!self) {
      co_return;
    }
    if (result.success && !result.certificatePem.isEmpty()) {
      QWidget* parent = details_ ? static_cast<QWidget*>(details_.data()) : this;
      const QString title = text(table, "settings.os_trust.export_ca", "导出 Space CA");
      const QString suggested = suggestedCaFileName(result.filename, spaceId);
      const auto path = co_await services_.chooseSavePath(parent, title, suggested);
      if (!self) {
        co_return;
      }
      if (path) {
        core::file::replaceUserFile(*path, result.certificatePem);
        const QString written = *path;
        const bool shown = co_await services_.reveal(written);
        if (!self) {
          co_return;
        }
        // One message: the export, and the folder when the file manager could not be opened.
        const QString exported = text(table, "settings.os_trust.export_success", "Space CA 已导出");
        if (shown) {
          info(exported);
        } else if (auto* current = scope()) {
          current->read(core::feedback::appFeedbackProvider.notifier())
              .warning(exported + QLatin1Char('\n') + core::feedback::revealFailedText(table, written));
        }
      }
    } else {
      info(result.message.isEmpty() ? text(table, "settings.os_trust.export_failed", "导出失败") : result.message);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) {
    co_return;
  }
  if (const auto local = core::file::localFailureOf(failure)) {
    if (auto* current = scope()) {
      const auto caught = core::feedback::localFailure(table, *local);
      core::feedback::postFailure(current->read(core::feedback::appFeedbackProvider.notifier()),
                                  caught.told(text(table, "settings.os_trust.export_failed_cause", "导出失败：{error}",
                                                   {{QStringLiteral("error"), caught.text}})));
    }
  } else if (failure) {
    info(core::services::publicErrorMessage(failure));
  }
  setBusy(std::nullopt);
}

}  // namespace features::settings
