// Virtual hosts of an HTTP router: named by their name inside the router,
// with their authorities, header modifications and security profile; the
// route commands come from routes.cc.
#include "cli/pkg/public/apploadbalancer/virtual_host.h"

#include "cli/pkg/encoder/table.h"
#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/apploadbalancer/alb.h"
#include "cli/pkg/public/apploadbalancer/names.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "fendral/errors/wrapper.h"
#include "pkg/protofield/protofield.h"
#include "zarvok/cloud/apploadbalancer/v1/virtual_host.pb.h"

namespace cli::public_::apploadbalancer {

namespace {

namespace gp = google::protobuf;

// One --modify-request-header or --modify-response-header value.
struct HeaderModificationSpec {
  // Kept after parsing because Parse has to know which properties were given, which the values
  // alone can't tell.
  std::shared_ptr<keyvalue::FlagSet> fs;
  std::string name;
  std::string append;
  std::string replace;
  std::string rename;
  bool remove = false;

  // A use must choose exactly one change. name=X-A,append=b gives a modification with the name and
  // the appended value; name=X-A,append=b,remove is refused.
  fendral::errors::Result<v1::HeaderModification> Parse() const {
    ORU_RETURN_IF_ERROR(fs->ExactlyOneFlagChanged({"append", "replace", "rename", "remove"}));
    v1::HeaderModification m;
    m.set_name(name);
    // These tests ask whether a property was given, not what it holds, so remove=false counts as
    // the chosen change and is sent as false.
    if (fs->Changed("append")) m.set_append(append);
    if (fs->Changed("replace")) m.set_replace(replace);
    if (fs->Changed("rename")) m.set_rename(rename);
    if (fs->Changed("remove")) m.set_remove(remove);
    return m;
  }
};

// The uses of one header modification flag, `flag`.
class ModifyHeaders : public flags::KeyValueCallback {
 public:
  // The flag's name is used only in error texts, so it should match the name the callback is bound
  // under.
  explicit ModifyHeaders(std::string flag) : flag_(std::move(flag)) {}
  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) override {
    // A new element for each use of the flag. The property set keeps pointers to its fields, so it
    // is allocated on the heap and FlagsParsed moves only the ownership.
    elem_ = std::make_unique<HeaderModificationSpec>();
    elem_->fs = fs;
    fs->StringVar(&elem_->name, "name", "", "Specifies the name of the header to modify.");
    fs->StringVar(&elem_->append, "append", "", "Specifies the value to be appended to the header.");
    fs->StringVar(&elem_->replace, "replace", "", "Specifies the new value for the header.");
    fs->StringVar(&elem_->rename, "rename", "", "Specifies the new name fot the header.");
    fs->BoolVar(&elem_->remove, "remove", false, "Remove the specified header");
  }
  void FlagsParsed() override { modifications_.push_back(std::move(elem_)); }

  // Turns the uses into messages in the order they were given. It changes nothing in the object,
  // so Before can call it for the errors and Apply again for the values.
  fendral::errors::Result<std::vector<v1::HeaderModification>> Parse() const {
    std::vector<v1::HeaderModification> out;
    for (const auto& spec : modifications_) {
      auto m = spec->Parse();
      // The first bad use ends the conversion, and its error names the flag, as in "flag
      // --modify-request-header:". Without that, the request and the response flag would give the
      // same text.
      if (!m.ok()) return clierrors::AddToMessage(m.error(), "flag --{}:", flag_);
      out.push_back(std::move(*m));
    }
    return out;
  }

 private:
  std::string flag_;
  std::unique_ptr<HeaderModificationSpec> elem_;
  std::vector<std::unique_ptr<HeaderModificationSpec>> modifications_;
};

// Create and update have different request types, so the list is found by its field name through
// reflection. The request must have a repeated message field of that name. An empty list adds
// nothing.
Error AddAll(gp::Message& request, const std::string& field, const std::vector<v1::HeaderModification>& items) {
  const gp::FieldDescriptor* f = request.GetDescriptor()->FindFieldByName(field);
  for (const auto& m : items) {
    ORU_RETURN_IF_ERROR(pkg::protofield::MergeAcross(m, request.GetReflection()->AddMessage(&request, f)));
  }
  return nullptr;
}

// The header modification flags of create and update, and on update the
// clear flags with the other settings they clear.
class HostPartsExtra : public rc::Extra {
 public:
  // update decides which flags are bound, which rules Before checks and when Apply fills a field.
  explicit HostPartsExtra(bool update) : update_(update) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    // Each callback is told the name of the flag it is bound to just below; the two strings have
    // to stay the same.
    request_ = std::make_shared<ModifyHeaders>("modify-request-header");
    response_ = std::make_shared<ModifyHeaders>("modify-response-header");
    flags::KeyValueFlagSetVar(fs, request_, "modify-request-header",
                              "Specifies modifications to be applied to the request headers.");
    flags::KeyValueFlagSetVar(fs, response_, "modify-response-header",
                              "Specifies modifications to be applied to the response headers.");
    fs.String(&security_profile_id_, "security-profile-id", "", "",
              "Specifies security profile ID for the virtual host.");
    // The id is sent as typed; the shared shapes pair only their rows'
    // flags with the fields they fill.
    pkg::cmdline::MarkText(*fs.Lookup("security-profile-id"));
    // Create stops here: a new host has nothing to clear.
    if (!update_) return;
    fs.Bool(&clear_authorities_, "clear-authorities", "", false,
            "Clears authority match specifications for the virtual host. Virtual host with no authority specified, "
            "matches all :authority/Host headers");
    fs.Bool(&clear_request_, "clear-request-header-modifications", "", false,
            "Clears all request header modifications for the virtual host.");
    fs.Bool(&clear_response_, "clear-response-header-modifications", "", false,
            "Clears all response header modifications for the virtual host.");
    fs.Bool(&clear_routes_, "clear-routes", "", false, "Clears all routes for the virtual host.");
  }

