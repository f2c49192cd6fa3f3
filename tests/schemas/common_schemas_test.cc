// The common schemas are all found by their full names, with the numbers,
// options and HTTP mappings that the wire and the schema tools rely on.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>

#include <string>
#include <vector>

#include "google/api/annotations.pb.h"
#include "pkg/protoregistry/registry.h"
#include "zarvok/cloud/api/operation.pb.h"
#include "zarvok/cloud/api/tools/options.pb.h"
#include "zarvok/cloud/priv/sensitive.pb.h"
#include "zarvok/cloud/quota/quota.pb.h"
#include "zarvok/cloud/reference/reference.pb.h"

namespace {

namespace reg = pkg::protoregistry;

// Names are looked up as strings, so a misspelt or unregistered one shows up at run time. The
// checks are EXPECT with the name streamed in, which lets one run list what is missing instead of
// stopping at the first.
TEST(CommonSchemas, EveryNameIsRegistered) {
  // A nested message is named through its outer one, as in QuotaFailure.Violation, because that is
  // its full name in protobuf.
  const std::vector<std::string> messages = {
      "zarvok.cloud.operation.Operation", "zarvok.cloud.operation.GetOperationRequest",
      "zarvok.cloud.operation.CancelOperationRequest", "zarvok.cloud.endpoint.ApiEndpoint",
      "zarvok.cloud.endpoint.GetApiEndpointRequest", "zarvok.cloud.endpoint.ListApiEndpointsRequest",
      "zarvok.cloud.endpoint.ListApiEndpointsResponse", "zarvok.cloud.sdk.v1.Key", "zarvok.cloud.iam.v1.Key",
      "zarvok.cloud.MapKeySpec", "zarvok.cloud.Dummy", "zarvok.cloud.api.Operation",
      "zarvok.cloud.api.tools.FileOptions", "zarvok.cloud.api.tools.FileLintSkip",
      "zarvok.cloud.api.tools.MessageOptions", "zarvok.cloud.api.tools.FieldOptions",
      "zarvok.cloud.api.tools.FieldLintSkip", "zarvok.cloud.api.tools.EnumOptions",
      "zarvok.cloud.api.tools.EnumLintSkip", "zarvok.cloud.api.tools.EnumValueOptions",
      "zarvok.cloud.api.tools.ServiceOptions", "zarvok.cloud.api.tools.MethodOptions",
      "zarvok.cloud.api.tools.MethodLintSkip", "zarvok.cloud.api.tools.CommonLintSkip",
      "zarvok.cloud.access.Subject", "zarvok.cloud.access.AccessBinding",
      "zarvok.cloud.access.ListAccessBindingsRequest", "zarvok.cloud.access.ListAccessBindingsResponse",
      "zarvok.cloud.access.SetAccessBindingsRequest", "zarvok.cloud.access.SetAccessBindingsMetadata",
      "zarvok.cloud.access.UpdateAccessBindingsRequest", "zarvok.cloud.access.UpdateAccessBindingsMetadata",
      "zarvok.cloud.access.AccessBindingDelta", "zarvok.cloud.access.AccessBindingsOperationResult",
      "zarvok.cloud.quota.QuotaMetric", "zarvok.cloud.quota.MetricLimit", "zarvok.cloud.quota.QuotaFailure",
      "zarvok.cloud.quota.QuotaFailure.Violation", "zarvok.cloud.oauth.SubjectClaims",
      "zarvok.cloud.oauth.Federation", "zarvok.cloud.reference.Reference", "zarvok.cloud.reference.Referrer",
      "zarvok.cloud.priv.MapKeySpec", "zarvok.cloud.iam.v1.CreateIamTokenRequest",
      "zarvok.cloud.iam.v1.CreateIamTokenResponse", "zarvok.cloud.iam.v1.CreateIamTokenForServiceAccountRequest",
      "zarvok.cloud.priv.accessservice.v2.AuthenticateRequest",
      "zarvok.cloud.priv.accessservice.v2.AuthorizeRequest",
      "zarvok.cloud.priv.accessservice.v2.BulkAuthorizeRequest",
      "zarvok.cloud.priv.accessservice.v2.BulkAuthorizeResponse",
      "zarvok.cloud.priv.accessservice.v2.BulkAuthorizeResponse.Results",
      "zarvok.cloud.priv.accessservice.v2.BulkAuthorizeResponse.Result",
      "zarvok.cloud.priv.accessservice.v2.BulkAuthorizeResponse.Error",
      "zarvok.cloud.priv.accessservice.v2.AccessKeySignature", "zarvok.cloud.priv.accessservice.v2.ResourcePath",
      "google.rpc.Status", "google.rpc.BadRequest", "google.rpc.RequestInfo", "google.api.HttpRule",
  };
  for (const std::string& name : messages) {
    const auto* d = reg::FindMessageTypeByName(name);
    // The descriptor and the prototype are checked apart, so a type that can be described but not
    // instantiated still fails.
    EXPECT_NE(d, nullptr) << name;
    EXPECT_NE(reg::Prototype(name), nullptr) << name;
  }
  // The braced list holds C strings. Each becomes a temporary std::string that lives for one pass
  // of the loop, so the reference must not be kept beyond it.
  for (const std::string& name : {"zarvok.cloud.access.AccessBindingAction", "zarvok.cloud.oauth.SubjectType",
                                  "zarvok.cloud.reference.Reference.Type", "zarvok.cloud.SensitiveType",
                                  "zarvok.cloud.priv.SensitiveType", "zarvok.cloud.iam.v1.Key.Algorithm",
                                  "google.rpc.Code"}) {
    EXPECT_NE(reg::FindEnumTypeByName(name), nullptr) << name;
  }
  for (const std::string& name : {"zarvok.cloud.operation.OperationService", "zarvok.cloud.endpoint.ApiEndpointService",
                                  "zarvok.cloud.iam.v1.IamTokenService",
                                  "zarvok.cloud.priv.accessservice.v2.AccessService"}) {
    EXPECT_NE(reg::FindServiceByName(name), nullptr) << name;
  }
  // An extension is found by its own package and name, not by the options message it extends. That
  // keeps zarvok.cloud.required and zarvok.cloud.priv.required apart.
  for (const std::string& name :
       {"zarvok.cloud.required", "zarvok.cloud.exactly_one", "zarvok.cloud.map_key", "zarvok.cloud.bytes",
        "zarvok.cloud.sensitive", "zarvok.cloud.sensitive_type", "zarvok.cloud.api.operation",
        "zarvok.cloud.api.tools.method", "zarvok.cloud.priv.required", "zarvok.cloud.priv.sensitive_type"}) {
    EXPECT_NE(reg::FindExtensionByName(name), nullptr) << name;
  }
  // Files go by their import path, which need not follow a package: key.proto has no directory at
  // all.
  for (const std::string& file : {"key.proto", "zarvok/cloud/imports.proto", "zarvok/cloud/validation.proto"}) {
    EXPECT_NE(reg::FindFileByName(file), nullptr) << file;
  }
}

TEST(CommonSchemas, WireNumbersAndOptions) {
  const auto* metric = reg::FindMessageTypeByName("zarvok.cloud.quota.QuotaMetric");
  ASSERT_NE(metric, nullptr);
  // Field numbers are what the encoded bytes carry, so renumbering a field would break peers that
  // hold the old schema.
  EXPECT_EQ(metric->FindFieldByName("limit")->number(), 3);
  EXPECT_EQ(metric->FindFieldByName("usage")->number(), 4);
  EXPECT_EQ(zarvok::cloud::quota::QuotaFailure().ByteSizeLong(), 0u);

  zarvok::cloud::reference::Reference ref;
  // 0x10 is the tag 2 * 8 + 0, that is field 2 as a varint, and 0x05 is its value. The bytes are
  // written by hand because 5 is not a declared type.
  ASSERT_TRUE(ref.ParseFromString(std::string("\x10\x05", 2)));
  EXPECT_EQ(static_cast<int>(ref.type()), 5);  // an unknown number is kept
  // The referrer was never parsed, so its getter gives the default instance. Both strings are
  // empty and the lone colon proves both in one comparison.
  EXPECT_EQ(ref.referrer().type() + ":" + ref.referrer().id(), ":");

  // The lookup takes the call path with slashes here and the dotted full name for List further
  // down. Both forms have to keep working.
  const auto* cancel = reg::FindMethodByName("/zarvok.cloud.operation.OperationService/Cancel");
  ASSERT_NE(cancel, nullptr);
  // The HTTP verb is a oneof in HttpRule, so get() would be empty if the method were mapped to
  // another verb.
  EXPECT_EQ(cancel->options().GetExtension(google::api::http).get(), "/operations/{operation_id}:cancel");
  EXPECT_TRUE(cancel->options().GetExtension(zarvok::cloud::api::tools::method).lint_skip().http_verb());
  const auto* update = reg::FindMethodByName("/zarvok.cloud.iam.v1.KeyService/Update");
  ASSERT_NE(update, nullptr);
  // The option holds a short name, not a full one. The last test of this file checks that such
  // names resolve.
  EXPECT_EQ(update->options().GetExtension(zarvok::cloud::api::operation).metadata(), "UpdateKeyMetadata");
  const auto* list = reg::FindMethodByName("zarvok.cloud.endpoint.ApiEndpointService.List");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->options().GetExtension(google::api::http).get(), "/endpoints");

