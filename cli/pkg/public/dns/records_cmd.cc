// The record commands of a zone: list-records, and the changes that send
// records typed on the command line as record sets.
#include <fmt/format.h>

#include "cli/pkg/listcmd/list_cmd.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/dns/dns.h"
#include "cli/pkg/public/dns/records.h"
#include "cli/pkg/public/dns/zone_arg.h"
#include "cli/pkg/resourcecmd/described.h"
#include "sdk/gen/dns/dns.h"
#include "zarvok/cloud/dns/v1/dns_zone_service.oru.pb.h"

namespace cli::public_::dns {

namespace {

namespace gp = google::protobuf;
namespace v1 = ::zarvok::cloud::dns::v1;
using fendral::errors::Result;

constexpr const char* kService = "zarvok.cloud.dns.v1.DnsZoneService";

class ZoneListRecordSets : public framework::BindRunner, public resourcecmd::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    zone_.BindFlags(fs);
    limit_.BindFlags(fs);
    fs.String(&page_token_, "page-token", "", "",
              "Page token pagination simplifies navigating large datasets by using a token to represent the current "
              "page.");
    fs.String(&record_type_, "record-type", "", "", "Filter by record type.");
    fs.String(&record_name_, "record-name", "", "", "Filter by record name.");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, zone_.Resolve(ctx, deps, args));
    v1::ListDnsZoneRecordSetsRequest request;
    request.set_dns_zone_id(zone_.ID());
    request.set_page_size(limit_.Limit);
    request.set_page_token(page_token_);
    // The values go in as typed; the service judges them.
    if (!record_type_.empty() && !record_name_.empty()) {
      request.set_filter(fmt::format("type=\"{}\" AND name=\"{}\"", record_type_, record_name_));
    } else if (!record_type_.empty()) {
      request.set_filter(fmt::format("type=\"{}\"", record_type_));
    } else if (!record_name_.empty()) {
      request.set_filter(fmt::format("name=\"{}\"", record_name_));
    }
    ORU_ASSIGN_OR_RETURN(v1::ListDnsZoneRecordSetsResponse reply,
                         sdk->DNS().DnsZone().ListRecordSets(ctx, request));
    // The whole reply, so that its next-page token is shown.
    return encoder::Value::Of(reply);
  }

  std::vector<resourcecmd::MethodUse> Uses() const override {
    return {{.method = fmt::format("{}.ListRecordSets", kService),
             .request_fields = {"dns_zone_id", "page_size", "page_token", "filter"},
             .reply_fields = {"record_sets", "next_page_token"},
             .fills = {{"page-token", "page_token"}, {"record-type", "filter"}, {"record-name", "filter"}}}};
  }

 private:
  ZoneArg zone_;
  listcmd::LimitFlag limit_;
  std::string page_token_;
  std::string record_type_;
  std::string record_name_;
};

// One record flag of a change and the request list its sets go into.
struct RecordList {
  const char* flag;
  const char* usage;
  const char* field;
};

// A change of records: each flag's records merged into record sets (a TTL
// conflict stops it before the zone is looked up), the zone resolved, one
// call whose operation answers with the diff. Lists no flag fills are sent empty.
class RecordsChange : public framework::BindRunner, public resourcecmd::Described {
 public:
  // `method`: "UpsertRecordSets" or "UpdateRecordSets".
  RecordsChange(std::string method, std::vector<RecordList> lists)
      : method_(std::move(method)), lists_(std::move(lists)), records_(lists_.size()) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    zone_.BindFlags(fs);
    syncer_.BindFlags(fs);
    // A record is text, read as the service reads it.
    for (size_t i = 0; i < lists_.size(); ++i) {
      pkg::cmdline::MarkText(*fs.Var(records_[i].Flag(), lists_[i].flag, "", lists_[i].usage));
    }
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    std::vector<std::vector<v1::RecordSet>> sets;
    for (const Records& records : records_) {
      ORU_ASSIGN_OR_RETURN(auto merged, records.RecordSets());
      sets.push_back(std::move(merged));
    }
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, zone_.Resolve(ctx, deps, args));
    auto client = sdk->DNS().DnsZone();
    auto waiter = syncer_.Sync(ctx, deps);
    if (method_ == "UpdateRecordSets") {
      v1::UpdateRecordSetsRequest request;
      request.set_dns_zone_id(zone_.ID());
      Fill(request, sets);
      return waiter.Wait(client.UpdateRecordSets(ctx, request));
    }
    v1::UpsertRecordSetsRequest request;
    request.set_dns_zone_id(zone_.ID());
    Fill(request, sets);
    return waiter.Wait(client.UpsertRecordSets(ctx, request));
  }

  std::vector<resourcecmd::MethodUse> Uses() const override {
    resourcecmd::MethodUse use{.method = fmt::format("{}.{}", kService, method_), .request_fields = {"dns_zone_id"}};
    for (const RecordList& list : lists_) use.request_fields.push_back(list.field);
    return {use};
  }

 private:
  // Each list's sets into the request field it names.
  void Fill(gp::Message& request, const std::vector<std::vector<v1::RecordSet>>& sets) const {
    const gp::Reflection* reflection = request.GetReflection();
    for (size_t i = 0; i < lists_.size(); ++i) {
      const gp::FieldDescriptor* field = request.GetDescriptor()->FindFieldByName(lists_[i].field);
      for (const auto& set : sets[i]) reflection->AddMessage(&request, field)->CopyFrom(set);
    }
  }

  std::string method_;
  std::vector<RecordList> lists_;
  std::vector<Records> records_;
  ZoneArg zone_;
  opwait::EmptySyncerCmd syncer_;
};

}  // namespace

std::shared_ptr<framework::BindRunner> ZoneListRecordSetsRunner() { return std::make_shared<ZoneListRecordSets>(); }

std::shared_ptr<framework::BindRunner> ZoneRecordsUpdateRunner() {
  return std::make_shared<RecordsChange>(
      "UpdateRecordSets", std::vector<RecordList>{{"add-record", "Record to add.", "additions"},
                                                  {"delete-record", "Record to delete.", "deletions"}});
}

std::shared_ptr<framework::BindRunner> ZoneRecordAddRunner() {
  return std::make_shared<RecordsChange>(
      "UpsertRecordSets",
      std::vector<RecordList>{{"record",
                               "record to add in format \"<NAME> [TTL] <TYPE> <DATA>\". If record with specified "
                               "name and type is already present no error will be shown.",
                               "merges"}});
}

std::shared_ptr<framework::BindRunner> ZoneRecordDeleteRunner() {
  return std::make_shared<RecordsChange>(
      "UpsertRecordSets",
      std::vector<RecordList>{{"record",
                               "record to delete in format \"<NAME> [TTL] <TYPE> <DATA>\". If no record with "
                               "specified name and type is present no error will be shown.",
                               "deletions"}});
}

std::shared_ptr<framework::BindRunner> ZoneRecordReplaceRunner() {
  return std::make_shared<RecordsChange>(
      "UpsertRecordSets",
      std::vector<RecordList>{{"record",
                               "record to replace in format \"<NAME> [TTL] <TYPE> <DATA>\". If record with "
                               "specified name and type is present it's data field will be overwritten. TTL value "
                               "will only be used if new record is created.",
                               "replacements"}});
}

}  // namespace cli::public_::dns
