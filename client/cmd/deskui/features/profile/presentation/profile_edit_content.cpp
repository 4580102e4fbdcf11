#include "features/profile/presentation/profile_edit_content.h"
#include "core/theme/spacing.h"
#include "core/widgets/plain_text.h"
#include "features/profile/presentation/identity_page_frame.h"

#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/widgets/progress_ring.h"
#include "features/account/auth/domain/auth_providers.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::identity {

namespace {

using core::theme::ThemeContextX;
using core::theme::cssColor;
using core::theme::toQColor;

QString text(const std::optional<core::i18n::I18nService>& table, const char* key, const char* fallback) {
  return core::i18n::tr(table, QString::fromLatin1(key), QString::fromUtf8(fallback));
}

enum class Tone { neutral, success, warning, error };

QColor toneColour(const QWidget* w, Tone tone) {
  const auto& status = ThemeContextX::statusVisual(w);
  switch (tone) {
    case Tone::success:
      return toQColor(status.success);
    case Tone::warning:
      return toQColor(status.warning);
    case Tone::error:
      return toQColor(status.error);
    case Tone::neutral:
      break;
  }
  return toQColor(ThemeContextX::scheme(w).onSurface);
}

core::theme::Argb toneBackground(const QWidget* w, Tone tone) {
  const auto& status = ThemeContextX::statusVisual(w);
  switch (tone) {
    case Tone::success:
      return status.successBackground;
    case Tone::warning:
      return status.warningBackground;
    case Tone::error:
      return status.errorBackground;
    case Tone::neutral:
      break;
  }
  return 0;
}

// The entry of a status: a leading mark (on a tinted square unless plain), a title in the
// tone's colour, and the lines below it.
QWidget* statusEntry(const QString& icon, Tone iconTone, bool square, const QString& title, Tone titleTone,
                     const QStringList& lines) {
  auto* entry = new QWidget();
  auto* row = new QHBoxLayout(entry);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::lgPlus);
  auto* mark = new QLabel(entry);
  mark->setFixedSize(40, 40);
  mark->setAlignment(Qt::AlignCenter);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(Spacing::xs);
  auto* heading = core::widgets::plainLabel(title, entry);
  heading->setObjectName(QStringLiteral("auth_real_name_title"));
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  texts->addWidget(heading);
  for (const auto& line : lines) {
    auto* label = core::widgets::plainLabel(line, entry);
    label->setObjectName(QStringLiteral("auth_real_name_line"));
    label->setWordWrap(true);
    label->setProperty("tone", QStringLiteral("secondary"));
    core::theme::setTextRole(label, core::theme::TextRole::bodySmall);
    texts->addWidget(label);
  }
  row->addWidget(mark, 0, Qt::AlignTop);
  row->addLayout(texts, 1);
  core::theme::onThemeChange(entry, [entry, mark, heading, icon, iconTone, square, titleTone] {
    mark->setPixmap(core::theme::MaterialIcons::pixmap(icon, 22, toneColour(entry, iconTone), mark->devicePixelRatioF()));
    mark->setStyleSheet(square ? QStringLiteral("background: %1; border-radius: 10px;")
                                     .arg(cssColor(toneBackground(entry, iconTone)))
                               : QString());
    heading->setStyleSheet(titleTone == Tone::neutral ? QString()
                                                      : QStringLiteral("color: %1;").arg(toneColour(entry, titleTone).name()));
  });
  return entry;
}

QPushButton* fullWidthButton(QWidget* parent, const QString& name, const QString& icon, const QString& label,
                             bool filled) {
  auto* button = new QPushButton(core::widgets::escapeMnemonics(label), parent);
  button->setObjectName(name);
  styleIconButton(button, icon, filled);
  return button;
}

}  // namespace

QWidget* profileSection(const QString& name, const QString& icon, const QString& title, QWidget* content, bool danger) {
  auto* section = new QWidget();
  section->setObjectName(name);
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::mdPlus);
  auto* header = new QHBoxLayout();
  header->setSpacing(Spacing::md);
  auto* mark = new QLabel(section);
  auto* heading = core::widgets::plainLabel(title, section);
  heading->setObjectName(name + QStringLiteral("_title"));
  core::theme::setTextRole(heading, core::theme::TextRole::titleMedium);
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  header->addWidget(mark);
  header->addWidget(heading, 1);
  column->addLayout(header);
  auto* card = new QFrame(section);
  card->setProperty("surface", QStringLiteral("card"));
  auto* inner = new QVBoxLayout(card);
  inner->setContentsMargins(18, 16, 18, 16);
  inner->addWidget(content);
  column->addWidget(card);
  core::theme::onThemeChange(section, [section, mark, heading, icon, danger] {
    const QColor colour = danger ? toQColor(ThemeContextX::statusVisual(section).error)
                                 : toQColor(ThemeContextX::scheme(section).primary);
    core::theme::MaterialIcons::setOn(mark, icon, 20, colour);
    heading->setStyleSheet(danger ? QStringLiteral("color: %1;").arg(colour.name()) : QString());
  });
  return section;
}

