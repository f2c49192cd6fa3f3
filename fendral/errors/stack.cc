/*
 * Captures the current call stack, either as text for a log field or written straight to a file
 * descriptor. Two builds exist: with ORU_WITH_LIBBACKTRACE frames get source files and lines,
 * otherwise execinfo gives the binary and symbol only. Stack calls StackSkip, which calls
 * StackText and then Capture, each accounting for its own frame in the skip count. That count
 * holds only while each of them keeps a real frame, hence the noinline marks and the asm barriers.
 */
#include "fendral/errors/stack.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include <fmt/format.h>

#ifdef ORU_WITH_LIBBACKTRACE
#include <backtrace.h>
#endif

namespace fendral::errors {

namespace {

constexpr int kMaxFrames = 64;

std::string Demangle(const std::string& name) {
  if (name.empty()) return "??";
  int status = 0;
  // __cxa_demangle allocates the result with malloc, so it must go back through free. A name it
  // cannot decode, such as a plain C function's, is returned as it stands.
  std::unique_ptr<char, decltype(&std::free)> out(abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status),
                                                  &std::free);
  if (status == 0 && out) return out.get();
  return name;
}

// Each frame takes two lines, "function" and then a tab with "file:line", with no line end after
// the last; SkipFrame depends on this shape.
void AppendFrame(std::string& out, const std::string& function, const std::string& file, int line) {
  if (!out.empty()) out += '\n';
  out += function;
  out += "\n\t";
  out += file;
  out += ':';
  out += std::to_string(line);
}

#ifdef ORU_WITH_LIBBACKTRACE

backtrace_state* State() {
  // The 1 asks for a state that several threads may use at once.
  static backtrace_state* state = backtrace_create_state(nullptr, 1, nullptr, nullptr);
  return state;
}

struct Walk {
  std::string out;
  int frames = 0;
};

int OnFrame(void* data, uintptr_t pc, const char* file, int line, const char* function) {
  auto* w = static_cast<Walk*>(data);
  // A nonzero result ends the walk, here at a zero address or after kMaxFrames frames.
  if (pc == 0 || w->frames >= kMaxFrames) return 1;
  ++w->frames;
  AppendFrame(w->out, function != nullptr ? Demangle(function) : fmt::format("{:#x}", pc),
              file != nullptr ? file : "??", file != nullptr ? line : 0);
  return 0;
}

void OnError(void*, const char*, int) {}

// A line of at most this many bytes, built in place.
struct Line {
  char text[512];
  size_t size = 0;
  void Add(const char* s) {
    while (*s != '\0' && size < sizeof text - 1) text[size++] = *s++;
  }
  void AddNumber(uintptr_t n, int base) {
    char digits[24];
    int count = 0;
    // Runs at least once so that 0 gives "0". Digits come out lowest first and are written
    // backwards: 42 in base 10 is stored as "2", "4". A 64-bit value needs at most 20 decimal
    // digits, so 24 are enough.
    do {
      digits[count++] = "0123456789abcdef"[n % static_cast<uintptr_t>(base)];
      n /= static_cast<uintptr_t>(base);
    } while (n != 0 && count < 24);
    while (count > 0 && size < sizeof text - 1) text[size++] = digits[--count];
  }
};

// Builds each line on the stack and leaves names mangled, since Demangle allocates memory.
int WriteFrame(void* data, uintptr_t pc, const char* file, int line, const char* function) {
  const int fd = *static_cast<int*>(data);
  if (pc == 0) return 1;
  Line l;
  l.Add("  ");
  if (function != nullptr) {
    l.Add(function);
  } else {
    l.Add("0x");
    l.AddNumber(pc, 16);
  }
  if (file != nullptr) {
    l.Add(" at ");
    l.Add(file);
    l.Add(":");
    l.AddNumber(static_cast<uintptr_t>(line), 10);
  }
  l.Add("\n");
  (void)!::write(fd, l.text, l.size);
  return 0;
}

[[gnu::noinline]] std::string Capture(int skip) {
  Walk w;
  // Skips Capture itself and StackText.
  backtrace_full(State(), skip + 2, OnFrame, OnError, &w);
  return w.out;
}

[[gnu::noinline]] void WriteStack(int fd) { backtrace_full(State(), 1, WriteFrame, OnError, &fd); }

#else

[[gnu::noinline]] void WriteStack(int fd) {
  void* frames[kMaxFrames];
  int n = backtrace(frames, kMaxFrames);
  // Writes to the descriptor directly, without the malloc that backtrace_symbols needs.
  backtrace_symbols_fd(frames, n, fd);
}

// One symbol line of backtrace_symbols: "binary(symbol+0x1f) [0x4012ab]".
void ParseSymbolLine(const char* text, std::string& function, std::string& file) {
  std::string_view s = text;
  size_t open = s.find('(');
  size_t plus = s.find('+', open == std::string_view::npos ? 0 : open);
  size_t close = s.find(')', open == std::string_view::npos ? 0 : open);
  size_t bracket = s.rfind('[');
  file = std::string(s.substr(0, open == std::string_view::npos ? s.find(' ') : open));
  std::string symbol;
  // "app(_Z3foov+0x1f) [0x4012ab]" gives file "app" and function "foo()". In "app(+0x1f)
  // [0x4012ab]" the plus directly follows the parenthesis, so the symbol stays empty and the
  // address stands in for it.
  if (open != std::string_view::npos && plus != std::string_view::npos && plus > open + 1 &&
      (close == std::string_view::npos || plus < close)) {
    symbol = std::string(s.substr(open + 1, plus - open - 1));
  }
  if (!symbol.empty()) {
    function = Demangle(symbol);
  } else if (bracket != std::string_view::npos) {
    // The 2 accounts for the bracket itself and the closing "]", leaving "0x4012ab".
    function = std::string(s.substr(bracket + 1, s.size() - bracket - 2));
  } else {
    function = "??";
  }
}

[[gnu::noinline]] std::string Capture(int skip) {
  // The 8 spare entries make up for skipped frames: through Stack `first` is 4, which leaves up to
  // 68, still enough for the full 64.
  void* frames[kMaxFrames + 8];
  int n = backtrace(frames, kMaxFrames + 8);
  // Skips Capture itself and StackText.
  int first = skip + 2;
  if (first >= n) return "";
  // backtrace_symbols returns a single malloc block with the strings inside it, so one free
  // releases everything.
  std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames + first, n - first), &std::free);
  std::string out;
  for (int i = 0; i < n - first && i < kMaxFrames; ++i) {
    std::string function, file;
    if (symbols) {
      ParseSymbolLine(symbols.get()[i], function, file);
    } else {
      function = fmt::format("{}", frames[first + i]);
      file = "??";
    }
    // The symbol text carries no source line, so 0 is written in its place.
    AppendFrame(out, function, file, 0);
  }
  return out;
}

