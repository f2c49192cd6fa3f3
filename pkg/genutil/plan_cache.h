// Plans per message type for the reflective walkers (the validator, the log
// masker): each type's plan is made once, under a lock, and kept for the life
// of the process, so a walk reads a plan instead of the schema's options.
//
//   PlanCache<MessagePlan> cache(FillPlan, SettlePlan);
//   const MessagePlan& plan = cache.For(message.GetDescriptor());
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include <google/protobuf/descriptor.h>

namespace pkg::genutil {

// Thread-safe. Plans never change once For has returned them, so references
// to them stay valid and may be read without the lock.
template <typename Plan>
class PlanCache {
 public:
  // The plan of a type that the plan being filled holds. A type reached again
  // through a cycle gives its plan as far as it is filled, which is why `settle`
  // runs after the build.
  using Nested = std::function<const Plan&(const google::protobuf::Descriptor*)>;
  // Fills the new, default-constructed plan of a type.
  using Fill = std::function<void(const google::protobuf::Descriptor*, Plan&, const Nested&)>;
  // Runs over every plan of one build until a whole round changes none; true
  // when it changed the plan (say, a flag taken over from a nested plan).
  using Settle = std::function<bool(Plan&)>;

  PlanCache(Fill fill, Settle settle) : fill_(std::move(fill)), settle_(std::move(settle)) {}

  const Plan& For(const google::protobuf::Descriptor* type) {
    {
      std::shared_lock<std::shared_mutex> read(mu_);
      auto it = plans_.find(type);
      if (it != plans_.end()) return *it->second;
    }
    std::lock_guard<std::shared_mutex> lock(mu_);
    std::vector<Plan*> built;
    const Plan& plan = BuildLocked(type, built);
    for (bool changed = true; changed;) {
      changed = false;
      for (Plan* p : built) {
        if (settle_(*p)) changed = true;
      }
    }
    return plan;
  }

 private:
  const Plan& BuildLocked(const google::protobuf::Descriptor* type, std::vector<Plan*>& built) {
    auto it = plans_.find(type);
    if (it != plans_.end()) return *it->second;
    // Stored before it is filled, so a cycle back to this type finds it.
    auto owned = std::make_unique<Plan>();
    Plan* plan = owned.get();
    plans_.emplace(type, std::move(owned));
    built.push_back(plan);
    fill_(type, *plan, [&](const google::protobuf::Descriptor* held) -> const Plan& { return BuildLocked(held, built); });
    return *plan;
  }

  const Fill fill_;
  const Settle settle_;
  std::shared_mutex mu_;
  std::unordered_map<const google::protobuf::Descriptor*, std::unique_ptr<Plan>> plans_;
};

}  // namespace pkg::genutil
