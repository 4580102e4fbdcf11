/*
 * Checks the chat content builders and the encoding of several chat messages, by exact bytes or by
 * the oneof case that is set. Expected bytes are put together with helpers from the wire fixture,
 * so a changed field number or field type fails here as well as a changed builder. The reference
 * file tests cover both the rule for remote files and the copy from the wire message.
 */
#include "protocol/llm/chat_content.h"

#include <gtest/gtest.h>

#include "protocol/llm/wire_fixture.h"

namespace protocol::llm {
namespace {

using namespace protocol::llm::testing;

RouteId currentRouteId() { return RouteId{1, 1, QByteArray(32, '\x07')}; }

// A record that meets every condition of isRemote, so a case that changes one part tests that
// condition alone.
ReferenceFile remoteFile() {
  ReferenceFile file;
  file.spaceId = "space-1";
  file.knowledgeBaseRouteId = currentRouteId();
  file.fileContentRouteId = currentRouteId();
  file.fileName = "report.pdf";
  file.providerPeerIds = {"peer-a"};
  return file;
}

TEST(ReferenceFileRecord, RemoteOnlyWithPeersAndTwoCurrentRouteIds) {
  struct Case {
    const char* name;
    std::function<void(ReferenceFile&)> change;
    bool remote;
  };
  // The changes are spread over both route ids, so a check that looked at only one of them would
  // fail. Digests of 31 and 33 bytes pin the length of 32 from both sides.
  const std::vector<Case> cases = {
      {"valid", [](ReferenceFile&) {}, true},
      {"no provider peers", [](ReferenceFile& f) { f.providerPeerIds.clear(); }, false},
      {"algorithm version 2", [](ReferenceFile& f) { f.knowledgeBaseRouteId->algorithmVersion = 2; }, false},
      {"key epoch 0", [](ReferenceFile& f) { f.fileContentRouteId->keyEpoch = 0; }, false},
      {"digest of 31 bytes", [](ReferenceFile& f) { f.knowledgeBaseRouteId->digest.chop(1); }, false},
      {"digest of 33 bytes", [](ReferenceFile& f) { f.fileContentRouteId->digest.append('x'); }, false},
      {"knowledge base route id absent", [](ReferenceFile& f) { f.knowledgeBaseRouteId.reset(); }, false},
      {"file content route id absent", [](ReferenceFile& f) { f.fileContentRouteId.reset(); }, false},
  };
  for (const auto& c : cases) {
    // A fresh record for each case keeps one change from leaking into the next.
    auto file = remoteFile();
    c.change(file);
    EXPECT_EQ(file.isRemote(), c.remote) << c.name;
  }
}

TEST(ReferenceFileRecord, BuiltFromTheProtocolFile) {
  vantrel::facade::llm::Reference reference;
  EXPECT_FALSE(referenceFileOf(reference).has_value());

  auto* file = reference.mutable_file();
  file->set_space_id("space-9");
  file->set_file_name("notes.md");
  file->add_provider_peer_ids("peer-1");
  file->add_provider_peer_ids("peer-2");
  auto* remote = file->mutable_remote();
  remote->mutable_knowledge_base_route_id()->set_algorithm_version(1);
  remote->mutable_knowledge_base_route_id()->set_key_epoch(1);
  remote->mutable_knowledge_base_route_id()->set_digest(std::string(32, 'k'));
  // This id has another version and epoch while the first one is current, so isRemote must turn
  // false because of this id alone.
  remote->mutable_file_content_route_id()->set_algorithm_version(7);
  remote->mutable_file_content_route_id()->set_key_epoch(3);
  remote->mutable_file_content_route_id()->set_digest(std::string(32, 'f'));

  const auto record = referenceFileOf(reference);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->spaceId, "space-9");
  EXPECT_EQ(record->fileName, "notes.md");
  EXPECT_EQ(record->providerPeerIds, QStringList({"peer-1", "peer-2"}));
  // Route ids of a generation the client does not know are kept unchanged.
  ASSERT_TRUE(record->fileContentRouteId.has_value());
  EXPECT_EQ(*record->fileContentRouteId, (RouteId{7, 3, QByteArray(32, 'f')}));
  EXPECT_FALSE(record->isRemote());

