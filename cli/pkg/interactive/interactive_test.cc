/*
 * Runs the questions against input held in a string and compares both the returned values and the
 * exact text written. A Dialogue ties one input, one output and one asker together, so successive
 * calls in a test use up the same script while the output piles up. Error cases compare the list
 * of messages, outermost first, which pins the step that failed.
 */
#include "cli/pkg/interactive/interactive.h"

#include <gtest/gtest.h>

#include "cli/pkg/framework/clierrors/clierrors.h"

namespace cli::interactive {
namespace {

namespace clierrors = cli::framework::clierrors;

// A dialogue over scripted input.
struct Dialogue {
  // Members are initialised in the order of their declaration, so in and out must stay declared
  // before asker, which is built on both.
  explicit Dialogue(std::string input) : in(std::move(input)), asker(in, out) {}
  pkg::ioutil2::StringReader in;
  pkg::ioutil2::StringWriter out;
  Interactive asker;
};

// Refuses every write, so a test can reach the error paths of the output.
class FailingWriter : public pkg::ioutil2::Writer {
 public:
  fendral::errors::Error Write(std::string_view) override { return fendral::errors::Plain("broken pipe"); }
};

TEST(MaskTest, KeepsQuartersAtBothEnds) {
  EXPECT_EQ(Mask(""), "");
  EXPECT_EQ(Mask("abc"), "***");
  EXPECT_EQ(Mask("abcd"), "a**d");
  // 9 / 4 is 2, and the odd byte goes to the stars: 2 + 5 + 2.
  EXPECT_EQ(Mask("abcdefghi"), "ab*****hi");
  EXPECT_EQ(Mask("0123456789abcdefghij"), "01234**********fghij");
}

TEST(InteractiveTest, InputWithDefault) {
  // Three answers: an empty line, a line of blanks, and an x between blanks ended by a carriage
  // return and line feed.
  Dialogue d("\n   \n x \r\n");
  auto first = d.asker.InputWithDefault("Token: ", "0123456789abcdefghij", true);
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(*first, "0123456789abcdefghij");
  EXPECT_EQ(d.out.str(), "Token: [01234**********fghij] ");

  auto blanks = d.asker.InputWithDefault("Zone: ", "zone-a", false);
  ASSERT_TRUE(blanks.ok());
  EXPECT_EQ(*blanks, "zone-a");
  auto typed = d.asker.InputWithDefault("Zone: ", "zone-a", false);
  ASSERT_TRUE(typed.ok());
  EXPECT_EQ(*typed, " x ");  // blanks kept, line end dropped
  EXPECT_EQ(d.out.str(), "Token: [01234**********fghij] Zone: [zone-a] Zone: [zone-a] ");
}

TEST(InteractiveTest, EndOfInputIsAnInputReadError) {
  // There is no line feed, so the bytes that were read do not count as an answer.
  Dialogue d("partial line");
  auto got = d.asker.InputString("Name: ");
  ASSERT_FALSE(got.ok());
  EXPECT_TRUE(clierrors::IsClientSideError(got.error()));
  EXPECT_EQ(clierrors::ExtractMessages(got.error()), (std::vector<std::string>{"input read", "end of input"}));
}

// An answer may be a secret: one longer than a key file may be is refused as
// it passes the bound, naming it.
TEST(InteractiveTest, AnAnswerPastTheBoundIsAnInputReadError) {
  // One byte more than 16 MiB comes before the line feed, so the bound is passed while the line is
  // still open.
  Dialogue d(std::string((16 << 20) + 1, 'x') + "\n");
  auto got = d.asker.InputString("Token: ");
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(clierrors::ExtractMessages(got.error()),
            (std::vector<std::string>{"input read", "cannot read the input: it is larger than the limit of 16 MiB"}));
}

TEST(InteractiveTest, InputOptionAsksUntilTheChoiceIsInRange) {
  // "0" and "3" are out of range, "2 " and "two" do not parse: four repeats. "+2" parses and gives
  // index 1.
  Dialogue d("0\n3\n2 \ntwo\n+2\n");
  auto got = d.asker.InputOption("Pick one:", {"A", "B"});
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, 1);
  const std::string again = "Please enter a value between 1 and 2: ";
  EXPECT_EQ(d.out.str(),
            "Pick one:\n [1] A\n [2] B\nPlease enter your numeric choice: " + again + again + again + again);
}

TEST(InteractiveTest, InputOptionErrors) {
  Dialogue empty("");
  auto no_options = empty.asker.InputOption("Pick:", {});
  ASSERT_FALSE(no_options.ok());
  // An empty list is the calling code's mistake, not the user's, so the error must not count as
  // client-side.
  EXPECT_FALSE(clierrors::IsClientSideError(no_options.error()));
  EXPECT_EQ(no_options.error()->Text(), "InputOption: empty options list");

  auto exhausted = empty.asker.InputOption("Pick:", {"A"});
  ASSERT_FALSE(exhausted.ok());
  EXPECT_EQ(clierrors::ExtractMessages(exhausted.error()), (std::vector<std::string>{"read choice", "end of input"}));

  // The input holds a valid choice, so only the writer can fail, and the title is the first thing
  // written.
  pkg::ioutil2::StringReader in("1\n");
  FailingWriter broken;
  auto unwritten = Interactive(in, broken).InputOption("Pick:", {"A"});
  ASSERT_FALSE(unwritten.ok());
  EXPECT_EQ(clierrors::ExtractMessages(unwritten.error()), (std::vector<std::string>{"welcome print", "broken pipe"}));
}

TEST(InteractiveTest, InputYesOrNo) {
  // Enter takes the yes default, "NO" matches after lower-casing, and "nope" and the single space
  // each cost a repeat before "Yes".
  Dialogue d("\nNO\nnope\n \nYes\n");
  auto enter = d.asker.InputYesOrNo("Sure? ", Default::kYes);
  ASSERT_TRUE(enter.ok());
  EXPECT_TRUE(*enter);
  auto no = d.asker.InputYesOrNo("Sure? ", Default::kYes);
  ASSERT_TRUE(no.ok());
  EXPECT_FALSE(*no);
  auto retried = d.asker.InputYesOrNo("Sure? ", Default::kNo);
  ASSERT_TRUE(retried.ok());
  EXPECT_TRUE(*retried);
  EXPECT_EQ(d.out.str(),
            "Sure? [Y/n] Sure? [Y/n] Sure? [y/N] Please enter 'yes' or 'no': Please enter 'yes' or 'no': ");

  Dialogue empty_default_no("\n");
  auto def = empty_default_no.asker.InputYesOrNo("Sure? ", Default::kNo);
  ASSERT_TRUE(def.ok());
  EXPECT_FALSE(*def);

  // "maybe" is asked again, and the second read meets the end of the input.
  Dialogue exhausted("maybe\n");
  auto eof = exhausted.asker.InputYesOrNo("Sure? ", Default::kNo);
  ASSERT_FALSE(eof.ok());
  EXPECT_EQ(eof.error(), fendral::errors::EndOfInput());  // the bare cause
}

TEST(InteractiveTest, AnyKeyAndPrinting) {
  Dialogue d("xok\n");
  EXPECT_EQ(d.asker.AnyKey("Press any key"), nullptr);
  EXPECT_EQ(d.asker.Print("a"), nullptr);
  EXPECT_EQ(d.asker.Println("b"), nullptr);
  EXPECT_EQ(d.asker.Printf("{}-{}", 1, "c"), nullptr);
  EXPECT_EQ(d.out.str(), "Press any key\nab\n1-c");
  // AnyKey took one byte only: the rest is still there for the next reader.
  auto rest = d.asker.InputString("");
  ASSERT_TRUE(rest.ok());
  EXPECT_EQ(*rest, "ok");
  Dialogue empty("");
  // The end of the input ends the wait with an error instead of looping for a byte.
  EXPECT_EQ(empty.asker.AnyKey("Press"), fendral::errors::EndOfInput());
}

}  // namespace
}  // namespace cli::interactive
