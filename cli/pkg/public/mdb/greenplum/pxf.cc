// The pxf-datasource subgroup: a cluster's PXF data sources, their settings
// from flags named after their properties or from Hadoop-style XML files.
#include <expat.h>
#include <google/protobuf/descriptor.h>

#include <algorithm>
#include <cstring>
#include <set>

#include <fmt/format.h>

#include "cli/pkg/encoder/table.h"
#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/flags/message_slot.h"
#include "cli/pkg/flags/optional_values.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/mdb/greenplum/greenplum_cmd.h"
#include "cli/pkg/public/mdb/internal/engine/cluster_cmd.h"
#include "cli/pkg/public/mdb/names.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "cli/pkg/resourcecmd/leaves.h"
#include "cli/pkg/resourcecmd/read_cmds.h"
#include "cli/pkg/resourcecmd/request_fields.h"
#include "pkg/cmdline/flag_values.h"
#include "pkg/fs/fs.h"
#include "pkg/fs/named_file.h"
#include "pkg/logutil/hide_message.h"
#include "pkg/protoregistry/registry.h"
#include "pkg/strutil/numbers.h"

namespace cli::public_::mdb::greenplum {

namespace {

// Undefined again ahead of PXFCMD, which is why the names there are spelled in full.
#define GP "zarvok.cloud.mdb.greenplum.v1."

using engine::internal::Call;
using framework::clierrors::Newf;

// Keeps its final dot so that a method name can be added directly.
constexpr char kService[] = GP "PXFDatasourceService.";

// Decides both how a flag is bound and how SetVar stores a value. Strings are plain fields;
// booleans and integers sit in wrapper messages with a `value` field, so a given false or 0
// differs from nothing given.
enum class VarKind { kString, kBool, kInt64 };

// One property of a data source: its name in XML files, its flag, the field
// of the settings message it fills and its update-mask path.
struct PxfVar {
  // The exact name looked up when a file is read; upper and lower case count.
  std::string xml;
  std::string flag;
  VarKind kind;
  std::string usage;
  // The bare field name inside the settings message. MaskPath puts the prefix in front, and the
  // write command also uses it as the key for string values.
  std::string field;
};

// Ties together what the two sorts of data source differ in, so that one write command can serve
// both from its table.
struct PxfKind {
  std::string member;  // "s3", "jdbc"
  // Full message name, used to create an empty settings message of the right type.
  std::string type;
  // Flags are declared in this order, and file properties are looked up here by `xml`.
  std::vector<PxfVar> vars;
};

// Lives until the process ends, as PxfWriteCmd keeps a reference to it. One row traced:
// fs.s3a.fast.upload in a file, or --fast-upload, fills fast_upload, whose mask path is
// datasource.s3.fast_upload.
const PxfKind& S3() {
  static const auto* const kKind = new PxfKind{
      "s3",
      GP "PXFDatasourceS3",
      {{"fs.s3a.access.key", "access-key", VarKind::kString, "Access key for s3", "access_key"},
       {"fs.s3a.secret.key", "secret-key", VarKind::kString, "Secret key for s3", "secret_key"},
       {"fs.s3a.endpoint", "endpoint", VarKind::kString, "Endpoint for s3", "endpoint"},
       {"fs.s3a.fast.upload", "fast-upload", VarKind::kBool, "Store data in RAM when uploading", "fast_upload"}}};
  return *kKind;
}

// Kept for the whole run like S3(). A property added here gains its flag, its place in files and
// its mask path at once, but its field must exist in the message under that name.
const PxfKind& JDBC() {
  static const auto* const kKind = new PxfKind{
      "jdbc",
      GP "PXFDatasourceJDBC",
      {{"jdbc.driver", "driver", VarKind::kString, "JDBC driver", "driver"},
       {"jdbc.url", "url", VarKind::kString, "JDBC URL", "url"},
       {"jdbc.user", "user", VarKind::kString, "JDBC user", "user"},
       {"jdbc.password", "password", VarKind::kString, "JDBC password", "password"},
       {"jdbc.statement.batchSize", "statement-batch-size", VarKind::kInt64, "JDBC statement batch size",
        "statement_batch_size"},
       {"jdbc.statement.fetchSize", "statement-fetch-size", VarKind::kInt64, "JDBC statement fetch size",
        "statement_fetch_size"},
       {"jdbc.statement.queryTimeout", "statement-query-timeout", VarKind::kInt64, "JDBC statement query timeout",
        "statement_query_timeout"},
       {"jdbc.pool.enabled", "pool-enabled", VarKind::kBool, "Enable the JDBC connection pool", "pool_enabled"},
       {"jdbc.pool.property.maximumPoolSize", "pool-maximum-size", VarKind::kInt64, "JDBC maximum pool size",
        "pool_maximum_size"},
       {"jdbc.pool.property.connectionTimeout", "pool-connection-timeout", VarKind::kInt64,
        "JDBC connection timeout in milliseconds", "pool_connection_timeout"},
       {"jdbc.pool.property.idleTimeout", "pool-idle-timeout", VarKind::kInt64, "JDBC idle timeout in milliseconds",
        "pool_idle_timeout"},
       {"jdbc.pool.property.minimumIdle", "pool-minimum-idle", VarKind::kInt64,
        "JDBC minimum number of idle connections in the pool", "pool_minimum_idle"}}};
  return *kKind;
}

// Gives the path from the root of the request, for example datasource.jdbc.pool_enabled.
std::string MaskPath(const PxfKind& kind, const PxfVar& var) { return "datasource." + kind.member + "." + var.field; }

// One property's value written into the settings message, as a flag or a
// file gives it.
Error SetVar(gp::Message& m, const PxfVar& var, const std::string& value, bool from_file) {
  // Looked up by name, so the table must agree with the message: an unknown name gives a null
  // descriptor, which the reflection calls below cannot take.
  const gp::FieldDescriptor* f = m.GetDescriptor()->FindFieldByName(var.field);
  const gp::Reflection* r = m.GetReflection();
  switch (var.kind) {
    case VarKind::kString:
      // Text is stored as it stands, empty included; only the other two kinds can fail.
      r->SetString(&m, f, value);
      return nullptr;
    case VarKind::kBool: {
      bool v = false;
      // A non-null result is an error. The property is named only for a file, where the user needs
      // to know which of many entries was wrong.
      if (pkg::cmdline::BoolValue(&v).Set(value)) {
        return from_file ? Newf("Parsing error in {}: {} not bool", var.xml, value) : Newf("{} not bool", value);
      }
      // Asking for the mutable wrapper marks it as present, so a false is kept as a given value.
      // That happens after the parse, so a refused value leaves the message as it was.
      gp::Message* w = r->MutableMessage(&m, f);
      w->GetReflection()->SetBool(w, w->GetDescriptor()->FindFieldByName("value"), v);
      return nullptr;
    }
    case VarKind::kInt64: {
      // Decimal and 64 bits wide. As with booleans, the wrapper is touched only once the number
      // has been read.
      auto v = pkg::strutil::ParseInt(value, 10, 64);
      if (!v.ok()) return Newf("Parsing error in {}: {} not int64", var.xml, value);
      gp::Message* w = r->MutableMessage(&m, f);
      w->GetReflection()->SetInt64(w, w->GetDescriptor()->FindFieldByName("value"), *v);
      return nullptr;
    }
  }
  // All three kinds return inside the switch; this covers a value outside the enumerators.
  return nullptr;
}

// What is wrong with a document the decoder refused, in plain words.
std::string XmlProblem(XML_Error code) {
  // Turns Expat's codes into text that reads on into the position Located adds. Codes without a
  // case of their own, the one for a stopped parse among them, become "malformed markup".
  switch (code) {
    case XML_ERROR_NO_MEMORY:
      return "out of memory";
    case XML_ERROR_NO_ELEMENTS:
      return "the document holds no element or ends before its elements are closed";
    case XML_ERROR_INVALID_TOKEN:
      return "a character that is not allowed there";
    case XML_ERROR_UNCLOSED_TOKEN:
      return "a tag that is not finished";
    case XML_ERROR_PARTIAL_CHAR:
      return "a character that is cut short";
    case XML_ERROR_TAG_MISMATCH:
      return "a closing tag that does not match the open element";
    case XML_ERROR_DUPLICATE_ATTRIBUTE:
      return "an attribute given twice";
    case XML_ERROR_JUNK_AFTER_DOC_ELEMENT:
      return "more after the end of the root element";
    case XML_ERROR_UNDEFINED_ENTITY:
    case XML_ERROR_PARAM_ENTITY_REF:
      return "a reference to an entity that is not defined";
    case XML_ERROR_BAD_CHAR_REF:
      return "a character reference to a character that is not allowed";
    case XML_ERROR_MISPLACED_XML_PI:
      return "an XML declaration that is not at the start of the document";
    case XML_ERROR_XML_DECL:
      return "a malformed XML declaration";
    case XML_ERROR_UNKNOWN_ENCODING:
      return "an encoding that is not supported";
    case XML_ERROR_INCORRECT_ENCODING:
      return "text that does not match the declared encoding";
    case XML_ERROR_UNCLOSED_CDATA_SECTION:
      return "a CDATA section that is not closed";
    case XML_ERROR_UNBOUND_PREFIX:
      return "a namespace prefix that is not declared";
    default:
      return "malformed markup";
  }
}

// A Hadoop-style configuration document: `configuration`, its `property`
// children with `name` and `value`, the text as written. A document type is
// taken, but no entity declaration in it, and nothing outside the file is
// loaded, so no entity of the file's own is ever expanded. A document type
// that names an outside part lets the decoder pass over a reference it
// cannot resolve; such a reference is refused as in any other document.
struct XmlReader {
  // Kept in document order with repeats, so when a name occurs twice the later value is applied
  // last and wins.
  std::vector<std::pair<std::string, std::string>> properties;
  // Holds the first problem found; empty means none so far.
  std::string error;
  // Counts open elements: configuration is 1, property 2, name and value 3.
  int depth = 0;
  std::string element;  // "name" or "value" while inside one of a property
  // Collect the text of the property now open and are cleared when the next one starts.
  std::string name, value;
  // Valid only while Read runs. Fail and Located use it, so they are for the handlers and for Read
  // itself.
  XML_Parser parser = nullptr;

