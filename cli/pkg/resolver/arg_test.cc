/*
 * Checks how command-line values become resource ids, first without a cloud and then against a
 * test cloud. The cloudless tests bind an argument object to a flag set, parse, ask for a
 * resolver, and compare its refusal, error or id without running it. The IdOrNameTest cases run
 * resolvers through the SDK, so lookups, their call counts and the way two outcomes combine become
 * visible. In both groups the order is fixed: bind, parse, build the resolver, and only then read
 * an id. Two descriptions feed the tests, one with real sample lookups and one with canned
 * answers.
 */
#include "cli/pkg/resolver/arg.h"

#include <gtest/gtest.h>

#include "cli/pkg/resolver/id_kinds.h"
#include "pkg/cmdline/flag.h"
#include "pkg/grpcstatus/status.h"
#include "sdk/pkg/sdkerrors/sdkerrors.h"
#include "sdk/sdkresolvers/resolver_test_cloud.h"
#include "zarvok/cloud/resourcemanager/v1/cloud.pb.h"
#include "zarvok/cloud/resourcemanager/v1/folder.pb.h"

namespace cli::resolver {
namespace {

using fendral::errors::TextOf;
using sdk::sdkresolvers::kSampleGet;
using sdk::sdkresolvers::kSampleList;
using sdk::sdkresolvers::Out;
using pkg::grpcstatus::Code;

// The by-name half of the sample kind, a List call scoped by folder_id. ConstructorOf turns it
// into the constructor that NameInFolderResolver takes.
constexpr sdk::sdkresolvers::NameKind kSampleName = {.constructor = "SampleResolver",
                                                     .kind_word = "sample",
                                                     .scope = sdk::sdkresolvers::Scope::kFolder,
                                                     .list_method = "zarvok.cloud.sample.v1.SampleService.List",
                                                     .scope_field = "folder_id",
                                                     .items_field = "samples"};
// The by-id half: a Get call that carries the value in sample_id.
constexpr IdKind kSampleId = {.constructor = "SampleArgResolver",
                              .get_method = "zarvok.cloud.sample.v1.SampleService.Get",
                              .id_field = "sample_id"};

const Description& SampleDescription() {
  // Allocated once and not deleted, because the argument objects keep a pointer to the description
  // and must not outlive it.
  static const Description* const kDesc = new Description{
      .Args = SimpleArgNames("sample"),
      .NameDescription = "sample name.",
      .IDDescription = "sample id.",
      .GetByNameResolver =
          [](const cli::config::Config& config, std::string* out, const std::string& name) {
            // The folder is taken from the config when the resolver is built, so the config must
            // be filled in before Resolver is called. Out(out) meets the Description rule that the
            // found id is written to `out`.
            return NameInFolderResolver(name, config.FolderID, sdk::sdkresolvers::ConstructorOf(kSampleName),
                                        {Out(out)});
          },
      .GetByIDResolver = [](std::string* out,
                            const std::string& id) { return NewArgResolver(kSampleId, id, {Out(out)}); },
  };
  return *kDesc;
}

// The flag forms need no cloud: the kind's lookups here are fixed values
// that tell which lookup was built.
const Description& DiskDescription() {
  // Both lookups ignore the output pointer, so the table reads the id from the resolver and not
  // from the argument object. An id given by flag is expected as "d1", not "by-id:d1": a row would
  // fail if such an id were sent through GetByIDResolver.
  static const Description* const kDesc = new Description{
      .Args = SimpleArgNames("disk"),
      .NameDescription = "disk name.",
      .IDDescription = "disk id.",
      .GetByNameResolver = [](const cli::config::Config& config, std::string*,
                              const std::string& name) { return NoResolver("by-name:" + name + "@" + config.FolderID); },
      .GetByIDResolver = [](std::string*, const std::string& id) { return NoResolver("by-id:" + id); },
  };
  return *kDesc;
}

// Selects which Bind method and which Resolver call a row goes through. kOptionalFlag binds
// exactly like kFlag and differs only in the option passed to Resolver.
enum class Binding { kFlag, kOptionalFlag, kArg, kNameless, kIDless };

TEST(ArgFlagFormsTest, Table) {
  struct Row {
    Binding binding;
    std::vector<std::string> argv;
    std::string err;  // empty: success with `id`
    // Left out of the rows that expect an error, where it stays empty and is not compared.
    std::string id;
  };
  // In "a\xffx" the hex escape ends at the second x, which is not a hex digit, so the value is
  // three bytes: a, 0xFF, x. The byte 0xFF cannot occur in UTF-8. A following letter from a to f
  // would be swallowed by the escape.
  const Row rows[] = {
      // A flag pair: the id as typed, the name looked up in the profile's folder.
      {Binding::kFlag, {"--disk-id=d1"}, "", "d1"},
      {Binding::kFlag, {"--disk-name=n1"}, "", "by-name:n1@f1"},
      {Binding::kFlag, {}, "either --disk-id or --disk-name are required"},
      {Binding::kFlag, {"--disk-id=d1", "--disk-name=n1"}, "only one of --disk-id or --disk-name should be passed"},
      // An optional pair left out yields the empty id.
      {Binding::kOptionalFlag, {}, "", ""},
      {Binding::kOptionalFlag,
       {"--disk-id=d1", "--disk-name=n1"},
       "only one of --disk-id or --disk-name should be passed"},
      // Beside a positional value.
      {Binding::kArg, {"--id=d1"}, "", "d1"},
      {Binding::kArg, {"--name=n1"}, "", "by-name:n1@f1"},
      {Binding::kArg, {}, "either --id, --name or positional arg are required"},
      {Binding::kArg, {"--id=d1", "--name=n1"}, "only one of --id, --name or positional arg should be passed"},
      {Binding::kArg,
       {"typed", "--name=n1"},
       "positional argument 'disk' cannot be used together with --id or --name flags"},
      // A value that is not text is refused by the flag or argument that
      // gave it, before any lookup.
      {Binding::kFlag, {"--disk-name=a\xffx"}, "value of --disk-name is not valid UTF-8"},
      {Binding::kFlag, {"--disk-id=a\xffx"}, "value of --disk-id is not valid UTF-8"},
      {Binding::kArg, {"--name=a\xffx"}, "value of --name is not valid UTF-8"},
      {Binding::kArg, {"a\xffx"}, "the disk argument is not valid UTF-8"},
      {Binding::kNameless, {"a\xffx"}, "the id is not valid UTF-8"},
      {Binding::kIDless, {"--name=a\xffx"}, "value of --name is not valid UTF-8"},
      // Id only and name only.
      {Binding::kNameless, {"typed"}, "", "typed"},
      {Binding::kNameless, {"--id=d1"}, "", "d1"},
      {Binding::kNameless, {}, "either --id or positional arg are required"},
      {Binding::kNameless, {"typed", "--id=d1"}, "positional argument 'disk' cannot be used together with --id"},
      // An empty positional value is a value still (an id or a name); the
      // command judges it.
      {Binding::kNameless, {""}, "", ""},
      {Binding::kIDless, {"bucket"}, "", "bucket"},
      {Binding::kIDless, {""}, "", ""},
      {Binding::kIDless, {}, "either --name or positional arg are required"},
      {Binding::kIDless, {"bucket", "--name=b"}, "positional argument 'disk' cannot be used together with --name"},
  };
  cli::config::Config config;
  // Shows up in the expected ids of name lookups: --disk-name=n1 gives "by-name:n1@f1".
  config.FolderID = "f1";
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.argv));
    // A new flag set per row keeps flags and parsed values of one row out of the next.
    pkg::cmdline::FlagSet fs;
    cli::flags::CommandLineFlags flags(fs);
    // Declared outside the switch because the object bound there has to live through Parse and the
    // second switch. One of the four is set per row.
    std::shared_ptr<Flag> flag;
    std::shared_ptr<Arg> arg;
    std::shared_ptr<NamelessArg> nameless;
    std::shared_ptr<IDlessArg> idless;
    // Binding comes before Parse, since it is what defines the flags that the row's argv uses.
    switch (row.binding) {
      case Binding::kFlag:
      case Binding::kOptionalFlag:
        flag = DiskDescription().BindFlag(flags);
        break;
      case Binding::kArg:
        arg = DiskDescription().BindArg(flags);
        break;
      case Binding::kNameless:
        nameless = DiskDescription().BindNamelessArg(fs);
        break;
      case Binding::kIDless:
        idless = DiskDescription().BindIDlessArg(fs);
        break;
    }
    // A flag's value that is not UTF-8 is refused as it is parsed.
    if (Error parsed = fs.Parse(row.argv)) {
      // The row ends here, as there is nothing left to resolve. A success row whose parse fails is
      // caught too, because its `err` is empty and the text is not.
      EXPECT_EQ(TextOf(parsed), row.err);
      continue;
    }
    ResolverPtr r;
    // Runs after Parse, because the resolvers depend on the flag values and on the positional
    // values left in fs.Args().
    switch (row.binding) {
      case Binding::kFlag:
        r = flag->Resolver(config);
        break;
      case Binding::kOptionalFlag:
        r = flag->Resolver(config, {Optional()});
        break;
      case Binding::kArg:
        r = arg->Resolver(config, fs.Args());
        break;
      case Binding::kNameless:
        r = nameless->Resolver(fs.Args());
        break;
      case Binding::kIDless:
        r = idless->Resolver(fs.Args());
        break;
    }
    // Fatal, since the pointer is dereferenced next; a null resolver stops the whole table, not
    // just this row.
    ASSERT_NE(r, nullptr);
    // A refusal is known before the lookup runs.
    const Error err = r->Refusal() ? r->Refusal() : r->Err();
    // Run is not called, so these outcomes must be known from building the resolver alone. A null
    // error is compared as the empty string, which lets one check serve both success and error
    // rows.
    EXPECT_EQ(err ? TextOf(err) : "", row.err);
    if (row.err.empty()) EXPECT_EQ(r->ID(), row.id);
  }
}

