// The pieces the command shapes are built from, for a group that writes a
// run of its own: calls by method name, request fields set by dotted path,
// the object a command names, the values of field-flag rows, references,
// scopes and the run's start.
//
//   pieces::Call call(pieces::MethodName(kind, "Get"));
//   pieces::SetString(call.request(), kind.id_field, object.ID());
//   ORU_ASSIGN_OR_RETURN(auto reply, call.Send(ctx, *sdk));
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <google/protobuf/duration.pb.h>
#include <google/protobuf/field_mask.pb.h>
#include <google/protobuf/timestamp.pb.h>
#include <google/protobuf/message.h>
#include <google/protobuf/wrappers.pb.h>
#include <google/type/timeofday.pb.h>

#include "cli/pkg/cmdcommon/organization.h"
#include "cli/pkg/cmdcommon/request_loader.h"
#include "cli/pkg/encoder/value.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/listcmd/list_cmd.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/resolver/arg.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/field.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "cli/pkg/resourcecmd/read_cmds.h"
#include "pkg/protofield/protofield.h"
#include "sdk/reflectcall/dynamic_call.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/operation/operation.pb.h"

namespace cli::resourcecmd::pieces {

using fendral::errors::Error;
using fendral::errors::Result;
using MessagePtr = encoder::MessagePtr;

// "package.Service.Method"; aborts when the pool has no such method (the
// tables are checked by the tree's self-check).
std::string MethodName(const Kind& kind, const std::string& method);
const google::protobuf::MethodDescriptor* MethodOrDie(const std::string& full_name);

// One call by method name with a fresh request of its input type.
class Call {
 public:
  explicit Call(std::string method_full_name);
  google::protobuf::Message& request() { return *request_; }
  Result<MessagePtr> Send(const framework::Context& ctx, sdk::SDK& sdk) const;
  // For a method that returns an operation.
  Result<::zarvok::cloud::operation::Operation> SendForOperation(const framework::Context& ctx, sdk::SDK& sdk) const;

 private:
  std::string method_;
  std::unique_ptr<google::protobuf::Message> request_;
};

// Pages through a List-style method as the generated iterators do: up to `n`
// items (all for 0, none for a negative n), each page asking for what is
// still wanted, at most 1000. With kOnePage: one call with page_size `n`
// as given, and that page's items.
Result<encoder::Value> TakeItems(const framework::Context& ctx, sdk::SDK& sdk, const std::string& method,
                                 const google::protobuf::Message& request, const std::string& items_field, int64_t n,
                                 Paging paging = Paging::kAll);

// For kTake, "limit must be positive" unless the limit is 1 or more; the
// lists of one object's items check it before the object is resolved.
fendral::errors::Error CheckLimit(int64_t limit, Paging paging);
// Binds --limit with the default of the paging: 2^32 for kTake, else 1000.
void BindLimit(pkg::cmdline::FlagSet& fs, listcmd::LimitFlag& limit, Paging paging);

// The field a dotted path names, creating the messages on the way.
using pkg::protofield::ParentOf;
using pkg::protofield::SetString;
void SetInt64(google::protobuf::Message& m, const std::string& path, int64_t value);
// An enumeration field set to a value by its name.
void SetEnumByName(google::protobuf::Message& m, const std::string& path, const std::string& value);
// A map<string, string> field: replaced by `map`, or read.
void SetStringMap(google::protobuf::Message& m, const std::string& path, const std::map<std::string, std::string>& map);
std::map<std::string, std::string> GetStringMap(const google::protobuf::Message& m, const std::string& field);

// The names of a kind's parts a command takes: the positional ones, else
// --name's value; Check runs before anything else. `several`: the names of
// a command over several objects.
class PartNames {
 public:
  explicit PartNames(const Kind& kind) : kind_(kind) {}
  void BindFlags(pkg::cmdline::FlagSet& fs);
  Error Check(const framework::Args& args) const;
  std::vector<std::string> Names(const framework::Args& args, bool several = false) const;

