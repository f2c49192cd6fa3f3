/*
 * Serves seeded log records as a gRPC stream, a unary list or both, for request and reply types
 * known only through reflection. Tests fill a record set keyed by method name and resource id; a
 * call finds its set through the id in the request, filters it with a Query and writes what passes
 * into the reply's fields, chosen by their shape. A list copies its records under the lock and
 * pages them, while a stream takes one record at a time so that it can see records appended while
 * it is open. The one mutex guards the whole map and is not held while a reply is written.
 */
#include "tests/testcloud/log_streams.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/reflection.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>

#include "tests/testcloud/fields.h"

namespace tests::testcloud {

namespace gp = google::protobuf;

namespace {

using Field = const gp::FieldDescriptor*;

// "/package.Service/Method" of "package.Service.Method".
std::string PathOf(std::string_view method) {
  // Only the last dot becomes a slash, so the name must hold at least one: "a.b.S.M" gives
  // "/a.b.S/M".
  std::string path = "/" + std::string(method);
  path[path.rfind('.')] = '/';
  return path;
}

// Goes through the fields in declaration order and returns null when none fits. Reordering the
// fields of a message can therefore change which one is used.
Field FirstField(const gp::Descriptor* d, const std::function<bool(Field)>& fits) {
  for (int i = 0; i < d->field_count(); ++i) {
    if (fits(d->field(i))) return d->field(i);
  }
  return nullptr;
}

bool IsTimestamp(Field f) {
  return !f->is_repeated() && f->message_type() != nullptr && f->message_type()->full_name() == "google.protobuf.Timestamp";
}

// A request's Timestamp field as (seconds, nanos); nothing when unset or absent.
std::optional<std::pair<int64_t, int32_t>> Time(const gp::Message& m, const char* name) {
  Field f = m.GetDescriptor()->FindFieldByName(name);
  // A field of this name but of another type counts as absent.
  if (f == nullptr || !IsTimestamp(f) || !m.GetReflection()->HasField(m, f)) return std::nullopt;
  const gp::Message& ts = m.GetReflection()->GetMessage(m, f);
  const auto* d = ts.GetDescriptor();
  return std::make_pair(ts.GetReflection()->GetInt64(ts, d->FindFieldByName("seconds")),
                        ts.GetReflection()->GetInt32(ts, d->FindFieldByName("nanos")));
}

// What one request asks of the records, read by field name.
struct Query {
  // Pairs compare by seconds and then by nanos, so (100, 5) comes before (100, 6), and both before
  // (101, 0).
  std::optional<std::pair<int64_t, int32_t>> from, to;
  std::string service_type;  // empty: every type
  std::vector<std::string> columns;

