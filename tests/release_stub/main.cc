// A stand-in for a release of the tool in the update tests. What it does is
// written after the program at the end of its own file (an executable runs
// the same with bytes appended), as the line "release-stub" followed by
// KEY=VALUE words:
//   version=V               `version --semantic` prints V
//   run=crash|hang|flood    every run dies of SIGSEGV, never ends, or writes
//                           to standard output without end
//   post-update=fail        `components post-update` says why on standard
//                           error and exits 1
// Any other run prints nothing and exits 0.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <chrono>
#include <thread>

namespace {

std::map<std::string, std::string> Behaviour() {
  std::ifstream self("/proc/self/exe", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(self)), std::istreambuf_iterator<char>());
  std::map<std::string, std::string> words;
  size_t at = bytes.rfind("\nrelease-stub ");
  if (at == std::string::npos) return words;
  std::istringstream line(bytes.substr(at + 14, bytes.find('\n', at + 1) - at - 14));
  for (std::string word; line >> word;) {
    size_t eq = word.find('=');
    if (eq != std::string::npos) words[word.substr(0, eq)] = word.substr(eq + 1);
  }
  return words;
}

}  // namespace

int main(int argc, char** argv) {
  auto behaviour = Behaviour();
  const std::string run = behaviour["run"];
  if (run == "crash") std::raise(SIGSEGV);
  if (run == "hang") {
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  if (run == "flood") {
    std::string line(4096, 'x');
    for (;;) {
      if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size()) return 1;
    }
  }
  auto args = [&](const char* a, const char* b) {
    return argc == 3 && std::strcmp(argv[1], a) == 0 && std::strcmp(argv[2], b) == 0;
  };
  if (args("version", "--semantic")) {
    std::printf("%s\n", behaviour["version"].c_str());
    return 0;
  }
  if (args("components", "post-update") && behaviour["post-update"] == "fail") {
    std::fprintf(stderr, "release stub: cannot write the completion files\n");
    return 1;
  }
  return 0;
}
