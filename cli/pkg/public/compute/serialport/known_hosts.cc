#include "cli/pkg/public/compute/serialport/known_hosts.h"

#include <fmt/format.h>

#include <algorithm>

#include "cli/pkg/public/compute/oslogin/certificate.h"
#include "pkg/netconn/proxy.h"

namespace cli::public_::compute::serialport {

using fendral::errors::Result;

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The next blank-separated word of `line`, which loses it.
std::string_view NextWord(std::string_view& line) {
  size_t start = 0;
  while (start < line.size() && IsBlank(line[start])) ++start;
  size_t end = start;
  while (end < line.size() && !IsBlank(line[end])) ++end;
  std::string_view word = line.substr(start, end - start);
  line.remove_prefix(end);
  return word;
}

std::vector<std::string> SplitCommas(std::string_view s) {
  std::vector<std::string> out;
  while (true) {
    size_t comma = s.find(',');
    out.emplace_back(s.substr(0, comma));
    if (comma == std::string_view::npos) return out;
    s.remove_prefix(comma + 1);
  }
}

}  // namespace

Result<std::vector<KnownHost>> ParseKnownHosts(std::string_view list) {
  std::vector<KnownHost> entries;
  int number = 0;
  while (!list.empty()) {
    size_t end = list.find('\n');
    std::string_view line = list.substr(0, end);
    list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view rest = line;
    std::string_view first = NextWord(rest);
    if (first.empty() || first.front() == '#') continue;

    KnownHost entry;
    if (first.front() == '@') {
      entry.marker = std::string(first);
      first = NextWord(rest);
    }
    if (first.empty()) return fendral::errors::Plain(fmt::format("line {} of the known hosts names no host", number));
    entry.hosts = SplitCommas(first);
    auto key = oslogin::ParseAuthorizedKey(rest);
    if (!key.ok()) {
      return fendral::errors::Plain(fmt::format("line {} of the known hosts: {}", number, key.error()->Text()));
    }
    entry.key_type = key->type;
    entry.wire = std::move(key->wire);
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::string HostKeyName(std::string_view address) {
  auto [host, port] = pkg::netconn::SplitHostPort(address);
  if (port.empty() || port == "22") return host;
  return fmt::format("[{}]:{}", host, port);
}

Result<std::vector<std::string>> AcceptedHostKeys(std::string_view address, std::string_view list) {
  ORU_ASSIGN_OR_RETURN(std::vector<KnownHost> entries, ParseKnownHosts(list));
  const std::string name = HostKeyName(address);
  std::vector<std::string> keys;
  for (auto& entry : entries) {
    if (!entry.marker.empty()) continue;
    if (std::find(entry.hosts.begin(), entry.hosts.end(), name) != entry.hosts.end()) {
      keys.push_back(std::move(entry.wire));
    }
  }
  if (keys.empty()) return fendral::errors::Plain("no suitable keys in known hosts was found");
  return keys;
}

fendral::errors::Error CheckHostKey(const std::vector<std::string>& accepted, const std::string& presented) {
  if (std::find(accepted.begin(), accepted.end(), presented) != accepted.end()) return nullptr;
  return fendral::errors::Plain("host key mismatch");
}

}  // namespace cli::public_::compute::serialport
