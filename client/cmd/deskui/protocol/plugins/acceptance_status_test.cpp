/*
 * Checks the rules for GPU acceptance, plugin status and plugin notices, along with the encoding
 * of some plugin messages. The tests fill protobuf messages in memory, hand them to the rule
 * functions and check the decision that comes back, so no server or plugin process is needed.
 * Several tests change one message step by step, so the order of their statements matters. The
 * wire test compares encoded bytes and JSON text with expected values.
 */
#include <gtest/gtest.h>

#include <google/protobuf/util/json_util.h>

#include "protocol/common/wire.h"
#include "protocol/common/wire_fixture.h"
#include "protocol/plugins/gpu_acceptance_rules.h"
#include "protocol/plugins/status_rules.h"

namespace {

using namespace protocol::plugins;
using namespace protocol::common::testing;
namespace pm = vantrel::client::plugins::management;

// The binding is always present, so required alone separates the two cases: true asks for a new
// agreement, false means that an earlier acceptance still matches.
pm::GetPluginInstallPlanResponse planWithBinding(bool required) {
  pm::GetPluginInstallPlanResponse plan;
  plan.set_plan_sha256("0123456789abcdef0123");
  plan.set_gpu_acceptance_required(required);
  auto* binding = plan.mutable_gpu_acceptance_binding();
  binding->set_user_id("u1");
  binding->mutable_agreement()->set_agreement_sha256("agree");
  return plan;
}

TEST(GpuAcceptance, ConfirmationFollowsThePlan) {
  // A plan without a binding gives no confirmation at all, which is not the same as a confirmation
  // with agree_and_download false.
  EXPECT_FALSE(gpuConfirmationFor(pm::GetPluginInstallPlanResponse(), "r").has_value());

  const auto required = gpuConfirmationFor(planWithBinding(true), "r1");
  ASSERT_TRUE(required.has_value());
  EXPECT_TRUE(required->agree_and_download());
  EXPECT_EQ(required->user_id(), "u1");
  EXPECT_EQ(required->plan_sha256(), "0123456789abcdef0123");
  EXPECT_EQ(required->agreement_sha256(), "agree");
  EXPECT_EQ(required->request_id(), "r1");

  // An existing acceptance matches: still a confirmation, without a new agreement.
  const auto matched = gpuConfirmationFor(planWithBinding(false), "r2");
  ASSERT_TRUE(matched.has_value());
  EXPECT_FALSE(matched->agree_and_download());

  // Of these three cases just this one blocks the install: agreement is required and the box is
  // not ticked.
  EXPECT_FALSE(gpuInstallAllowed(planWithBinding(true), false));
  EXPECT_TRUE(gpuInstallAllowed(planWithBinding(true), true));
  EXPECT_TRUE(gpuInstallAllowed(planWithBinding(false), false));

  // The first 12 characters of the digest enter the install id, while the revoke id below keeps
  // the whole acceptance id.
  EXPECT_EQ(gpuInstallRequestId(1700000000123456, "0123456789abcdef0123"), "gpu-install-1700000000123456-0123456789ab");
  EXPECT_EQ(gpuRevokeRequestId(5, "acc-1"), "gpu-revoke-5-acc-1");
}

TEST(GpuAcceptance, RecordsAndRevocation) {
  EXPECT_EQ(readAcceptedLayerKind(pm::PLUGIN_INSTALL_LAYER_TYPE_OVERLAY), AcceptedLayerKind::Overlay);
  // An unlisted layer number falls back to Runtime, whereas the unlisted state number 9 below has
  // its own Unknown value.
  EXPECT_EQ(readAcceptedLayerKind(0), AcceptedLayerKind::Runtime);
  EXPECT_EQ(readAcceptanceState(9), AcceptanceState::Unknown);

  pm::PluginGPUAcceptanceRecord record;
  record.set_state(pm::PLUGIN_GPU_ACCEPTANCE_STATE_REVOKED);
  EXPECT_FALSE(offersRevocation(record));
  record.set_state(pm::PLUGIN_GPU_ACCEPTANCE_STATE_ACCEPTED);
  EXPECT_TRUE(offersRevocation(record));

  // An empty user id stops the request; the empty plugin id in the next call does not.
  EXPECT_FALSE(gpuListRequest("", "").has_value());
  const auto list = gpuListRequest("u1", "");
  ASSERT_TRUE(list.has_value());
  EXPECT_TRUE(list->include_inactive());
  EXPECT_FALSE(gpuRevokeRequest("", "a", "r").has_value());
  EXPECT_EQ(gpuRevokeRequest("u1", "a", "r")->reason(), "user_requested_from_plugin_manager");

  // One response goes through three states: empty is unconfirmed, a record confirms it, and a
  // FORBIDDEN error added to that record outweighs it.
  pm::RevokePluginGPUAcceptanceResponse response;
  EXPECT_FALSE(revokeConfirmed(response));  // no record: unconfirmed
  *response.mutable_record() = record;
  EXPECT_TRUE(revokeConfirmed(response));
  response.mutable_error()->set_code(vantrel::client::common::ERROR_CODE_FORBIDDEN);
  EXPECT_FALSE(revokeConfirmed(response));
}

TEST(PluginStatusWire, UpgradingKeepsItsOwnPrefixAndWatchListIsPacked) {
  // This value lacks the WORKER_STATUS prefix of its neighbours in the enum. JSON prints enum
  // values by name, so renaming it would change the text that is exchanged.
  EXPECT_EQ(pm::WorkerStatus_Name(pm::PLUGIN_RUN_STATUS_UPGRADING), "PLUGIN_RUN_STATUS_UPGRADING");
  pm::InstalledPluginInfo plugin;
  plugin.set_run_status(pm::PLUGIN_RUN_STATUS_UPGRADING);
  std::string json;
  ASSERT_TRUE(google::protobuf::util::MessageToJsonString(plugin, &json).ok());
  EXPECT_EQ(json, R"({"runStatus":"PLUGIN_RUN_STATUS_UPGRADING"})");

  // All of these numbers are below 128, so each takes one byte and the 16 entries make a 16-byte
  // payload. The leading 0 is written too, because a repeated field keeps zeros that a single
  // field would drop.
  const int types[] = {0, 1, 10, 20, 30, 40, 41, 42, 43, 44, 45, 46, 47, 48, 80, 100};
  pm::WatchPluginStatusRequest request;
  std::string packed;
  for (const int type : types) {
    request.add_worker_type(static_cast<vantrel::client::common::WorkerType>(type));
    packed += varint(static_cast<std::uint64_t>(type));
  }
  EXPECT_EQ(protocol::common::deterministicBytes(request).toStdString(), bytesField(1, packed));
  EXPECT_TRUE(protocol::common::deterministicBytes(pm::WatchPluginStatusRequest()).isEmpty());

  // The pluginId of the control requests sits at 20, past the unassigned numbers.
  pm::StopPluginRequest stop;
  stop.set_timeout_seconds(30);
  stop.set_plugin_id("p");
  EXPECT_EQ(protocol::common::deterministicBytes(stop).toStdString(), varintField(3, 30) + bytesField(20, "p"));
}

TEST(PluginStatus, OutcomesAndRuntimeEntries) {
  // The arguments are the success flag, the node's message, the success text and the failure text.
  // On failure the node's message wins, and the failure text is used when that message is empty.
  EXPECT_EQ(controlOutcomeText(true, "", "ok", "bad"), "ok");
  EXPECT_EQ(controlOutcomeText(false, "", "ok", "bad"), "bad");
  EXPECT_EQ(controlOutcomeText(false, "node says", "ok", "bad"), "node says");

  pm::SetPluginDevicePreferenceResponse preference;
  preference.set_success(true);
  EXPECT_TRUE(devicePreferenceSet(preference));
  // The success flag is still true here, so this shows that the error code overrides it.
  preference.mutable_error()->set_code(vantrel::client::common::ERROR_CODE_PLUGIN_NOT_READY);
  EXPECT_FALSE(devicePreferenceSet(preference));

  // Two entries share the worker type ASR. The first one wins, so the map has one entry with pid
  // 11; a plain overwrite would leave 22.
  pm::ListInstalledPluginsResponse list;
  auto* first = list.add_runtime_statuses();
  first->set_worker_type(vantrel::client::common::WORKER_TYPE_ASR);
  first->mutable_status()->set_pid(11);
  auto* second = list.add_runtime_statuses();
  second->set_worker_type(vantrel::client::common::WORKER_TYPE_ASR);
  second->mutable_status()->set_pid(22);
  const auto statuses = runtimeStatusByWorkerType(list);
  ASSERT_EQ(statuses.size(), 1);
  EXPECT_EQ(statuses.value(vantrel::client::common::WORKER_TYPE_ASR).pid(), 11);

  pm::InstalledPluginInfo plugin;
  plugin.set_run_status(pm::WORKER_STATUS_STOPPED);
  // Without a live status the stored one is shown; the next call shows that a live RUNNING
  // replaces the stored STOPPED.
  EXPECT_EQ(displayedRunStatus(plugin, std::nullopt), pm::WORKER_STATUS_STOPPED);
  EXPECT_EQ(displayedRunStatus(plugin, pm::WORKER_STATUS_RUNNING), pm::WORKER_STATUS_RUNNING);
}

TEST(PluginNotices, DigestAndStrictUtf8Decide) {
  pm::InstalledPluginNoticeBundle bundle;
  bundle.set_id("b1");
  bundle.set_subject_sha256("subject");
  pm::InstalledPluginNoticeDocument document;
  document.set_relative_path("LICENSE.txt");
  document.set_sha256("listed");
  // The request takes the expected digest from the document and the subject digest from the
  // bundle.
  const auto request = noticeReadRequest(bundle, document);
  EXPECT_EQ(request.expected_sha256(), "listed");
  EXPECT_EQ(request.subject_sha256(), "subject");

  pm::ReadInstalledPluginNoticeResponse response;
  // The reply's digest has to equal the one in the request; plain words are enough here because
  // the two strings are compared with each other.
  response.set_sha256("listed");
  response.set_utf8_content("许可证 text");
  EXPECT_EQ(acceptedNoticeText(request, response), QString::fromUtf8("许可证 text"));

  response.set_sha256("other");
  EXPECT_FALSE(acceptedNoticeText(request, response).has_value());

  // The digest matches again, so the refusals below can come from the encoding alone.
  response.set_sha256("listed");
  response.set_utf8_content(std::string("ok\xC3", 3));  // truncated sequence
  EXPECT_FALSE(acceptedNoticeText(request, response).has_value());
  // The bytes 0xFF and 0xFE never occur in UTF-8. The whole text is refused instead of being shown
  // with replacement characters.
  response.set_utf8_content(std::string("\xFF\xFE", 2));
  EXPECT_FALSE(acceptedNoticeText(request, response).has_value());
}

}  // namespace
