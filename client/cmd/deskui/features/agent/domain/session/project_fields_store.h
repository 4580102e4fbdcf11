#pragma once

// A chat project's title and provider as the node agent holds them, one store per project id
// (core/state/record_store.h), shared by the rename, the automatic title and the provider switch.
// What the project list reads is offered to it, so that each is written on the project as read,
// one write after the other, and a list read that started before a write's answer never lands
// over it.

#include "core/state/record_store.h"
#include "core/state/state.h"
#include "features/agent/domain/models/chat_project.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace features::agent {

struct ChatProjectFields final {
  QString title;
  QString providerId;
  bool operator==(const ChatProjectFields&) const = default;
};
[[nodiscard]] ChatProjectFields fieldsOf(const ChatProject& project);

// A change sends the title when it differs from the project as read, then the provider when it
// does, and answers what the node agent's last answer holds.
class ChatProjectFieldsStore final : public core::state::RecordStore<ChatProjectFields> {
 public:
  explicit ChatProjectFieldsStore(QString projectId) : projectId_(std::move(projectId)) {}

  // The project as the node agent answered the last write that sent something; none before one.
  [[nodiscard]] std::optional<ChatProject> answered() const { return *answered_; }

 protected:
  QCoro::Task<ChatProjectFields> readRecord() override;
  QCoro::Task<ChatProjectFields> writeRecord(ChatProjectFields fields) override;
  // A write that failed may have been taken (the title before a refused provider, or past its
  // deadline): the project is read again after it.
  [[nodiscard]] bool readsAfterFailedWrite() const override { return true; }
  // Watches its gateway, so that the store lives where a scope gives its own.
  [[nodiscard]] std::optional<QString> recordScope() override;

 private:
  QString projectId_;
  std::shared_ptr<std::optional<ChatProject>> answered_ = std::make_shared<std::optional<ChatProject>>();
};

extern const core::state::Family<core::state::NotifierProvider<ChatProjectFieldsStore>, QString>
    chatProjectFieldsStoreProvider;

}  // namespace features::agent
