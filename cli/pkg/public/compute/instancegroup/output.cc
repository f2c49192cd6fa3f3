// How instance groups, their managed instances and their log records print.
#include <algorithm>
#include <cstdint>

#include <fmt/format.h>

#include "cli/pkg/encoder/cells.h"
#include "cli/pkg/encoder/registry.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/encoder/visible_text.h"
#include "cli/pkg/flags/clock_time.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/compute/instancegroup/instancegroup.h"
#include "pkg/clock/clock.h"
#include "zarvok/cloud/compute/v1/instancegroup/instance_group.pb.h"

namespace cli::public_::compute::instancegroup {

namespace {

// A span of time in nanoseconds, wide enough for the distance between any
// two stamps a server may send: a timestamp's seconds span the whole of an
// int64, far more than an int64 of nanoseconds holds (about 292 years).
using Nanos = __int128;
// Typed as Nanos so that a product such as a stamp's seconds times kSecond is computed in 128
// bits.
constexpr Nanos kSecond = 1'000'000'000;
constexpr Nanos kMinute = 60 * kSecond;
constexpr Nanos kHour = 60 * kMinute;

// `d` rounded to a multiple of `unit`, halves away from zero.
Nanos Round(Nanos d, Nanos unit) {
  // Division truncates toward zero and the remainder takes the sign of `d`, so each sign is tested
  // on its own. For -2.5s to the second, q is -2 and r is -0.5s; twice that reaches a full unit, q
  // becomes -3 and the result is -3s.
  Nanos q = d / unit;
  const Nanos r = d % unit;
  if (r >= 0 ? 2 * r >= unit : -2 * r >= unit) q += r >= 0 ? 1 : -1;
  return q * unit;
}

// The whole seconds of `d` as "1h5m30s", "7m0s", "42s", "0s", negative with
// a minus.
std::string HoursMinutesSeconds(Nanos d) {
  // Callers pass spans already rounded to whole seconds, so a fraction below zero does not end up
  // as "-0s".
  const std::string sign = d < 0 ? "-" : "";
  // At most 2^64 seconds or so: the hours fit 64 bits.
  const auto t = static_cast<unsigned __int128>(d < 0 ? -d : d) / kSecond;
  // Hours are left unreduced, as there is no day unit: 3930 seconds split into 1, 5 and 30, and
  // two days give 48 hours.
  const auto h = static_cast<uint64_t>(t / 3600), m = static_cast<uint64_t>(t / 60 % 60),
             s = static_cast<uint64_t>(t % 60);
  // Smaller units are printed even when zero, as in "5h0m0s"; FormatSpan relies on this to cut
  // fixed suffixes.
  if (h > 0) return fmt::format("{}{}h{}m{}s", sign, h, m, s);
  if (m > 0) return fmt::format("{}{}m{}s", sign, m, s);
  return fmt::format("{}{}s", sign, s);
}

std::string TrimSuffix(std::string s, std::string_view suffix) {
  // The size test comes first because the subtraction is unsigned and would wrap for a string
  // shorter than the suffix.
  if (s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0) {
    s.resize(s.size() - suffix.size());
  }
  return s;
}

std::string TrimSpace(const std::string& s) {
  constexpr const char* kSpace = " \t\n\v\f\r";
  const size_t start = s.find_first_not_of(kSpace);
  // Covers empty and all-blank input; past this point a non-blank character exists, so the search
  // from the end finds one too.
  if (start == std::string::npos) return "";
  return s.substr(start, s.find_last_not_of(kSpace) - start + 1);
}

// FormatAge of a span of any length.
std::string FormatSpan(Nanos age) {
  // The limits are strict and apply before rounding. 5h20m rounds to "5h0m0s" and prints "5h",
  // while exactly 4h takes the minute branch and prints "4h0m". Negative spans, from a stamp ahead
  // of the clock, fail both tests and keep their seconds: "-2h0m0s".
  if (age > 4 * kHour) return TrimSuffix(HoursMinutesSeconds(Round(age, kHour)), "0m0s");
  if (age > 5 * kMinute) return TrimSuffix(HoursMinutesSeconds(Round(age, kMinute)), "0s");
  return HoursMinutesSeconds(Round(age, kSecond));
}

}  // namespace

std::string SizeCell(const ig::InstanceGroup& group) {
  const ig::ManagedInstancesState& s = group.managed_instances_state();
  std::string text = std::to_string(s.running_actual_count());
  // Summed wider than the counts: two that are each -2^63 do not make 0.
  const __int128 busy = static_cast<__int128>(s.processing_count()) + s.running_outdated_count();
  // Equal counts alone do not hide the arrow: 3 running with a target of 3 and 1 processing still
  // prints "3 -> 3".
  if (s.running_actual_count() != s.target_size() || busy != 0) {
    text += " -> " + std::to_string(s.target_size());
  }
  return text;
}

std::string FormatAge(std::chrono::nanoseconds age) { return FormatSpan(age.count()); }

std::string StatusCell(const ig::ManagedInstance& instance, std::chrono::system_clock::time_point now) {
  const auto& changed = instance.status_changed_at();
  const Nanos now_nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
  // The seconds are widened before the multiplication, which would overflow 64 bits for distant
  // stamps. A change 8m10s ago is above five minutes, so it rounds to the minute and shows as
  // "[8m]".
  const Nanos age = now_nanos - (Nanos(changed.seconds()) * kSecond + changed.nanos());
  return fmt::format("{} [{}]", encoder::CellText(instance.status()), FormatSpan(age));
}

std::vector<std::string> ExternalIPs(const ig::ManagedInstance& instance) {
  std::vector<std::string> out;
  if (instance.network_interfaces_size() == 0) return out;
  const ig::NetworkInterface& nic = instance.network_interfaces(0);
  // Presence decides, not content: an interface whose address has no one-to-one NAT adds nothing,
  // so the result holds zero to two entries, IPv4 before IPv6.
  if (nic.has_primary_v4_address() && nic.primary_v4_address().has_one_to_one_nat()) {
    out.push_back(nic.primary_v4_address().one_to_one_nat().address());
  }
  if (nic.has_primary_v6_address() && nic.primary_v6_address().has_one_to_one_nat()) {
    out.push_back(nic.primary_v6_address().one_to_one_nat().address());
  }
  return out;
}

std::vector<std::string> InternalIPs(const ig::ManagedInstance& instance) {
  std::vector<std::string> out;
  if (instance.network_interfaces_size() == 0) return out;
  const ig::NetworkInterface& nic = instance.network_interfaces(0);
  // Unlike the external list, the primary address itself is taken, whether or not it has a NAT.
  if (nic.has_primary_v4_address()) out.push_back(nic.primary_v4_address().address());
  if (nic.has_primary_v6_address()) out.push_back(nic.primary_v6_address().address());
  return out;
}

std::string FormatRFC3339Nano(const google::protobuf::Timestamp& ts) {
  std::string text = flags::FormatRFC3339UTC(ts.seconds());
  // Without this return, a zero fraction would lose all its digits below and leave a bare dot.
  if (ts.nanos() == 0) return text;
  // Padding to nine digits keeps the leading zeros that give the fraction its value: 5000000
  // nanoseconds become "005000000", then "005".
  std::string fraction = fmt::format("{:09}", ts.nanos());
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  // Inserted before the last character, the "Z" that closes the UTC text, giving for example
  // "58.005Z".
  text.insert(text.size() - 1, "." + fraction);
  return text;
}

std::string BuildEventFilter(const google::protobuf::Timestamp* since, const google::protobuf::Timestamp* until,
                             const std::string& filter) {
  std::vector<std::string> parts;
  if (since != nullptr) parts.push_back("timestamp>=" + FormatRFC3339Nano(*since));
  if (until != nullptr) parts.push_back("timestamp<=" + FormatRFC3339Nano(*until));
  const std::string trimmed = TrimSpace(filter);
  if (!trimmed.empty()) parts.push_back(trimmed);
  std::string out;
  // No part is ever empty, so an empty `out` reliably marks the first one, which gets no
  // separator. With no parts the filter is the empty string.
  for (const auto& p : parts) out += (out.empty() ? "" : " AND ") + p;
  return out;
}

fendral::errors::Result<std::vector<std::string>> ChooseManagedInstances(
    const std::vector<ig::ManagedInstance>& instances, const std::vector<std::string>& ids) {
  std::vector<std::string> chosen;
  // The whole list is searched by instance_id before id is tried, so an instance_id match late in
  // the list wins over an id match earlier. Repeated values are not merged: naming one instance
  // twice yields its id twice.
  for (const std::string& id : ids) {
    const ig::ManagedInstance* found = nullptr;
    for (const auto& mi : instances) {
      if (mi.instance_id() == id) {
        found = &mi;
        break;
      }
    }
    if (found == nullptr) {
      for (const auto& mi : instances) {
        if (mi.id() == id) {
          found = &mi;
          break;
        }
      }
    }
    // The first unmatched value ends the call, so no partial choice is returned.
    if (found == nullptr) return framework::clierrors::Newf("instance with id '{}' is not found", id);
    // Whichever field matched, the managed instance's own id is what goes out.
    chosen.push_back(found->id());
  }
  return chosen;
}

void RegisterOutput() {
  encoder::MustRegisterTableEncoder<ig::InstanceGroup>({
      {"ID", [](const ig::InstanceGroup& g) { return g.id(); }},
      {"NAME", [](const ig::InstanceGroup& g) { return g.name(); }},
      {"STATUS", [](const ig::InstanceGroup& g) { return encoder::CellText(g.status()); }},
      {"SIZE", encoder::kAlignRight, SizeCell},
  });
  encoder::MustRegisterTableEncoder<ig::ManagedInstance>({
      {"INSTANCE_ID", [](const ig::ManagedInstance& m) { return m.instance_id(); }},
      {"NAME", [](const ig::ManagedInstance& m) { return m.name(); }},
      {"EXTERNAL IP", encoder::CommaSeparated<ig::ManagedInstance>(ExternalIPs)},
      {"INTERNAL IP", encoder::CommaSeparated<ig::ManagedInstance>(InternalIPs)},
      {"STATUS", [](const ig::ManagedInstance& m) { return StatusCell(m, pkg::clock::SystemNow()); }},
      {"STATUS MESSAGE", [](const ig::ManagedInstance& m) { return m.status_message(); }},
  });
  // By name: building the tree registers no schema.
  encoder::MustRegisterTextEncoderFunc(
      "[]*zarvok.cloud.compute.v1.instancegroup.LogRecord",
      [](const encoder::Value& value) -> fendral::errors::Result<std::string> {
        std::string out;
        for (const auto& m : value.messages()) {
          // The cast is unchecked and rests on the type name this function is registered under, so
          // the two have to change together.
          const auto& record = static_cast<const ig::LogRecord&>(*m);
          // A record without a timestamp passes null, which keeps it distinct from one stamped at
          // the epoch.
          const google::protobuf::Timestamp* ts = record.has_timestamp() ? &record.timestamp() : nullptr;
          out += fmt::format("{}\t{}\n", encoder::PrintTimestamp(ts), encoder::VisibleText(record.message()));
        }
        return out;
      });
}

}  // namespace cli::public_::compute::instancegroup
