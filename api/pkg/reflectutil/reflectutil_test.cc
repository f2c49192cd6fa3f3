/*
 * Checks that a clone of nested containers can be changed without touching its source, and that
 * the null test answers correctly for nullptr, raw and smart pointers and an empty function.
 */
#include "api/pkg/reflectutil/reflectutil.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace api::reflectutil {
namespace {

struct Record {
  std::vector<std::string> names;
  std::map<std::string, std::vector<int>> values;
};

TEST(ReflectUtilTest, CloneSharesNothing) {
  Record original{{"a"}, {{"k", {1}}}};
  Record copy = Clone(original);
  // Changes the outer vector and then one nested in the map, so sharing at either depth would show
  // in the original.
  copy.names.push_back("b");
  copy.values["k"].push_back(2);
  EXPECT_EQ(original.names, std::vector<std::string>{"a"});
  EXPECT_EQ(original.values["k"], std::vector<int>{1});
}

TEST(ReflectUtilTest, IsNil) {
  EXPECT_TRUE(IsNil(nullptr));
  const Record* none = nullptr;
  EXPECT_TRUE(IsNil(none));
  Record r;
  EXPECT_FALSE(IsNil(&r));
  EXPECT_TRUE(IsNil(std::shared_ptr<Record>()));
  EXPECT_FALSE(IsNil(std::make_unique<Record>()));
  EXPECT_TRUE(IsNil(std::function<void()>()));
}

}  // namespace
}  // namespace api::reflectutil
