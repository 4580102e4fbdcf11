/*
 * Reads and writes a project's title and provider through the project gateway. A write compares
 * the requested fields with the stored ones, sends the differences one after the other, and leaves
 * the latest full answer in a cell shared with the store.
 */
#include "features/agent/domain/session/project_fields_store.h"

#include "features/agent/domain/session/chat_session_gateways.h"

namespace features::agent {

namespace {

QCoro::Task<ChatProjectFields> readProjectFields(std::shared_ptr<ChatProjectGateway> projects, QString projectId) {
  co_return fieldsOf(co_await projects->getProject(std::move(projectId)));
}

// Takes everything by value, so the running write owns what it uses. From {Old, prov-a} to {New,
// prov-b} it makes two calls and returns the second answer's fields; with equal fields it makes
// none and returns the stored ones. If the second call throws, the shared cell still holds the
// first answer.
QCoro::Task<ChatProjectFields> writeProjectFields(std::shared_ptr<ChatProjectGateway> projects, QString projectId,
                                                  ChatProjectFields stored, ChatProjectFields asked,
                                                  std::shared_ptr<std::optional<ChatProject>> answered) {
  ChatProjectFields held = stored;
  if (asked.title != stored.title) {
    const ChatProject project = co_await projects->updateProjectTitle(projectId, asked.title);
    *answered = project;
    held = fieldsOf(project);
  }
  if (asked.providerId != stored.providerId) {
    const ChatProject project = co_await projects->updateProjectProvider(projectId, asked.providerId);
    *answered = project;
    held = fieldsOf(project);
  }
  co_return held;
}

}  // namespace

ChatProjectFields fieldsOf(const ChatProject& project) { return ChatProjectFields{project.title, project.providerId}; }

std::optional<QString> ChatProjectFieldsStore::recordScope() {
  (void)ref().watch(chatSessionGatewaysProvider);
  return QString();
}

QCoro::Task<ChatProjectFields> ChatProjectFieldsStore::readRecord() {
  return readProjectFields(ref().read(chatSessionGatewaysProvider).projects, projectId_);
}

QCoro::Task<ChatProjectFields> ChatProjectFieldsStore::writeRecord(ChatProjectFields fields) {
  // With nothing stored the comparison is against default fields, so a non-empty title or provider
  // is sent.
  return writeProjectFields(ref().read(chatSessionGatewaysProvider).projects, projectId_,
                            record().stored.value_or(ChatProjectFields{}), std::move(fields), answered_);
}

}  // namespace features::agent

namespace features::agent {

const core::state::Family<core::state::NotifierProvider<ChatProjectFieldsStore>, QString>
    chatProjectFieldsStoreProvider({.name = "chatProjectFieldsStoreProvider"});

}  // namespace features::agent
