/*
 * Finds each row's method in the registry and compares the options on its descriptor with the row,
 * the HTTP rule flattened to one string first.
 */
#include "tests/support/method_options.h"

#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>

#include "google/api/annotations.pb.h"
#include "pkg/protoregistry/registry.h"
#include "zarvok/cloud/api/operation.pb.h"
#include "zarvok/cloud/api/tools/options.pb.h"

namespace oru::testing {

namespace {

// A post rule "/v1/things" with body "*" becomes "POST /v1/things *". Without a rule the extension
// reads as its default message, and the result is empty.
std::string HttpOf(const google::protobuf::MethodDescriptor& m) {
  const auto& rule = m.options().GetExtension(google::api::http);
  std::string verb = !rule.get().empty()       ? "GET " + rule.get()
                     : !rule.post().empty()    ? "POST " + rule.post()
                     : !rule.patch().empty()   ? "PATCH " + rule.patch()
                     : !rule.put().empty()     ? "PUT " + rule.put()
                     : !rule.delete_().empty() ? "DELETE " + rule.delete_()
                                               : "";
  return verb + (rule.body().empty() ? "" : " " + rule.body());
}

}  // namespace

void CheckMethodOptions(const std::string& service, const std::vector<MethodOptionsRow>& rows) {
  for (const MethodOptionsRow& r : rows) {
    const auto* m = pkg::protoregistry::FindMethodByName(service + "." + r.method);
    // Leaves this function at once, since `m` is dereferenced below; the rows after it go
    // unchecked. The other checks let the loop go on.
    ASSERT_NE(m, nullptr) << r.method;
    EXPECT_EQ(HttpOf(*m), r.http) << r.method;
    // An absent option also reads as a default message, so empty strings in the row match it.
    const auto& op = m->options().GetExtension(zarvok::cloud::api::operation);
    EXPECT_EQ(op.metadata(), r.metadata) << r.method;
    EXPECT_EQ(op.response(), r.response) << r.method;
    EXPECT_EQ(m->options().GetExtension(zarvok::cloud::api::tools::method).lint_skip().http_verb(),
              r.lint_skip_http_verb)
        << r.method;
  }
}

}  // namespace oru::testing
