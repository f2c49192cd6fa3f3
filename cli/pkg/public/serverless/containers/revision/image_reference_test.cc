#include "cli/pkg/public/serverless/containers/revision/image_reference.h"

#include <gtest/gtest.h>

#include <string>

namespace cli::public_::serverless::containers::revision {
namespace {

TEST(ParseImageReference, AcceptsAndRefuses) {
  const std::string digest = "sha256:" + std::string(64, 'f');
  struct Case {
    std::string text;
    std::string error;  // empty: a reference
  };
  const Case cases[] = {
      {"app", ""},
      {"team/app:1.2", ""},
      {"cr.example/team/app", ""},
      {"localhost:5000/app:latest", ""},
      {"cr.example:5000/a/b/c@" + digest, ""},
      {"app:v1@" + digest, ""},
      {"my_app__x.y-z", ""},
      {"", "repository name must have at least one component"},
      {"App", "invalid reference format"},
      {"team//app", "invalid reference format"},
      {"app/", "invalid reference format"},
      {"-app", "invalid reference format"},
      {"app:", "invalid tag format"},
      {"app:.v1", "invalid tag format"},
      {"app:" + std::string(129, 'a'), "invalid tag format"},
      {"app@sha256:abc", "invalid digest format"},
      {"app@" + digest + "x", "invalid digest format"},
      {"bad-.host:5000/app", "invalid registry host"},
      {"cr.example/" + std::string(250, 'a'), "repository name must not be more than 255 characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto err = ParseImageReference(c.text);
    if (c.error.empty()) {
      EXPECT_FALSE(err) << fendral::errors::TextOf(err);
    } else {
      ASSERT_TRUE(err);
      EXPECT_EQ(fendral::errors::TextOf(err), c.error);
    }
  }
}

}  // namespace
}  // namespace cli::public_::serverless::containers::revision
