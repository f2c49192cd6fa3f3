#include "cli/pkg/cmdcommon/update_access_bindings.h"

#include <gtest/gtest.h>

#include "tests/support/cloud_sdk.h"
#include "zarvok/cloud/iam/v1/user_account.pb.h"
#include "zarvok/cloud/iam/v1/zarvok_passport_user_account_service.pb.h"

namespace cli::cmdcommon {
namespace {

// The error's text, empty for no error.
std::string ErrText(const fendral::errors::Error& err) { return err ? fendral::errors::TextOf(err) : ""; }
using ::zarvok::cloud::access::AccessBindingAction;
using ::zarvok::cloud::access::ADD;
using ::zarvok::cloud::access::REMOVE;

struct Parsed {
  pkg::cmdline::FlagSet flags{"add-access-binding"};
  UpdateAccessBindingsCmd cmd;
  explicit Parsed(AccessBindingAction action) : cmd(action) { cmd.BindFlags(flags); }
};

std::string Text(const ::zarvok::cloud::access::AccessBindingDelta& d) {
  return ::zarvok::cloud::access::AccessBindingAction_Name(d.action()) + "|" + d.access_binding().role_id() + "|" +
         d.access_binding().subject().type() + "|" + d.access_binding().subject().id();
}

const char kExactlyOne[] =
    "exactly one of '--subject', '--service-account-id', '--service-account-name', '--user-account-id', "
    "'--user-zarvok-login' or '--all-authenticated-users' should be set, but ";

TEST(UpdateAccessBindingsCmdTest, Deltas) {
  struct Row {
    AccessBindingAction action;
    std::vector<std::string> argv;
    std::string err;  // from Validate, else from Deltas
    std::string delta;
  };
  const Row rows[] = {
      {ADD, {"--role=viewer", "--all-authenticated-users"}, "", "ADD|viewer|system|allAuthenticatedUsers"},
      {REMOVE, {"--role=editor", "--subject=a:b:c"}, "", "REMOVE|editor|a|b:c"},
      {ADD, {"--role=r", "--service-account-id=sa1"}, "", "ADD|r|serviceAccount|sa1"},
      {ADD, {"--role=r", "--user-account-id=u1"}, "", "ADD|r|userAccount|u1"},
      {ADD, {"--role=r", "--subject=nocolon"}, "expect subject in TYPE:ID format, but got \"nocolon\""},
      // An empty value counts as given and leaves the subject empty.
      {ADD, {"--role=r", "--user-account-id="}, "expect subject in TYPE:ID format, but got \"\""},
      {ADD, {"--role=r", "--subject=a:b", "--user-account-id=u1"},
       std::string(kExactlyOne) + "'--subject' and '--user-account-id' are set"},
      {ADD, {"--role=r"}, std::string(kExactlyOne) + "nothing is set"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.argv));
    Parsed p(row.action);
    ASSERT_EQ(ErrText(p.flags.Parse(row.argv)), "");
    auto err = p.cmd.Validate();
    std::string got;
    if (!err) {
      EXPECT_EQ(p.cmd.Resolvers(config::NewConfig()).size(), 2u);
      auto deltas = p.cmd.Deltas();
      if (deltas.ok()) {
        ASSERT_EQ(deltas->size(), 1u);
        got = Text((*deltas)[0]);
      } else {
        err = deltas.error();
      }
    }
    EXPECT_EQ(ErrText(err), row.err);
    EXPECT_EQ(got, row.delta);
  }
}

TEST(UpdateAccessBindingsCmdTest, FlagsInOrder) {
  Parsed p(ADD);
  std::vector<std::string> names;
  for (const auto& f : p.flags.Ordered()) names.push_back(f->name);
  EXPECT_EQ(names, (std::vector<std::string>{"role", "service-account-id", "service-account-name", "user-account-id",
                                             "user-zarvok-login", "all-authenticated-users", "subject"}));
  EXPECT_EQ(p.flags.Lookup("user-zarvok-login")->usage, "User account, whose access will be updated.");
}

TEST(UpdateAccessBindingsCmdDeathTest, UnsetActionAborts) {
  Parsed p(::zarvok::cloud::access::ACCESS_BINDING_ACTION_UNSPECIFIED);
  ASSERT_EQ(ErrText(p.flags.Parse({"--subject=a:b"})), "");
  EXPECT_DEATH((void)p.cmd.Deltas(), "action must be set manually");
}

// A login is looked up without a scope by the passport account service.
TEST(UpdateAccessBindingsCmdTest, UserLoginLookup) {
  auto cloud = tests::testcloud::TestCloud::Start();
  auto sdk = oru::testing::ConnectSDK(*cloud);
  ASSERT_NE(sdk, nullptr);
  cloud->SetHandler("/zarvok.cloud.iam.v1.ZarvokPassportUserAccountService/GetByLogin",
                    [](const tests::testcloud::RecordedCall&, tests::testcloud::Reply& reply) {
                      ::zarvok::cloud::iam::v1::UserAccount account;
                      account.set_id("user-1");
                      reply.Add()->CopyFrom(account);
                      return grpc::Status::OK;
                    });
  Parsed p(REMOVE);
  ASSERT_EQ(ErrText(p.flags.Parse({"--role=viewer", "--user-zarvok-login=jane"})), "");
  ASSERT_EQ(ErrText(p.cmd.Validate()), "");
  auto resolvers = p.cmd.Resolvers(config::NewConfig());
  auto pointers = resolver::Pointers(resolvers);
  ASSERT_EQ(ErrText(resolver::Resolve(pkg::context::Context::Background(), *sdk, pointers)), "");
  auto request = oru::testing::SentRequest<::zarvok::cloud::iam::v1::GetUserAccountByLoginRequest>(
      *cloud, "/zarvok.cloud.iam.v1.ZarvokPassportUserAccountService/GetByLogin");
  EXPECT_EQ(request.login(), "jane");
  auto deltas = p.cmd.Deltas();
  ASSERT_TRUE(deltas.ok()) << ErrText(deltas.error());
  EXPECT_EQ(Text((*deltas)[0]), "REMOVE|viewer|userAccount|user-1");
}

}  // namespace
}  // namespace cli::cmdcommon
