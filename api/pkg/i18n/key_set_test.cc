#include "api/pkg/i18n/key_set.h"

#include <string>

#include <gtest/gtest.h>

namespace api::i18n {
namespace {

// A set is made at compile time, so a package's sets add nothing to start-up.
constexpr KeySet kFixed = NewKeySet("cmd.example");
static_assert(kFixed.Name() == "cmd.example");

TEST(KeySetTest, KeepsItsName) {
  const std::string name = "cmd.example.sub";
  EXPECT_EQ(NewKeySet(name).Name(), "cmd.example.sub");
  EXPECT_EQ(NewKeySet("").Name(), "");
}

}  // namespace
}  // namespace api::i18n
