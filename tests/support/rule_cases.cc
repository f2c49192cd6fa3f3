#include "tests/support/rule_cases.h"

#include <gtest/gtest.h>

#include "pkg/genutil/masked_field.h"
#include "pkg/genutil/validate.h"

namespace oru::testing {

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

}  // namespace oru::testing