TEST(ArgFlagFormsTest, SeveralPositionalValues) {
  pkg::cmdline::FlagSet fs;
  // Args starts empty; Resolver fills it with one copy of FlagArg per value.
  MultipleObjectsNamelessArg several{.FlagArg = DiskDescription().BindNamelessArg(fs)};
  ASSERT_EQ(fs.Parse({"a", "b", "c"}), nullptr);
  // Resolver has to come before IDs, which reports on the copies it adds. The returned resolvers
  // are destroyed at the end of this statement, so the ids on the next line come from `several`
  // itself.
  EXPECT_EQ(several.Resolver(fs.Args()).size(), 3u);
  EXPECT_EQ(several.IDs(), (std::vector<std::string>{"a", "b", "c"}));

  // An empty value among them is an id of its own.
  pkg::cmdline::FlagSet fs_empty;
  MultipleObjectsNamelessArg with_empty{.FlagArg = DiskDescription().BindNamelessArg(fs_empty)};
  ASSERT_EQ(fs_empty.Parse({"a", ""}), nullptr);
  // The empty string must not be taken for a missing value, which would give the "either --id or
  // positional arg are required" error.
  for (const auto& r : with_empty.Resolver(fs_empty.Args())) EXPECT_EQ(r->Err(), nullptr);
  EXPECT_EQ(with_empty.IDs(), (std::vector<std::string>{"a", ""}));

  pkg::cmdline::FlagSet fs2;
  cli::flags::CommandLineFlags flags(fs2);
  MultipleObjectsArg by_flag{.FlagArg = DiskDescription().BindArg(flags)};
  ASSERT_EQ(fs2.Parse({"--id=d1"}), nullptr);
  // With no positional values there is still one resolver, for the flag. The empty config is
  // enough because an explicit id needs no folder.
  EXPECT_EQ(by_flag.Resolver({}, fs2.Args()).size(), 1u);
  EXPECT_EQ(by_flag.IDs(), (std::vector<std::string>{"d1"}));

  // A flag given with positional values makes every copy fail.
  auto mixed = by_flag.Resolver({}, {"x", "y"});
  // by_flag still holds --id=d1 from the parse above, which is what clashes with x and y. The size
  // is checked first because the loop below would pass on an empty list. Args grows with each
  // Resolver call, so only the returned list is examined here.
  ASSERT_EQ(mixed.size(), 2u);
  for (const auto& r : mixed) {
    EXPECT_EQ(TextOf(r->Err()), "positional argument 'disk' cannot be used together with --id or --name flags");
  }
}