  // Expat calls this for each opening tag and passes back the pointer given to XML_SetUserData,
  // hence a static function with a cast.
  static void Start(void* data, const XML_Char* tag, const XML_Char**) {
    auto* x = static_cast<XmlReader*>(data);
    const std::string t = tag;
    // Raised before the tests, so the root element is seen at depth 1.
    ++x->depth;
    if (x->depth == 1 && t != "configuration") x->Fail("the root element is <" + t + ">, not <configuration>");
    // The comma puts both clears under the one `if`. Without them, a property lacking a value
    // would inherit that of the property before it.
    if (x->depth == 2 && t == "property") x->name.clear(), x->value.clear();
    // The parent is not checked. Text gathered under some other depth 2 element still never forms
    // a pair, because pairs are stored only when a property closes and the buffers are emptied
    // when one opens.
    if (x->depth == 3 && (t == "name" || t == "value")) x->element = t;
  }
  // Tests the depth before lowering it, so each element closes at the same depth at which Start
  // saw it.
  static void End(void* data, const XML_Char* tag) {
    auto* x = static_cast<XmlReader*>(data);
    // Only the close of a depth 3 element ends the collecting; text in a tag nested inside a value
    // is still added to that value.
    if (x->depth == 3) x->element.clear();
    // A property without a value is stored with an empty string rather than dropped.
    if (x->depth == 2 && std::string(tag) == "property") x->properties.emplace_back(x->name, x->value);
    --x->depth;
  }
  // Expat may deliver one run of text in several pieces, so they are appended. The piece has no
  // terminating zero, hence the length. Spaces are kept: <value> a </value> gives " a ".
  static void Text(void* data, const XML_Char* s, int len) {
    auto* x = static_cast<XmlReader*>(data);
    if (x->element == "name") x->name.append(s, len);
    if (x->element == "value") x->value.append(s, len);
  }
  // Runs when the declaration itself is read, before the root element, so parsing stops before any
  // reference in the body could use it.
  static void EntityDecl(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                         const XML_Char*, const XML_Char*) {
    static_cast<XmlReader*>(data)->Fail("an entity declaration is not accepted");
  }
  // Borrows the wording for an undefined entity, so the user reads the same message whether Expat
  // reports the reference as an error or merely skips it.
  static void SkippedEntity(void* data, const XML_Char*, int) {
    auto* x = static_cast<XmlReader*>(data);
    x->Fail(x->Located(XmlProblem(XML_ERROR_UNDEFINED_ENTITY)));
  }
  std::string Located(const std::string& problem) const {
    // Expat counts lines from 1 but columns from 0, so a problem at the very start of a line is
    // reported as column 1.
    return fmt::format("{} at line {}, column {}", problem, XML_GetCurrentLineNumber(parser),
                       XML_GetCurrentColumnNumber(parser) + 1);
  }
  // Handlers may still be called after the stop, so only the first message is kept. XML_FALSE
  // makes the stop final, and XML_Parse then returns an error status to Read.
  void Fail(const std::string& message) {
    if (error.empty()) error = message;
    XML_StopParser(parser, XML_FALSE);
  }

