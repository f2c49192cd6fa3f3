#include "cli/pkg/encoder/visible_text.h"

#include <gtest/gtest.h>

namespace cli::encoder {
namespace {

TEST(VisibleTextTest, ControlsBecomeEscapes) {
  struct Case {
    std::string in;
    std::string text;      // VisibleText
    std::string document;  // VisibleDocument
  };
  const Case cases[] = {
      // Plain text, non-ASCII letters and backslashes stay as they are.
      {"plain \xD0\xB6 \\x1b", "plain \xD0\xB6 \\x1b", "plain \xD0\xB6 \\x1b"},
      // Colour, title and clear-screen sequences lose their ESC and BEL.
      {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m", "\\x1b[31mred\\x1b[0m"},
      {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07", "\\x1b]0;owned\\x07"},
      {std::string("a\0b", 3), "a\\x00b", "a\\x00b"},
      // DEL and the C1 controls, CSI among them.
      {"x\x7fy\xC2\x9B" "2J\xC2\x85", "x\\x7fy\\u009b2J\\u0085", "x\\x7fy\\u009b2J\\u0085"},
      // U+00A0 is the first character past the C1 block.
      {"\xC2\xA0", "\xC2\xA0", "\xC2\xA0"},
      // The direction overrides, isolates and marks, which would show the
      // text around them reordered (U+202E, U+2066, U+2069, U+200F, U+061C).
      {"abc\xE2\x80\xAE" "fed\xE2\x80\xAC", "abc\\u202efed\\u202c", "abc\\u202efed\\u202c"},
      {"\xE2\x81\xA6x\xE2\x81\xA9\xE2\x80\x8F\xD8\x9C", "\\u2066x\\u2069\\u200f\\u061c",
       "\\u2066x\\u2069\\u200f\\u061c"},
      // Zero-width characters that hide a break: U+200B, U+2060, U+FEFF.
      {"ad\xE2\x80\x8Bmin\xE2\x81\xA0\xEF\xBB\xBF", "ad\\u200bmin\\u2060\\ufeff", "ad\\u200bmin\\u2060\\ufeff"},
      // Their neighbours stay: the joiners scripts and emoji need (U+200C,
      // U+200D), the character after the isolates (U+206A), Arabic letters.
      {"\xE2\x80\x8C\xE2\x80\x8D\xE2\x81\xAA\xD8\xA8", "\xE2\x80\x8C\xE2\x80\x8D\xE2\x81\xAA\xD8\xA8",
       "\xE2\x80\x8C\xE2\x80\x8D\xE2\x81\xAA\xD8\xA8"},
      // Bytes that are not UTF-8, a truncated sequence among them.
      {"\xff\xfe ok \xE6\x97", "\\xff\\xfe ok \\xe6\\x97", "\\xff\\xfe ok \\xe6\\x97"},
      // Line feeds stay everywhere; tabs and CR LF only in documents; a
      // lone CR, which could overwrite a line, never.
      {"l1\nl2\tx\r\nl3\rhidden", "l1\nl2\\x09x\\x0d\nl3\\x0dhidden", "l1\nl2\tx\r\nl3\\x0dhidden"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VisibleText(c.in), c.text) << c.in;
    EXPECT_EQ(VisibleDocument(c.in), c.document) << c.in;
    std::string in_place = c.in;
    MakeVisible(in_place);
    EXPECT_EQ(in_place, c.text) << c.in;
  }
}

// A writer that collects what it is given and says whether it is a terminal.
class Screen : public pkg::ioutil2::StringWriter {
 public:
  explicit Screen(bool terminal) : terminal_(terminal) {}
  bool Terminal() const override { return terminal_; }

 private:
  bool terminal_;
};

// Data as the cloud sent it reaches a file or a pipe byte for byte, also
// past the stream that makes every text visible; a terminal gets it made
// visible.
TEST(VisibleTextTest, WriteReceived) {
  const std::string job = "\x1b[31mred\x1b[0m\r\nbell\x07\n";
  const std::string shown = "\\x1b[31mred\\x1b[0m\r\nbell\\x07\n";
  struct Case {
    const char* name;
    bool terminal;
    bool visible_stream;
    std::string want;
  } cases[] = {
      {"a file", false, false, job},
      {"a file behind the visible stream", false, true, job},
      {"a terminal", true, false, shown},
      {"a terminal behind the visible stream", true, true, shown},
  };
  for (const auto& c : cases) {
    auto screen = std::make_shared<Screen>(c.terminal);
    VisibleWriter visible(screen);
    pkg::ioutil2::Writer& out = c.visible_stream ? static_cast<pkg::ioutil2::Writer&>(visible) : *screen;
    EXPECT_EQ(out.Terminal(), c.terminal) << c.name;
    ASSERT_EQ(WriteReceived(out, job), nullptr) << c.name;
    EXPECT_EQ(screen->str(), c.want) << c.name;
  }
}

// A text that arrives in pieces is shown as it would be whole, wherever the
// pieces are cut: inside a CR LF pair, a two-, three- or four-byte character.
TEST(VisibleTextTest, ReceivedStreamShowsPiecesAsTheWhole) {
  const std::string text = "a\r\n\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\x1b\r";
  for (bool terminal : {true, false}) {
    for (size_t cut = 0; cut <= text.size(); ++cut) {
      auto screen = std::make_shared<Screen>(terminal);
      ReceivedStream stream(*screen);
      ASSERT_EQ(stream.Write(text.substr(0, cut)), nullptr);
      ASSERT_EQ(stream.Write(text.substr(cut)), nullptr);
      ASSERT_EQ(stream.Flush(), nullptr);
      EXPECT_EQ(screen->str(), terminal ? VisibleDocument(text) : text) << "cut at " << cut;
    }
  }
}

}  // namespace
}  // namespace cli::encoder
