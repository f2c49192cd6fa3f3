// What the CDN changes do to the stored objects beyond the store's own field
// copies: wrapper values unwrapped, an origin group's origins made from the
// request's origin parameters, a resource's origin, host names and
// certificate taken from the request's own forms. The effect table's kCustom
// rows name these functions.
#pragma once

#include <grpcpp/support/status.h>

namespace google::protobuf {
class Message;
}  // namespace google::protobuf

namespace tests::testcloud {

// OriginGroupService Create and Update: the origins from the request's
// `origins` (an update without origins keeps the stored ones), each with the
// made-up id <group id> * 1000 + its position from 1; `use_next` and an
// update's `group_name` where the request sets them.
grpc::Status OriginGroupFromRequest(const google::protobuf::Message& request, google::protobuf::Message* group);
// OriginService Create: `enabled` and `backup` from their wrappers.
grpc::Status OriginFromRequest(const google::protobuf::Message& request, google::protobuf::Message* origin);
// ResourceService Create and Update: the origin group of the request's
// origin choice or `origin_group_id` wrapper, the secondary host names,
// `active`, and the certificate asked for (READY once it has a type), each
// where the request states it.
grpc::Status CdnResourceFromRequest(const google::protobuf::Message& request, google::protobuf::Message* resource);

}  // namespace tests::testcloud
