/*
 * Supplies the widgets of the profile page: a titled card section, a painted row that acts as a
 * button, and a view of the real-name verification status. The status view builds its widgets once
 * and then only refills them: updateView turns the provider's value into an entry, showEntry
 * writes its texts, and applyLook colours it. The last entry is kept, so a theme change can run
 * applyLook alone without fetching or rebuilding anything.
 */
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

using Tone = RealNameStatusView::Tone;

// Neutral has no status colour and falls through to the ordinary text colour after the switch.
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

// Neutral yields 0, a colour with zero alpha, so no tile would be visible. The entries that ask
// for a square use success, warning or error.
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

// An "&" in a QPushButton text marks a shortcut letter and would vanish from the label, hence the
// escaping. The status view passes an empty label and sets the text later, when the translations
// are known.
QPushButton* fullWidthButton(QWidget* parent, const QString& name, const QString& icon, const QString& label,
                             bool filled) {
  auto* button = new QPushButton(core::widgets::escapeMnemonics(label), parent);
  button->setObjectName(name);
  styleIconButton(button, icon, filled);
  return button;
}

}  // namespace

// The section is returned without a parent, so the caller has to put it into a layout or delete
// it. content is reparented into the card and from then on lives and dies with the section.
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
  // Icon and title colour are decided here, so they follow a theme switch. Danger paints both in
  // the error colour; otherwise the icon takes the primary colour, and the empty style sheet
  // leaves the title to its text role.
  core::theme::onThemeChange(section, [section, mark, heading, icon, danger] {
    const QColor colour = danger ? toQColor(ThemeContextX::statusVisual(section).error)
                                 : toQColor(ThemeContextX::scheme(section).primary);
    core::theme::MaterialIcons::setOn(mark, icon, 20, colour);
    heading->setStyleSheet(danger ? QStringLiteral("color: %1;").arg(colour.name()) : QString());
  });
  return section;
}

// WA_Hover makes Qt repaint the row when the mouse enters or leaves; paintEvent reads underMouse()
// and would otherwise show a stale highlight. Strong focus lets the row be reached by Tab as well
// as by click.
ProfileEntryRow::ProfileEntryRow(const QString& icon, bool danger, QWidget* parent)
    : QAbstractButton(parent), icon_(icon), danger_(danger) {
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::StrongFocus);
}

// The title is stored as the button's own text, the subtitle in a member the base class knows
// nothing of. That is why update() is called explicitly: a change of subtitle alone would not
// trigger a repaint. Both are also given to accessibility, which cannot read painted text.
void ProfileEntryRow::setTexts(const QString& title, const QString& subtitle) {
  setText(title);
  subtitle_ = subtitle;
  setAccessibleName(title);
  setAccessibleDescription(subtitle);
  updateGeometry();
  update();
}

// Room for two text lines plus 24 pixels, but at least 56. A line height of 15 gives 54 and is
// raised to 56; a line height of 20 gives 64.
QSize ProfileEntryRow::sizeHint() const {
  const QFontMetrics metrics(font());
  return {240, std::max(56, metrics.height() * 2 + 24)};
}