  // The rules of the flags and what each header change tells by itself,
  // before anything is looked up.
  Error Before() override {
    // The parsed values are thrown away and only the errors are kept; Apply parses again once the
    // lookups are done.
    ORU_RETURN_IF_ERROR(request_->Parse().error());
    ORU_RETURN_IF_ERROR(response_->Parse().error());
    // The pairs below involve clear flags, which create doesn't have.
    if (!update_) return {};
    // --authority isn't bound in this class but by the command's own row, in the same flag set.
    // --clear-routes has no partner to exclude, as no flag here sets routes.
    ORU_RETURN_IF_ERROR(flags::MaxOneFlagChanged(*fs_, {"authority", "clear-authorities"}));
    ORU_RETURN_IF_ERROR(
        flags::MaxOneFlagChanged(*fs_, {"modify-request-header", "clear-request-header-modifications"}));
    return flags::MaxOneFlagChanged(*fs_, {"modify-response-header", "clear-response-header-modifications"});
  }

  // Fills what the shared rows of the command don't cover. Create goes through both header lists
  // in any case, while update touches a list only if its flag was given. For a clear flag nothing
  // is written here: the field stays empty and Masks supplies its path.
  Error Apply(const framework::Context&, framework::Deps&, sdk::SDK&, const config::Config&,
              gp::Message& request) override {
    if (!update_ || fs_->Changed("modify-request-header")) {
      ORU_ASSIGN_OR_RETURN(auto mods, request_->Parse());
      ORU_RETURN_IF_ERROR(AddAll(request, "modify_request_headers", mods));
    }
    if (!update_ || fs_->Changed("modify-response-header")) {
      ORU_ASSIGN_OR_RETURN(auto mods, response_->Parse());
      ORU_RETURN_IF_ERROR(AddAll(request, "modify_response_headers", mods));
    }
    // Create sends a profile only when one is named; update sends what was
    // given, an empty id included.
    if (update_ ? fs_->Changed("security-profile-id") : !security_profile_id_.empty()) {
      // A typed message carries the one setting to the request, where route_options is reached
      // only by name.
      v1::RouteOptions options;
      options.set_security_profile_id(security_profile_id_);
      const gp::FieldDescriptor* f = request.GetDescriptor()->FindFieldByName("route_options");
      gp::Message* target = request.GetReflection()->MutableMessage(&request, f);
      // Whatever the options held before is dropped, so the profile id is the only thing they
      // carry.
      target->Clear();
      ORU_RETURN_IF_ERROR(pkg::protofield::MergeAcross(options, target));
    }
    return {};
  }

  // For the profile the path goes down to the single field, so the other route options are not
  // named with it.
  std::vector<std::string> Paths() const override {
    return {"modify_request_headers", "modify_response_headers", "route_options.security_profile_id"};
  }
  // A modify flag and its clear flag share a path: the first sends a new list under it, the second
  // an empty one. The path of --authority isn't given here because its row in the command covers
  // it.
  std::vector<std::pair<std::string, std::string>> Masks() const override {
    return {{"clear-authorities", "authority"},
            {"modify-request-header", "modify_request_headers"},
            {"clear-request-header-modifications", "modify_request_headers"},
            {"modify-response-header", "modify_response_headers"},
            {"clear-response-header-modifications", "modify_response_headers"},
            {"clear-routes", "routes"},
            {"security-profile-id", "route_options.security_profile_id"}};
  }
  // Names the flags that act only when true. They exist on update alone, so create returns none.
  std::vector<std::string> Switches() const override {
    if (!update_) return {};
    return {"clear-authorities", "clear-request-header-modifications", "clear-response-header-modifications",
            "clear-routes"};
  }

 private:
  // Has to be known before BindFlags, hence set in the constructor.
  bool update_;
  pkg::cmdline::FlagSet* fs_ = nullptr;
  // Created in BindFlags and shared with the flag set; Before and Apply rely on both being there.
  std::shared_ptr<ModifyHeaders> request_;
  std::shared_ptr<ModifyHeaders> response_;
  std::string security_profile_id_;
  // The clear flags of update: a cleared field is named in the mask and left
  // empty; given as false one clears nothing (Switches).
  bool clear_authorities_ = false;
  bool clear_request_ = false;
  bool clear_response_ = false;
  bool clear_routes_ = false;
};

