// The two services that the SDK itself calls, the endpoint list and the IAM
// token service, found by name in the program's schemas, or described here
// by their wire form when those schemas are not linked. Both give the same
// bytes on the wire.
#pragma once

#include <string_view>

namespace google::protobuf {
class MethodDescriptor;
class MessageFactory;
class DescriptorPool;
}  // namespace google::protobuf

namespace sdk {

inline constexpr std::string_view kEndpointListMethod = "/zarvok.cloud.endpoint.ApiEndpointService/List";
inline constexpr std::string_view kIamTokenCreateMethod = "/zarvok.cloud.iam.v1.IamTokenService/Create";
inline constexpr std::string_view kIamTokenCreateForServiceAccountMethod =
    "/zarvok.cloud.iam.v1.IamTokenService/CreateForServiceAccount";

struct CoreMethod {
  const google::protobuf::MethodDescriptor* method = nullptr;
  google::protobuf::MessageFactory* factory = nullptr;
};

// One of the three methods above; aborts for any other path.
CoreMethod FindCoreMethod(std::string_view path);

// The built-in descriptions (for the test cloud, which serves them too).
const google::protobuf::DescriptorPool& BuiltinCorePool();
google::protobuf::MessageFactory* BuiltinCoreFactory();

}  // namespace sdk