// Paints the row by hand around its vertical middle: the title ends at the middle and the subtitle
// starts 2 pixels below it. At 300 by 56 the icon covers x 8 to 32, the texts run from 48 to 260,
// and the chevron covers 268 to 288. A change to one of these offsets has to be matched in the
// others, or text and icons overlap.
void ProfileEntryRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto& scheme = ThemeContextX::scheme(this);
  const QColor error = toQColor(ThemeContextX::statusVisual(this).error);
  // Keyboard focus gets the same tint as the mouse, so a row reached by Tab can be seen. Pressing
  // doubles the opacity from 0.05 to 0.1.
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
  // Texts too long for the space between icon and chevron are cut with an ellipsis. They are
  // measured with the metrics of the font they are drawn in, which differs between title and
  // subtitle.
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
  column_->setSpacing(Spacing::lgPlus);
  // One set of widgets for every state: a status that changes, a reload or a new language sets
  // them, so the keyboard focus on a button stays.
  loading_ = new core::widgets::ProgressRing(20, false, this);
  column_->addWidget(loading_, 0, Qt::AlignCenter);
  entry_ = new QWidget(this);
  auto* row = new QHBoxLayout(entry_);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::lgPlus);
  mark_ = new QLabel(entry_);
  mark_->setFixedSize(40, 40);
  mark_->setAlignment(Qt::AlignCenter);
  row->addWidget(mark_, 0, Qt::AlignTop);
  lines_ = new QVBoxLayout();
  lines_->setSpacing(Spacing::xs);
  heading_ = core::widgets::plainLabel(QString(), entry_);
  heading_->setObjectName(QStringLiteral("auth_real_name_title"));
  QFont bold = heading_->font();
  bold.setBold(true);
  heading_->setFont(bold);
  lines_->addWidget(heading_);
  row->addLayout(lines_, 1);
  refresh_ = new QToolButton(entry_);
  refresh_->setObjectName(QStringLiteral("auth_real_name_refresh"));
  refresh_->setProperty("variant", QStringLiteral("icon"));
  // Invalidating the provider is enough: this view watches it, so updateView runs again as the new
  // load proceeds. The scope can be null, in which case the click does nothing.
  connect(refresh_, &QToolButton::clicked, this, [this] {
    if (auto* container = scope()) {
      container->invalidate(auth::realNameStatusProvider);
    }
  });
  row->addWidget(refresh_, 0, Qt::AlignTop);
  column_->addWidget(entry_);
  // Both buttons run the same callback and differ in name, icon, style and the status that shows
  // them. Creating them here fixes their order below the entry.
  const auto action = [this](const char* name, const char* icon, bool filled) {
    auto* button = fullWidthButton(this, QString::fromLatin1(name), QString::fromLatin1(icon), QString(), filled);
    connect(button, &QPushButton::clicked, this, [this] {
      if (openVerifyDialog_) {
        openVerifyDialog_();
      }
    });
    column_->addWidget(button);
    return button;
  };
  verify_ = action("auth_real_name_verify", "verified_user", true);
  retry_ = action("auth_real_name_retry", "refresh", false);
  core::theme::onThemeChange(entry_, [this] { applyLook(); });
}

// Line labels are reused and never deleted. Going from a verified entry with three lines to a
// pending one with a single line refills label 0, then clears and hides labels 1 and 2; going back
// shows them again.
void RealNameStatusView::showEntry(const Entry& entry) {
  entryShown_ = entry;
  core::widgets::setPlainText(heading_, entry.title);
  for (int i = 0; i < entry.lines.size(); ++i) {
    // The index grows by one per round, so at most one label is missing at this point, and
    // equality is a sufficient test.
    if (i == lineLabels_.size()) {
      auto* label = core::widgets::plainLabel(QString(), entry_);
      label->setObjectName(QStringLiteral("auth_real_name_line"));
      label->setWordWrap(true);
      label->setProperty("tone", QStringLiteral("secondary"));
      core::theme::setTextRole(label, core::theme::TextRole::bodySmall);
      lines_->addWidget(label);
      lineLabels_.append(label);
    }
    core::widgets::setPlainText(lineLabels_[i], entry.lines[i]);
    lineLabels_[i]->show();
  }
  for (qsizetype i = entry.lines.size(); i < lineLabels_.size(); ++i) {
    lineLabels_[i]->clear();
    lineLabels_[i]->hide();
  }
  applyLook();
}

// Reads nothing but the stored entry and the current theme, so both showEntry and the theme
// callback can call it. Before the first entry the icon name is empty and there is nothing to
// colour yet.
void RealNameStatusView::applyLook() {
  const auto& e = entryShown_;
  if (e.icon.isEmpty()) return;
  mark_->setPixmap(core::theme::MaterialIcons::pixmap(e.icon, 22, toneColour(entry_, e.iconTone), mark_->devicePixelRatioF()));
  // The widgets are reused, so the empty style sheets matter: without them the tile or title
  // colour of an earlier status would remain when the next one has none.
  mark_->setStyleSheet(e.square ? QStringLiteral("background: %1; border-radius: 10px;").arg(cssColor(toneBackground(entry_, e.iconTone)))
                                : QString());
  heading_->setStyleSheet(e.titleTone == Tone::neutral ? QString()
                                                       : QStringLiteral("color: %1;").arg(toneColour(entry_, e.titleTone).name()));
  refresh_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("refresh"),
                                                     toQColor(ThemeContextX::scheme(this).onSurfaceVariant), 20));
}

// Uses isHidden() and not isVisible(), because the latter is also false while the window itself
// has not been shown. The icon label is skipped, as it carries a pixmap and no text. During
// loading the entry is hidden and the list is empty.
QStringList RealNameStatusView::shownTexts() const {
  QStringList texts;
  if (entry_->isHidden()) {
    return texts;
  }
  for (auto* label : entry_->findChildren<QLabel*>()) {
    if (!label->isHidden() && !label->text().isEmpty()) {
      texts << label->text();
    }
  }
  return texts;
}