 private:
  bool Positional(const framework::Args& args) const;
  const Kind& kind_;
  std::string flag_;
};

// The object a command names, in the kind's naming.
class ObjectArg {
 public:
  explicit ObjectArg(const Kind& kind) : kind_(kind), names_(kind) {}
  void BindFlags(pkg::cmdline::FlagSet& fs);
  // The naming's own errors, before the SDK is touched.
  Error Check(const framework::Args& args) const { return names_.Check(args); }
  // --name of a part of a parent, bound where the command puts it.
  void BindName(pkg::cmdline::FlagSet& fs) { names_.BindFlags(fs); }
  resolver::ResolverPtr Resolver(const config::Config& config, const framework::Args& args);
  std::string ID() const;
  // Sets the request's field naming the object to `id` and, for a kind with
  // a parent, the parent's field to the parent's id.
  void Fill(google::protobuf::Message& request, const std::string& id) const;
  void Fill(google::protobuf::Message& request) const { Fill(request, ID()); }
  // The parent's id, for a kind with a parent.
  std::string ParentID() const;

 private:
  const Kind& kind_;
  std::shared_ptr<resolver::Arg> arg_;
  std::shared_ptr<resolver::NamelessArg> nameless_;
  std::shared_ptr<resolver::Flag> pair_;
  std::string plain_;
  PartNames names_;
};

class ObjectArgs {
 public:
  explicit ObjectArgs(const Kind& kind) : kind_(kind), names_(kind) {}
  void BindFlags(pkg::cmdline::FlagSet& fs);
  Error Check(const framework::Args& args) const { return names_.Check(args); }
  // --name of a part of a parent, bound where the command puts it.
  void BindName(pkg::cmdline::FlagSet& fs) { names_.BindFlags(fs); }
  std::vector<resolver::ResolverPtr> Resolvers(const config::Config& config, const framework::Args& args);
  std::vector<std::string> IDs() const;
  void Fill(google::protobuf::Message& request, const std::string& id) const;

 private:
  const Kind& kind_;
  resolver::MultipleObjectsArg arg_;
  resolver::MultipleObjectsNamelessArg nameless_;
  std::shared_ptr<resolver::Flag> pair_;
  std::vector<std::string> plain_;
  PartNames names_;
};

using resolver::ResolveAll;

// --organization-id of a kind in an organization.
class OrganizationFlag {
 public:
  explicit OrganizationFlag(bool scoped) : scoped_(scoped) {}
  // Binds the flag for a scoped kind.
  void BindFlags(pkg::cmdline::FlagSet& fs);
  bool scoped() const { return scoped_; }
  // For a scoped kind, the run's organization becomes the flag's when it was
  // given.
  void Apply(config::Config& config) const;

 private:
  bool scoped_;
  cmdcommon::OrganizationCmd organization_;
};

// The start of every run: GetSDKAndConfig, the SDK and then the run's
// configuration, into the command's own fields; the first error is returned
// unchanged.
Error Start(const framework::Context& ctx, framework::Deps& deps, sdk::SDK*& sdk, config::Config& config);
// The same with the organization of a kind scoped by --organization-id.
Error Start(const framework::Context& ctx, framework::Deps& deps, const OrganizationFlag& organization,
            sdk::SDK*& sdk, config::Config& config);

// Sets the request's update_mask.
void SetUpdateMask(google::protobuf::Message& request, const google::protobuf::FieldMask& mask);

// The values of a command's field-flag rows.
class FieldValues {
 public:
  explicit FieldValues(std::vector<Field> rows) : rows_(std::move(rows)) {}
  // `method` is the one whose request the rows fill; only enumeration rows
  // look it up, for their values.
  // `before_row`, when set, is called with each row's index right before
  // the row's flag is bound (a command's own flags among the rows).
  void BindFlags(pkg::cmdline::FlagSet& fs, const std::string& method,
                 const std::function<void(size_t row)>& before_row = nullptr);
  // Sets every row's field, given or not (an update's mask decides); only a
  // row without a default that was not given and whose field has presence
  // (a oneof member, a message, a field inside a message) is left unset, so
  // that it neither creates its parent nor chooses its oneof.
  // With `every_row` each row's field is set, given or not.
  Error Apply(google::protobuf::Message& request, bool every_row = false) const;
  std::map<std::string, std::string> MaskTable() const;
  std::vector<std::string> Paths() const;
  std::vector<std::pair<std::string, ValueType>> Typed() const;
  const std::vector<Field>& rows() const { return rows_; }

