// Peers that run beside the command under test as child processes: a
// broker, a proxy, a subscribing client.
//
//   BackgroundProcess proxy({"/usr/bin/tinyproxy", "-d", "-c", conf}, {}, dir + "/out", dir + "/err");
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace oru::testing {

// Starts argv with the process's environment plus `env`, standard input
// from the null device and the output streams appended to two files.
pid_t Spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
            const std::string& out_file, const std::string& err_file);

// The wait status of a child (as waitpid gives it), or nothing when it still
// runs after `limit`.
std::optional<int> WaitStatus(pid_t pid, std::chrono::milliseconds limit);

// The exit status of a child (WEXITSTATUS, or 128 + the signal), or -1 when
// it still runs after `limit`.
int WaitFor(pid_t pid, std::chrono::milliseconds limit);

// A child process whose standard output and error go to files, for peers
// that run beside the command under test (a mosquitto_sub, a subscribing
// oru). Killed when it is dropped still running.
class BackgroundProcess {
 public:
  // The environment is the test's own plus `env`; standard input is empty.
  BackgroundProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                    std::string out_file, std::string err_file);
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  void Signal(int signo);
  // The exit status (WEXITSTATUS, or 128 + the signal), -1 when it still runs
  // after `limit`.
  int Wait(std::chrono::milliseconds limit);
  std::string Out() const;
  std::string Err() const;

 private:
  pid_t pid_ = -1;
  std::string out_file_;
  std::string err_file_;
};

}  // namespace oru::testing
