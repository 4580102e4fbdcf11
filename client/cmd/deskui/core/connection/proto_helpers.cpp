/*
 * Rewrites messages through protobuf reflection and unpacks the status attached to a gRPC failure.
 * clearUnknownEnumValues visits a message's fields and clearInField handles each one, calling back
 * for nested messages, so the two recurse together and add up the values moved.
 */
#include "core/connection/proto_helpers.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/unknown_field_set.h>
#include <grpcpp/support/status.h>

#include <vector>

namespace core::connection {

namespace gp = google::protobuf;

namespace {

bool isKnown(const gp::FieldDescriptor* field, int number) {
  return field->enum_type()->FindValueByNumber(number) != nullptr;
}

// Handles one field and returns how many values it took out. inMapEntry says that the message is a
// map's key and value pair, where an unknown number is cleared without being kept.
int clearInField(gp::Message& message, const gp::FieldDescriptor* field, bool inMapEntry) {
  const auto* reflection = message.GetReflection();
  int moved = 0;
  if (field->cpp_type() == gp::FieldDescriptor::CPPTYPE_ENUM) {
    if (field->is_repeated()) {
      std::vector<int> kept;
      const int size = reflection->FieldSize(message, field);
      for (int i = 0; i < size; ++i) {
        const int value = reflection->GetRepeatedEnumValue(message, field, i);
        if (isKnown(field, value)) {
          kept.push_back(value);
        } else {
          // The cast extends the sign, so -3 becomes the 64-bit varint that protobuf writes for a
          // negative enum.
          reflection->MutableUnknownFields(&message)->AddVarint(field->number(), static_cast<gp::uint64>(value));
          ++moved;
        }
      }
      // The field is rebuilt only when something was moved. Known values keep their order: 1, 7,
      // 2, -3 becomes 1, 2.
      if (moved > 0) {
        reflection->ClearField(&message, field);
        for (const int value : kept) {
          reflection->AddEnumValue(&message, field, value);
        }
      }
    } else if (reflection->HasField(message, field)) {
      const int value = reflection->GetEnumValue(message, field);
      if (!isKnown(field, value)) {
        if (!inMapEntry) {
          reflection->MutableUnknownFields(&message)->AddVarint(field->number(), static_cast<gp::uint64>(value));
        }
        reflection->ClearField(&message, field);
        ++moved;
      }
    }
    return moved;
  }
  if (field->cpp_type() != gp::FieldDescriptor::CPPTYPE_MESSAGE) {
    return 0;
  }
  // Reflection shows a map as repeated entry messages. Their fields are visited directly so that
  // inMapEntry can be passed; a message value inside an entry is then walked as an ordinary
  // message.
  const bool entries = field->is_map();
  if (field->is_repeated()) {
    const int size = reflection->FieldSize(message, field);
    for (int i = 0; i < size; ++i) {
      auto* child = reflection->MutableRepeatedMessage(&message, field, i);
      if (entries) {
        for (int f = 0; f < child->GetDescriptor()->field_count(); ++f) {
          moved += clearInField(*child, child->GetDescriptor()->field(f), true);
        }
      } else {
        moved += clearUnknownEnumValues(*child);
      }
    }
  } else if (reflection->HasField(message, field)) {
    moved += clearUnknownEnumValues(*reflection->MutableMessage(&message, field));
  }
  return moved;
}

}  // namespace

int clearUnknownEnumValues(gp::Message& message) {
  const auto* descriptor = message.GetDescriptor();
  int moved = 0;
  for (int i = 0; i < descriptor->field_count(); ++i) {
    moved += clearInField(message, descriptor->field(i), false);
  }
  return moved;
}

std::optional<google::rpc::Status> statusDetails(const grpc::Status& status) {
  if (status.error_details().empty()) {
    return std::nullopt;
  }
  google::rpc::Status details;
  // Unreadable details give the same empty result as absent ones.
  if (!details.ParseFromString(status.error_details())) {
    return std::nullopt;
  }
  return details;
}

}  // namespace core::connection