 private:
  struct Slot {
    std::string text;
    bool flag = false;
    int64_t number = 0;
    std::map<std::string, std::string> map;
    std::vector<std::string> list;
    int enum_value = 0;
    std::optional<google::protobuf::Duration> duration;
    std::optional<google::protobuf::Timestamp> timestamp;
    std::optional<google::protobuf::Int64Value> int64_value;
    std::optional<google::type::TimeOfDay> time_of_day;
  };
  std::vector<Field> rows_;
  std::vector<std::unique_ptr<Slot>> slots_;
  const pkg::cmdline::FlagSet* fs_ = nullptr;
};

// References: flag pairs whose ids go into the request.
class ReferenceValues {
 public:
  explicit ReferenceValues(std::vector<Reference> refs) : refs_(std::move(refs)) {}
  void BindFlags(pkg::cmdline::FlagSet& fs);
  std::vector<resolver::ResolverPtr> Resolvers(const config::Config& config);
  void Apply(google::protobuf::Message& request) const;
  std::vector<std::string> Paths() const;

 private:
  std::vector<Reference> refs_;
  std::vector<std::shared_ptr<resolver::Flag>> flags_;
  const pkg::cmdline::FlagSet* fs_ = nullptr;
};

// The scope value of a list or create. In a kind scoped by
// --organization-id the kind binds the flag and an organization scope takes
// the run's organization.
class ScopeValue {
 public:
  ScopeValue(Scope scope, bool kind_scoped) : scope_(std::move(scope)), kind_scoped_(kind_scoped) {}
  void BindFlags(pkg::cmdline::FlagSet& fs);
  // The scope's user error when it is empty and the scope says so.
  Error Apply(const config::Config& config, google::protobuf::Message& request) const;
  std::vector<std::string> Paths() const;

 private:
  Scope scope_;
  bool kind_scoped_;
  cmdcommon::OrganizationCmd organization_;
};

// --full choosing the view a get or list asks for.
class ViewFlag {
 public:
  explicit ViewFlag(FullView view) : view_(std::move(view)) {}
  void BindFlags(pkg::cmdline::FlagSet& fs);
  void Apply(google::protobuf::Message& request) const;
  // Adds the view field to what the command sets.
  void Report(MethodUse& use) const;

 private:
  FullView view_;
  bool full_ = false;
};

// --file of a create or update: the whole request from a YAML or JSON file,
// no other flag of the command given beside it (global flags do not count).
class RequestFile {
 public:
  explicit RequestFile(std::string usage) : usage_(std::move(usage)) {}
  // Binds --file, when the command has one.
  void BindFlags(pkg::cmdline::FlagSet& fs);
  // Whether a file was named.
  bool given() const { return fs_ != nullptr && !loader_.filepath.empty(); }
  // Fills the request from the file after checking that no other flag was
  // given.
  Error Load(google::protobuf::Message& request) const;

 private:
  std::string usage_;
  pkg::cmdline::FlagSet* fs_ = nullptr;
  cmdcommon::RequestLoader loader_;
};

// The request paths of a list or create: the scope's, the extra ones (the
// name), the references' and the field rows', in this order.
std::vector<std::string> RequestPaths(const ScopeValue& scope, const std::vector<std::string>& extra,
                                      const ReferenceValues& refs, const FieldValues& fields);

}  // namespace cli::resourcecmd::pieces
