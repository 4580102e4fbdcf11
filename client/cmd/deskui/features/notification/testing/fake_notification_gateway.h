#pragma once

// A scripted notification gateway for tests: records every call, answers list pages from a
// queue (or fails them), and lets the test push unread counts and approval events.

#include "core/async/clock.h"
#include "core/async/completer.h"
#include "core/async/stream.h"
#include "features/notification/domain/notification_gateway.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

namespace features::notification::testing {

struct ListCall {
  int page = 0;
  int pageSize = 0;
  NotificationType typeFilter = NotificationType::unspecified;
  bool unreadOnly = false;
};

struct RespondCall {
  QString approvalId;
  bool approved = false;
  bool remember = false;
  QString spaceId;
};

class FakeNotificationGateway final : public NotificationGateway {
 public:
  QCoro::Task<NotificationPage> listNotifications(int page, int pageSize, NotificationType typeFilter,
                                                  bool unreadOnly) override {
    listCalls.push_back({page, pageSize, typeFilter, unreadOnly});
    if (answerAfter) co_await core::async::delay(*answerAfter);
    if (holdList) {
      auto gate = std::make_shared<core::async::Completer<void>>();
      heldLists.push_back(gate);
      co_await gate->wait();
    }
    if (failList) {
      throw std::runtime_error("list failed");
    }
    if (inbox) co_return pageOf(page, pageSize, typeFilter, unreadOnly);
    if (!pages.empty()) {
      auto next = pages.front();
      pages.pop_front();
      co_return next;
    }
    co_return NotificationPage();
  }
  QCoro::Task<std::optional<Notification>> getNotificationDetail(QString id) override {
    detailCalls.append(id);
    if (detailFailure) {
      std::rethrow_exception(detailFailure);
    }
    co_return detail;
  }
  QCoro::Task<NotificationChangeAnswer> markAsRead(QStringList ids) override {
    markReadCalls.append(ids);
    calls.append(QStringLiteral("MarkAsRead[%1]").arg(ids.join(QLatin1Char(','))));
    co_await held();
    if (markFailure) {
      std::rethrow_exception(markFailure);
    }
    if (failMutations) {
      throw std::runtime_error("mark failed");
    }
    int affected = mutationSuccess && !takesNothing ? static_cast<int>(ids.size()) : 0;
    if (mutationSuccess && !takesNothing && inbox) {
      affected = 0;
      for (auto& n : *inbox) {
        if (n.isRead || !ids.contains(n.notificationId)) continue;
        n.isRead = true;
        ++affected;
      }
    }
    co_return NotificationChangeAnswer{mutationSuccess, affected};
  }
  QCoro::Task<NotificationChangeAnswer> deleteNotifications(QStringList ids) override {
    deleteCalls.append(ids);
    calls.append(QStringLiteral("DeleteNotifications[%1]").arg(ids.join(QLatin1Char(','))));
    co_await held();
    if (failMutations) throw std::runtime_error("delete failed");
    int affected = mutationSuccess && !takesNothing ? static_cast<int>(ids.size()) : 0;
    if (mutationSuccess && !takesNothing && inbox) {
      affected = static_cast<int>(inbox->removeIf([&](const Notification& n) { return ids.contains(n.notificationId); }));
    }
    co_return NotificationChangeAnswer{mutationSuccess, affected};
  }
  QCoro::Task<bool> respondToApproval(QString id, bool approved, bool remember, QString space,
                                      std::optional<std::uint64_t>) override {
    respondCalls.append({id, approved, remember, space});
    if (respondHandler) {
      co_return co_await respondHandler();
    }
    co_return true;
  }
  core::async::Stream<int> watchUnreadCount() override { return unread.stream(); }
  void refreshUnreadCountWatch() override { ++unreadRefreshes; }
  core::async::Stream<ApprovalEvent> watchApprovals(QString spaceId) override {
    approvalSpaces.append(spaceId);
    return approvals.stream();
  }
  void refreshApprovalWatch() override { ++approvalRefreshes; }

  // Set: the node agent's notices, newest first. Pages are cut from it as the node agent would,
  // and the changes it takes apply to it.
  std::optional<QList<Notification>> inbox;
  // Each change waits in heldChanges until the test completes it (an answer on its way).
  bool holdChanges = false;
  std::vector<std::shared_ptr<core::async::Completer<void>>> heldChanges;
  std::deque<NotificationPage> pages;
  bool failList = false;
  // Each list call waits in heldLists until the test completes it.
  bool holdList = false;
  std::vector<std::shared_ptr<core::async::Completer<void>>> heldLists;
  bool failMutations = false;
  bool mutationSuccess = true;
  // Set: a change answers success and changes nothing (affectedCount 0).
  bool takesNothing = false;
  // Set: every list and change answers this long after it was asked, on the clock in force.
  std::optional<core::async::Duration> answerAfter;
  std::optional<Notification> detail;
  // Set: the call fails with it.
  std::exception_ptr detailFailure;
  std::exception_ptr markFailure;
  std::function<QCoro::Task<bool>()> respondHandler;

  QList<ListCall> listCalls;
  QStringList detailCalls;
  QList<QStringList> markReadCalls;
  QList<QStringList> deleteCalls;
  // Every change as the node agent received it, in order ("DeleteNotifications[04]").
  QStringList calls;
  QList<RespondCall> respondCalls;
  int unreadRefreshes = 0;
  int approvalRefreshes = 0;
  QStringList approvalSpaces;

  core::async::BroadcastStream<int> unread{core::async::Delivery::Sync};
  core::async::BroadcastStream<ApprovalEvent> approvals{core::async::Delivery::Sync};

 private:
  QCoro::Task<void> held() {
    if (answerAfter) co_await core::async::delay(*answerAfter);
    if (!holdChanges) co_return;
    auto gate = std::make_shared<core::async::Completer<void>>();
    heldChanges.push_back(gate);
    co_await gate->wait();
  }
  NotificationPage pageOf(int page, int pageSize, NotificationType typeFilter, bool unreadOnly) const {
    QList<Notification> listed;
    int unreadTotal = 0;
    for (const auto& n : *inbox) {
      unreadTotal += n.isRead ? 0 : 1;
      if (typeFilter != NotificationType::unspecified && n.type != typeFilter) continue;
      if (unreadOnly && n.isRead) continue;
      listed.append(n);
    }
    NotificationPage r;
    r.notifications = listed.mid(static_cast<qsizetype>(page - 1) * pageSize, pageSize);
    r.page = page;
    r.pageSize = pageSize;
    r.totalCount = static_cast<int>(listed.size());
    r.unreadCount = unreadTotal;
    r.hasMore = static_cast<qsizetype>(page) * pageSize < listed.size();
    return r;
  }
};

}  // namespace features::notification::testing
