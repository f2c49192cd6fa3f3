/*
 * Drives name-to-id resolvers built from a NameKind through an SDK bound to the test cloud, and
 * checks both the outcome and the requests that reached the cloud. The NameKind tests go through
 * the fixture's Run, which builds a resolver, runs it and leaves the resolver and the output
 * string in fields for the test to read. Samples must be put into the cloud before Run, since the
 * lookup lists what is stored then. The last test needs no cloud: it checks BaseResolver's scope
 * text, the filter text and the rule that a recorded error stays.
 */
#include "sdk/sdkresolvers/name_kinds.h"

#include <gtest/gtest.h>

#include "api/pkg/grpc/util/status.h"
#include "pkg/genutil/utf8.h"
#include "pkg/grpcstatus/status.h"
#include "sdk/sdkresolvers/resolver_test_cloud.h"
#include "zarvok/cloud/sample/v1/sample.pb.h"

namespace sdk::sdkresolvers {
namespace {

using fendral::errors::TextOf;
using sdk::sdkresolvers::kSampleList;
using sdk::sdkresolvers::ResolverTestCloud;
using zarvok::cloud::sample::v1::ListSamplesRequest;

// The baseline kind: tests copy it and change a field or two, such as listing or bare_list_error,
// which stay at their defaults here. The first test shows the default listing: one request with a
// name filter.
constexpr NameKind kSample = {.constructor = "SampleResolver",
                              .kind_word = "sample",
                              .scope = Scope::kFolder,
                              .list_method = "zarvok.cloud.sample.v1.SampleService.List",
                              .scope_field = "folder_id",
                              .items_field = "samples"};

// Holds the state of the latest Run. A second Run in the same test replaces the resolver and
// resets out_, so both must be read before it.
class NameKindsTest : public ResolverTestCloud {
 protected:
  // Runs one resolver of `kind` for `name`; `out` starts as "before".
  Error Run(const NameKind& kind, const std::string& name, ResolveOptionList opts, std::string* id = nullptr) {
    // No sample has this id, so a failing run that leaves the output alone differs from one that
    // clears it.
    out_ = "before";
    opts.push_back(Out(&out_));
    resolver_ = NewNameResolver(kind, name, std::move(opts));
    Error err = resolver_->Run(pkg::context::Context::Background(), *sdk_, {});
    // The returned error and the recorded one must read the same after every run, success
    // included.
    EXPECT_EQ(TextOf(err), TextOf(resolver_->Err()));
    if (id != nullptr) *id = resolver_->ID();
    return err;
  }
  std::string out_;
  std::unique_ptr<sdk::Resolver> resolver_;
};

TEST_F(NameKindsTest, OneFilteredListFindsTheExactName) {
  PutSample("s1", "web-1");
  // Near misses, one by its capital and one by a trailing space: neither may be taken for web-1 or
  // make the match ambiguous.
  PutSample("s2", "Web-1");
  PutSample("s3", "web-1 ");
  std::string id;
  ASSERT_EQ(Run(kSample, "web-1", {FolderID("f0"), FolderID("f1")}, &id), nullptr);
  EXPECT_EQ(id, "s1");
  EXPECT_EQ(out_, "s1");
  auto calls = cloud_->Calls(kSampleList);
  ASSERT_EQ(calls.size(), 1u);
  const auto& request = dynamic_cast<const ListSamplesRequest&>(calls[0].request());
  EXPECT_EQ(request.folder_id(), "f1");  // the later option wins
  EXPECT_EQ(request.filter(), "name = \"web-1\"");
  EXPECT_EQ(request.page_size(), 100);
}

TEST_F(NameKindsTest, MatchFailures) {
  PutSample("s1", "web-1");
  PutSample("s2", "web-1");
  PutSample("s3", "Web-2");
  Error err = Run(kSample, "web-1", {CloudID("c1"), FolderID("f1")});
  EXPECT_EQ(TextOf(err), "multiple sample items with name \"web-1\" found in the cloud \"c1\" in the folder \"f1\"");
  EXPECT_FALSE(IsErrNotFound(err));
  EXPECT_EQ(out_, "before");

  err = Run(kSample, "web-2", {FolderID("f1")});
  EXPECT_EQ(TextOf(err), "sample with name \"web-2\" not found");
  EXPECT_TRUE(IsErrNotFound(err));
  EXPECT_EQ(out_, "before");

  // With no scope there are no coordinates to print, so the message ends in the space after
  // "found".
  NameKind unscoped = kSample;
  unscoped.scope = Scope::kNone;
  unscoped.scope_field = "";
  EXPECT_EQ(TextOf(Run(unscoped, "web-1", {})), "multiple sample items with name \"web-1\" found ");
}

TEST_F(NameKindsTest, MissingScopeFailsBeforeAnyCall) {
  // A cloud id does not stand in for the folder id that the kind's scope asks for.
  Error err = Run(kSample, "web-1", {CloudID("c1")});
  EXPECT_EQ(TextOf(err), "can't resolve sample without folder id specified");
  EXPECT_TRUE(IsErrNotFound(err));
  EXPECT_TRUE(cloud_->Calls(kSampleList).empty());
}

// A name that is not UTF-8 matches no name of the service's, sent in a
// filter or compared with a listed page: it is refused before any call,
// keeping the name for the command line to tell where it was given.
TEST_F(NameKindsTest, NameThatIsNotUTF8FailsBeforeAnyCall) {
  // The byte 0xff occurs in no valid UTF-8 text. The hex escape ends at x, which is no hex digit.
  const std::string name = "a\xffx";
  PutSample("s1", name);
  for (Listing listing : {Listing::kFiltered, Listing::kWholeScope, Listing::kOnePage}) {
    SCOPED_TRACE(static_cast<int>(listing));
    NameKind kind = kSample;
    kind.listing = listing;
    Error err = Run(kind, name, {FolderID("f1")});
    auto bad = pkg::genutil::FindInvalidUTF8(err);
    ASSERT_NE(bad, nullptr) << TextOf(err);
    EXPECT_EQ(bad->value(), name);
    EXPECT_EQ(TextOf(err), "sample name is not valid UTF-8");
    EXPECT_EQ(out_, "before");
    EXPECT_TRUE(cloud_->Calls(kSampleList).empty());
  }
}

TEST_F(NameKindsTest, ListFailureKeepsItsStatus) {
  cloud_->SetHandler(kSampleList, tests::testcloud::FailWith(grpc::StatusCode::NOT_FOUND, "no folder"));
  Error err = Run(kSample, "web-1", {FolderID("f1")});
  // rfind from position 0 tests for a prefix, leaving the text after the colon open.
  EXPECT_EQ(TextOf(err).rfind("failed to find sample with name \"web-1\" in the folder \"f1\": ", 0), 0u) << TextOf(err);
  auto [status, found] = api::grpc::util::StatusFromError(err);
  EXPECT_TRUE(found);
  EXPECT_EQ(status.code, pkg::grpcstatus::Code::kNotFound);

  NameKind bare = kSample;
  // Drops the "failed to find" prefix from the message; the status code must come through all the
  // same.
  bare.bare_list_error = true;
  err = Run(bare, "web-1", {FolderID("f1")});
  EXPECT_EQ(TextOf(err).find("failed to find"), std::string::npos) << TextOf(err);
  EXPECT_EQ(api::grpc::util::StatusFromError(err).first.code, pkg::grpcstatus::Code::kNotFound);
}

TEST_F(NameKindsTest, WholeScopeListingReadsEveryPage) {
  // 250 samples in three calls, the last with the token 200, fit pages of 100, 100 and 50.
  for (int i = 0; i < 250; ++i) PutSample("s" + std::to_string(i), "n" + std::to_string(i));
  NameKind whole = kSample;
  whole.listing = Listing::kWholeScope;
  std::string id;
  ASSERT_EQ(Run(whole, "n240", {FolderID("f1")}, &id), nullptr);
  EXPECT_EQ(id, "s240");
  auto calls = cloud_->Calls(kSampleList);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(dynamic_cast<const ListSamplesRequest&>(calls[0].request()).page_token(), "");
  EXPECT_EQ(dynamic_cast<const ListSamplesRequest&>(calls[2].request()).page_token(), "200");
  EXPECT_EQ(dynamic_cast<const ListSamplesRequest&>(calls[2].request()).filter(), "");

  PutSample("dup", "n5");  // the same name on the last page as on the first
  EXPECT_EQ(TextOf(Run(whole, "n5", {FolderID("f1")})),
            "multiple sample items with name \"n5\" found in the folder \"f1\"");

  cloud_->ClearCalls();
  cloud_->SetHandler(kSampleList, tests::testcloud::FailWith(grpc::StatusCode::INTERNAL, "boom"));
  Error err = Run(whole, "n5", {FolderID("f1")});
  EXPECT_EQ(TextOf(err).find("failed to find"), std::string::npos) << TextOf(err);
  EXPECT_EQ(resolver_->ID(), "");
}

// A resolver whose lookup finds nothing.
class Unfound : public BaseResolver {
 public:
  using BaseResolver::BaseResolver;

 private:
  Error Lookup(const pkg::context::Context&, SDK&, const grpcclient::CallOptions&) override { return nullptr; }
};

TEST(BaseResolverTest, ScopeTextAndRecording) {
  Unfound none("x", {});
  EXPECT_EQ(none.Coordinates(), "");
  // The organization id is passed too, yet the expected text has no part for it.
  Unfound all("x", {FederationID("fd"), ClusterID("cl"), CloudID("c"), FolderID("f"), OrganizationID("o")});
  EXPECT_EQ(all.Coordinates(), "in the federation \"fd\" in the cluster \"cl\" in the cloud \"c\" in the folder \"f\"");
  EXPECT_EQ(CreateResolverFilter("name", "a\"b"), "name = \"a\"b\"");

  Unfound failed("x", {});
  failed.SetErr(fendral::errors::Plain("first"));
  // Even a null error may not replace a recorded one: the process dies, which gtest observes in a
  // child process.
  EXPECT_DEATH(failed.SetErr(nullptr), "Trying to change error. Old: first; New: <nil>");
}

}  // namespace
}  // namespace sdk::sdkresolvers