class IdOrNameTest : public sdk::sdkresolvers::ResolverTestCloud {
 protected:
  // Resolves one positional value (or the flags in `argv`) of the sample kind.
  Error ResolveArg(const std::vector<std::string>& argv, std::string folder_id = "f1") {
    // Local to the call, while the bound argument is kept in arg_ so that a test can read its id
    // afterwards.
    pkg::cmdline::FlagSet fs;
    cli::flags::CommandLineFlags flags(fs);
    arg_ = SampleDescription().BindArg(flags);
    // EXPECT and not ASSERT: the fatal form returns without a value and does not compile in a
    // function that returns Error.
    EXPECT_EQ(fs.Parse(argv), nullptr);
    cli::config::Config config;
    config.FolderID = std::move(folder_id);
    ResolverPtr r = arg_->Resolver(config, fs.Args());
    // The nulls on both sides stand for absent resolvers. Resolve must drop them from this list in
    // place, leaving the one entry counted below. The pointers are borrowed, so `r` has to stay
    // alive until Resolve returns.
    std::vector<sdk::Resolver*> resolvers = {nullptr, r.get(), nullptr};
    Error err = Resolve(pkg::context::Context::Background(), *sdk_, resolvers);
    EXPECT_EQ(resolvers.size(), 1u);
    return err;
  }
  // Replaced by each ResolveArg call, so an id left by an earlier call cannot show up in a later
  // check.
  std::shared_ptr<Arg> arg_;
};

