// Cell formatting for tables: timestamps, byte sizes, lists and maps as cell
// text, and Compose to build a cell getter from a field getter and a
// formatter.
//
//   {"CREATED", AsTimestamp(&Folder::created_at)},
//   {"LABELS", KeyVal(&Folder::labels)},
//   {"SIZE", Compose(&Disk::size, PrintHumanReadableSize)},
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include <google/protobuf/timestamp.pb.h>
#include <google/protobuf/wrappers.pb.h>

namespace cli::encoder {

// A cell getter of rows of type M.
template <class M>
using CellGetter = std::function<std::string(const M&)>;

// "2023-04-05 06:07:08" in UTC; empty text for an absent timestamp: null, or
// the default instance (what an unset field's accessor returns).
std::string PrintTimestamp(const google::protobuf::Timestamp* ts);
std::string PrintTimestamp(const google::protobuf::Timestamp& ts);

// "2023-04-05 06:07:08.120+00" in UTC (milliseconds truncated); an absent
// timestamp reads as the Unix epoch.
std::string PrintTimestampISO8601(const google::protobuf::Timestamp* ts);
std::string PrintTimestampISO8601(const google::protobuf::Timestamp& ts);

// "1024 B", "1.0 KB", "1.5 MB" ... "EB"; the count is read as unsigned.
std::string PrintHumanReadableSize(int64_t size);

// The wrapper's value in decimal; 0 for an absent wrapper.
std::string PrintInt64Value(const google::protobuf::Int64Value* v);
std::string PrintInt64Value(const google::protobuf::Int64Value& v);

// A getter that hands the result of `get` to `convert`.
template <class M, class G, class C>
  requires std::invocable<const G&, const M&>
CellGetter<M> Compose(G get, C convert) {
  return [get = std::move(get), convert = std::move(convert)](const M& row) -> std::string {
    return convert(std::invoke(get, row));
  };
}
template <class M, class R, class C>
CellGetter<M> Compose(R (M::*get)() const, C convert) {
  return Compose<M>(std::mem_fn(get), std::move(convert));
}

namespace internal {
struct TimestampText {
  template <class T>
  std::string operator()(const T& ts) const { return PrintTimestamp(ts); }
};
struct SizeText {
  std::string operator()(int64_t size) const { return PrintHumanReadableSize(size); }
};
struct CommaText {
  template <class L>
  std::string operator()(const L& list) const {
    std::string out;
    bool first = true;
    for (const auto& s : list) {
      if (!first) out += ", ";
      first = false;
      out += s;
    }
    return out;
  }
};
struct KeyValText {
  template <class Map>
  std::string operator()(const Map& map) const {
    std::string out;
    bool first = true;
    for (const auto& [key, value] : map) {
      if (!first) out += ", ";
      first = false;
      out += key;
      out += "=";
      out += value;
    }
    return out;
  }
};
}  // namespace internal

// PrintTimestamp of a timestamp getter.
template <class M, class R>
CellGetter<M> AsTimestamp(R (M::*get)() const) { return Compose(get, internal::TimestampText{}); }
template <class M, class G>
  requires std::invocable<const G&, const M&>
CellGetter<M> AsTimestamp(G get) { return Compose<M>(std::move(get), internal::TimestampText{}); }

// PrintHumanReadableSize of a byte-count getter.
template <class M, class R>
CellGetter<M> AsHumanReadableSize(R (M::*get)() const) { return Compose(get, internal::SizeText{}); }
template <class M, class G>
  requires std::invocable<const G&, const M&>
CellGetter<M> AsHumanReadableSize(G get) { return Compose<M>(std::move(get), internal::SizeText{}); }

// A list of texts joined with ", ".
template <class M, class R>
CellGetter<M> CommaSeparated(R (M::*get)() const) { return Compose(get, internal::CommaText{}); }
template <class M, class G>
  requires std::invocable<const G&, const M&>
CellGetter<M> CommaSeparated(G get) { return Compose<M>(std::move(get), internal::CommaText{}); }

// A map of texts as "key=value" entries joined with ", ", in the map's
// iteration order.
template <class M, class R>
CellGetter<M> KeyVal(R (M::*get)() const) { return Compose(get, internal::KeyValText{}); }
template <class M, class G>
  requires std::invocable<const G&, const M&>
CellGetter<M> KeyVal(G get) { return Compose<M>(std::move(get), internal::KeyValText{}); }

}  // namespace cli::encoder
