/*
 * Builds the blocks of the approval dialog: bulleted lists of risk reasons and resource accesses,
 * and code boxes with or without a copy button. Each widget is assembled once in its constructor,
 * where its labels are translated through the passed texts widget, so new data needs a new widget.
 * Colours travel as functions of a widget, and the code view's font and the copy icon are redone
 * through theme callbacks. The copyable box wraps the scrollable one and supplies the background
 * itself.
 */
#include "features/notification/presentation/approval_sections.h"

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/outside_text.h"
#include "features/notification/domain/approval_rules.h"
#include "features/notification/domain/resource_access_list.h"
#include "features/notification/presentation/notification_texts.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::notification {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

namespace {

// Returns a function instead of a colour, so the scheme is looked up when the function is called
// and not when the box is built.
ThemeColor highestSurface() {
  return [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).surfaceContainerHighest); };
}
ThemeColor outlineColor() {
  return [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).outlineVariant); };
}
ThemeColor secondaryContainer() {
  return [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).secondaryContainer); };
}

}  // namespace

ToolApprovalRiskReasons::ToolApprovalRiskReasons(const QList<ToolApprovalRiskReason>& reasons, ThemeColor color,
                                                 const QWidget* texts, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("tool_approval_risk_reasons"));
  // The keys are gathered before any layout work because the check for an empty list below depends
  // on what is left after filtering, not on the number of reasons passed in. Order is kept.
  for (const auto reason : reasons) {
    const QString key = riskReasonKey(reason);
    if (!key.isEmpty()) {
      keys_.append(key);
    }
  }
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  // The empty layout stays, but no box or title is made, so a heading never stands above nothing.
  // A caller can ask isEmpty() to find out.
  if (keys_.isEmpty()) {
    return;
  }
  auto* box = new TintBox(color, 0.08, {}, 10, this);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
  column->setSpacing(Spacing::xs);
  column->addWidget(textLabel(ntr(texts, QStringLiteral("notification.tool_approval.risk_reasons.title")),
                              {.role = TextRole::labelLarge, .color = color, .weight = 700}, box));
  for (const auto& key : keys_) {
    column->addWidget(
        textLabel(QStringLiteral("• ") + ntr(texts, key), {.role = TextRole::bodySmall, .wrap = true}, box));
  }
  outer->addWidget(box);
}

// Each word is looked up under the resources prefix and the results are joined in order: "read"
// and "project_workspace" become two translations with a middle dot between them.
QString AgentResourceAccessList::label(const QWidget* context, const AgentResourceAccess& access) {
  const QString unknown = ntr(context, QStringLiteral("notification.tool_approval.resources.unknown"));
  QStringList words;
  for (const auto& word : resourceAccessWords(access)) {
    const QString key = QStringLiteral("notification.tool_approval.resources.") + word;
    // A fallback equal to the key itself is taken to mean that the word has no text. The unknown
    // label then replaces that word alone, so a raw key is not displayed and the other words keep
    // their meaning.
    words.append(notificationFallback(key) != key ? ntr(context, key) : unknown);
  }
  return words.join(QStringLiteral(" · "));
}