TEST_F(IdOrNameTest, PositionalValueIsLookedUpBothWays) {
  PutSample("s1", "first");
  PutSample("s2", "web");
  PutSample("s4", "s3");  // a name equal to another object's id
  PutSample("s3", "third");
  struct Row {
    std::string value;
    std::string err;  // empty: success with `id`
    std::string id;
  };
  // For "s3" the Get finds the object with that id, named "third", while the List finds s4, whose
  // name is "s3". Two different objects match, so neither is chosen.
  const Row rows[] = {
      {"s1", "", "s1"},   // by id
      {"web", "", "s2"},  // by name
      {"nope", "sample with id or name \"nope\" not found"},
      {"s3",
       "two 'sample' objects has been found: one with id 's3' and other with name 's3'. Please specify explicitly "
       "which object identifier is assumed using --id or --name flag instead of positional argument"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    // The counts below are per row, so calls of the previous row have to be dropped first.
    cloud_->ClearCalls();
    Error err = ResolveArg({row.value});
    EXPECT_EQ(err ? TextOf(err) : "", row.err);
    if (row.err.empty()) EXPECT_EQ(arg_->ID(), row.id);
    // One Get and one List are expected even when the id matches, as for "s1": stopping at the
    // first hit would hide the ambiguity of "s3".
    EXPECT_EQ(cloud_->Calls(kSampleGet).size(), 1u);
    EXPECT_EQ(cloud_->Calls(kSampleList).size(), 1u);
  }
}

TEST_F(IdOrNameTest, SeveralValuesResolveInArgumentOrder) {
  PutSample("s1", "one");
  PutSample("s2", "two");
  pkg::cmdline::FlagSet fs;
  cli::flags::CommandLineFlags flags(fs);
  MultipleObjectsArg several{.FlagArg = SampleDescription().BindArg(flags)};
  cli::config::Config config;
  config.FolderID = "f1";
  auto resolvers = several.Resolver(config, {"two", "s1", "one"});
  // These pointers refer to objects owned by `resolvers`, which must outlive the Resolve call.
  auto pointers = Pointers(resolvers);
  ASSERT_EQ(Resolve(pkg::context::Context::Background(), *sdk_, pointers), nullptr);
  // "two" is the name of s2, "s1" is an id and "one" is the name of s1. The repeated s1 stays, so
  // the result lines up with the arguments one to one.
  EXPECT_EQ(several.IDs(), (std::vector<std::string>{"s2", "s1", "s1"}));
}

TEST_F(IdOrNameTest, ServiceErrorsAndMissingFolder) {
  PutSample("s2", "web");
  // A name flag: one lookup, and ID gives the found id, not the name.
  ASSERT_EQ(ResolveArg({"--name=web"}), nullptr);
  EXPECT_EQ(arg_->ID(), "s2");
  // A value given by --name is not tried as an id, so no Get is made.
  EXPECT_TRUE(cloud_->Calls(kSampleGet).empty());

  // Without a folder only the by-id lookup runs, and its error is its own.
  cloud_->ClearCalls();
  Error err = ResolveArg({"nope"}, "");
  EXPECT_EQ(pkg::grpcstatus::FromError(err).first->code, Code::kNotFound);
  // The combined "with id or name" message would be misleading here, as no name was looked up.
  EXPECT_EQ(TextOf(err).find("with id or name"), std::string::npos) << TextOf(err);
  EXPECT_TRUE(cloud_->Calls(kSampleList).empty());

  // A hard error of the by-id lookup wins over the name found.
  cloud_->SetHandler(kSampleGet, tests::testcloud::FailWith(grpc::StatusCode::INTERNAL, "disk broke"));
  // The List would find s2 for "web", yet the INTERNAL error of the Get is returned and the id
  // stays empty.
  err = ResolveArg({"web"});
  EXPECT_EQ(pkg::grpcstatus::FromError(err).first->code, Code::kInternal) << TextOf(err);
  EXPECT_EQ(arg_->ID(), "");

  // Unavailable on one side and not found on the other: nothing resolved.
  cloud_->SetHandler(kSampleGet, tests::testcloud::FailWith(grpc::StatusCode::UNAVAILABLE, "down"));
  // Neither failure is a hard error, so the outcome is the combined not-found message and the
  // UNAVAILABLE status does not reach the user.
  EXPECT_EQ(TextOf(ResolveArg({"nope"})), "sample with id or name \"nope\" not found");
}

TEST_F(IdOrNameTest, UnreadableFolderOrCloudIsNotFound) {
  // A copy of the kind with one setting changed, so the same failing Get can be compared with the
  // setting on and off.
  IdKind hacked = kSampleId;
  hacked.unauthorized_hack = true;
  cloud_->SetHandler(kSampleGet, tests::testcloud::FailWith(grpc::StatusCode::PERMISSION_DENIED, "secret"));
  ResolverPtr r = NewArgResolver(hacked, "s1");
  Error err = r->Run(pkg::context::Context::Background(), *sdk_, {});
  auto [status, found] = pkg::grpcstatus::FromError(err);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->code, Code::kNotFound);
  // The service's own message, "secret", is replaced along with the code.
  EXPECT_EQ(status->message, "Not found");

  // The counterpart with the setting off: the same handler's PERMISSION_DENIED comes through
  // unchanged.
  ResolverPtr plain = NewArgResolver(kSampleId, "s1");
  EXPECT_EQ(pkg::grpcstatus::FromError(plain->Run(pkg::context::Context::Background(), *sdk_, {})).first->code,
            Code::kPermissionDenied);
}