  // The properties in document order, or the decoder's message.
  bool Read(const std::string& text) {
    // Serves one document per reader: the properties, depth and error are not reset here. The null
    // argument leaves the encoding to the document.
    parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, Start, End);
    XML_SetCharacterDataHandler(parser, Text);
    XML_SetEntityDeclHandler(parser, EntityDecl);
    XML_SetSkippedEntityHandler(parser, SkippedEntity);
    // Keeps Expat from reading parameter entities and an external document type subset.
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    // The whole text goes in as one final piece, so a document that ends early is reported as an
    // error instead of waiting for more.
    const bool ok = XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_OK;
    // Has to come before the parser is freed, since Located asks it for the position. A message
    // left by Fail is kept, being more exact than the general text for a stopped parse.
    if (!ok && error.empty()) error = Located(XmlProblem(XML_GetErrorCode(parser)));
    XML_ParserFree(parser);
    return ok && error.empty();
  }
};

// The properties of the --xml files read into `m`; the mask paths of those set.
Result<std::set<std::string>> ReadFiles(const PxfKind& kind, const std::vector<std::string>& files, bool force,
                                        gp::Message& m) {
  // A set, so a property found in several files gives a single mask path.
  std::set<std::string> paths;
  // Files are applied in the order given, all to the same message, so for a repeated property the
  // last file wins.
  for (const std::string& file : files) {
    auto text = pkg::fs::ReadNamedFile(pkg::fs::OsFileSystem::Instance(), file, pkg::fs::InputKind::kData);
    // A file that cannot be read or parsed ends the command even with --force, which covers single
    // properties only.
    if (!text.ok()) return Newf("Can not open file {}: {}", file, text.error()->Text());
    XmlReader reader;
    if (!reader.Read(*text)) return Newf("Can not parce file {}: {}", file, reader.error);
    for (const auto& [name, value] : reader.properties) {
      // Skipped without an error and without --force. The rfind call with position 0 is a prefix
      // test, so dfs.ha.namenodes.ns1 matches.
      if (name == "yarn.resourcemanager.ha.rm-ids" || name.rfind("dfs.ha.namenodes.", 0) == 0) continue;
      auto var = std::find_if(kind.vars.begin(), kind.vars.end(), [&](const PxfVar& v) { return v.xml == name; });
      // An unknown name and a bad value end in the same variable, so both are treated alike below.
      // `var` is dereferenced only where the lookup succeeded.
      Error err = var == kind.vars.end() ? Newf("Unknown xml property {}", name) : SetVar(m, *var, value, true);
      if (err) {
        // The property leaves no mask path, and the rest of the file is still read.
        if (force) continue;
        return err;
      }
      // Reached only after the value was stored, so an update never names a field that the file
      // failed to fill.
      paths.insert(MaskPath(kind, *var));
    }
  }
  return paths;
}

// ReadFiles, what they put in masked fields a secret of the run from then
// on, before the cluster is looked up, read whole or not.
Result<std::set<std::string>> LoadFiles(const PxfKind& kind, const std::vector<std::string>& files, bool force,
                                        gp::Message& m) {
  // The result is not checked before the next line: a failing file may come after values already
  // stored in `m`, and returning early would leave those unregistered.
  auto paths = ReadFiles(kind, files, force, m);
  pkg::logutil::RegisterMaskedSecrets(m);
  return paths;
}

// A data source of the cluster named by --cluster-id / --cluster-name.
class PxfCmd : public engine::internal::ClusterCmd {
 protected:
  PxfCmd() : ClusterCmd(GreenplumEngine(), rc::Naming::kFlagPair) {}
  // Reads the cluster id from arg_, so the commands that use this run Start first.
  Call PxfCall(const std::string& method) const {
    Call call(kService + method);
    rc::pieces::SetString(call.request(), "cluster_id", arg_.ID());
    return call;
  }
};

// Finds the data source by fetching the cluster's list and comparing names exactly; no method for
// a single one is called.
class PxfGetCmd : public PxfCmd {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override { arg_.BindFlags(fs); }
  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_RETURN_IF_ERROR(Start(ctx, deps, args));
    ORU_ASSIGN_OR_RETURN(auto reply, PxfCall("List").Send(ctx, *sdk_));
    const gp::FieldDescriptor* items = reply->GetDescriptor()->FindFieldByName("datasources");
    for (int i = 0; i < reply->GetReflection()->FieldSize(*reply, items); ++i) {
      const gp::Message& ds = reply->GetReflection()->GetRepeatedMessage(*reply, items, i);
      if (ds.GetReflection()->GetString(ds, ds.GetDescriptor()->FindFieldByName("name")) != args[0]) continue;
      // `ds` lies inside the reply, which is gone when this function returns, so a copy is handed
      // out.
      std::shared_ptr<gp::Message> out(ds.New());
      out->CopyFrom(ds);
      return encoder::Value::Of(out);
    }
    return Newf("Datasource {} not found", args[0]);
  }
  // Declares the reply field too, because Run looks up `datasources` by name.
  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = std::string(kService) + "List", .request_fields = {"cluster_id"}, .reply_fields = {"datasources"}}};
  }
};

