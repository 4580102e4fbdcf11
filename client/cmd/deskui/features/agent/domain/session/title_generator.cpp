/*
 * Makes short titles from the user's own words and stores them on threads or projects. Thread
 * naming runs in the background and logs its failures, while project naming is awaited and passes
 * them on. Both mark themselves as current with a fresh token and release it through finish, which
 * ignores a token that has been replaced. After a wait, the weak life pointer must be tested
 * before any member is touched.
 */
#include "features/agent/domain/session/title_generator.h"

#include "features/agent/domain/session/project_providers.h"
#include "features/agent/domain/session/thread_query_providers.h"

#include <QRegularExpression>

namespace features::agent {
namespace {

// Counts the ellipsis too, so a shortened title keeps 29 code points of text.
constexpr int kTitleCodePoints = 30;

// Line breaks, tabs and other control characters match together with spaces, so a run of them
// becomes one space and the title stays on one line.
const QRegularExpression& whiteSpacePattern() {
  static const QRegularExpression pattern(QStringLiteral("[\\s\\x{0000}-\\x{001F}\\x{007F}]+"),
                                          QRegularExpression::UseUnicodePropertiesOption);
  return pattern;
}

// A number needs a following mark to count as a list marker: "1. Fix" loses its "1. ", while "3
// files" stays whole.
const QRegularExpression& markerPattern() {
  static const QRegularExpression pattern(QStringLiteral("^(?:[#>*+\\-]+\\s*|[0-9]+[.)、]\\s*)"),
                                          QRegularExpression::UseUnicodePropertiesOption);
  return pattern;
}

const QRegularExpression& quotePattern() {
  static const QRegularExpression pattern(
      QStringLiteral("^[\"'\\x{2018}\\x{2019}\\x{201C}\\x{201D}\\x{300C}\\x{300D}\\x{300E}\\x{300F}]+|"
                     "[\"'\\x{2018}\\x{2019}\\x{201C}\\x{201D}\\x{300C}\\x{300D}\\x{300E}\\x{300F}]+$"));
  return pattern;
}

const QRegularExpression& leadingSpace() {
  static const QRegularExpression pattern(QStringLiteral("^\\s+"), QRegularExpression::UseUnicodePropertiesOption);
  return pattern;
}

}  // namespace

// Only the latest completed answer counts. For user A, completed answer, user B, unfinished
// answer, the result is A.
std::optional<ChatMessage> TitleGenerator::completedTitleSource(const QList<ChatMessage>& messages) {
  for (qsizetype i = messages.size() - 1; i >= 0; --i) {
    if (messages[i].role != MessageRole::assistant || messages[i].status != MessageStatus::completed) continue;
    for (qsizetype j = i - 1; j >= 0; --j) {
      if (messages[j].role == MessageRole::user) return messages[j];
    }
    return std::nullopt;
  }
  return std::nullopt;
}

QString TitleGenerator::buildLocalTaskTitle(const QString& text) {
  QString title = text;
  title.replace(whiteSpacePattern(), QStringLiteral(" "));
  title = title.trimmed();
  // Each round strips one marker, so nested ones go too: "> - 1. Fix it" becomes "- 1. Fix it",
  // "1. Fix it", then "Fix it". The loop ends when a round changes nothing.
  while (!title.isEmpty()) {
    QString next = title;
    next.remove(markerPattern());
    next.remove(leadingSpace());
    if (next == title) break;
    title = next;
  }
  title.remove(quotePattern());
  title = title.trimmed();
  if (title.isEmpty()) return {};
  // Counting and cutting by code points keeps a surrogate pair whole. 31 code points become the
  // first 29 and an ellipsis.
  const QList<uint> codePoints = title.toUcs4();
  if (codePoints.size() <= kTitleCodePoints) return title;
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(codePoints.constData()), kTitleCodePoints - 1) +
         QChar(0x2026);
}

// Blank titles count as placeholders because the trimmed text then equals the empty entry. The
// comparison is case-sensitive.
bool TitleGenerator::isPlaceholderTitle(const QString& title) {
  static const QStringList placeholders{QStringLiteral("新任务"), QStringLiteral("新任務"),
                                        QStringLiteral("New task"), QStringLiteral("New Task"), QString()};
  return placeholders.contains(title.trimmed());
}

