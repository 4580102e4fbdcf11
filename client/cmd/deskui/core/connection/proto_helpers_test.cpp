/*
 * Checks the protobuf helpers together with the method and status-name checks that sit beside
 * them. The enum tests build their message type at run time from a text descriptor and reach its
 * fields only through reflection, so no generated class is needed for it. The remaining tests use
 * the generated probe messages and compare results with exact strings and numbers.
 */
#include "core/connection/proto_helpers.h"
#include "core/connection/rpc_method.h"
#include "core/connection/rpc_status.h"
#include "protocol/common/wire.h"

#include "corvane/testing/probe.pb.h"

#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/text_format.h>
#include <grpcpp/support/status.h>
#include <gtest/gtest.h>

namespace core::connection {
namespace {

namespace gp = google::protobuf;
using corvane::testing::ProbeReply;
using corvane::testing::ProbeRequest;

// A proto3 file with an enum in every kind of place a message can hold one.
constexpr const char* kEnumFile = R"pb(
  name: "enum_probe.proto"
  package: "enumprobe"
  syntax: "proto3"
  enum_type {
    name: "Color"
    value { name: "COLOR_UNSPECIFIED" number: 0 }
    value { name: "COLOR_RED" number: 1 }
    value { name: "COLOR_BLUE" number: 2 }
  }
  message_type {
    name: "Inner"
    field { name: "color" number: 1 label: LABEL_OPTIONAL type: TYPE_ENUM type_name: ".enumprobe.Color" }
  }
  message_type {
    name: "Outer"
    field { name: "color" number: 1 label: LABEL_OPTIONAL type: TYPE_ENUM type_name: ".enumprobe.Color" }
    field { name: "colors" number: 2 label: LABEL_REPEATED type: TYPE_ENUM type_name: ".enumprobe.Color" }
    field {
      name: "maybe" number: 3 label: LABEL_OPTIONAL type: TYPE_ENUM type_name: ".enumprobe.Color"
      oneof_index: 0 proto3_optional: true
    }
    field { name: "inner" number: 4 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".enumprobe.Inner" }
    field { name: "inners" number: 5 label: LABEL_REPEATED type: TYPE_MESSAGE type_name: ".enumprobe.Inner" }
    field {
      name: "by_name" number: 6 label: LABEL_REPEATED type: TYPE_MESSAGE
      type_name: ".enumprobe.Outer.ByNameEntry"
    }
    field { name: "label" number: 7 label: LABEL_OPTIONAL type: TYPE_STRING }
    nested_type {
      name: "ByNameEntry"
      field { name: "key" number: 1 label: LABEL_OPTIONAL type: TYPE_STRING }
      field { name: "value" number: 2 label: LABEL_OPTIONAL type: TYPE_ENUM type_name: ".enumprobe.Color" }
      options { map_entry: true }
    }
    oneof_decl { name: "_maybe" }
  }
)pb";

// Gives each test its own descriptor pool and message factory, so types built for one test are not
// shared with another.
class EnumMessages : public ::testing::Test {
 protected:
  // The described file imports nothing, so the empty pool can build it alone. The pool owns the
  // descriptor that outer_ points to.
  void SetUp() override {
    gp::FileDescriptorProto file;
    ASSERT_TRUE(gp::TextFormat::ParseFromString(kEnumFile, &file));
    ASSERT_NE(pool_.BuildFile(file), nullptr);
    outer_ = pool_.FindMessageTypeByName("enumprobe.Outer");
  }

  // The factory keeps the prototype; New hands the caller a fresh message to own. Messages must be
  // gone before the factory is, which holds for locals of a test body.
  std::unique_ptr<gp::Message> make() { return std::unique_ptr<gp::Message>(factory_.GetPrototype(outer_)->New()); }
  const gp::FieldDescriptor* field(const gp::Message& m, const char* name) {
    return m.GetDescriptor()->FindFieldByName(name);
  }
  // Adds a map entry as reflection sees it, a repeated message. Index 0 is the key and index 1 the
  // value, following the declaration order in ByNameEntry.
  void addEntry(gp::Message& m, const std::string& key, int value) {
    auto* entry = m.GetReflection()->AddMessage(&m, field(m, "by_name"));
    entry->GetReflection()->SetString(entry, entry->GetDescriptor()->field(0), key);
    entry->GetReflection()->SetEnumValue(entry, entry->GetDescriptor()->field(1), value);
  }

