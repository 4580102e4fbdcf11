/*
 * Keeps one row open for entering dialogue lines one after another and reports to its owner
 * through two callbacks. Enter runs submit(), which sends the trimmed text to the gateway and, on
 * success, clears the field and calls onInserted_. setLines() brings in the chapter's current
 * lines, which supply the role suggestions, the default role and the sequence the next insert goes
 * after. The inserting_ flag lets one insert run at a time. The bar does not close itself but asks
 * for it through onClose_.
 */
#include "features/voice_production/presentation/widgets/editor/quick_insert_bar.h"

#include "core/feedback/app_feedback.h"
#include "core/theme/spacing.h"
#include "core/utils/text_rules.h"
#include "features/voice_production/presentation/providers/voice_production_providers.h"
#include "features/voice_production/presentation/widgets/role_autocomplete.h"
#include "features/voice_production/presentation/widgets/vp_visuals.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <QToolButton>

using core::theme::Spacing;

namespace features::voice_production {

QuickInsertBar::QuickInsertBar(QString projectId, QString chapterId, QList<DialogueLine> lines,
                               std::function<void()> onInserted, std::function<void()> onClose, QWidget* parent)
    : QFrame(parent),
      projectId_(std::move(projectId)),
      chapterId_(std::move(chapterId)),
      lines_(std::move(lines)),
      onInserted_(std::move(onInserted)),
      onClose_(std::move(onClose)) {
  setObjectName(QStringLiteral("voice_quick_insert_bar"));
  styleVpCard(this, VpTone::surfaceHighest, VpTone::outlineVariant, 1, 12);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(Spacing::mdPlus, Spacing::md, Spacing::sm, Spacing::md);
  row->setSpacing(Spacing::md);
  role = new RoleAutocomplete(projectId_, vpTr(parent, "novel.add_new_role_prefix", "新增角色: "), this);
  role->setPlaceholderText(vpTr(parent, "novel.role", "角色"));
  role->setAccessibleName(vpTr(parent, "novel.role", "角色"));
  row->addWidget(role);
  text = new QLineEdit(this);
  text->setObjectName(QStringLiteral("voice_quick_insert_text"));
  text->setPlaceholderText(vpTr(parent, "novel.line_input_hint", "输入台词… (Enter 提交，Esc 关闭)"));
  text->setAccessibleName(vpTr(parent, "novel.line_text", "台词文本"));
  text->installEventFilter(this);
  connect(text, &QLineEdit::returnPressed, this, [this] { (void)submit(text->text()); });
  row->addWidget(text, 1);
  auto* close = vpIconButton(this, QStringLiteral("voice_quick_insert_close"), QStringLiteral("close"),
                             vpTr(parent, "common.close", "关闭"));
  connect(close, &QToolButton::clicked, this, [this] {
    if (onClose_) onClose_();
  });
  row->addWidget(close);
  setLines(lines_);
  QPointer<QuickInsertBar> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self) self->text->setFocus(Qt::OtherFocusReason);
  });
}

void QuickInsertBar::setLines(QList<DialogueLine> lines) {
  lines_ = std::move(lines);
  role->setKnownRoles(sortedDistinctRoles(lines_));
  applyDefaultRole();
}

// Fills only an empty role field, so a role the user typed or kept from the previous insert
// survives a reload.
void QuickInsertBar::applyDefaultRole() {
  const auto roles = role->knownRoles();
  if (role->text().isEmpty() && !roles.isEmpty()) role->setText(roles.last());
}

void QuickInsertBar::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  // The role field takes 22 percent of the bar, held between 112 and 160 pixels: a bar 620 wide
  // gives 136, while one 400 wide gives 88 and is raised to 112.
  role->setFixedWidth(std::clamp(static_cast<int>(event->size().width() * 0.22), 112, 160));
}

bool QuickInsertBar::eventFilter(QObject* watched, QEvent* event) {
  // Escape is consumed here, so it closes the bar without also reaching a surrounding widget.
  if (watched == text && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    if (onClose_) onClose_();
    return true;
  }
  return QFrame::eventFilter(watched, event);
}

QCoro::Task<void> QuickInsertBar::submit(QString typed) {
  if (inserting_) co_return;
  const QString trimmedText = core::utils::trimmed(typed);
  if (trimmedText.isEmpty()) {
    if (onClose_) onClose_();
    co_return;
  }
  QPointer<QuickInsertBar> self(this);
  auto* s = vpScope(this);
  if (s == nullptr) co_return;
  const QString roleName = core::utils::trimmed(role->text());
  // Relies on the last entry having the place to insert after; an empty chapter starts from 0.
  // Until setLines() brings newer lines, another submit passes the same sequence again.
  const int afterSequence = lines_.isEmpty() ? 0 : lines_.last().sequence;
  inserting_ = true;
  std::exception_ptr failure;
  try {
    (void)co_await s->read(voiceProductionGatewayProvider)
        ->insertLine(projectId_, chapterId_, afterSequence, roleName.isEmpty() ? QString::fromLatin1(kNarrationRole) : roleName,
                     trimmedText);
  } catch (...) {
    failure = std::current_exception();
  }
  // The bar can be destroyed while the insert is out, so no member may be touched before this
  // check.
  if (!self) co_return;
  inserting_ = false;
  if (failure) {
    if (auto* feedback = vpFeedback(self)) {
      feedback->error(core::feedback::AppFeedbackMessageForm::namesDiagnosticId,
                      vpTr(self, "novel.insert_failed", "插入失败: {error}", {{"error", vpFailureText(self, failure)}}));
    }
    co_return;
  }
  // Reached only on success: a failed insert leaves the typed text in place for another try. The
  // role stays for the next line.
  text->clear();
  if (onInserted_) onInserted_();
  QTimer::singleShot(0, this, [self] {
    if (self) self->text->setFocus(Qt::OtherFocusReason);
  });
}

}  // namespace features::voice_production
