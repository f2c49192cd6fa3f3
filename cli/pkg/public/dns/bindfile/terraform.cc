#include "cli/pkg/public/dns/bindfile/terraform.h"

#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "cli/pkg/public/dns/bindfile/text.h"
#include "pkg/strutil/case.h"

namespace cli::public_::dns::bindfile {

using fendral::errors::Result;

namespace {

// Whether a data text is one DNS string in quotes with nothing inside that
// HCL would read differently; such a text goes out as it is, any other is
// quoted whole.
bool IsOneDNSString(const std::string& data) {
  if (data.size() < 2 || data.front() != '"' || data.back() != '"') return false;
  for (size_t i = 1; i + 1 < data.size(); ++i) {
    auto c = static_cast<unsigned char>(data[i]);
    bool opens_template = (c == '$' || c == '%') && data[i + 1] == '{';
    if (c == '"' || c == '\\' || c < 0x20 || c == 0x7F || c >= 0x80 || opens_template) return false;
  }
  return true;
}

struct Key {
  std::string name;
  std::string type;
  bool operator==(const Key&) const = default;
};

struct KeyHash {
  size_t operator()(const Key& k) const {
    return std::hash<std::string>()(k.name) * 31 + std::hash<std::string>()(k.type);
  }
};

// The resource ids of the record sets, in order; an id already taken gets
// "-2", "-3" ... (the next number free).
Result<std::vector<std::string>> ResourceIDs(const std::vector<DnsRecord>& records) {
  std::vector<std::string> ids;
  ids.reserve(records.size());
  std::unordered_set<std::string> taken(records.size());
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

std::vector<DnsRecord> MergeRecords(std::vector<ZoneRecord> records, const std::set<uint16_t>& excluded) {
  std::vector<DnsRecord> merged;
  std::unordered_map<Key, size_t, KeyHash> index(records.size());
  for (ZoneRecord& r : records) {
    if (excluded.contains(r.type)) continue;
    auto [it, inserted] = index.try_emplace(Key{pkg::strutil::ToLower(std::move(r.owner)), r.type_name}, merged.size());
    if (inserted) merged.push_back(DnsRecord{.name = it->first.name, .type = it->first.type, .ttl = r.ttl});
    DnsRecord& set = merged[it->second];
    set.data.push_back(r.type_name == "CNAME" ? pkg::strutil::ToLower(std::move(r.data)) : std::move(r.data));
    if (!r.comment.empty()) set.comments.push_back(std::move(r.comment));
  }
  return merged;
}

Result<std::string> ZoneNameFromDomain(const std::string& domain) {
  std::string name = SanitizeName(domain);
  // The name goes unquoted into every record set's zone reference, so it
  // must read back as one identifier there. Letters and digits of any
  // script are identifier characters; one that starts with a digit or '-'
  // gets '_' in front, as a record's resource name does. Any other
  // character (from a file's $ORIGIN) could end the reference and start
  // text of its own: such a name is made an identifier as a record's is.
  if (IsIdentifier(name)) return name;
  if (IsIdentifier("_" + name)) return "_" + name;
  return IdentifierFrom(name);
}

Result<std::string> GenerateTerraform(const ZoneText& domain, const ZoneText& zone_name,
                                      const std::vector<DnsRecord>& records) {
  ORU_ASSIGN_OR_RETURN(std::vector<std::string> ids, ResourceIDs(records));
  auto quoted = [](const ZoneText& t) { return t.given ? "\"" + t.text + "\"" : HCLQuote(t.text); };
  std::string out;
  out.reserve(256 * (records.size() + 1));
  fmt::format_to(std::back_inserter(out),
      "resource \"zarvok_dns_zone\" {} {{\n"
      "  name   = {}\n"
      "  zone   = {}\n"
      "  public = true\n"
      "}}\n",
      quoted(zone_name), quoted(zone_name), quoted(domain));
  for (size_t i = 0; i < records.size(); ++i) {
    const DnsRecord& r = records[i];
    out += '\n';
    for (const std::string& c : r.comments) out.append("# ").append(CommentText(c)).append("\n");
    out.append("resource \"zarvok_dns_recordset\" ");
    AppendHCLQuote(out, ids[i]);
    out.append(" {\n  zone_id = zarvok_dns_zone.").append(zone_name.text).append(".id\n  name    = ");
    AppendHCLQuote(out, r.name);
    out.append("\n  type    = ");
    AppendHCLQuote(out, r.type);
    out.append("\n  ttl     = \"").append(std::to_string(r.ttl)).append("\"\n  data    = [");
    const bool txt = r.type == "TXT";
    for (size_t k = 0; k < r.data.size(); ++k) {
      if (k > 0) out += ", ";
      if (txt || !IsOneDNSString(r.data[k])) {
        AppendHCLQuote(out, r.data[k]);
      } else {
        out += r.data[k];
      }
    }
    out.append("]\n}\n");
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
