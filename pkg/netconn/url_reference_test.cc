/*
 * Checks ParseURLReference through two tables, one of texts that parse and one of texts it
 * refuses. Each row runs under a trace of its text, so that a failure names the row. Whether the
 * result is ok is asserted first, which ends the test before a missing value or error could be
 * read.
 */
#include "pkg/netconn/url_reference.h"

#include <gtest/gtest.h>

namespace pkg::netconn {
namespace {

TEST(URLReferenceTest, Parts) {
  // Rows leave out trailing empty parts, which default to "". The user and the opaque part have no
  // column: the first row's "u:p" shows only by its absence from the host.
  struct Row {
    const char* text;
    const char* scheme;
    const char* host;
    const char* path;
    const char* query = "";
    const char* fragment = "";
  } rows[] = {
      {"https://u:p@Reg.Example:5000/a/b?x=1#top", "https", "Reg.Example:5000", "/a/b", "x=1", "top"},
      {"//reg.example/x", "", "reg.example", "/x"},
      {"reg.example", "", "", "reg.example"},
      {"reg.example/x/y", "", "", "reg.example/x/y"},
      {"reg.example?x", "", "", "reg.example", "x"},
      {"reg.example#x", "", "", "reg.example", "", "x"},
      {"http://[::1]:80/", "http", "[::1]:80", "/"},
      {"reg%2eexample/x", "", "", "reg.example/x"},
      {"https://reg.example", "https", "reg.example", ""},
      {"", "", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    auto got = ParseURLReference(row.text);
    ASSERT_TRUE(got.ok()) << got.error()->Text();
    EXPECT_EQ(got->scheme, row.scheme);
    EXPECT_EQ(got->host, row.host);
    EXPECT_EQ(got->path, row.path);
    EXPECT_EQ(got->query, row.query);
    EXPECT_EQ(got->fragment, row.fragment);
  }
  // "name:rest" without a slash after the colon is a scheme and its opaque part.
  auto opaque = ParseURLReference("reg.example:5000");
  // The digits after the colon are not taken as a port, because the scheme scan meets
  // "reg.example:" before any authority is looked for.
  ASSERT_TRUE(opaque.ok());
  EXPECT_EQ(opaque->scheme, "reg.example");
  EXPECT_EQ(opaque->opaque, "5000");
  EXPECT_EQ(opaque->host, "");
}

TEST(URLReferenceTest, Refusals) {
  struct Row {
    const char* text;
    // A substring of the error, so that a row can give only the reason; the first and last rows
    // also spell out how the text is quoted.
    const char* error;
  } rows[] = {
      {"https://reg.example/%zz", "the URL \"https://reg.example/%zz\" has an invalid escape in its path"},
      {"reg.example/%4", "has an invalid escape in its path"},
      {"https://reg.example/x#%g0", "has an invalid escape in its fragment"},
      {"https://reg%zz.example/", "has an invalid escape in its host"},
      {"https://reg.example:44x/", "has a port that is not a number"},
      {"https://[::1/", "does not close its IPv6 host"},
      {"https://[::1]x/", "has more than a port after its IPv6 host"},
      {":reg", "has no scheme"},
      {"1reg:5000/x", "has \":\" in its first path segment"},
      {"reg.example\n", "the URL \"reg.example\\n\" holds a control character"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    auto got = ParseURLReference(row.text);
    ASSERT_FALSE(got.ok());
    EXPECT_NE(got.error()->Text().find(row.error), std::string::npos) << got.error()->Text();
  }
}

}  // namespace
}  // namespace pkg::netconn