  // Declared before the factory, and so destroyed after it, because the factory works with this
  // pool's descriptors.
  gp::DescriptorPool pool_;
  gp::DynamicMessageFactory factory_{&pool_};
  const gp::Descriptor* outer_ = nullptr;
};

// Puts unknown numbers in every kind of enum field at once, next to known ones that have to
// survive, then checks each place and the round trip through bytes.
TEST_F(EnumMessages, UnknownNumbersReadAsZeroOrAreDropped) {
  auto m = make();
  const auto* r = m->GetReflection();
  // SetEnumValue takes a raw number. The file is proto3, whose enums are open, so 9 is stored in
  // the field itself instead of being rejected.
  r->SetEnumValue(m.get(), field(*m, "color"), 9);
  // Known and unknown numbers are mixed to show that order survives, and -3 covers the negative
  // case.
  for (const int value : {1, 7, 2, -3}) {
    r->AddEnumValue(m.get(), field(*m, "colors"), value);
  }
  // This field tracks presence, so it must end up unset, not merely read as zero.
  r->SetEnumValue(m.get(), field(*m, "maybe"), 44);
  auto* inner = r->MutableMessage(m.get(), field(*m, "inner"));
  inner->GetReflection()->SetEnumValue(inner, inner->GetDescriptor()->field(0), 5);
  for (const int value : {2, 6}) {
    auto* item = r->AddMessage(m.get(), field(*m, "inners"));
    item->GetReflection()->SetEnumValue(item, item->GetDescriptor()->field(0), value);
  }
  addEntry(*m, "known", 1);
  addEntry(*m, "unknown", 8);
  r->SetString(m.get(), field(*m, "label"), "kept");

  // One each from color, maybe, inner, the second of inners and the map, plus two from colors (7
  // and -3): 5 + 2 = 7.
  EXPECT_EQ(clearUnknownEnumValues(*m), 7);

  EXPECT_EQ(r->GetEnumValue(*m, field(*m, "color")), 0);
  std::vector<int> colors;
  for (int i = 0; i < r->FieldSize(*m, field(*m, "colors")); ++i) {
    colors.push_back(r->GetRepeatedEnumValue(*m, field(*m, "colors"), i));
  }
  EXPECT_EQ(colors, (std::vector<int>{1, 2}));
  EXPECT_FALSE(r->HasField(*m, field(*m, "maybe")));
  EXPECT_EQ(inner->GetReflection()->GetEnumValue(*inner, inner->GetDescriptor()->field(0)), 0);
  const auto& items = r->GetRepeatedMessage(*m, field(*m, "inners"), 0);
  EXPECT_EQ(items.GetReflection()->GetEnumValue(items, items.GetDescriptor()->field(0)), 2);
  const auto& second = r->GetRepeatedMessage(*m, field(*m, "inners"), 1);
  EXPECT_EQ(second.GetReflection()->GetEnumValue(second, second.GetDescriptor()->field(0)), 0);
  // A map's iteration order is unspecified, so the entries are collected into a sorted map before
  // comparing. The entry with the unknown value keeps its key and only its value becomes 0.
  std::map<std::string, int> entries;
  for (int i = 0; i < r->FieldSize(*m, field(*m, "by_name")); ++i) {
    const auto& entry = r->GetRepeatedMessage(*m, field(*m, "by_name"), i);
    const auto* er = entry.GetReflection();
    entries[er->GetString(entry, entry.GetDescriptor()->field(0))] =
        er->GetEnumValue(entry, entry.GetDescriptor()->field(1));
  }
  EXPECT_EQ(entries, (std::map<std::string, int>{{"known", 1}, {"unknown", 0}}));
  EXPECT_EQ(r->GetString(*m, field(*m, "label")), "kept");

  // The numbers are kept aside, not lost: parsing the bytes again brings them back.
  auto again = make();
  ASSERT_TRUE(again->ParseFromString(m->SerializeAsString()));
  EXPECT_EQ(again->GetReflection()->GetEnumValue(*again, field(*again, "color")), 9);
  EXPECT_EQ(again->GetReflection()->GetEnumValue(*again, field(*again, "maybe")), 44);
  // The two known values are read first, then 7 and -3 from the unknown fields, so all four are
  // back although their order has changed.
  EXPECT_EQ(again->GetReflection()->FieldSize(*again, field(*again, "colors")), 4);
  // One fewer than the first time, since the map's 8 was replaced by zero and never written out.
  // The next pass finds nothing, so repeating the call changes nothing.
  EXPECT_EQ(clearUnknownEnumValues(*again), 6);  // map values are not kept
  EXPECT_EQ(clearUnknownEnumValues(*again), 0);
}

// Fills two maps with equal entries in different insertion orders; their encodings must still
// match.
TEST_F(EnumMessages, DeterministicBytesDoNotDependOnMapOrder) {
  auto a = make();
  auto b = make();
  for (const char* key : {"k1", "k2", "k3", "k4", "k5"}) {
    addEntry(*a, key, 1);
  }
  for (const char* key : {"k5", "k3", "k1", "k4", "k2"}) {
    addEntry(*b, key, 1);
  }
  EXPECT_TRUE(protocol::common::sameEncoding(*a, *b));
  EXPECT_EQ(protocol::common::deterministicBytes(*a), protocol::common::deterministicBytes(*b));
  // A sixth entry on one side shows that the comparison can also fail.
  addEntry(*b, "k6", 2);
  EXPECT_FALSE(protocol::common::sameEncoding(*a, *b));
}

// Packs one detail into a status and reads it back both whole and by type. The attached code 7 is
// the number of PERMISSION_DENIED, matching the outer status.
TEST(StatusDetails, ReadsTheAttachedStatusAndItsDetails) {
  google::rpc::Status attached;
  attached.set_code(7);
  ProbeReply detail;
  detail.set_text("why");
  attached.add_details()->PackFrom(detail);
  const grpc::Status status(grpc::StatusCode::PERMISSION_DENIED, "no", attached.SerializeAsString());

  const auto details = statusDetails(status);
  ASSERT_TRUE(details);
  EXPECT_EQ(details->code(), 7);
  EXPECT_EQ(statusDetail<ProbeReply>(status)->text(), "why");
  // The only detail is a ProbeReply, so asking for another type finds nothing instead of
  // misreading it.
  EXPECT_FALSE(statusDetail<ProbeRequest>(status));
  // Absent details and details that do not parse both come back empty.
  EXPECT_FALSE(statusDetails(grpc::Status(grpc::StatusCode::INTERNAL, "plain")));
  EXPECT_FALSE(statusDetails(grpc::Status(grpc::StatusCode::INTERNAL, "broken", "\xff\xff\xff")));
}

// An empty string means that the declaration agrees with the compiled protocol. Each failing case
// spoils one thing: the call kind, the request type, the method name or the form of the path.
TEST(RpcMethods, MismatchesWithTheCompiledProtocolAreNamed) {
  EXPECT_EQ(rpcMethodMismatch(UnaryMethod<ProbeRequest, ProbeReply>{"/corvane.testing.ProbeService/Unary"}), "");
  EXPECT_EQ(rpcMethodMismatch(BidiStreamMethod<ProbeRequest, ProbeReply>{"/corvane.testing.ProbeService/BidiStream"}),
            "");
  EXPECT_EQ(rpcMethodMismatch(ServerStreamMethod<ProbeRequest, ProbeReply>{"/corvane.testing.ProbeService/Unary"}),
            "call kind differs");
  // The message names the request type the protocol has, not the wrong one declared here.
  EXPECT_EQ(rpcMethodMismatch(UnaryMethod<ProbeReply, ProbeReply>{"/corvane.testing.ProbeService/Unary"}),
            "request is corvane.testing.ProbeRequest");
  EXPECT_EQ(rpcMethodMismatch(UnaryMethod<ProbeRequest, ProbeReply>{"/corvane.testing.ProbeService/Nope"}),
            "no such method: /corvane.testing.ProbeService/Nope");
  // Dots in place of slashes are reported as a malformed path, unlike the well-formed path above
  // that names no method.
  EXPECT_EQ(rpcMethodMismatch(UnaryMethod<ProbeRequest, ProbeReply>{"corvane.testing.ProbeService.Unary"}),
            "not a method path: corvane.testing.ProbeService.Unary");
}

// 16 is gRPC's highest code, so 17 and -1 test just outside both ends of the range; they fall back
// to UNKNOWN.
TEST(RpcStatusNames, FollowGrpcSpelling) {
  const std::vector<std::pair<int, std::string_view>> cases = {
      {0, "OK"}, {1, "CANCELLED"}, {4, "DEADLINE_EXCEEDED"}, {7, "PERMISSION_DENIED"},
      {14, "UNAVAILABLE"}, {16, "UNAUTHENTICATED"}, {17, "UNKNOWN"}, {-1, "UNKNOWN"}};
  for (const auto& [code, name] : cases) {
    // Streaming the code identifies the failing case, which the loop would otherwise hide.
    EXPECT_EQ(statusCodeName(code), name) << code;
  }
}

}  // namespace
}  // namespace core::connection
