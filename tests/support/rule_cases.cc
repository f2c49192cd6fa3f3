#include "tests/support/rule_cases.h"

#include <gtest/gtest.h>

#include <google/protobuf/util/json_util.h>

#include <google/protobuf/util/json_util.h>

#include <memory>

#include "pkg/genutil/masked_field.h"
#include "pkg/genutil/validate.h"
#include "pkg/protoregistry/registry.h"
#include "pkg/protoregistry/registry.h"

namespace oru::testing {

std::unique_ptr<google::protobuf::Message> FromJson(const std::string& full_name, const std::string& json) {
  const google::protobuf::Message* prototype = pkg::protoregistry::Prototype(full_name);
  EXPECT_NE(prototype, nullptr) << full_name;
  if (prototype == nullptr) return nullptr;
  std::unique_ptr<google::protobuf::Message> m(prototype->New());
  if (!google::protobuf::util::JsonStringToMessage(json, m.get()).ok()) {
    ADD_FAILURE() << full_name << " from " << json;
    return nullptr;
  }
  return m;
}

std::vector<std::string> Violated(const google::protobuf::Message& m, const std::vector<std::string>& mask) {
  pkg::genutil::Violations v;
  auto root = pkg::genutil::MaskedField::Root(mask.empty() ? nullptr : pkg::genutil::Mask::FromPaths(mask));
  pkg::genutil::Validate(m, root, v);
  std::vector<std::string> out;
  for (const auto& d : v.Details()) out.push_back(d.field + ": " + d.description);
  return out;
}

void RunRuleCases(const std::vector<RuleCase>& cases) {
  for (const auto& c : cases) {
    auto m = c.make();
    EXPECT_EQ(Violated(*m, c.mask), c.want) << c.what;
  }
}

void RunJsonRuleCases(const std::string& package, const std::vector<JsonRuleCase>& cases) {
  for (const auto& c : cases) {
    const google::protobuf::Message* prototype = pkg::protoregistry::Prototype(package + "." + c.type);
    ASSERT_NE(prototype, nullptr) << c.type;
    std::unique_ptr<google::protobuf::Message> m(prototype->New());
    auto parsed = google::protobuf::util::JsonStringToMessage(c.json, m.get());
    ASSERT_TRUE(parsed.ok()) << c.what << ": " << parsed.ToString();
    EXPECT_EQ(Violated(*m, c.mask), c.want) << c.what;
  }
}

}  // namespace oru::testing
