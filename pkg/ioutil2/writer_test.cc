#include "pkg/ioutil2/writer.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace pkg::ioutil2 {
namespace {

TEST(WriterTest, FdWriterAndReaderRoundTrip) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  FdWriter w(fds[1], "pipe");
  auto both = std::make_shared<StringWriter>();
  MultiWriter tee({std::make_shared<FdWriter>(fds[1]), both});
  EXPECT_EQ(w.Write("abc"), nullptr);
  EXPECT_EQ(tee.Write("def"), nullptr);
  close(fds[1]);
  FdReader r(fds[0]);
  auto all = ReadAll(r, 6, "pipe");
  close(fds[0]);
  ASSERT_TRUE(all.ok());
  EXPECT_EQ(*all, "abcdef");
  EXPECT_EQ(both->str(), "def");
  // Writing to a closed descriptor names it in the error.
  auto err = w.Write("x");
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->Text(), "cannot write pipe: bad file descriptor");
  FdWriter unnamed(fds[1]);
  EXPECT_EQ(unnamed.Write("x")->Text(),
            "cannot write file descriptor " + std::to_string(fds[1]) + ": bad file descriptor");
}

TEST(ReaderTest, StringReaderEndsWithEndOfInput) {
  StringReader r("hello");
  char buf[3];
  auto n = r.Read(buf);
  ASSERT_TRUE(n.ok());
  EXPECT_EQ(*n, 3u);
  EXPECT_EQ(*ReadAll(r, 2, "text"), "lo");
  EXPECT_EQ(r.Read(buf).error(), fendral::errors::EndOfInput());
}

// An input longer than the limit fails once the limit is passed, naming the
// input and the limit; one exactly at the limit is read whole.
TEST(ReaderTest, ReadAllStopsAtTheLimit) {
  StringReader over(std::string(3 * 1024 + 1, 'x'));
  auto err = ReadAll(over, 3 * 1024, kStdinName);
  ASSERT_FALSE(err.ok());
  EXPECT_EQ(err.error()->Text(), "cannot read the input: it is larger than the limit of 3 KiB");
  StringReader exact("abc");
  EXPECT_EQ(*ReadAll(exact, 3, "x"), "abc");
  EXPECT_EQ(SizeText(100 << 20), "100 MiB");
  EXPECT_EQ(SizeText(1000), "1000 bytes");
}

// A line is read up to its line feed and no further; one whose bytes before
// the line feed pass the limit fails as they pass it, naming the input.
TEST(ReaderTest, ReadLineStopsAtItsLineFeedAndAtTheLimit) {
  const struct {
    std::string input;
    std::string want;        // the line, or the error's text
    std::string want_after;  // what the input still holds
  } rows[] = {
      {"abc\nrest", "abc\n", "rest"},  // the limit counts the bytes before the line feed
      {"a\r\n", "a\r\n", ""},
      {"ab", "ab", ""},  // the end of the input ends a line
      {"", "end of input", ""},
      {"abcd\n", "cannot read the input: it is larger than the limit of 3 bytes", "\n"},
      {"abcdefgh", "cannot read the input: it is larger than the limit of 3 bytes", "efgh"},
  };
  for (const auto& row : rows) {
    StringReader in(row.input);
    auto got = ReadLine(in, 3, kStdinName);
    EXPECT_EQ(got.ok() ? *got : got.error()->Text(), row.want) << row.input;
    EXPECT_EQ(*ReadAll(in, 100, "rest"), row.want_after) << row.input;
  }
}

}  // namespace
}  // namespace pkg::ioutil2
