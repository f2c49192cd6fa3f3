#include "cli/pkg/opwait/progress.h"

#include <fmt/format.h>

namespace cli::opwait {

namespace {

class InteractiveProgress : public Progress {
 public:
  InteractiveProgress(Time start, pkg::ioutil2::Writer& out) : start_(start), out_(out) {}

  void Tick(Time now) override {
    Clear();
    throb_ = Next(throb_);
    std::string text = throb_ + " " + FormatElapsed(now - start_);
    (void)out_.Write(text);
    prev_line_size_ = text.size();
    anything_printed_ = true;
  }

  void Finish(Time now, bool done) override {
    if (!anything_printed_) return;
    Clear();
    if (done) (void)out_.Write(fmt::format("done ({})", FormatElapsed(now - start_)));
    (void)out_.Write("\n");
  }

 private:
  static std::string Next(const std::string& state) {
    if (state == "|") return "/";
    if (state == "/") return "-";
    if (state == "-") return "\\";
    return "|";
  }

  void Clear() { (void)pkg::ioutil2::WriteControl(out_, "\r" + std::string(prev_line_size_, ' ') + "\r"); }

  Time start_;
  pkg::ioutil2::Writer& out_;
  std::string throb_;
  size_t prev_line_size_ = 0;
  bool anything_printed_ = false;
};

class NonInteractiveProgress : public Progress {
 public:
  NonInteractiveProgress(Time start, pkg::ioutil2::Writer& out) : start_(start), out_(out) {}

  void Tick(Time now) override {
    if (last_time_printed_ != Time{} && now - last_time_printed_ < std::chrono::seconds(5)) return;
    last_time_printed_ = now;
    (void)out_.Write("..." + FormatElapsed(now - start_));
  }

  void Finish(Time now, bool done) override {
    if (last_time_printed_ == Time{}) return;
    if (done) (void)out_.Write(fmt::format("...done ({})", FormatElapsed(now - start_)));
    (void)out_.Write("\n");
  }

 private:
  Time start_;
  pkg::ioutil2::Writer& out_;
  Time last_time_printed_{};
};

}  // namespace

std::string FormatElapsed(std::chrono::nanoseconds d) {
  using namespace std::chrono;
  int64_t ns = d.count();
  bool negative = ns < 0;
  if (negative) ns = -ns;
  int64_t s = (ns + 500'000'000) / 1'000'000'000;
  std::string out = negative && s > 0 ? "-" : "";
  if (s >= 3600) return out + fmt::format("{}h{}m{}s", s / 3600, s / 60 % 60, s % 60);
  if (s >= 60) return out + fmt::format("{}m{}s", s / 60, s % 60);
  return out + fmt::format("{}s", s);
}

std::unique_ptr<Progress> NewProgress(bool interactive, Time start, pkg::ioutil2::Writer& out) {
  if (interactive) return std::make_unique<InteractiveProgress>(start, out);
  return std::make_unique<NonInteractiveProgress>(start, out);
}

}  // namespace cli::opwait