  explicit Query(const gp::Message& request) : from(Time(request, "from_time")), to(Time(request, "to_time")) {
    const auto* d = request.GetDescriptor();
    const auto* r = request.GetReflection();
    if (Field f = d->FindFieldByName("service_type"); f && f->cpp_type() == gp::FieldDescriptor::CPPTYPE_ENUM) {
      if (r->GetEnumValue(request, f) != 0) service_type = r->GetEnum(request, f)->name();
    }
    if (Field f = d->FindFieldByName("column_filter"); f && f->is_repeated()) {
      for (int i = 0; i < r->FieldSize(request, f); ++i) columns.push_back(r->GetRepeatedString(request, f, i));
    }
  }
  bool Admits(const LogEntry& e) const {
    // With from 100 and to 200, an entry at (199, 999999999) passes and one at (200, 0) does not.
    std::pair<int64_t, int32_t> t{e.seconds, e.nanos};
    if (from && t < *from) return false;
    if (to && !(t < *to)) return false;
    return service_type.empty() || e.service_type.empty() || e.service_type == service_type;
  }
};

// One record: the time in its first Timestamp, the columns in its first string map.
void FillRecord(const LogEntry& e, const Query& q, gp::Message* record) {
  const auto* rd = record->GetDescriptor();
  if (Field time = FirstField(rd, IsTimestamp)) {
    gp::Message* ts = record->GetReflection()->MutableMessage(record, time);
    ts->GetReflection()->SetInt64(ts, ts->GetDescriptor()->FindFieldByName("seconds"), e.seconds);
    ts->GetReflection()->SetInt32(ts, ts->GetDescriptor()->FindFieldByName("nanos"), e.nanos);
  }
  Field map = FirstField(rd, [](Field f) {
    return f->is_map() && f->message_type()->map_value()->cpp_type() == gp::FieldDescriptor::CPPTYPE_STRING;
  });
  if (map == nullptr) return;
  for (const auto& [key, value] : e.columns) {
    if (!q.columns.empty() && std::find(q.columns.begin(), q.columns.end(), key) == q.columns.end()) continue;
    // Through reflection a map is a repeated field of key and value messages, so each column is
    // added as one such entry.
    gp::Message* entry = record->GetReflection()->AddMessage(record, map);
    entry->GetReflection()->SetString(entry, entry->GetDescriptor()->FindFieldByName("key"), key);
    entry->GetReflection()->SetString(entry, entry->GetDescriptor()->FindFieldByName("value"), value);
  }
}

// The reply for one record: the record in the reply's first message field,
// the resume token in its first string field.
void Fill(const LogEntry& e, const Query& q, size_t token, gp::Message* reply) {
  const auto* d = reply->GetDescriptor();
  Field record_field = FirstField(d, [](Field f) { return !f->is_repeated() && f->message_type() != nullptr; });
  Field token_field =
      FirstField(d, [](Field f) { return !f->is_repeated() && f->cpp_type() == gp::FieldDescriptor::CPPTYPE_STRING; });
  if (token_field != nullptr) reply->GetReflection()->SetString(reply, token_field, std::to_string(token));
  if (record_field != nullptr) FillRecord(e, q, reply->GetReflection()->MutableMessage(reply, record_field));
}

// The resource a request names: its first "..._id" string.
std::string ResourceId(const gp::Message& request) {
  Field f = FirstField(request.GetDescriptor(), [](Field f) {
    return !f->is_repeated() && f->cpp_type() == gp::FieldDescriptor::CPPTYPE_STRING && f->name().ends_with("_id");
  });
  return f ? request.GetReflection()->GetString(request, f) : "";
}

}  // namespace

void LogStreams::Install(TestCloud& cloud, std::span<const LogStreamRow> rows) {
  for (const LogStreamRow& row : rows) {
    // Both handlers get the same name, so the stream and the list of a row share one record set.
    // It is an owned string because the handlers stay after the rows may be gone. They also hold a
    // bare this, so this object must live as long as they can be called.
    std::string method(row.method.empty() ? row.list : row.method);
    if (!row.method.empty()) {
      cloud.SetStreamHandler(PathOf(row.method), [this, method](const RecordedCall& call, StreamWriter& out) {
        return Stream(method, call, out);
      });
    }
    if (!row.list.empty()) {
      cloud.SetHandler(PathOf(row.list), [this, method](const RecordedCall& call, Reply& reply) {
        return List(method, call, reply);
      });
    }
  }
}

grpc::Status LogStreams::List(const std::string& method, const RecordedCall& call, Reply& reply) {
  const gp::Message& request = call.request();
  const Query query(request);
  std::vector<LogEntry> passed;
  {
    std::lock_guard lock(mu_);
    // A resource never seeded gets an empty set here, so its list is an empty page and not an
    // error.
    for (const LogEntry& e : records_[{method, ResourceId(request)}].entries) {
      if (query.Admits(e)) passed.push_back(e);
    }
  }
  gp::Message* out = reply.Add();
  Field items = FirstField(out->GetDescriptor(), [](Field f) { return f->is_repeated() && f->message_type() != nullptr; });
  if (items == nullptr) return {grpc::StatusCode::INTERNAL, "no list of records in " + out->GetDescriptor()->full_name()};
  const gp::Message* prototype = out->GetReflection()->GetMessageFactory()->GetPrototype(items->message_type());
  // Owns the messages that `all` points to, so it has to stay alive until FillPage returns.
  std::vector<std::unique_ptr<gp::Message>> records;
  std::vector<const gp::Message*> all;
  for (const LogEntry& e : passed) {
    records.emplace_back(prototype->New());
    FillRecord(e, query, records.back().get());
    all.push_back(records.back().get());
  }
  FillPage(request, all, items, out);
  return grpc::Status::OK;
}

void LogStreams::Seed(std::string_view method, const std::string& resource_id, std::vector<LogEntry> entries) {
  std::lock_guard lock(mu_);
  auto& list = records_[{std::string(method), resource_id}].entries;
  // Adds to what is already there and keeps the given order. A stream follows this order, not the
  // timestamps.
  for (auto& e : entries) list.push_back(std::move(e));
}

void LogStreams::Append(std::string_view method, const std::string& resource_id, LogEntry entry) {
  std::lock_guard lock(mu_);
  records_[{std::string(method), resource_id}].entries.push_back(std::move(entry));
}

void LogStreams::BreakAfter(std::string_view method, const std::string& resource_id, int n, grpc::Status status) {
  std::lock_guard lock(mu_);
  // Replaces a break not yet used. With n 0 the stream ends before its first record.
  records_[{std::string(method), resource_id}].break_after = std::make_pair(n, std::move(status));
}

void LogStreams::Follow(std::string_view method, const std::string& resource_id, bool on) {
  std::lock_guard lock(mu_);
  // A stream reads this flag once, as it opens, so switching it off does not end one that is
  // already following.
  records_[{std::string(method), resource_id}].follow = on;
}

grpc::Status LogStreams::Stream(const std::string& method, const RecordedCall& call, StreamWriter& out) {
  const gp::Message& request = call.request();
  const std::pair<std::string, std::string> key{method, ResourceId(request)};
  const Query query(request);
  size_t next = 0;
  std::optional<std::pair<int, grpc::Status>> break_after;
  bool follow = false;
  {
    std::lock_guard lock(mu_);
    Records& records = records_[key];
    const std::string token = StringField(request, "record_token");
    if (!token.empty()) {
      char* end = nullptr;
      unsigned long long n = std::strtoull(token.c_str(), &end, 10);
      // strtoull skips leading spaces and accepts a sign, hence the digit check. A number too
      // large comes back as the maximum and fails the size check. A token equal to the size is
      // valid and resumes after the last record.
      if (!std::isdigit(static_cast<unsigned char>(token[0])) || *end != '\0' || n > records.entries.size()) {
        return {grpc::StatusCode::INVALID_ARGUMENT, "invalid record token " + token};
      }
      next = n;
    }
    // Taken out under the lock so that one stream alone gets it, even if that stream ends before
    // reaching the count. A bad token has returned above and leaves the break for the next stream.
    break_after = std::exchange(records.break_after, std::nullopt);
    follow = records.follow && !query.to;
  }
  int sent = 0;
  while (true) {
    // Checked before looking for a record, so a following stream breaks at once instead of waiting
    // for one more. Filtered records do not count towards it.
    if (break_after && sent == break_after->first) return break_after->second;
    std::optional<LogEntry> entry;
    // Locks mu_ itself, so it must be called without that lock. It goes by index because Append
    // may move the entries in memory, and copies the entry for use once the lock is released.
    auto take = [&] {
      std::lock_guard lock(mu_);
      const auto& entries = records_[key].entries;
      if (next >= entries.size()) return false;
      entry = entries[next++];
      return true;
    };
    if (!take()) {
      if (!follow) return grpc::Status::OK;
      if (!out.WaitUntil(take)) return {grpc::StatusCode::CANCELLED, "the client canceled the stream"};
    }
    if (!query.Admits(*entry)) continue;
    auto reply = out.New();
    // next is already past this entry and counts filtered ones too: if the second of three records
    // is dropped, the tokens sent are 1 and 3.
    Fill(*entry, query, next, reply.get());
    if (!out.Write(*reply)) return {grpc::StatusCode::CANCELLED, "the client canceled the stream"};
    ++sent;
  }
}

}  // namespace tests::testcloud