ProfileEntryRow::ProfileEntryRow(const QString& icon, bool danger, QWidget* parent)
    : QAbstractButton(parent), icon_(icon), danger_(danger) {
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::StrongFocus);
}

void ProfileEntryRow::setTexts(const QString& title, const QString& subtitle) {
  setText(title);
  subtitle_ = subtitle;
  setAccessibleName(title);
  setAccessibleDescription(subtitle);
  updateGeometry();
  update();
}

QSize ProfileEntryRow::sizeHint() const {
  const QFontMetrics metrics(font());
  return {240, std::max(56, metrics.height() * 2 + 24)};
}

void ProfileEntryRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto& scheme = ThemeContextX::scheme(this);
  const QColor error = toQColor(ThemeContextX::statusVisual(this).error);
  if (underMouse() || hasFocus()) {
    QColor hover = toQColor(scheme.onSurface);
    hover.setAlphaF(isDown() ? 0.1 : 0.05);
    p.setPen(Qt::NoPen);
    p.setBrush(hover);
    p.drawRoundedRect(QRectF(rect()), 10, 10);
  }
  const QColor iconColour = danger_ ? error : toQColor(scheme.onSurfaceVariant);
  core::theme::MaterialIcons::paint(p, QRectF(8, (height() - 24) / 2.0, 24, 24), icon_, iconColour);
  const int textLeft = 48;
  const int textRight = width() - 40;
  QFont titleFont = font();
  titleFont.setWeight(QFont::Medium);
  p.setFont(titleFont);
  p.setPen(danger_ ? error : toQColor(scheme.onSurface));
  const QFontMetrics titleMetrics(titleFont);
  const int titleTop = height() / 2 - titleMetrics.height();
  p.drawText(QRect(textLeft, titleTop, textRight - textLeft, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
             titleMetrics.elidedText(text(), Qt::ElideRight, textRight - textLeft));
  QFont small = font();
  small.setPointSizeF(font().pointSizeF() * 0.9);
  p.setFont(small);
  p.setPen(toQColor(scheme.onSurfaceVariant));
  const QFontMetrics smallMetrics(small);
  p.drawText(QRect(textLeft, height() / 2 + 2, textRight - textLeft, smallMetrics.height()),
             Qt::AlignLeft | Qt::AlignVCenter, smallMetrics.elidedText(subtitle_, Qt::ElideRight, textRight - textLeft));
  core::theme::MaterialIcons::paint(p, QRectF(width() - 32, (height() - 20) / 2.0, 20, 20),
                                    QStringLiteral("chevron_right"), toQColor(scheme.onSurfaceVariant));
}