  // The same sensitive_type number reads against its own enumeration.
  const auto* priv = reg::FindEnumTypeByName("zarvok.cloud.priv.SensitiveType");
  const auto* pub = reg::FindEnumTypeByName("zarvok.cloud.SensitiveType");
  ASSERT_TRUE(priv && pub);
  EXPECT_EQ(priv->FindValueByNumber(7)->name(), "SENSITIVE_JWT");
  EXPECT_EQ(pub->FindValueByNumber(7)->name(), "SENSITIVE_SESSION_TOKEN");
  // Adding a value to the private enumeration means raising this count.
  EXPECT_EQ(priv->value_count(), 11);
}

// The metadata and response names of every operation option, read as a peer
// reads them: relative to the method's service, then its package and each
// enclosing package, then as full names. Each must name a message.
TEST(CommonSchemas, EveryOperationOptionNamesAKnownMessage) {
  std::vector<std::string> unresolved;
  // Counts names, not options: an option with both metadata and response adds two.
  size_t options = 0;
  for (std::string_view service_name : reg::AllNames(pkg::protoregistry::Kind::kService)) {
    const google::protobuf::ServiceDescriptor* service = reg::FindServiceByName(service_name);
    ASSERT_NE(service, nullptr) << service_name;
    for (int i = 0; i < service->method_count(); ++i) {
      const google::protobuf::MethodDescriptor* method = service->method(i);
      if (!method->options().HasExtension(zarvok::cloud::api::operation)) continue;
      const auto& option = method->options().GetExtension(zarvok::cloud::api::operation);
      for (const std::string& name : {option.metadata(), option.response()}) {
        // An empty name means that this half of the option was left unset, so there is nothing to
        // resolve.
        if (name.empty()) continue;
        ++options;
        bool found = false;
        // Strips one trailing part per pass. For DiskService in zarvok.cloud.compute.v1,
        // access.SetAccessBindingsMetadata is tried under the service, then compute.v1, then
        // compute, and matches under zarvok.cloud.
        for (std::string scope = service->full_name(); !found; scope.resize(scope.rfind('.'))) {
          found = reg::FindMessageTypeByName(scope + "." + name) != nullptr;
          // Leaves before the loop step runs on a scope without a dot: rfind would return npos
          // there and resize would throw.
          if (scope.find('.') == std::string::npos) break;
        }
        // Full names such as google.protobuf.Empty match under no enclosing scope and are resolved
        // by this last lookup.
        if (!found) found = reg::FindMessageTypeByName(name) != nullptr;
        if (!found) unresolved.push_back(method->full_name() + ": " + name);
      }
    }
  }
  // Without this the test would pass on an empty service list, since nothing unresolved would be
  // found either.
  EXPECT_GT(options, 0u);
  // Comparing with an empty vector, rather than asking empty(), makes a failure print the names.
  EXPECT_EQ(unresolved, std::vector<std::string>{});
}

}  // namespace
