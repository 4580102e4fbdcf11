#pragma once

#include <google/protobuf/util/json_util.h>
#include <nlohmann/json.hpp>

namespace fake_node_agent {

// A message from the proto JSON a scenario's options hold. Lenient, as seeds are: fields the type
// lacks are skipped, and anything but an object gives the empty message.
template <class Message>
Message messageFromJson(const nlohmann::json& value) {
  Message message;
  if (value.is_object()) {
    google::protobuf::util::JsonParseOptions parse;
    parse.ignore_unknown_fields = true;
    (void)google::protobuf::util::JsonStringToMessage(value.dump(), &message, parse);
  }
  return message;
}

}  // namespace fake_node_agent
