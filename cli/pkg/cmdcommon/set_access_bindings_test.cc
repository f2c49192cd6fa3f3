#include "cli/pkg/cmdcommon/set_access_bindings.h"

#include <gtest/gtest.h>

#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "tests/support/cloud_sdk.h"
#include "tests/support/fake_deps.h"
#include "zarvok/cloud/iam/v1/service_account.pb.h"
#include "zarvok/cloud/iam/v1/service_account_service.pb.h"

namespace cli::cmdcommon {
namespace {

// The error's text, empty for no error.
std::string ErrText(const fendral::errors::Error& err) { return err ? fendral::errors::TextOf(err) : ""; }

struct Parsed {
  pkg::cmdline::FlagSet flags{"set-access-bindings"};
  SetAccessBindingsCmd cmd;
  Parsed() { cmd.BindFlags(flags); }
};

std::string Text(const ::zarvok::cloud::access::AccessBinding& b) {
  return b.role_id() + "|" + b.subject().type() + "|" + b.subject().id();
}

TEST(SetAccessBindingsCmdTest, SpecsWithoutLookups) {
  struct Row {
    std::vector<std::string> argv;
    std::string err;  // from Validate, else from AccessBindings
    std::vector<std::string> bindings;
  };
  const Row rows[] = {
      {{"--access-binding", "role=viewer,subject=userAccount:abc"}, "", {"viewer|userAccount|abc"}},
      // The id keeps every colon after the first.
      {{"--access-binding", "role=r,subject=a:b:c"}, "", {"r|a|b:c"}},
      {{"--access-binding", "role=r,subject=abc"},
       "flag --access-binding expect subject in TYPE:ID format, but got \"abc\""},
      {{"--access-binding", "role=r,subject=:x"},
       "flag --access-binding expect subject in TYPE:ID format, but got \":x\""},
      {{"--access-binding", "role=r,subject=x:"},
       "flag --access-binding expect subject in TYPE:ID format, but got \"x:\""},
      {{"--access-binding", "role=r,service-account-id=sa1"}, "", {"r|serviceAccount|sa1"}},
      {{"--access-binding", "role=r,user-account-id=u1"}, "", {"r|userAccount|u1"}},
      {{"--access-binding", "role=r,all-authenticated-users"}, "", {"r|system|allAuthenticatedUsers"}},
      // An empty value counts as given, then falls through to the empty subject.
      {{"--access-binding", "role=r,service-account-id="},
       "flag --access-binding expect subject in TYPE:ID format, but got \"\""},
      // An empty role is sent as it is.
      {{"--access-binding", "subject=system:group"}, "", {"|system|group"}},
      {{"--access-binding", "role=r,subject=a:b,all-authenticated-users"},
       "exactly one of '--subject', '--service-account-id', '--service-account-name', '--user-account-id', "
       "'--user-zarvok-login' or '--all-authenticated-users' should be set, but '--subject' and "
       "'--all-authenticated-users' are set"},
      {{"--access-binding", "role=r"},
       "exactly one of '--subject', '--service-account-id', '--service-account-name', '--user-account-id', "
       "'--user-zarvok-login' or '--all-authenticated-users' should be set, but nothing is set"},
      // Several specs keep their order; the first broken one is reported.
      {{"--access-binding", "role=a,subject=t:1", "--access-binding", "role=b,user-account-id=u2"},
       "",
       {"a|t|1", "b|userAccount|u2"}},
      {{"--access-binding", "role=a,subject=t:1", "--access-binding", "role=b"},
       "exactly one of '--subject', '--service-account-id', '--service-account-name', '--user-account-id', "
       "'--user-zarvok-login' or '--all-authenticated-users' should be set, but nothing is set"},
      // No spec at all replaces the bindings with none.
      {{}, "", {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.argv));
    Parsed p;
    ASSERT_EQ(ErrText(p.flags.Parse(row.argv)), "");
    auto err = p.cmd.Validate();
    std::vector<std::string> got;
    if (!err) {
      auto resolvers = p.cmd.Resolvers(config::NewConfig());
      EXPECT_EQ(resolvers.size(), 2 * (row.argv.size() / 2));
      auto bindings = p.cmd.AccessBindings();
      if (bindings.ok()) {
        for (const auto& b : *bindings) got.push_back(Text(b));
      } else {
        err = bindings.error();
      }
    }
    EXPECT_EQ(ErrText(err), row.err);
    EXPECT_EQ(got, row.bindings);
  }
}

TEST(SetAccessBindingsCmdTest, PropertiesInOrder) {
  Parsed p;
  auto* value = dynamic_cast<flags::KeyValueFlagSetValue*>(p.flags.Lookup("access-binding")->value.get());
  ASSERT_NE(value, nullptr);
  std::vector<std::string> names, usages;
  for (const auto& key : value->Keys()) {
    names.push_back(key.name);
    usages.push_back(key.usage);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"role", "service-account-id", "service-account-name", "user-account-id",
                                             "user-zarvok-login", "all-authenticated-users", "subject"}));
  EXPECT_EQ(usages[1], "Service account, whose access will be updated.");
  EXPECT_EQ(usages[4], "User account, whose access will be updated.");
  EXPECT_EQ(p.flags.ShorthandLookup("y"), p.flags.Lookup("yes"));
}

