// Measures: named quantities (with a description and a unit) that code may
// record values of, and the subscription count that says whether anybody
// listens. Measures are made with constant initialisation, so defining one
// costs nothing at start-up; nothing in the tool records them yet.
//
//   Int64Measure& Requests() { static Int64Measure m("requests", "Requests started", ""); return m; }
//   auto measurement = Requests().M(1);
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string_view>

namespace api::insight::stats {

class Measure;

// One recorded value and its measure; an empty measurement has no measure.
class Measurement {
 public:
  constexpr Measurement() = default;
  constexpr Measurement(double v, const ::api::insight::stats::Measure* m) : v_(v), m_(m) {}

  double Value() const { return v_; }
  const ::api::insight::stats::Measure* Measure() const { return m_; }

 private:
  double v_ = 0;
  const ::api::insight::stats::Measure* m_ = nullptr;
};

// The base of every measure kind. The texts must outlive the measure (they
// are fixed). Safe to use from any thread.
class Measure {
 public:
  constexpr Measure(std::string_view name, std::string_view description, std::string_view unit)
      : name_(name), description_(description), unit_(unit) {}
  Measure(const Measure&) = delete;
  Measure& operator=(const Measure&) = delete;

  std::string_view Name() const { return name_; }
  std::string_view Description() const { return description_; }
  std::string_view Unit() const { return unit_; }

  void Subscribe();
  // Ends the program when the count falls below zero: more unsubscriptions
  // than subscriptions are a programming error.
  void Unsubscribe();
  bool Subscribed() const { return subscriptions_.load() > 0; }

 protected:
  ~Measure() = default;
  // A measurement of v unless nobody listens and IgnoreUnsubscribed holds.
  Measurement Of(double v) const;

 private:
  std::atomic<int32_t> subscriptions_{0};
  std::string_view name_;
  std::string_view description_;
  std::string_view unit_;
};

class Float64Measure : public Measure {
 public:
  using Measure::Measure;
  Measurement M(double v) const { return Of(v); }
};

class Int64Measure : public Measure {
 public:
  using Measure::Measure;
  Measurement M(int64_t v) const { return Of(static_cast<double>(v)); }
};

// Its measurements are in seconds.
class DurationMeasure : public Measure {
 public:
  using Measure::Measure;
  Measurement M(std::chrono::nanoseconds v) const { return Of(std::chrono::duration<double>(v).count()); }
};

// Whether M of a measure nobody subscribed to gives an empty measurement;
// on from the start.
bool IgnoreUnsubscribed();
void SetIgnoreUnsubscribed(bool on);

}  // namespace api::insight::stats