RealNameStatusView::RealNameStatusView(std::function<void()> openVerifyDialog, QWidget* parent)
    : ConsumerWidget(parent), openVerifyDialog_(std::move(openVerifyDialog)) {
  setObjectName(QStringLiteral("auth_real_name_status"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(Insets::none);
  column_->setSpacing(Spacing::lg);
}

void RealNameStatusView::showBody(const QString& state, QWidget* body) {
  shown_ = state;
  if (body_ != nullptr) {
    body_->hide();
    body_->deleteLater();
  }
  body_ = body;
  body_->setParent(this);
  column_->addWidget(body_);
  body_->show();
}

QStringList RealNameStatusView::shownTexts() const {
  QStringList texts;
  if (body_ == nullptr) {
    return texts;
  }
  for (auto* label : body_->findChildren<QLabel*>()) {
    if (!label->text().isEmpty()) {
      texts << label->text();
    }
  }
  return texts;
}

QWidget* RealNameStatusView::statusBody(const auth::RealNameStatusResult& result,
                                        const std::optional<core::i18n::I18nService>& table) {
  using S = auth::RealNameVerificationStatus;
  auto* body = new QWidget();
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::lgPlus);
  QPushButton* action = nullptr;
  switch (result.status) {
    case S::notVerified:
      column->addWidget(statusEntry(QStringLiteral("info_outline"), Tone::warning, false,
                                    text(table, "auth.real_name.not_verified", "未实名认证"), Tone::neutral,
                                    {text(table, "auth.real_name.not_verified_desc",
                                          "根据中国大陆相关法律法规要求，部分功能需要完成实名认证后才能使用。\n"
                                          "实名信息将加密存储，仅用于身份验证。")}));
      action = fullWidthButton(body, QStringLiteral("auth_real_name_verify"), QStringLiteral("verified_user"),
                               text(table, "auth.real_name.verify_now", "立即认证"), true);
      break;
    case S::pending:
      column->addWidget(statusEntry(QStringLiteral("hourglass_top"), Tone::warning, true,
                                    text(table, "auth.real_name.pending", "审核中"), Tone::warning,
                                    {text(table, "auth.real_name.pending_desc", "您的实名认证申请正在审核中，请耐心等待")}));
      break;
    case S::verified: {
      QStringList lines;
      const auto line = [&](const char* key, const char* fallback, const char* arg, const QString& value) {
        if (!value.isEmpty()) {
          lines << core::i18n::tr(table, QString::fromLatin1(key), QString::fromUtf8(fallback),
                                  {{QString::fromLatin1(arg), value}});
        }
      };
      line("auth.real_name.name_label", "姓名: {name}", "name", result.maskedName);
      line("auth.real_name.id_card_label", "身份证: {id}", "id", result.maskedIdCard);
      line("auth.real_name.verified_at", "认证时间: {time}", "time", result.verifiedAt);
      column->addWidget(statusEntry(QStringLiteral("verified"), Tone::success, true,
                                    text(table, "auth.real_name.verified", "已实名认证"), Tone::success, lines));
      break;
    }
    case S::rejected:
      column->addWidget(statusEntry(QStringLiteral("cancel"), Tone::error, true,
                                    text(table, "auth.real_name.rejected", "认证被拒"), Tone::error,
                                    {result.message.isEmpty() ? text(table, "auth.real_name.rejected_default",
                                                                     "您的实名认证申请未通过，请重新提交")
                                                              : result.message}));
      action = fullWidthButton(body, QStringLiteral("auth_real_name_retry"), QStringLiteral("refresh"),
                               text(table, "auth.real_name.retry_verify", "重新认证"), false);
      break;
  }
  if (action != nullptr) {
    column->addWidget(action);
    connect(action, &QPushButton::clicked, this, [this] {
      if (openVerifyDialog_) {
        openVerifyDialog_();
      }
    });
  }
  return body;
}

void RealNameStatusView::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const auto value = watch(auth::realNameStatusProvider);
  if (value.isLoading() && !value.hasValue()) {
    auto* body = new QWidget();
    auto* row = new QHBoxLayout(body);
    row->addWidget(new core::widgets::ProgressRing(20, false, body), 0, Qt::AlignCenter);
    showBody(QStringLiteral("loading"), body);
    return;
  }
  if (value.hasError() && !value.hasValue()) {
    const QString message = core::services::publicErrorMessage(value.error()->exception);
    auto* body = new QWidget();
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(Insets::none);
    row->addWidget(statusEntry(QStringLiteral("error_outline"), Tone::error, false,
                               text(table, "common.load_failed", "加载失败"), Tone::neutral, {message}),
                   1);
    auto* refresh = new QToolButton(body);
    refresh->setObjectName(QStringLiteral("auth_real_name_refresh"));
    refresh->setProperty("variant", QStringLiteral("icon"));
    const QString tip = text(table, "common.refresh", "刷新");
    refresh->setToolTip(tip);
    refresh->setAccessibleName(tip);
    refresh->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("refresh"),
                                                      toQColor(ThemeContextX::scheme(this).onSurfaceVariant), 20));
    row->addWidget(refresh, 0, Qt::AlignTop);
    connect(refresh, &QToolButton::clicked, this, [this] {
      if (auto* container = scope()) {
        container->invalidate(auth::realNameStatusProvider);
      }
    });
    showBody(QStringLiteral("failed"), body);
    return;
  }
  const auto result = value.valueOrNone().value_or(auth::RealNameStatusResult());
  showBody(enumText(result.status).section(QLatin1Char('.'), 1), statusBody(result, table));
}

}  // namespace features::identity