bool TitleGenerator::canAutoNameThread(const ChatThread& thread, const QString& projectId, const QString& threadId) {
  return thread.projectId == projectId && thread.threadId == threadId && thread.parentThreadId.isEmpty() &&
         thread.isUserThread && thread.lifecycle == ThreadLifecycle::active && thread.version > 0 &&
         isPlaceholderTitle(thread.title);
}

void TitleGenerator::autoGenerateThreadTitle(QList<ChatMessage> messages, QString projectId, QString threadId) {
  // A running naming is not replaced here; the new request is dropped.
  if (projectId.isEmpty() || threadId.isEmpty() || current_) return;
  const auto source = completedTitleSource(messages);
  if (!source) return;
  const QString title = buildLocalTaskTitle(source->content);
  if (title.isEmpty()) return;
  auto token = std::make_shared<int>(0);
  // Must be set before the coroutine starts, since its first step compares this token and stops on
  // a mismatch.
  current_ = token;
  busy_ = true;
  (void)nameThread(token, title, projectId, threadId);
}

QCoro::Task<> TitleGenerator::nameThread(Token token, QString title, QString projectId, QString threadId) {
  // The generator may be gone when a wait ends: nothing of it is touched then.
  std::weak_ptr<int> weak = life_;
  try {
    if (current_ != token) co_return;
    auto threads = ref_.read(chatSessionGatewaysProvider).threads;
    auto ref = ref_;
    const QList<ChatThread> listed = co_await threads->listUserThreads(projectId);
    // Expiry is tested first because current_ belongs to the generator and may be read only while
    // that lives.
    if (weak.expired() || current_ != token) co_return;
    for (const ChatThread& thread : listed) {
      if (thread.projectId != projectId || thread.threadId != threadId) continue;
      // Checked on the freshly listed thread, so a title given in the meantime is kept, and the
      // version sent with the rename comes from the same listing.
      if (canAutoNameThread(thread, projectId, threadId)) {
        (void)co_await threads->renameThread(threadId, thread.version, title);
        if (weak.expired()) co_return;
        // Runs even if this naming was replaced during the rename, as the title has changed and
        // the cached lists hold the old one.
        invalidateThreadViews(ref, projectId);
      }
      break;
    }
  } catch (...) {
    if (weak.expired()) co_return;
    log_.w(QStringLiteral("[AutoTitle] Thread 自动命名失败，后续历史恢复可重试: ") +
           ref_.read(chatSessionGatewaysProvider).failures->publicMessage(std::current_exception()));
  }
  if (!weak.expired()) finish(token);
}

QCoro::Task<ProjectTitleOutcome> TitleGenerator::generateTitleForProject(ChatProject project,
                                                                         QList<ChatMessage> messages) {
  // Takes over from a running naming, and does so even when no title comes out below.
  dispose();
  std::optional<ChatMessage> lastUser;
  for (qsizetype i = messages.size() - 1; i >= 0; --i) {
    if (messages[i].role == MessageRole::user) {
      lastUser = messages[i];
      break;
    }
  }
  if (!lastUser) co_return ProjectTitleOutcome::noRequest;
  const QString title = buildLocalTaskTitle(lastUser->content);
  if (title.isEmpty()) co_return ProjectTitleOutcome::blankTitle;
  auto token = std::make_shared<int>(0);
  std::weak_ptr<int> weak = life_;
  current_ = token;
  busy_ = true;
  auto& list = ref_.read(projectListProvider.notifier());
  auto stored = ProjectRetitle::notListed;
  try {
    stored = co_await list.retitleProject(project.id, title);
  } catch (...) {
    // Released before rethrowing; otherwise busy_ would stay set and later thread namings would be
    // dropped.
    if (!weak.expired()) finish(token);
    throw;
  }
  if (!weak.expired()) finish(token);
  switch (stored) {
    case ProjectRetitle::stored:
      co_return ProjectTitleOutcome::written;
    case ProjectRetitle::keptOther:
      co_return ProjectTitleOutcome::keptOther;
    case ProjectRetitle::notListed:
      break;
  }
  co_return ProjectTitleOutcome::listNotLoaded;
}

void TitleGenerator::finish(const Token& token) {
  // A late finish from a replaced naming must not clear the newer one's token or busy flag.
  if (current_ != token) return;
  current_.reset();
  busy_ = false;
}

// Cancels no call in progress: a rename already sent still completes, and dropping the token only
// stops the coroutine where it compares tokens.
void TitleGenerator::dispose() {
  current_.reset();
  busy_ = false;
}

}  // namespace features::agent