AgentResourceAccessList::AgentResourceAccessList(const QList<AgentResourceAccess>& accesses, const QWidget* texts,
                                                 QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("tool_approval_resources"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  if (accesses.isEmpty()) {
    return;
  }
  auto* box = new TintBox(secondaryContainer(), 0.5, outlineColor(), 10, this);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
  column->setSpacing(Spacing::xs);
  column->addWidget(textLabel(ntr(texts, QStringLiteral("notification.tool_approval.resources.title")),
                              {.role = TextRole::labelLarge, .weight = 700}, box));
  for (const auto& access : accesses) {
    column->addWidget(textLabel(QStringLiteral("• ") + label(texts, access), {.role = TextRole::bodySmall}, box));
  }
  // The hint closes the list once, after all the rows, and unlike them it is told to wrap.
  column->addWidget(textLabel(ntr(texts, QStringLiteral("notification.tool_approval.resources.host_hint")),
                              {.role = TextRole::bodySmall, .color = mutedColor(), .wrap = true}, box));
  outer->addWidget(box);
}

// Hands the list out as a plain QWidget, so users of the domain header don't depend on the
// presentation class. The parent owns the result; with a null parent the caller does.
QWidget* buildAgentResourceAccessList(const QList<AgentResourceAccess>& accesses, const QWidget* texts, QWidget* parent) {
  return new AgentResourceAccessList(accesses, texts, parent);
}

namespace {

// Limits the lines visible at once, not the length of the text.
constexpr int kCodeBoxLines = 12;

}  // namespace

ScrollableCodeBox::ScrollableCodeBox(const QString& text, TextLook look, bool background, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("tool_approval_code"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  // These two pointers must change together: the view is created under host and added to
  // hostLayout at the end. Without a background both stay on this widget.
  QWidget* host = this;
  QBoxLayout* hostLayout = outer;
  if (background) {
    auto* box = new TintBox(highestSurface(), 1.0, {}, 8, this);
    auto* inner = new QVBoxLayout(box);
    inner->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
    outer->addWidget(box);
    host = box;
    hostLayout = inner;
  }
  // A command or a tool's arguments as the agent sent them, of any length (a file's whole content
  // among them): a dozen lines show, all of it scrolls, and only what shows is laid out.
  auto* view = new core::widgets::OutsideTextView(host);
  view->setFrameShape(QFrame::NoFrame);
  // Lines are kept as they were sent, so a break on screen is a break in the text; long lines
  // scroll sideways.
  view->setLineWrapMode(QPlainTextEdit::NoWrap);
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  view->setPreferredLines(kCodeBoxLines);
  // The viewport's own fill and the style sheet's background are both turned off, so that whatever
  // lies behind the view shows through.
  view->viewport()->setAutoFillBackground(false);
  view->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
  view->document()->setDocumentMargin(0);
  // Just the start of the text becomes the accessible name, since the whole of it may be a file's
  // content.
  view->setAccessibleName(core::widgets::textStart(text, 300, 1).text);
  QPointer<core::widgets::OutsideTextView> guard(view);
  // The look is captured by value because the callback outlives this constructor, and the guard
  // covers a call that comes after the view is gone.
  core::theme::onThemeChange(view, [guard, look] {
    if (!guard) return;
    QFont font = core::theme::fontFor(ThemeContextX::theme(guard), look.role, ThemeContextX::textScale(guard));
    if (look.monospace) {
      // Only the families come from the system's fixed font; the size still follows the text role
      // and the user's text scale. The style hint guides the substitution if none of those
      // families is available.
      const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
      font.setFamilies(fixed.families());
      font.setStyleHint(QFont::Monospace);
    }
    // A weight of zero or less keeps the weight of the role's font.
    if (look.weight > 0) font.setWeight(static_cast<QFont::Weight>(look.weight));
    guard->setFont(font);
    // Room for its lines and, below them, the sideways scroll bar.
    guard->setFixedHeight(guard->sizeHint().height() + 14);
  });
  view->setText(text);
  // The height is taken again now that the text is in, as the callback above may have measured the
  // view without it. Both places add the same 14, so change them together.
  view->setFixedHeight(view->sizeHint().height() + 14);
  hostLayout->addWidget(view);
}

CopyableCodeBox::CopyableCodeBox(const QString& text, const QString& tooltipKey, const QWidget* texts, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("tool_approval_copyable"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  auto* box = new TintBox(highestSurface(), 1.0, outlineColor(), 8, this);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(Insets::all(Spacing::lg));
  row->setSpacing(Spacing::md);
  // No background is requested, because the box around it already draws one. The stretch of 1
  // gives the code all the spare width beside the fixed-size button.
  row->addWidget(new ScrollableCodeBox(text, {.role = TextRole::bodyMedium, .weight = 500, .monospace = true}, false,
                                       box),
                 1);
  auto* copy = new QToolButton(box);
  copy->setObjectName(QStringLiteral("tool_approval_copy"));
  copy->setFixedSize(36, 36);
  copy->setAutoRaise(true);
  const QString tip = ntr(texts, tooltipKey);
  copy->setToolTip(tip);
  copy->setAccessibleName(tip);
  QPointer<QToolButton> guard(copy);
  // The icon is made with a fixed colour, so it has to be created anew for each theme.
  core::theme::onThemeChange(copy, [guard] {
    if (guard) {
      guard->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("content_copy"),
                                                      toQColor(ThemeContextX::scheme(guard).onSurfaceVariant), 18));
    }
  });
  // The full text is captured by value, so a click copies all of it and not just the lines in
  // view.
  connect(copy, &QToolButton::clicked, this, [this, text] {
    QApplication::clipboard()->setText(text);
    // The scope is looked up at the click. When there is none, the text is still copied and only
    // the message is left out.
    if (auto* container = core::state::findScope(this)) {
      container->read(core::feedback::appFeedbackProvider.notifier())
          .success(ntr(this, QStringLiteral("common.copied")));
    }
  });
  // Aligned to the top, the button stays beside the first lines when the code box is tall.
  row->addWidget(copy, 0, Qt::AlignTop);
  outer->addWidget(box);
}

}  // namespace features::notification
