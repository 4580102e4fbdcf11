/*
 * Builds the tool list request from default field values, which is why it encodes to zero bytes.
 */
#include "protocol/llm/tool_catalogue.h"

namespace protocol::llm {

llm_pb::ListAvailableToolsRequest listAvailableToolsRequest() {
  llm_pb::ListAvailableToolsRequest request;
  request.set_category_filter(llm_pb::TOOL_CATEGORY_UNSPECIFIED);
  request.set_visible_only(false);
  return request;
}

}  // namespace protocol::llm