#endif

}  // namespace

void WriteStackTo(int fd) { WriteStack(fd); }

[[gnu::noinline]] std::string StackText(int skip) {
  std::string s = Capture(skip);
  asm volatile("" ::: "memory");  // keeps this frame out of tail-call optimisation
  return s;
}

[[gnu::noinline]] fendral::log::Field StackSkip(int skip) {
  // The added 1 hides StackSkip, so a skip of 0 starts the text at its caller.
  auto f = fendral::log::String("stacktrace", StackText(skip + 1));
  asm volatile("" ::: "memory");
  return f;
}

[[gnu::noinline]] fendral::log::Field Stack() {
  // The 1 hides Stack as well. Capture then drops 2 + 2 = 4 frames: Capture, StackText, StackSkip
  // and Stack.
  auto f = StackSkip(1);
  asm volatile("" ::: "memory");
  return f;
}

std::string_view SkipLine(std::string_view s) {
  size_t nl = s.find('\n');
  // Text without a line end comes back whole, not empty.
  if (nl == std::string_view::npos) return s;
  return s.substr(nl + 1);
}

// "f\n\ta.cc:3\ng\n\tb.cc:4" gives "g\n\tb.cc:4". The result is a view into the argument's text,
// which must outlive it.
std::string_view SkipFrame(std::string_view s) { return SkipLine(SkipLine(s)); }

}  // namespace fendral::errors
