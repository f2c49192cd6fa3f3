// The tags a context carries: a map from key to value behind its own lock.
// No part of the tool puts one into a context yet; the payload log adds the
// tags of a context that has one to its entries.
//
//   auto tags = std::make_shared<tag::Map>();
//   tags->Insert(kGrpcMethodKey, tag::String("Get"));
//   auto ctx = tag::NewContext(parent, tags);
#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "api/pkg/insight/tag/key.h"
#include "api/pkg/insight/tag/value.h"
#include "pkg/context/context.h"

namespace api::insight::tag {

// Safe to use from any thread.
class Map {
 public:
  // Adds the tag, replacing an earlier value of the key.
  void Insert(Key key, Value value);

  // Passes every tag to tag::Visit with the visitor, in no fixed order, all
  // under the map's lock: the visitor must not use the map.
  void Visit(Visitor& visitor) const;

 private:
  mutable std::mutex mu_;
  std::map<Key, Value> tags_;
};

// A missing map visits nothing.
void Visit(const Map* map, Visitor& visitor);

// A context that carries the map (replacing one the context carried before).
pkg::context::Context NewContext(const pkg::context::Context& ctx, std::shared_ptr<const Map> map);
// The map the context carries, or null.
std::shared_ptr<const Map> FromContext(const pkg::context::Context& ctx);

}  // namespace api::insight::tag