// Sets the table columns for virtual hosts. Routes are shown as a count, and the profile column
// stays empty for a host without one.
void RegisterVirtualHostTable() {
  encoder::MustRegisterTableEncoder<v1::VirtualHost>({
      {"NAME", [](const v1::VirtualHost& h) { return h.name(); }},
      {"AUTHORITIES",
       [](const v1::VirtualHost& h) {
         // Joins the authorities with a comma and a space, so a and b give "a, b" and a host with
         // none gives an empty cell.
         std::string out;
         for (const auto& a : h.authority()) out += (out.empty() ? "" : ", ") + a;
         return out;
       }},
      {"ROUTE COUNT", [](const v1::VirtualHost& h) { return std::to_string(h.routes_size()); }},
      {"SECURITY PROFILE ID", [](const v1::VirtualHost& h) { return h.route_options().security_profile_id(); }},
  });
}

constexpr const char* kAuthorityUsage =
    "Specifies domains (:authority/Host header values) that will be matched to this virtual host. Wildcard hosts are "
    "supported in the form of '*.example.internal' or '*-bar.example.internal'";

}  // namespace

// Describes the resource to the shared commands: a host is named inside a router, hence the parent
// and its field. The object is built on the first call and deliberately never deleted, so the
// reference stays valid until the process ends. It keeps a pointer to the router description, not
// a copy, so that object has to live as long.
const rc::Kind& VirtualHostKind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .service = std::string(kPackage) + "VirtualHostService",
      .id_field = "virtual_host_name",
      .resource = std::string(kPackage) + "VirtualHost",
      .parent = &HTTPRouterDescription(),
      .parent_field = "http_router_id",
  };
  return *kKind;
}

Command VirtualHostCommand() {
  RegisterVirtualHostTable();
  const rc::Kind& kind = VirtualHostKind();
  // One row serves create and update, so --authority takes a comma-separated list with the same
  // help in both.
  const rc::Field authority{.flag = "authority", .type = rc::ValueType::kCommaList, .usage = kAuthorityUsage};
  // Get and delete take one or more names, create and update exactly one. Create directs its
  // argument to "name", whereas the kind's id field is virtual_host_name. The two HostPartsExtra
  // objects are separate because each stores its own command's flags, and only the one for update
  // has the clear flags.
  std::vector<Command> commands = {
      Command{.use = "get <VIRTUAL-HOST-NAME> [<VIRTUAL-HOST-NAME>...] [Flags...] [Global Flags...]",
              .aliases = {"describe", "show"},
              .short_help = "Show information about the specified virtual host",
              .args = pkg::cmdline::MinimumNArgs(1),
              .bind_runner = rc::Get(kind)},
      Command{.use = "list [Flags...] [Global Flags...]",
              .short_help = "List http router virtual hosts",
              .args = pkg::cmdline::NoArgs(),
              .bind_runner = rc::List(kind, {.items_field = "virtual_hosts", .paging = rc::Paging::kOnePage})},
      Command{.use = "create <VIRTUAL-HOST-NAME> [Flags...] [Global Flags...]",
              .short_help = "Create an virtual host for the http router",
              .args = pkg::cmdline::ExactArgs(1),
              .bind_runner = rc::InOrder(rc::Create(kind, {.fields = {authority},
                                                           .extras = {std::make_shared<HostPartsExtra>(false)},
                                                           .arg_path = "name"}),
                                         {"http-router-id", "http-router-name", "async"})},
      Command{.use = "update <VIRTUAL-HOST-NAME> [Flags...] [Global Flags...]",
              .short_help = "Update the specified virtual host",
              .args = pkg::cmdline::ExactArgs(1),
              .bind_runner = rc::InOrder(rc::Update(kind, {.fields = {authority},
                                                           .extras = {std::make_shared<HostPartsExtra>(true)}}),
                                         {"http-router-id", "http-router-name", "authority", "modify-request-header",
                                          "modify-response-header", "security-profile-id", "async"})},
      Command{.use = "delete <VIRTUAL-HOST-NAME> [<VIRTUAL-HOST-NAME>...] [Flags...] [Global Flags...]",
              .short_help = "Delete the specified virtual host of the http router",
              .args = pkg::cmdline::MinimumNArgs(1),
              .bind_runner = rc::Delete(kind)},
  };
  // Kept in variables because begin and end must come from the same vector; calling the function
  // twice inside insert would pair iterators of two different ones. The HTTP route commands are
  // placed before the gRPC ones.
  auto http = HTTPRouteCommands();
  auto grpc = GRPCRouteCommands();
  commands.insert(commands.end(), http.begin(), http.end());
  commands.insert(commands.end(), grpc.begin(), grpc.end());
  return Command{
      .use = "virtual-host",
      .aliases = {"vh"},
      .short_help = "Manage http router virtual host",
      .sub_commands = std::move(commands),
  };
}

}  // namespace cli::public_::apploadbalancer
