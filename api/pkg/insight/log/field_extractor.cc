/*
 * Turns the tags of a context into log fields. On each call the function made by TaggedLogger
 * looks up the context's tag map, lets a new FieldExtractor visit it, sorts the collected fields
 * by key and derives a logger that carries them. Narrow integers are widened to 64 bits, and the
 * propagate flag is ignored, so propagated and local tags log alike.
 */
#include "api/pkg/insight/log/field_extractor.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "api/pkg/insight/tag/map.h"

namespace api::insight::log {

namespace alog = ::api::log;

namespace {

// The double a float prints as: its shortest decimal form read back, so that
// 0.1f logs as 0.1 rather than as the nearest double of its bits.
double ShortestDouble(float v) {
  // A float's shortest form has at most nine significant digits plus sign, point and exponent, so
  // 32 bytes are ample. One is held back for the terminator, which strtod needs and to_chars does
  // not write.
  char text[32];
  auto [end, ec] = std::to_chars(text, text + sizeof text - 1, v);
  // The fallback is plain widening, which keeps the value but would show 0.1f as
  // 0.10000000149011612.
  if (ec != std::errc()) return v;
  *end = '\0';
  return std::strtod(text, nullptr);
}

}  // namespace

void FieldExtractor::VisitBool(const tag::Key& key, bool v, bool) { fields_.push_back(alog::Bool(key.String(), v)); }
void FieldExtractor::VisitDuration(const tag::Key& key, tag::Nanoseconds v, bool) {
  fields_.push_back(alog::Duration(key.String(), v));
}
void FieldExtractor::VisitError(const tag::Key& key, const fendral::errors::Error& v, bool) {
  fields_.push_back(alog::NamedError(key.String(), v));
}
void FieldExtractor::VisitFloat32(const tag::Key& key, float v, bool) {
  fields_.push_back(alog::Float64(key.String(), ShortestDouble(v)));
}
void FieldExtractor::VisitFloat64(const tag::Key& key, double v, bool) {
  fields_.push_back(alog::Float64(key.String(), v));
}
void FieldExtractor::VisitInt(const tag::Key& key, int64_t v, bool) { fields_.push_back(alog::Int64(key.String(), v)); }
void FieldExtractor::VisitInt32(const tag::Key& key, int32_t v, bool) {
  fields_.push_back(alog::Int64(key.String(), v));
}
void FieldExtractor::VisitInt64(const tag::Key& key, int64_t v, bool) {
  fields_.push_back(alog::Int64(key.String(), v));
}
void FieldExtractor::VisitObject(const tag::Key& key, const nlohmann::ordered_json& v, bool) {
  fields_.push_back(alog::Json(key.String(), v));
}
void FieldExtractor::VisitString(const tag::Key& key, std::string_view v, bool) {
  fields_.push_back(alog::String(key.String(), std::string(v)));
}
void FieldExtractor::VisitTime(const tag::Key& key, tag::TimePoint v, bool) {
  fields_.push_back(alog::Time(key.String(), v));
}
void FieldExtractor::VisitUint32(const tag::Key& key, uint32_t v, bool) {
  fields_.push_back(alog::Uint64(key.String(), v));
}
void FieldExtractor::VisitUint64(const tag::Key& key, uint64_t v, bool) {
  // Stays unsigned: UINT64_MAX would not fit a signed field.
  fields_.push_back(alog::Uint64(key.String(), v));
}

ContextLoggerFunc TaggedLogger(std::shared_ptr<alog::Logger> logger) {
  return [logger = std::move(logger)](const pkg::context::Context& ctx) {
    auto tags = tag::FromContext(ctx);
    if (!tags) return logger;
    // Made anew for each call because its fields pile up; a shared one would repeat the tags of
    // earlier contexts.
    FieldExtractor extractor;
    tags->Visit(extractor);
    alog::Fields fields = extractor.Fields();
    // Makes the field order independent of the order of the visits. Upper case sorts before lower
    // case, so "Alpha" comes before "b".
    std::sort(fields.begin(), fields.end(), [](const alog::Field& a, const alog::Field& b) { return a.key < b.key; });
    return logger->With(fields);
  };
}

}  // namespace api::insight::log