// The call's operation, not waited for.
class PxfDeleteCmd : public PxfCmd {
 public:
  // Binds no syncer flags, in keeping with Run, which returns the operation as soon as it is
  // received.
  void BindFlags(pkg::cmdline::FlagSet& fs) override { arg_.BindFlags(fs); }
  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_RETURN_IF_ERROR(Start(ctx, deps, args));
    Call call = PxfCall("Delete");
    rc::pieces::SetString(call.request(), "datasource_name", args[0]);
    ORU_ASSIGN_OR_RETURN(auto op, call.SendForOperation(ctx, *sdk_));
    return encoder::Value::Of(op);
  }
  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = std::string(kService) + "Delete", .request_fields = {"cluster_id", "datasource_name"}}};
  }
};

// Creates or updates either kind of data source. Flags fill config_msg_ and strings_, Run adds the
// strings and then the files, copies the whole into the request, and for an update works out the
// mask from both sources.
class PxfWriteCmd : public PxfCmd {
 public:
  PxfWriteCmd(const PxfKind& kind, bool update) : kind_(kind), update_(update) {}
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    arg_.BindFlags(fs);
    syncer_ = opwait::Syncer::Named(GP "PXFDatasource");
    syncer_.BindFlags(fs);
    // Has to exist before the loop, because the boolean and integer flags are bound to slots
    // inside this very message. Replacing it later would leave them pointing at a freed one.
    config_msg_.reset(pkg::protoregistry::Prototype(kind_.type)->New());
    for (const PxfVar& var : kind_.vars) {
      switch (var.kind) {
        case VarKind::kString:
          // String flags write to map entries, which Run copies over later. A std::map does not
          // move its elements when more are added, so the address given to the flag stays good.
          fs.String(&strings_[var.field], var.flag, "", "", var.usage);
          break;
        case VarKind::kBool:
          flags::BoolWrapperVar(fs, flags::MessageSlot::Field(config_msg_.get(), var.field), var.flag, nullptr,
                                var.usage);
          break;
        case VarKind::kInt64:
          flags::Int64WrapperVar(fs, flags::MessageSlot::Field(config_msg_.get(), var.field), var.flag, nullptr,
                                 var.usage);
          break;
      }
    }
    // Only one of the two exists for a given kind, --secret-key for s3 and --password for jdbc, so
    // each is looked up first.
    for (const char* secret : {"secret-key", "password"}) {
      if (fs.Lookup(secret)) (void)fs.MarkSecret(secret);
    }
    // The object store's --endpoint is its own address, not the API's.
    framework::ShadowGlobalFlag(fs, "endpoint");
    fs.StringArray(&files_, "xml", "", {}, "Load datasource from xml files");
    fs.Bool(&force_, "force", "", false, "Ignore xml errors");
    // Taken once the flags are declared; Run uses it to learn which of them to put in the mask.
    flags_ = flags::MaskFlagSet(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    // Begin here and ResolveClusterInto further down stand in for the single Start of the other
    // PXF commands, which leaves room to fill the request in between.
    ORU_RETURN_IF_ERROR(Begin(ctx, deps, args));
    // The request is filled from the values and the files before the
    // cluster is looked up.
    for (const auto& [field, text] : strings_) {
      // Copies each string flag, given or not; one left out writes its empty default. This must
      // come before the files are loaded, or those empty strings would wipe out what the files
      // set.
      config_msg_->GetReflection()->SetString(config_msg_.get(), config_msg_->GetDescriptor()->FindFieldByName(field), text);
    }
    // Files come last and so override flags: with --url a and jdbc.url set to b in a file, b is
    // sent.
    ORU_ASSIGN_OR_RETURN(std::set<std::string> loaded, LoadFiles(kind_, files_, force_, *config_msg_));
    Call call(kService + std::string(update_ ? "Update" : "Create"));
    gp::Message& request = call.request();
    rc::pieces::SetString(request, "datasource.name", args[0]);
    const gp::FieldDescriptor* f = nullptr;
    // Splits the path: for datasource.s3, `ds` is the datasource message and `f` its s3 field.
    // Copying into the mutable field sets that member even when no property was given, which is
    // how the request states the kind.
    gp::Message* ds = rc::pieces::ParentOf(request, "datasource." + kind_.member, &f);
    ds->GetReflection()->MutableMessage(ds, f)->CopyFrom(*config_msg_);
    ORU_RETURN_IF_ERROR(ResolveClusterInto(ctx, request));
    // Nothing to change is told once the cluster is found.
    if (update_) {
      flags::MaskTable table;
      // Holds only the property flags, so --xml and --force have no path in the mask table.
      for (const PxfVar& var : kind_.vars) table[var.flag] = MaskPath(kind_, var);
      auto flag_mask = flags_.UpdateMaskFromFlags(table, request.GetDescriptor());
      // Having no changed flags is an error only if the files set nothing either. With --xml
      // alone, `loaded` is filled and that one error is passed over; any other error is returned
      // in every case.
      if (!flag_mask.ok() && (loaded.empty() || flag_mask.error() != flags::ErrNoFieldsToUpdate())) {
        return flag_mask.error();
      }
      // Joins both sources; a property given by flag and by file appears once.
      if (flag_mask.ok()) loaded.insert(flag_mask->paths().begin(), flag_mask->paths().end());
      gp::FieldMask mask;
      for (const auto& p : loaded) mask.add_paths(p);
      rc::pieces::SetUpdateMask(request, mask);
    }
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(call.SendForOperation(ctx, *sdk_));
  }