void RealNameStatusView::updateView() {
  using S = auth::RealNameVerificationStatus;
  // Both providers are watched before any early return, so a new language or a new status updates
  // the view from every state.
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const auto value = watch(auth::realNameStatusProvider);
  // Loading and failure count only while there is no value. A reload with an earlier result at
  // hand therefore keeps showing that result, without flashing the spinner or an error.
  const bool loading = value.isLoading() && !value.hasValue();
  const bool failed = !loading && value.hasError() && !value.hasValue();
  // The default result merely fills the gap while loading or after a failure; the visibility rules
  // and the early returns below keep its status from being shown in those cases.
  const auto result = value.valueOrNone().value_or(auth::RealNameStatusResult());
  loading_->setVisible(loading);
  entry_->setVisible(!loading);
  // At most one of the three buttons shows: refresh after a failure, verify when nothing has been
  // submitted, retry after a rejection. Pending and verified offer none.
  refresh_->setVisible(failed);
  verify_->setVisible(!loading && !failed && result.status == S::notVerified);
  retry_->setVisible(!loading && !failed && result.status == S::rejected);
  // The refresh button has an icon and no text, so the tip also serves as its accessible name.
  const QString tip = text(table, "common.refresh", "刷新");
  refresh_->setToolTip(tip);
  refresh_->setAccessibleName(tip);
  verify_->setText(text(table, "auth.real_name.verify_now", "立即认证"));
  retry_->setText(text(table, "auth.real_name.retry_verify", "重新认证"));
  if (loading) {
    shown_ = QStringLiteral("loading");
    return;
  }
  if (failed) {
    shown_ = QStringLiteral("failed");
    // The values are, in order: icon, icon tone, whether the icon sits on a coloured tile, title,
    // title tone and the lines below it.
    showEntry({QStringLiteral("error_outline"), Tone::error, false, text(table, "common.load_failed", "加载失败"), Tone::neutral,
               {core::services::publicErrorMessage(value.error()->exception)}});
    return;
  }
  // Keeps what follows the first dot of the enum's text, so a text of the form "X.pending" becomes
  // "pending", in the style of the "loading" and "failed" set above.
  shown_ = enumText(result.status).section(QLatin1Char('.'), 1);
  switch (result.status) {
    case S::notVerified:
      showEntry({QStringLiteral("info_outline"), Tone::warning, false, text(table, "auth.real_name.not_verified", "未实名认证"),
                 Tone::neutral,
                 {text(table, "auth.real_name.not_verified_desc",
                       "根据中国大陆相关法律法规要求，部分功能需要完成实名认证后才能使用。\n"
                       "实名信息将加密存储，仅用于身份验证。")}});
      break;
    case S::pending:
      showEntry({QStringLiteral("hourglass_top"), Tone::warning, true, text(table, "auth.real_name.pending", "审核中"), Tone::warning,
                 {text(table, "auth.real_name.pending_desc", "您的实名认证申请正在审核中，请耐心等待")}});
      break;
    case S::verified: {
      QStringList lines;
      // Adds a line only for a value that is present, so no label stands without its content. A
      // result with a name and a time but no id number gives two lines.
      const auto line = [&](const char* key, const char* fallback, const char* arg, const QString& value) {
        if (!value.isEmpty()) {
          lines << core::i18n::tr(table, QString::fromLatin1(key), QString::fromUtf8(fallback),
                                  {{QString::fromLatin1(arg), value}});
        }
      };
      line("auth.real_name.name_label", "姓名: {name}", "name", result.maskedName);
      line("auth.real_name.id_card_label", "身份证: {id}", "id", result.maskedIdCard);
      line("auth.real_name.verified_at", "认证时间: {time}", "time", result.verifiedAt);
      showEntry({QStringLiteral("verified"), Tone::success, true, text(table, "auth.real_name.verified", "已实名认证"), Tone::success,
                 lines});
      break;
    }
    // The reason delivered with the rejection is shown as it came; the translated default steps in
    // when that message is empty.
    case S::rejected:
      showEntry({QStringLiteral("cancel"), Tone::error, true, text(table, "auth.real_name.rejected", "认证被拒"), Tone::error,
                 {result.message.isEmpty()
                      ? text(table, "auth.real_name.rejected_default", "您的实名认证申请未通过，请重新提交")
                      : result.message}});
      break;
  }
}

}  // namespace features::identity
