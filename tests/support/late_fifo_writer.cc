#include "tests/support/late_fifo_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <utility>

#include <gtest/gtest.h>

namespace oru::testing {

LateFifoWriter::LateFifoWriter(std::string path, std::string text, std::chrono::milliseconds delay,
                               std::chrono::milliseconds rescue) {
  thread_ = std::thread([this, path = std::move(path), text = std::move(text), delay, rescue] {
    std::this_thread::sleep_for(delay);
    if (const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) {
      EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
      ::close(fd);
    }
    constexpr auto kStep = std::chrono::milliseconds(50);
    for (auto waited = std::chrono::milliseconds(0); waited < rescue && !done_; waited += kStep) {
      std::this_thread::sleep_for(kStep);
    }
    if (done_) return;
    const int both = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (both >= 0) ::close(both);
  });
}

LateFifoWriter::~LateFifoWriter() {
  done_ = true;
  thread_.join();
}

}  // namespace oru::testing