  // A local identity replaces the remote one and leaves the record without route ids.
  file->mutable_local()->set_file_id("file-1");
  EXPECT_FALSE(file->has_remote());
  // The record is built again because it is a copy and does not follow later changes to the
  // message. Both peers are still listed, so the missing route ids are what makes isRemote false.
  const auto local = referenceFileOf(reference);
  EXPECT_FALSE(local->knowledgeBaseRouteId.has_value());
  EXPECT_FALSE(local->fileContentRouteId.has_value());
  EXPECT_FALSE(local->isRemote());
}

TEST(ChatRequestBuilder, CarriesOnlyThreadAndTextUntilTheCallerAddsMore) {
  const auto request = chatRequest("t-1", "hi");
  // The whole output is compared, so any further field set by the builder would fail the test.
  EXPECT_EQ(request.SerializeAsString(), bytesField(2, "t-1") + bytesField(3, "hi"));

  auto withSearch = request;
  *withSearch.mutable_web_search_mode() = webSearchMode();
  // Fields are written in the order of their numbers, so field 32 follows fields 2 and 3 and the
  // search mode is simply appended.
  EXPECT_EQ(withSearch.SerializeAsString(), request.SerializeAsString() + bytesField(32, varintField(1, 1)));
}

TEST(RunToolArgumentValue, IntegersAreZigZagAndNotSetDiffersFromNull) {
  vantrel::facade::llm::RunToolArgumentValue value;
  EXPECT_EQ(value.kind_case(), vantrel::facade::llm::RunToolArgumentValue::KIND_NOT_SET);

  value.set_integer_value(-1);
  // ZigZag maps -1 to 1 and 1 to 2, so small negative numbers stay short; a plain varint would
  // need ten bytes for -1.
  EXPECT_EQ(value.SerializeAsString(), tag(2, 0) + varint(1));
  value.set_integer_value(1);
  EXPECT_EQ(value.SerializeAsString(), tag(2, 0) + varint(2));

  vantrel::facade::llm::RunToolArgumentValue null;
  // Null is a case of its own, read here from field 5, and must not be confused with a message in
  // which no case is set.
  ASSERT_TRUE(null.ParseFromString(varintField(5, 1)));
  EXPECT_EQ(null.kind_case(), vantrel::facade::llm::RunToolArgumentValue::kNullValue);

  value.set_string_value("x");
  // Asking for the mutable object drops the string. The object is empty, yet it is still written,
  // as field 6 with length zero.
  value.mutable_object_value();
  EXPECT_EQ(value.kind_case(), vantrel::facade::llm::RunToolArgumentValue::kObjectValue);
  EXPECT_EQ(value.SerializeAsString(), bytesField(6, ""));
}

TEST(ToolResultPayload, TruncationFieldsOutliveACaseSwitch) {
  vantrel::facade::llm::ToolResultPayload payload;
  payload.mutable_terminal()->set_exit_code(2);
  payload.set_truncated(true);
  payload.set_original_bytes(5000000000ULL);
  // Setting the text replaces the terminal result, as both belong to one oneof, while the
  // truncation fields lie outside it and keep their values. The size of 5000000000 does not fit in
  // 32 bits, so it also tests the width of the field.
  payload.set_text("tail");
  EXPECT_EQ(payload.kind_case(), vantrel::facade::llm::ToolResultPayload::kText);
  EXPECT_TRUE(payload.truncated());
  EXPECT_EQ(payload.original_bytes(), 5000000000ULL);
}

TEST(UserInputValueBuilder, LastGivenMemberStays) {
  auto integer = userInputValue({.integer = -5});
  // ZigZag turns -5 into 9.
  EXPECT_EQ(integer.SerializeAsString(), tag(3, 0) + varint(9));

  auto textThenNumber = userInputValue({.text = QString("abc"), .number = 2.5});
  EXPECT_EQ(textThenNumber.value_case(), vantrel::facade::llm::UserInputValue::kNumber);
  EXPECT_DOUBLE_EQ(textThenNumber.number(), 2.5);

  // An empty selection list is still an answer: the case is set and field 5 goes out with length
  // zero.
  auto empty = userInputValue({.selections = QStringList{}});
  EXPECT_EQ(empty.value_case(), vantrel::facade::llm::UserInputValue::kSelections);
  EXPECT_EQ(empty.SerializeAsString(), bytesField(5, ""));

  // Given as b, a to show that the order of the selections is kept and not sorted.
  auto chosen = userInputValue({.selections = QStringList{"b", "a"}});
  ASSERT_EQ(chosen.selections().values_size(), 2);
  EXPECT_EQ(chosen.selections().values(0), "b");
}

TEST(AgentPlanStep, DependsOnIsPackedAndAlsoReadUnpacked) {
  vantrel::facade::llm::AgentPlanStep step;
  step.add_depends_on(1);
  step.add_depends_on(2);
  // Packed numbers share one length-delimited field, here field 5 with the two bytes 1 and 2.
  // Parsers must also accept one varint per element, which the second half of the test feeds in.
  EXPECT_EQ(step.SerializeAsString(), bytesField(5, varint(1) + varint(2)));

  vantrel::facade::llm::AgentPlanStep unpacked;
  ASSERT_TRUE(unpacked.ParseFromString(varintField(5, 1) + varintField(5, 2)));
  ASSERT_EQ(unpacked.depends_on_size(), 2);
  EXPECT_EQ(unpacked.depends_on(1), 2);
}

TEST(StreamPhaseEnum, NumbersFollowTheProtocolNotTheDeclarationOrder) {
  using vantrel::facade::llm::StreamPhase;
  EXPECT_EQ(vantrel::facade::llm::STREAM_PHASE_INTENT_ROUTING, 11);
  EXPECT_EQ(vantrel::facade::llm::STREAM_PHASE_RAG_RETRIEVING, 2);
  EXPECT_EQ(vantrel::facade::llm::STREAM_PHASE_TOOL_SOURCE_READINESS, 59);
  // The numbers have gaps: 13 is unused although 59 exists. The count below is of declared names,
  // so adding a phase to the protocol means changing it here too.
  EXPECT_FALSE(vantrel::facade::llm::StreamPhase_IsValid(13));
  EXPECT_EQ(vantrel::facade::llm::StreamPhase_descriptor()->value_count(), 32);
}

}  // namespace
}  // namespace protocol::llm