// An alternative whose lookup outcome is fixed.
class Fixed : public sdk::Resolver {
 public:
  Fixed(std::string id, Error err) : id_(std::move(id)), err_(std::move(err)) {}
  // Before Run there is neither an error nor an id, so a combinator that reads an alternative
  // without running it sees nothing resolved.
  Error Err() const override { return ran_ ? err_ : nullptr; }
  std::string ID() const override { return ran_ && !err_ ? id_ : ""; }
  Error Run(const pkg::context::Context&, sdk::SDK&, const sdk::grpcclient::CallOptions&) override {
    ran_ = true;
    return err_;
  }
  // Refuses nothing up front, so the outcome shows only through Run.
  Error Refusal() const override { return nullptr; }

 private:
  std::string id_;
  Error err_;
  bool ran_ = false;
};

TEST_F(IdOrNameTest, OneOfKeepsTheSingleSuccess) {
  auto status = [](Code code) { return pkg::grpcstatus::Error(code, "m"); };
  struct Row {
    const char* comment;
    // The position gives the id: in {error, null} the second alternative succeeds and the wanted
    // id is "id1".
    std::vector<Error> alternatives;  // null: found, with id "id<index>"
    Error want_err;
    std::string want_id;
  };
  // Named because the hard-error row uses it twice, as the alternative's failure and as the
  // expected result.
  const Error internal = status(Code::kInternal);
  // Not found, permission denied and invalid argument give way to a success beside them, also when
  // the status is wrapped. Internal does not. Two successes are an error as well, and an empty
  // list counts as nothing resolved.
  const Row rows[] = {
      {"not found, found", {status(Code::kNotFound), nullptr}, nullptr, "id1"},
      {"permission denied, found", {status(Code::kPermissionDenied), nullptr}, nullptr, "id1"},
      {"found, invalid argument", {nullptr, status(Code::kInvalidArgument)}, nullptr, "id0"},
      {"resolver not-found, found", {sdk::sdkresolvers::NewErrNotFound("x"), nullptr}, nullptr, "id1"},
      {"wrapped status", {sdk::sdkerrors::WithMessage(status(Code::kNotFound), "w"), nullptr}, nullptr, "id1"},
      {"unavailable, not found", {status(Code::kUnavailable), status(Code::kNotFound)}, ErrNothingResolved(), ""},
      {"hard error wins", {internal, nullptr}, internal, ""},
      {"both found", {nullptr, nullptr}, ErrMutlipleResolvers(), ""},
      {"no alternatives", {}, ErrNothingResolved(), ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.comment);
    std::vector<ResolverPtr> alternatives;
    for (size_t i = 0; i < row.alternatives.size(); ++i) {
      alternatives.push_back(std::make_unique<Fixed>("id" + std::to_string(i), row.alternatives[i]));
    }
    ResolverPtr one_of = OneOfResolvers(std::move(alternatives));
    Error err = one_of->Run(pkg::context::Context::Background(), *sdk_, {});
    EXPECT_EQ(err, row.want_err) << TextOf(err);
    // The error kept in the resolver must agree with the one Run returned, since callers may read
    // either.
    EXPECT_EQ(one_of->Err(), row.want_err);
    EXPECT_EQ(one_of->ID(), row.want_id);
  }
}

