/*
 * Persona loads and saves note the call before they wait, so a test can inspect a request that is
 * still pending and then settle it through loaded or saved. The active space calls do not wait;
 * they finish at once with fixed answers.
 */
#pragma once

// A scripted identity service for tests: each call waits on a completer the test settles, and
// the persona watch is a stream the test feeds.

#include "core/async/completer.h"
#include "core/async/stream.h"
#include "features/account/identity/domain/profile_identity_gateway.h"

#include <QTimeZone>

#include <vector>

namespace features::identity::testing {

// The revision also sets the digest bytes and the time, so snapshots of different revisions differ
// throughout: revision 3 gives 32 bytes of value 3 and a time of 1,700,000,003 seconds.
inline PersonaSnapshot personaSnapshot(const core::services::ProfileIdentityScope& scope, qint64 revision,
                                       const QString& name = QStringLiteral("Corvane")) {
  return PersonaSnapshot{scope, PersonaDraft{QString(), name, PersonaPreset::professional, QString()}, revision,
                         QByteArray(32, char(revision)),
                         QDateTime::fromSecsSinceEpoch(1'700'000'000 + revision, Qt::UTC)};
}

class FakeProfileIdentityGateway final : public ProfileIdentityGateway {
 public:
  QCoro::Task<ActiveSpaceSnapshot> loadSnapshot(core::services::ProfileIdentityScope scope) override {
    co_return ActiveSpaceSnapshot{scope, activeSpaceId, 1};
  }
  // Ignores its arguments and leaves activeSpaceId alone, so a later loadSnapshot still reports
  // the old space.
  QCoro::Task<ActiveSpaceSnapshot> setActiveSpace(QString, qint64, QString, core::services::ProfileIdentityScope) override {
    co_return ActiveSpaceSnapshot{};
  }
  QCoro::Task<PersonaSnapshot> getPersona(core::services::ProfileIdentityScope) override {
    // Counted before the wait, so gets includes loads that have not finished.
    ++gets;
    co_return co_await loaded.future();
  }
  QCoro::Task<PersonaSnapshot> updatePersona(core::services::ProfileIdentityScope, PersonaDraft draft, qint64 expectedRevision,
                                             QString requestId) override {
    updates.push_back({draft, expectedRevision, requestId});
    co_return co_await saved.future();
  }
  core::async::Stream<PersonaSnapshot> watchPersona(const core::connection::StreamKey&,
                                                    core::services::ProfileIdentityScope,
                                                    qint64 afterRevision) override {
    // Keeps the revision each watch resumes from; all watches share one stream, whatever their key
    // or scope.
    watchedAfter.push_back(afterRevision);
    return watch.stream();
  }

  struct Update {
    PersonaDraft draft;
    qint64 expectedRevision;
    QString requestId;
  };
  QString activeSpaceId = QStringLiteral("space-team");
  int gets = 0;
  std::vector<Update> updates;
  std::vector<qint64> watchedAfter;
  core::async::Completer<PersonaSnapshot> loaded;
  core::async::Completer<PersonaSnapshot> saved;
  core::async::BroadcastStream<PersonaSnapshot> watch{core::async::Delivery::Sync};
};

}  // namespace features::identity::testing
