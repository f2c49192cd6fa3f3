#include "cli/pkg/public/dns/bindfile/terraform.h"

#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "cli/pkg/public/dns/bindfile/text.h"

namespace cli::public_::dns::bindfile {

using fendral::errors::Result;

namespace {

std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// A data text that is one DNS string in quotes with nothing inside that HCL
// would read differently goes out as it is; any other text is quoted whole.
std::string DataValue(const std::string& data) {
  bool one_string = data.size() >= 2 && data.front() == '"' && data.back() == '"';
  for (size_t i = 1; one_string && i + 1 < data.size(); ++i) {
    auto c = static_cast<unsigned char>(data[i]);
    bool opens_template = (c == '$' || c == '%') && data[i + 1] == '{';
    if (c == '"' || c == '\\' || c < 0x20 || c == 0x7F || c >= 0x80 || opens_template) one_string = false;
  }
  return one_string ? data : HCLQuote(data);
}

struct Key {
  std::string name;
  std::string type;
  bool operator==(const Key&) const = default;
};

struct KeyHash {
  size_t operator()(const Key& k) const { return std::hash<std::string>()(k.name + '\0' + k.type); }
};

// The resource ids of the record sets, in order; an id already taken gets
// "-2", "-3" ... (the next number free).
Result<std::vector<std::string>> ResourceIDs(const std::vector<DnsRecord>& records) {
  std::vector<std::string> ids;
  std::unordered_set<std::string> taken;
  for (const DnsRecord& r : records) {
    ORU_ASSIGN_OR_RETURN(std::string name, SanitizeRecordName(r.name));
    std::string id = name + "-" + r.type;
    for (int n = 2; taken.contains(id); ++n) id = fmt::format("{}-{}-{}", name, r.type, n);
    taken.insert(id);
    ids.push_back(std::move(id));
  }
  return ids;
}

}  // namespace

std::vector<DnsRecord> MergeRecords(const std::vector<ZoneRecord>& records, const std::set<uint16_t>& excluded) {
  std::vector<DnsRecord> merged;
  std::unordered_map<Key, size_t, KeyHash> index;
  for (const ZoneRecord& r : records) {
    if (excluded.contains(r.type)) continue;
    Key key{Lower(r.owner), r.type_name};
    auto [it, inserted] = index.try_emplace(key, merged.size());
    if (inserted) merged.push_back(DnsRecord{.name = key.name, .type = key.type, .ttl = r.ttl});
    DnsRecord& set = merged[it->second];
    set.data.push_back(r.type_name == "CNAME" ? Lower(r.data) : r.data);
    if (!r.comment.empty()) set.comments.push_back(r.comment);
  }
  return merged;
}

Result<std::string> ZoneNameFromDomain(const std::string& domain) {
  std::string name = SanitizeName(domain);
  if (IsIdentifier(name)) return name;
  return IdentifierFrom(name);
}

Result<std::string> GenerateTerraform(const std::string& domain, const std::string& zone_name,
                                      const std::vector<DnsRecord>& records) {
  ORU_ASSIGN_OR_RETURN(std::vector<std::string> ids, ResourceIDs(records));
  std::string out = fmt::format(
      "resource \"zarvok_dns_zone\" {} {{\n"
      "  name   = {}\n"
      "  zone   = {}\n"
      "  public = true\n"
      "}}\n",
      HCLQuote(zone_name), HCLQuote(zone_name), HCLQuote(domain));
  for (size_t i = 0; i < records.size(); ++i) {
    const DnsRecord& r = records[i];
    out += '\n';
    for (const std::string& c : r.comments) out += "# " + CommentText(c) + "\n";
    std::string data;
    for (const std::string& d : r.data) {
      if (!data.empty()) data += ", ";
      data += r.type == "TXT" ? HCLQuote(d) : DataValue(d);
    }
    out += fmt::format(
        "resource \"zarvok_dns_recordset\" {} {{\n"
        "  zone_id = zarvok_dns_zone.{}.id\n"
        "  name    = {}\n"
        "  type    = {}\n"
        "  ttl     = \"{}\"\n"
        "  data    = [{}]\n"
        "}}\n",
        HCLQuote(ids[i]), zone_name, HCLQuote(r.name), HCLQuote(r.type), r.ttl, data);
  }
  return out;
}

Result<std::set<uint16_t>> ExcludedTypesFromString(const std::string& text) {
  std::set<uint16_t> types;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find(',', pos);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(pos, end - pos);
    pos = end + 1;
    if (item.empty()) continue;
    for (char& c : item) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    uint16_t type = TypeByName(item);
    if (type == 0) return fendral::errors::Plain("invalid record type " + item);
    types.insert(type);
  }
  return types;
}

}  // namespace cli::public_::dns::bindfile
