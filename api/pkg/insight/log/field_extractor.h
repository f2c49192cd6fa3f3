// Tags as log fields: FieldExtractor turns each visited tag into one field
// named after its key, and TaggedLogger gives, for a context, the logger
// with the fields of the context's tags added.
//
//   auto logger_for = api::insight::log::TaggedLogger(logger);
//   logger_for(ctx)->Info("Request ", {...});
#pragma once

#include <functional>
#include <memory>

#include "api/pkg/insight/tag/value.h"
#include "api/pkg/log/logger.h"
#include "pkg/context/context.h"

namespace api::insight::log {

class FieldExtractor : public tag::Visitor {
 public:
  // The fields built so far, in the order of the visits.
  const ::api::log::Fields& Fields() const { return fields_; }

  void VisitBool(const tag::Key& key, bool v, bool propagate) override;
  void VisitDuration(const tag::Key& key, tag::Nanoseconds v, bool propagate) override;
  void VisitError(const tag::Key& key, const fendral::errors::Error& v, bool propagate) override;
  void VisitFloat32(const tag::Key& key, float v, bool propagate) override;
  void VisitFloat64(const tag::Key& key, double v, bool propagate) override;
  void VisitInt(const tag::Key& key, int64_t v, bool propagate) override;
  void VisitInt32(const tag::Key& key, int32_t v, bool propagate) override;
  void VisitInt64(const tag::Key& key, int64_t v, bool propagate) override;
  void VisitObject(const tag::Key& key, const nlohmann::ordered_json& v, bool propagate) override;
  void VisitString(const tag::Key& key, std::string_view v, bool propagate) override;
  void VisitTime(const tag::Key& key, tag::TimePoint v, bool propagate) override;
  void VisitUint32(const tag::Key& key, uint32_t v, bool propagate) override;
  void VisitUint64(const tag::Key& key, uint64_t v, bool propagate) override;

 private:
  ::api::log::Fields fields_;
};

using ContextLoggerFunc = std::function<std::shared_ptr<::api::log::Logger>(const pkg::context::Context&)>;

// For a context, the logger with one field per tag of the context's tag map,
// sorted by key; a context without a map gets the logger itself.
ContextLoggerFunc TaggedLogger(std::shared_ptr<::api::log::Logger> logger);

}  // namespace api::insight::log