class InteractiveDeps : public oru::testing::FakeDeps {
 public:
  bool interactive = false;
  bool Interactive() const override { return interactive; }
};

TEST(SetAccessBindingsCmdTest, Confirmation) {
  struct Row {
    bool interactive;
    bool yes_flag;
    std::string answers;
    bool proceed;
    std::string err;
    std::string stderr_text;
  };
  const std::string question = "WARN: All current access-bindings will be deleted. Are you sure?[y/N] ";
  const Row rows[] = {
      // A run that cannot ask only warns, and so does --yes.
      {false, false, "", true, "", "WARN: All current access-bindings will be deleted.\n"},
      {true, true, "", true, "", "WARN: All current access-bindings will be deleted.\n"},
      // The default is no.
      {true, false, "\n", false, "", question + "The operation was canceled.\n"},
      {true, false, "n\n", false, "", question + "The operation was canceled.\n"},
      {true, false, "YES\n", true, "", question},
      {true, false, "Y\n", true, "", question},
      // Anything else asks again.
      {true, false, "maybe\ny\n", true, "", question + "Please enter 'yes' or 'no': "},
      // The end of the input is returned as an error.
      {true, false, "", false, "end of input", question},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.answers);
    Parsed p;
    ASSERT_EQ(ErrText(p.flags.Parse(row.yes_flag ? std::vector<std::string>{"-y"} : std::vector<std::string>{})),
              "");
    InteractiveDeps deps;
    deps.interactive = row.interactive;
    deps.in = pkg::ioutil2::StringReader(row.answers);
    auto proceed = p.cmd.Confirm(deps);
    if (row.err.empty()) {
      ASSERT_TRUE(proceed.ok()) << ErrText(proceed.error());
      EXPECT_EQ(*proceed, row.proceed);
    } else {
      ASSERT_FALSE(proceed.ok());
      auto messages = framework::clierrors::ExtractMessages(proceed.error());
      ASSERT_FALSE(messages.empty());
      EXPECT_EQ(messages[0], row.err);
    }
    EXPECT_EQ(deps.err.str(), row.stderr_text);
  }
}

// A service account named in a spec is looked up in the profile's folder.
TEST(SetAccessBindingsCmdTest, ServiceAccountNameInProfileFolder) {
  auto cloud = tests::testcloud::TestCloud::Start();
  auto sdk = oru::testing::ConnectSDK(*cloud);
  ASSERT_NE(sdk, nullptr);
  auto account = std::make_unique<::zarvok::cloud::iam::v1::ServiceAccount>();
  account->set_id("sa-1");
  account->set_name("robot");
  cloud->Put("zarvok.cloud.iam.v1.ServiceAccountService", std::move(account));

  Parsed p;
  ASSERT_EQ(ErrText(p.flags.Parse({"--access-binding", "role=editor,service-account-name=robot", "--access-binding",
                                  "role=viewer,subject=userAccount:u1"})),
            "");
  ASSERT_EQ(ErrText(p.cmd.Validate()), "");
  auto config = config::NewConfig();
  config.FolderID = "folder-1";
  auto resolvers = p.cmd.Resolvers(config);
  auto pointers = resolver::Pointers(resolvers);
  ASSERT_EQ(ErrText(resolver::Resolve(pkg::context::Context::Background(), *sdk, pointers)), "");

  auto request = oru::testing::SentRequest<::zarvok::cloud::iam::v1::ListServiceAccountsRequest>(
      *cloud, "/zarvok.cloud.iam.v1.ServiceAccountService/List");
  EXPECT_EQ(request.folder_id(), "folder-1");
  EXPECT_EQ(request.filter(), "name = \"robot\"");
  auto bindings = p.cmd.AccessBindings();
  ASSERT_TRUE(bindings.ok()) << ErrText(bindings.error());
  ASSERT_EQ(bindings->size(), 2u);
  EXPECT_EQ(Text((*bindings)[0]), "editor|serviceAccount|sa-1");
  EXPECT_EQ(Text((*bindings)[1]), "viewer|userAccount|u1");
}

}  // namespace
}  // namespace cli::cmdcommon