  // Follows Run: the mask entries are declared for an update only, while each property's field is
  // declared for both methods.
  std::vector<rc::MethodUse> Uses() const override {
    rc::MethodUse use{.method = std::string(kService) + (update_ ? "Update" : "Create"),
                      .request_fields = {"cluster_id", "datasource.name", "datasource." + kind_.member}};
    if (update_) {
      use.request_fields.push_back("update_mask");
      for (const PxfVar& var : kind_.vars) use.mask.emplace_back(var.flag, MaskPath(kind_, var));
    }
    for (const PxfVar& var : kind_.vars) {
      use.request_fields.push_back(MaskPath(kind_, var));
      // Only string flags are listed as fills; the others are bound straight into the settings
      // message.
      if (var.kind == VarKind::kString) use.fills.emplace_back(var.flag, MaskPath(kind_, var));
    }
    return {use};
  }

 private:
  // A reference, so the kind must outlive the command; S3() and JDBC() return objects that are
  // never freed.
  const PxfKind& kind_;
  bool update_;
  opwait::Syncer syncer_;
  // Owns the message that the wrapper flags write into, so it has to live as long as they do.
  std::unique_ptr<gp::Message> config_msg_;
  // Keyed by message field name, such as access_key, not by flag name.
  std::map<std::string, std::string> strings_;
  std::vector<std::string> files_;
  bool force_ = false;
  flags::MaskFlagSet flags_;
};

