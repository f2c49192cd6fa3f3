// The --payload reader: piped input told from a terminal-like device, and
// the values it refuses.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "cli/pkg/public/safebin/safebin.h"

namespace cli::public_::safebin {
namespace {

TEST(SafebinPayloadInput, PipesAreReadDevicesAreNot) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const std::string text = R"([{"key": "k", "text_value": "v"}])";
  ASSERT_EQ(::write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::close(fds[1]);
  pkg::ioutil2::FdReader piped(fds[0]);
  auto changes = DeserializePayloadChanges("-", piped);
  ::close(fds[0]);
  ASSERT_TRUE(changes.ok()) << changes.error();
  ASSERT_EQ(changes->size(), 1u);
  EXPECT_EQ(changes->front().text_value(), "v");

  // A character device stands for a terminal: never waited on, and refused.
  int null = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(null, 0);
  pkg::ioutil2::FdReader device(null);
  auto refused = DeserializePayloadChanges("-", device);
  ::close(null);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(fendral::errors::TextOf(refused.error()).find("not a pipe"), std::string::npos);

  // A reader that is no file is not piped input.
  pkg::ioutil2::StringReader plain("[]");
  auto piped_plain = IsPipedInput(plain);
  ASSERT_TRUE(piped_plain.ok());
  EXPECT_FALSE(*piped_plain);
}

TEST(SafebinPayloadInput, Values) {
  pkg::ioutil2::StringReader none("");
  struct Case {
    std::string value;
    bool ok;
    size_t entries;
  } cases[] = {
      {"[]", true, 0},
      {"", true, 0},
      {"# no document, only a comment\n", true, 0},
      {"null", false, 0},
      {"~", false, 0},
      {"[{\"key\": \"gone\"}]", true, 1},
      {"- key: a\n  text_value: '123'\n", true, 1},
      // A float is no text, however YAML writes it.
      {"- key: a\n  text_value: 1.5\n", false, 0},
      {"- key: a\n  text_value: .inf\n", false, 0},
      {"word", false, 0},
      {"{\"key\": \"k\"}", false, 0},
  };
  for (const auto& c : cases) {
    auto got = DeserializePayloadChanges(c.value, none);
    EXPECT_EQ(got.ok(), c.ok) << c.value;
    if (got.ok()) EXPECT_EQ(got->size(), c.entries) << c.value;
  }
}

}  // namespace
}  // namespace cli::public_::safebin