TEST_F(IdOrNameTest, FoldersAndClouds) {
  auto folder = std::make_unique<zarvok::cloud::resourcemanager::v1::Folder>();
  folder->set_id("folder-1");
  folder->set_name("prod");
  cloud_->Put("zarvok.cloud.resourcemanager.v1.FolderService", std::move(folder));
  auto rudud = std::make_unique<zarvok::cloud::resourcemanager::v1::Rudud>();
  rudud->set_id("cloud-1");
  rudud->set_name("main");
  cloud_->Put("zarvok.cloud.resourcemanager.v1.CloudService", std::move(rudud));
  const auto ctx = pkg::context::Context::Background();

  std::string folder_id, cloud_id;
  // A folder name is looked up within a cloud, hence the CloudID option; the cloud lookup beside
  // it takes no scope. Each writes its result through its own Out pointer.
  auto by_name = sdk::sdkresolvers::FolderResolver("prod", {sdk::sdkresolvers::CloudID("cloud-1"), Out(&folder_id)});
  auto rudud_by_name = sdk::sdkresolvers::CloudResolver("main", {Out(&cloud_id)});
  ASSERT_EQ(sdk_->Resolve(ctx, {by_name.get(), rudud_by_name.get()}), nullptr);
  EXPECT_EQ(folder_id, "folder-1");
  EXPECT_EQ(cloud_id, "cloud-1");
  const auto& list = cloud_->Calls("/zarvok.cloud.resourcemanager.v1.FolderService/List").at(0).request();
  // ShortDebugString escapes quotes, so the filter actually sent is name = "prod", with the name
  // quoted.
  EXPECT_EQ(list.ShortDebugString(), "cloud_id: \"cloud-1\" page_size: 100 filter: \"name = \\\"prod\\\"\"");
  // The same lookup without the CloudID option ends in an error about the missing cloud.
  EXPECT_EQ(TextOf(sdk::sdkresolvers::FolderResolver("prod")->Run(ctx, *sdk_, {})),
            "can't resolve folder without cloud id specified");

  auto by_id = FolderArgResolver("folder-1");
  ASSERT_EQ(by_id->Run(ctx, *sdk_, {}), nullptr);
  EXPECT_EQ(by_id->ID(), "folder-1");
  // Replaces the service's answer for this method, so cloud-1 is denied although it was stored
  // above. The resolver must report it as "Not found", without the service's message.
  cloud_->SetHandler("/zarvok.cloud.resourcemanager.v1.CloudService/Get",
                     tests::testcloud::FailWith(grpc::StatusCode::PERMISSION_DENIED, "secret"));
  auto denied = pkg::grpcstatus::FromError(CloudArgResolver("cloud-1")->Run(ctx, *sdk_, {})).first;
  ASSERT_TRUE(denied.has_value());
  EXPECT_EQ(denied->code, Code::kNotFound);
  EXPECT_EQ(denied->message, "Not found");
}

TEST(ScopedNameTest, EmptyScopeMakesNoLookup) {
  // Stands in for the lookup constructor and fails the test if it is called, which shows that an
  // empty scope is caught before any lookup is built.
  auto never = [](std::string, ResolveOptionList) -> ResolverPtr { ADD_FAILURE() << "lookup built"; return nullptr; };
  EXPECT_EQ(TextOf(NameInFolderResolver("n", "", never)->Err()), "can't resolve object by name without folder id");
  EXPECT_EQ(TextOf(NameInCloudResolver("n", "", never)->Err()), "can't resolve object by name without cloud id");
  auto r = NameInOrganizationResolver("n", "", never);
  EXPECT_EQ(TextOf(r->Err()), "can't resolve object by name without organization id");
  // The missing scope is classed as not found although no request was made, so callers that test
  // for that class treat it like a failed lookup.
  EXPECT_TRUE(sdk::sdkresolvers::IsErrNotFound(r->Err()));
}

}  // namespace
}  // namespace cli::resolver