// The TYPE column: the settings member set.
std::string SettingsKind(const gp::Message& ds) {
  // Prints the name of the member itself, such as "s3". With none set, reflection returns a null
  // descriptor and the cell is left empty.
  const gp::OneofDescriptor* oneof = ds.GetDescriptor()->FindOneofByName("settings");
  const gp::FieldDescriptor* set = ds.GetReflection()->GetOneofFieldDescriptor(ds, oneof);
  return set == nullptr ? "" : set->name();
}

#undef GP

}  // namespace

framework::Command PXFCMD() {
  // Once, however often the tree is built.
  static const bool registered = [] {
    // The descriptor lookup and the columns sit in a callback, so registering does not itself need
    // the message type.
    encoder::MustRegisterLazyTableEncoder("zarvok.cloud.mdb.greenplum.v1.PXFDatasource", [] {
    const gp::Descriptor* d = pkg::protoregistry::Prototype("zarvok.cloud.mdb.greenplum.v1.PXFDatasource")->GetDescriptor();
    std::vector<encoder::CellPrinter> columns = {
        {.header = "NAME",
         .get = [](const gp::Message& m) {
           return m.GetReflection()->GetString(m, m.GetDescriptor()->FindFieldByName("name"));
         }},
        {.header = "TYPE", .get = SettingsKind}};
    return std::make_pair(d, std::move(columns));
    });
    return true;
  }();
  (void)registered;
  // Starts with a space, so that "Get" + of reads as one phrase.
  const std::string of = " pxf-datasource for specified Greenplum cluster";
  // The get, delete and write commands read args[0] without a check and rely on this rule.
  const pkg::cmdline::ArgsRule one = pkg::cmdline::ExactArgs(1);
  // The kind is written out here because its service is that of the data sources, while the engine
  // row names the cluster service. The description and id field are still the cluster's, as that
  // is what the flags identify.
  auto rc_list = rc::ListItems(
      rc::Kind{.description = &ClusterDescription(),
               .service = "zarvok.cloud.mdb.greenplum.v1.PXFDatasourceService",
               .id_field = "cluster_id",
               .naming = rc::Naming::kFlagPair},
      {.method = "List", .items_field = "datasources", .paging = rc::Paging::kWhole});
  // create and update carry no runner of their own; the s3 and jdbc leaves below them do, each
  // with its own PxfWriteCmd, so flag values and settings messages are not shared between leaves.
  return Command{
      .use = "pxf-datasource",
      .aliases = {"pxf"},
      .short_help = "Manage Greenplum pxf datasources",
      .sub_commands = {
          rc::Leaf("list [Flags...]", "List pxf-datasources for specified Greenplum cluster", pkg::cmdline::ArgsRule(),
                   rc_list),
          rc::Leaf("get <DATASOURCE-NAME> [Flags...]", "Get" + of, one, std::make_shared<PxfGetCmd>()),
          rc::Leaf("delete <DATASOURCE-NAME> [Flags...]", "Delete" + of, one, std::make_shared<PxfDeleteCmd>()),
          Command{.use = "create",
                  .short_help = "Create" + of,
                  .sub_commands = {rc::Leaf("s3 <DATASOURCE-NAME> [Flags...]", "Create s3" + of, one,
                                            std::make_shared<PxfWriteCmd>(S3(), false)),
                                   rc::Leaf("jdbc <DATASOURCE-NAME> [Flags...]", "Create jdbc" + of, one,
                                            std::make_shared<PxfWriteCmd>(JDBC(), false))}},
          Command{.use = "update",
                  .short_help = "Update" + of,
                  .sub_commands = {rc::Leaf("s3 <DATASOURCE-NAME> [Flags...]", "Update s3" + of, one,
                                            std::make_shared<PxfWriteCmd>(S3(), true)),
                                   rc::Leaf("jdbc <DATASOURCE-NAME> [Flags...]", "Update jdbc" + of, one,
                                            std::make_shared<PxfWriteCmd>(JDBC(), true))}},
      }};
}

}  // namespace cli::public_::mdb::greenplum
