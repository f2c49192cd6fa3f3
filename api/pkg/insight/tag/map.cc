/*
 * Keeps tags behind a mutex and lets a context carry them as a pointer to a const map, so code
 * that gets the map from a context can visit tags but not insert them.
 */
#include "api/pkg/insight/tag/map.h"

namespace api::insight::tag {

namespace {

// The context key; no other package uses it.
constexpr char kMapContextKey[] = "api.insight.tag.map";

}  // namespace

void Map::Insert(Key key, Value value) {
  std::lock_guard lock(mu_);
  tags_.insert_or_assign(key, std::move(value));
}

void Map::Visit(Visitor& visitor) const {
  std::lock_guard lock(mu_);
  // The tag:: qualifier is needed: inside the class a plain Visit finds only the member, which
  // takes one argument.
  for (const auto& [key, value] : tags_) tag::Visit(key, value, visitor);
}

void Visit(const Map* map, Visitor& visitor) {
  if (map != nullptr) map->Visit(visitor);
}

pkg::context::Context NewContext(const pkg::context::Context& ctx, std::shared_ptr<const Map> map) {
  return ctx.WithValue(kMapContextKey, std::move(map));
}

std::shared_ptr<const Map> FromContext(const pkg::context::Context& ctx) { return ctx.Value<Map>(kMapContextKey); }

}  // namespace api::insight::tag
