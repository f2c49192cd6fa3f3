/*
 * Runs ParseImageReference over a table of texts and compares the full error text, so rewording a
 * message in the parser means changing it here too. Accepted forms come first, then refusals for
 * each part of a reference.
 */
#include "cli/pkg/public/serverless/containers/revision/image_reference.h"

#include <gtest/gtest.h>

#include <string>

namespace cli::public_::serverless::containers::revision {
namespace {

TEST(ParseImageReference, AcceptsAndRefuses) {
  // 64 hexadecimal digits, well over the 32 the parser asks for; adding "x" to it below makes a
  // digest that fails on its last character alone.
  const std::string digest = "sha256:" + std::string(64, 'f');
  // The shared endings start with the closing quote, so each case adds only the opening words and
  // the refused part.
  const std::string bad_part = "\" is not lower-case letters and digits joined by '.', '_', '__' or '-'";
  const std::string bad_tag =
      "\" is not 1 to 128 letters, digits, '_', '.' or '-' that begin with a letter, a digit or '_'";
  const std::string bad_digest = "\" is not an algorithm name, a colon and at least 32 hexadecimal digits";
  const std::string empty_part =
      "the repository path has an empty part (two slashes in a row, or one at its start or end)";
  struct Case {
    std::string text;
    std::string error;  // empty: a reference
  };
  // The boundaries are worked out by hand: a tag of 129 characters is one over the limit, and
  // "registry.example/" is 17 characters, which with 250 more makes 267.
  const Case cases[] = {
      {"app", ""},
      {"team/app:1.2", ""},
      {"registry.example/team/app", ""},
      {"localhost:5000/app:latest", ""},
      {"registry.example:5000/a/b/c@" + digest, ""},
      {"app:v1@" + digest, ""},
      {"my_app__x.y-z", ""},
      {"", "the image reference is empty"},
      {"App", "the repository path part \"App" + bad_part},
      {"team//app", empty_part},
      {"app/", empty_part},
      {"/app", empty_part},
      {"-app", "the repository path part \"-app" + bad_part},
      {"team/a--", "the repository path part \"a--" + bad_part},
      {"app:", "the tag \"" + bad_tag},
      {"app:.v1", "the tag \".v1" + bad_tag},
      {"app:" + std::string(129, 'a'), "the tag \"" + std::string(129, 'a') + bad_tag},
      {"app@sha256:abc", "the digest \"sha256:abc" + bad_digest},
      {"app@" + digest + "x", "the digest \"" + digest + "x" + bad_digest},
      {"bad-.host:5000/app", "the registry \"bad-.host:5000\" is not a host name with an optional port"},
      {"registry.example/" + std::string(250, 'a'),
       "the name before the tag and digest is 267 characters long, more than the 255 allowed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto err = ParseImageReference(c.text);
    if (c.error.empty()) {
      EXPECT_FALSE(err) << fendral::errors::TextOf(err);
    } else {
      // Stops the test here when a bad text is accepted, since there would be no error to compare.
      ASSERT_TRUE(err);
      EXPECT_EQ(fendral::errors::TextOf(err), c.error);
    }
  }
}

}  // namespace
}  // namespace cli::public_::serverless::containers::revision
