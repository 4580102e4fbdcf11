/*
 * Decodes the wire numbers of a project and its workspace, copies a project with changes, and
 * derives small values from it such as the short commit and the knowledge-base tool count.
 * Unlisted wire numbers fall to a fixed value instead of failing, so a caller cannot tell an
 * unknown number from one that means that value.
 */
#include "features/agent/domain/models/chat_project.h"

namespace features::agent {

ProjectKind projectKindFromWire(int wireKind) {
  return wireKind == 1 ? ProjectKind::voiceInteraction : ProjectKind::standard;
}

AgentMode agentModeFromWire(int wireMode) { return wireMode == 1 ? AgentMode::agent : AgentMode::chat; }

ApprovalReviewerMode approvalReviewerModeFromWire(int wireMode) {
  // Only 2 enables the reviewer; 1 reads as disabled, like 0 and unknown numbers.
  return wireMode == 2 ? ApprovalReviewerMode::loopbackOllama : ApprovalReviewerMode::disabled;
}

WorkspaceGitState workspaceGitStateFromWire(int wireState) {
  switch (wireState) {
    case 1: return WorkspaceGitState::disabled;
    case 2: return WorkspaceGitState::ready;
    case 3: return WorkspaceGitState::dirty;
    case 4: return WorkspaceGitState::error;
    default: return WorkspaceGitState::unknown;
  }
}

WorkspaceOwnership workspaceOwnershipFromWire(int wireOwnership) {
  switch (wireOwnership) {
    case 1: return WorkspaceOwnership::managed;
    case 2: return WorkspaceOwnership::userSelected;
    default: return WorkspaceOwnership::unknown;
  }
}

// An 8-character commit is already shortened to 7, and an empty one stays empty.
QString WorkspaceInfo::shortHead() const { return headCommit.size() < 8 ? headCommit : headCommit.left(7); }

ChatProject ChatProject::copyWith(const Changes& c) const {
  ChatProject next = *this;
  next.agentConfig = keepOr(c.agentConfig, agentConfig);
  next.agentMode = keepOr(c.agentMode, agentMode);
  next.approvalReviewer = keepOr(c.approvalReviewer, approvalReviewer);
  next.isDefaultTitle = keepOr(c.isDefaultTitle, isDefaultTitle);
  // lastMessageAt is itself optional, so an absent input has to be skipped here: assigning it
  // unconditionally would erase the stored time.
  if (c.lastMessageAt) {
    next.lastMessageAt = c.lastMessageAt;
  }
  next.messageCount = keepOr(c.messageCount, messageCount);
  next.selectedSkillIds = keepOr(c.selectedSkillIds, selectedSkillIds);
  next.selectedToolIds = keepOr(c.selectedToolIds, selectedToolIds);
  next.settings = keepOr(c.settings, settings);
  next.systemPrompt = keepOr(c.systemPrompt, systemPrompt);
  next.threadId = keepOr(c.threadId, threadId);
  next.title = keepOr(c.title, title);
  next.totalTokens = keepOr(c.totalTokens, totalTokens);
  next.updatedAt = keepOr(c.updatedAt, updatedAt);
  return next;
}

int ChatProject::selectedKBToolCount() const {
  int count = 0;
  for (const auto& id : selectedToolIds) {
    // The prefix match is case-sensitive, and an id listed twice counts twice.
    if (id.startsWith(QStringLiteral("kb/"))) {
      ++count;
    }
  }
  return count;
}

bool ChatProject::titleIsDefault(const QString& storedTitle) {
  // The comparison is exact: a title of spaces, or the default title with a space added, is not a
  // default.
  return storedTitle.isEmpty() || storedTitle == QString::fromUtf8(kDefaultProjectTitle);
}

}  // namespace features::agent
