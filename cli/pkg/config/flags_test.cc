/*
 * Checks the names and order of the global flags, the size of the full set, and that bound flags
 * both show and change the fields of the Config behind them.
 */
#include "cli/pkg/config/flags.h"

#include <gtest/gtest.h>

namespace cli::config {
namespace {

TEST(FlagsTest, GlobalAndAllFlags) {
  EXPECT_EQ(OutputFormatUsage("text"), "Set the output format: text (default), yaml, json, json-rest.");
  EXPECT_EQ(OutputFormatUsage("json"), "Set the output format: text, yaml, json (default), json-rest.");

  pkg::cmdline::FlagSet global("global");
  BindGlobalFlags(global);
  std::vector<std::string> names;
  for (const auto& f : global.Ordered()) names.push_back(f->name);
  // Compares order as well as names, so reordering the calls in BindFlags fails here.
  EXPECT_EQ(names, (std::vector<std::string>{"cloud-id", "folder-id", "folder-name", "endpoint", "token",
                                             "impersonate-service-account-id", "no-browser", "format"}));
  EXPECT_EQ(global.Lookup("endpoint")->def_value, NewConfig().Endpoint);

  Config c;
  c.OrganizationID = "org";
  c.OutputFormat = "yaml";
  pkg::cmdline::FlagSet all("all");
  BindAllFlags(c, all);
  EXPECT_EQ(all.Ordered().size(), 14u);
  EXPECT_TRUE(all.Lookup("federation-endpoint")->hidden);
  EXPECT_EQ(all.Lookup("format")->usage, OutputFormatUsage("yaml"));
  EXPECT_EQ(all.Lookup("organization-id")->value->String(), "org");
  EXPECT_EQ(all.Lookup("instance-service-account")->value->String(), "false");
  // An unbound name gives null, the case FlagsConfig::Given guards against.
  EXPECT_EQ(all.Lookup("mqtt"), nullptr);
  // Set returns a null Error on success and writes straight through to the bound field.
  ASSERT_FALSE(all.Lookup("fed-auth-browser-skip")->value->Set("1"));
  EXPECT_TRUE(c.FedAuthBrowserSkip);
}

}  // namespace
}  // namespace cli::config
