#include "pkg/logutil/hider.h"

#include <malloc.h>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pkg/logutil/own_words.h"
#include "pkg/logutil/search_reads.h"
#include "pkg/ssh/wire.h"
#include "pkg/strutil/base64.h"
#include "tests/support/byte_spellings.h"
#include "tests/support/test_keys.h"

#ifdef __SANITIZE_ADDRESS__
// The address sanitizer's count of the bytes allocated (its allocator
// stands in for malloc's, whose counts then read nothing).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace pkg::logutil {
namespace {

using oru::testing::DrawnBytes;

// Registers the secrets for one test and forgets them after it.
class RunSecrets : public ::testing::Test {
 protected:
  void SetUp() override {
    ForgetSecrets();
    ForgetOwnWords();
    for (const char* value :
         {"ab\"cd", "t1.abc.def", "-", ".", "hidden", "abcd efgh", "efgh ijkl", "postgres",
          // short ones, about the size of a version's pieces
          "122", "0.122", "n 0.122", "seven77", "eight888",
          // the escapes of every kind of writer
          "P\xc3\xa4ssw\xc3\xb6rd1234", "pw\"back\\slash\n99", "\xe2\x80\xa8line-sep",
          // a web page's
          "Pa&ss<w0rd>", "it's a Secret 9", "Pa'ss0rd99x", "P\xc3\xa4ssW0rdLong", "Pa\xe2\x82\xacss0rd99x",
          // read from files, with their line ends, and as a file, a
          // prompt or a quoted flag gives them: a byte order mark, a
          // blank line, blanks and tabs, a lone carriage return, quotes
          "file-Secret-1\n", "crlf-Secret-2\r\n", "\xef\xbb\xbfsecret-3-bom\r\n\r\n", "tab-Secret-4 \t\n",
          "cr-Secret-5\r", " \"quoted-Secret-6\" ",
          // white space beyond ASCII: a no-break space (as text copied from
          // a web page carries), an ideographic and an em space
          "\xc2\xa0nbsp-Secret-11\xc2\xa0", "\xe3\x80\x80wide-Secret-12\xe2\x80\x83\n",
          // lines ended one way, quoted back the other
          "crlf-line-7\r\ncrlf-line-8\r\n", "lf-line-9\nlf-line-10\n",
          // blanks given around it; invisible format characters around it
          // (a zero-width space, a word joiner, a Mongolian vowel separator,
          // a zero-width no-break space after it)
          " blank-Secret-13 ", "\xe2\x80\x8bzwsp-Secret-14\xe2\x80\x8b", "\xe2\x81\xa0wj-Secret-15\xe2\x81\xa0",
          "\xe1\xa0\x8emvs-Secret-16", "bom-Secret-17\xef\xbb\xbf"}) {
      RegisterSecret(value);
    }
    // An address the run reads apart.
    RegisterReadSecret("Pa55:w0rd");
    // A user and password the run sends in Base64, of a length with
    // padding and of one without.
    RegisterBase64Secret("bob:pw-Secret1");
    RegisterBase64Secret("alice:PXpass");
    // Words the run writes of its own: a command's name, a method's, and
    // words that are a secret whole or hold a piece of one.
    for (const char* word :
         {"managed-postgresql", "/zarvok.cloud.mdb.postgresql.v1.UserService/Create", "eight888", "xabcd", "efghx"}) {
      TellOwnWord(word);
    }
  }
  void TearDown() override {
    ForgetSecrets();
    ForgetOwnWords();
  }
};

// A long secret is hidden wherever it stands, a short one where it stands
// whole as a word, in every spelling of it; a short secret as a piece of
// another word is left alone, and so is a secret too short to be one, or a
// word of a value read apart, outside quotes.
TEST_F(RunSecrets, HidesTheSecretsWordsAndNothingElse) {
  const std::pair<std::string, std::string> cases[] = {
      {"error dialing endpoint 'Pa55:w0rd'", "error dialing endpoint '*** hidden ***'"},
      {R"({"profile": "ab\"cd"})", R"({"profile": "*** hidden ***"})"},
      // a peer's text around a token: blanks, a sentence's full stop, a
      // header, an escaped line end of a JSON text
      {"token t1.abc.def refused.", "token *** hidden *** refused."},
      {"authorization: Bearer t1.abc.def\n", "authorization: Bearer *** hidden ***\n"},
      {R"({"message":"line\nt1.abc.def\tx"})", R"({"message":"line\n*** hidden ***\tx"})"},
      {"token=t1.abc.def&next=1 (t1.abc.def)", "token=*** hidden ***&next=1 (*** hidden ***)"},
      // a long secret wherever its bytes stand, whatever is beside it: a
      // path, a word joined to it, a host, an id, a length byte that reads
      // as a letter
      {"url https://h/v1/t1.abc.def/x | t1.abc.def-expired | x.t1.abc.def | u:t1.abc.def@h | rid-t1.abc.def | "
       "t1.abc.defx",
       "url https://h/v1/*** hidden ***/x | *** hidden ***-expired | x.*** hidden *** | u:*** hidden ***@h | "
       "rid-*** hidden *** | *** hidden ***x"},
      {"t1.ab t1.abct1.abc.def t1.abc.def", "t1.ab t1.abc*** hidden *** *** hidden ***"},
      {"Pa55:w0rdx xPa55:w0rd \x12\x64t1.abc.def", "*** hidden ***x x*** hidden *** \x12\x64*** hidden ***"},
      // from eight bytes on: a short secret stays where it is part of a word
      {"xseven77x xeight888x seven77", "xseven77x x*** hidden ***x *** hidden ***"},
      {"oru version 0.122.0 of 0.122.0-next, secret 0.122",
       "oru version 0.122.0 of 0.122.0-next, secret *** hidden ***"},
      {R"({"version": "0.122.0", "v": "122"})", R"({"version": "0.122.0", "v": "*** hidden ***"})"},
      // every spelling of a value: percent-encoded in either case, C-escaped
      // in octal or hex, JSON's and the quoting's escapes, and the same
      // quoted again inside a JSON text
      {"grpc-message: password P%C3%A4ssw%C3%B6rd1234 refused, P%c3%a4ssw%c3%b6rd1234",
       "grpc-message: password *** hidden *** refused, *** hidden ***"},
      {R"(md=grpc-message: password P\303\244ssw\303\266rd1234 refused)",
       "md=grpc-message: password *** hidden *** refused"},
      {R"(grpc_message:"password P\xc3\xa4ssw\xc3\xb6rd1234 refused")",
       R"(grpc_message:"password *** hidden *** refused")"},
      {R"({"error": "P\\303\\244ssw\\303\\266rd1234 and P\u00e4ssw\u00F6rd1234"})",
       R"({"error": "*** hidden *** and *** hidden ***"})"},
      {R"(pw\"back\\slash\n99 {"m": "pw\\\"back\\\\slash\\n99"} pw%22back%5Cslash%0A99 pw\042back\134slash\01299)",
       R"(*** hidden *** {"m": "*** hidden ***"} *** hidden *** *** hidden ***)"},
      {"\xe2\x80\xa8line-sep \"\\u2028line-sep\" \\342\\200\\250line-sep",
       "*** hidden *** \"*** hidden ***\" *** hidden ***"},
      // a web peer's spellings: HTML and XML character references by name,
      // in decimal and in hex of either case, to code points beyond ASCII
      // too, and a space form-encoded
      {"<p>Pa&amp;ss&lt;w0rd&gt; or Pa&#38;ss&#x3C;w0rd&#X3e; or Pa&ss<w0rd></p>",
       "<p>*** hidden *** or *** hidden *** or *** hidden ***</p>"},
      {"pw&quot;back&#92;slash&#10;99 pw&#x22;back\\slash&#xA;99 profile ab&quot;cd",
       "*** hidden *** *** hidden *** profile *** hidden ***"},
      // every reference HTML reads: numbers with leading zeros, in either
      // case, without their ";"; the names of its table as the table spells
      // them, and those it reads without ";"
      {"Pa&#039;ss0rd99x Pa&#0039;ss0rd99x Pa&#x0027;ss0rd99x Pa&#X27;ss0rd99x Pa&#39ss0rd99x",
       "*** hidden *** *** hidden *** *** hidden *** *** hidden *** *** hidden ***"},
      {"Pa&#038;ss&#x003C;w0rd&#00062; Pa&AMP;ss&LT;w0rd&GT; Pa&ampss&ltw0rd&gt pw&QUOT;back&bsol;slash&NewLine;99",
       "*** hidden *** *** hidden *** *** hidden *** *** hidden ***"},
      {"P&auml;ssW0rdLong P&aumlssW0rdLong Pa&euro;ss0rd99x", "*** hidden *** *** hidden *** *** hidden ***"},
      // what the table does not hold: a name in another case, one it reads
      // only with its ";", a number's reference to another character
      {"Pa&Amp;ss&lt;w0rd&gt; Pa&euross0rd99x Pa&#0399;ss0rd99x",
       "Pa&Amp;ss&lt;w0rd&gt; Pa&euross0rd99x Pa&#0399;ss0rd99x"},
      {"P&#228;ssw&#xF6;rd1234 P&#xe4;ssw&#246;rd1234", "*** hidden *** *** hidden ***"},
      {"it&#x27;s+a+Secret+9 it&apos;s a+Secret&#32;9 q=it%27s+a+Secret+9&x=1",
       "*** hidden *** *** hidden *** q=*** hidden ***&x=1"},
      {"abcd+efgh+ijkl.", "*** hidden ***."},
      // a value read from a file, quoted without its line end, and without
      // what a file, a prompt or a quoted flag gives around it
      {"file-Secret-1 refused, crlf-Secret-2 refused", "*** hidden *** refused, *** hidden *** refused"},
      {"secret-3-bom, tab-Secret-4, cr-Secret-5, 'quoted-Secret-6'",
       "*** hidden ***, *** hidden ***, *** hidden ***, '*** hidden ***'"},
      {"token nbsp-Secret-11 refused, wide-Secret-12", "token *** hidden *** refused, *** hidden ***"},
      {"zwsp-Secret-14 wj-Secret-15 mvs-Secret-16 bom-Secret-17",
       "*** hidden *** *** hidden *** *** hidden *** *** hidden ***"},
      // the blanks and line end it was given with are its own only where
      // no word of the text stands beyond them, which they would part from
      // it, nor the text's end after them
      {"password blank-Secret-13 of u1, value file-Secret-1\nnext",
       "password *** hidden *** of u1, value *** hidden ***\nnext"},
      {R"({"m":"value file-Secret-1\nnext"} ' blank-Secret-13 ' {"v":"file-Secret-1\n"})",
       R"({"m":"value *** hidden ***\nnext"} '*** hidden ***' {"v":"*** hidden ***"})"},
      {"bad file-Secret-1\n", "bad *** hidden ***\n"},
      {"bad \xe2\x80\x8bzwsp-Secret-14\xe2\x80\x8b here", "bad *** hidden *** here"},
      // lines ended either way, as they stand or escaped
      {"crlf-line-7\ncrlf-line-8 | {\"m\":\"crlf-line-7\\ncrlf-line-8\"} | lf-line-9\r\nlf-line-10 | "
       "{\"m\":\"lf-line-9\\r\\nlf-line-10\"} | lf-line-9%0D%0Alf-line-10",
       "*** hidden *** | {\"m\":\"*** hidden ***\"} | *** hidden *** | {\"m\":\"*** hidden ***\"} | *** hidden ***"},
      // a value the run sends in Base64, with its padding or without
      {"Proxy-Authorization: Basic YWxpY2U6UFhwYXNz, Basic Ym9iOnB3LVNlY3JldDE= (Ym9iOnB3LVNlY3JldDE)",
       "Proxy-Authorization: Basic *** hidden ***, Basic *** hidden *** (*** hidden ***)"},
      // the words of a value read apart where they stand quoted alone
      {"the port \"w0rd\" of \"Pa55\"", "the port \"*** hidden ***\" of \"*** hidden ***\""},
      {"Pa55 w0rd --w0rd \"w0rds\"", "Pa55 w0rd --w0rd \"w0rds\""},
      // a short secret as a piece of a longer word
      {"hiddenx xhidden hidden-2 v.hidden ab\"cdx", "hiddenx xhidden hidden-2 v.hidden ab\"cdx"},
      // one-character secrets only where quoted whole
      {"unknown flag: --bogus-flag", "unknown flag: --bogus-flag"},
      {R"({"version": "0.122.0", "args": ["-", "a - b"]})",
       R"({"version": "0.122.0", "args": ["*** hidden ***", "a - b"]})"},
      {R"(folder '.' not found: {\"id\":\".\"})", R"(folder '*** hidden ***' not found: {\"id\":\"*** hidden ***\"})"},
      // a secret that the hidden text holds is hidden once
      {"*** hidden *** and hidden", "*** hidden *** and *** hidden ***"},
      // overlapping secrets go under one text
      {"abcd efgh ijkl.", "*** hidden ***."},
      // a secret strictly inside one of the run's own words is that word's;
      // as itself, as a whole own word, across two, or inside what only
      // looks like a piece of one, it is hidden
      {"Trace log is written to: /h/logs/2027-01-01T00-00-00.000-oru_managed-postgresql_user_create.txt",
       "Trace log is written to: /h/logs/2027-01-01T00-00-00.000-oru_managed-postgresql_user_create.txt"},
      {R"({"method":"/zarvok.cloud.mdb.postgresql.v1.UserService/Create","message":"password postgres refused"})",
       R"({"method":"/zarvok.cloud.mdb.postgresql.v1.UserService/Create","message":"password *** hidden *** refused"})"},
      {"the own word eight888, xabcd efghx", "the own word *** hidden ***, x*** hidden ***x"},
      {"managed-postgres postgresql", "managed-*** hidden *** *** hidden ***ql"},
      {"", ""},
  };
  for (const auto& [text, want] : cases) {
    EXPECT_EQ(HideSecrets(text).value_or(text), want) << text;
  }
}

// A text cut at a bound inside a secret hides it from where it begins, in
// any of its spellings and wherever inside a spelling the cut falls; a head
// too short to tell from chance, a short secret's head inside a word, and a
// text that ends outside every secret stay as they are.
TEST_F(RunSecrets, ACutTextHidesTheSecretItEndsInside) {
  const std::pair<std::string, std::string> cases[] = {
      {"token t1.abc", "token *** hidden ***"},
      {"token t1.abc.def", "token *** hidden ***"},
      {"url https://h/v1/t1.abc.d", "url https://h/v1/*** hidden ***"},
      // four bytes of the head and no fewer
      {"token t1.a", "token *** hidden ***"},
      {"token t1.", "token t1."},
      // spelled, the cut inside a character's spelling or its bytes
      {"password P%C3%A4ssw%C3", "password *** hidden ***"},
      {R"(password P\303\244ssw\30)", "password *** hidden ***"},
      {"password P\xc3\xa4ssw\xc3", "password *** hidden ***"},
      {R"({"m":"pw\"back\\sla)", R"({"m":"*** hidden ***)"},
      {"<p>Pa&amp;ss&l", "<p>*** hidden ***"},
      {"<p>Pa&AMP;ss&#x00", "<p>*** hidden ***"},
      {"x P&auml;ssW0", "x *** hidden ***"},
      // inside a line end written either way
      {R"({"m":"lf-line-9\r)", R"({"m":"*** hidden ***)"},
      {"lf-line-9\r", "*** hidden ***"},
      {"q=it%27s+a+Se", "q=*** hidden ***"},
      // a short secret's head where it begins a word, not inside one
      {"build seve", "build *** hidden ***"},
      {"build xseve", "build xseve"},
      // whole secrets before the end are the writer's to hide
      {"t1.abc.def and more", "t1.abc.def and more"},
      {"", ""},
  };
  for (const auto& [text, want] : cases) {
    std::string cut = text;
    HideCutSecret(&cut);
    EXPECT_EQ(cut, want) << text;
  }
}

// A value the run only received from a peer is hidden where it stands as
// itself, but never where it stands as one of the run's own words or inside
// one: a label, a method, a field name that the peer's value spells. Held by
// the run itself too, before or after, it hides them as any secret does.
TEST_F(RunSecrets, AValueOnlyReceivedHidesNoneOfTheRunsOwnWords) {
  for (const char* word : {"Response KeyService/List", "id", "Request1"}) TellOwnWord(word);
  for (const char* value : {"Response", "KeyService", "id", "Request1", "eight888", "recv-Secret-3"}) {
    RegisterReceivedSecret(value);
  }
  RegisterSecret("Request1");
  const std::pair<std::string, std::string> cases[] = {
      {"Response KeyService/List", "Response KeyService/List"},
      {R"({"id":"k1"})", R"({"id":"k1"})"},
      {"key Response refused, KeyService gone, recv-Secret-3 shown, \"id\"",
       "key *** hidden *** refused, *** hidden *** gone, *** hidden *** shown, \"id\""},
      // registered by the run itself too: before (eight888) and after
      {"the own word eight888, Request1", "the own word *** hidden ***, *** hidden ***"},
  };
  for (const auto& [text, want] : cases) {
    EXPECT_EQ(HideSecrets(text).value_or(text), want) << text;
  }
}

// A private key is a secret as what it is: its PEM text, its body's base64
// joined and each of its lines, and the bytes it encodes in hex.
TEST_F(RunSecrets, APrivateKeyIsHiddenAsWhatItIs) {
  RegisterSecret(
      "-----BEGIN PRIVATE KEY-----\r\n"
      "pcrvFDleg6jN8hc8YYar0PUaP2SJrtP4HUJnjLHW+yBFao+02f4jSG2St9wBJktw\r\n"
      "lbrfBClOc5i94gcs\r\n"
      "-----END PRIVATE KEY-----\r\n");
  const std::pair<std::string, std::string> cases[] = {
      {"cannot parse key: pcrvFDleg6jN8hc8YYar0PUaP2SJrtP4HUJnjLHW+yBFao+02f4jSG2St9wBJktwlbrfBClOc5i94gcs.",
       "cannot parse key: *** hidden ***."},
      {"line 2: lbrfBClOc5i94gcs", "line 2: *** hidden ***"},
      {"der "
       "a5caef14395e83a8cdf2173c6186abd0f51a3f6489aed3f81d42678cb1d6fb20456a8fb4d9fe23486d92b7dc01264b7095badf04294e"
       "7398bde2072c",
       "der *** hidden ***"},
      {"DER "
       "A5CAEF14395E83A8CDF2173C6186ABD0F51A3F6489AED3F81D42678CB1D6FB20456A8FB4D9FE23486D92B7DC01264B7095BADF04294E"
       "7398BDE2072C",
       "DER *** hidden ***"},
  };
  for (const auto& [text, want] : cases) {
    EXPECT_EQ(HideSecrets(text).value_or(text), want) << text;
  }
}

// The text with `separator` after every `width` characters.
std::string Wrapped(std::string_view text, size_t width, std::string_view separator) {
  std::string out;
  for (size_t at = 0; at < text.size(); at += width) {
    out.append(text.substr(at, width));
    if (at + width < text.size()) out.append(separator);
  }
  return out;
}

std::string Hex(std::string_view bytes, const char* digits, std::string_view between = "") {
  std::string out;
  for (unsigned char b : bytes) {
    if (!out.empty()) out.append(between);
    out.append({digits[b >> 4], digits[b & 0xF]});
  }
  return out;
}

// A private key is hidden as its bytes, wherever a run of 16 of its
// characters or more stands: in either Base64 alphabet, from any byte on,
// percent-encoded, or as hex in either case, with any line ends, blanks or
// colons between its characters (dashes between hex digits), wrapped at any
// width; and as its bytes themselves, in a bytes literal, a quoted string,
// octal escapes or a JSON string of a character a byte, as they stand or
// quoted again. The run is hidden whole, from its first character to its
// last, and what stands around it stays.
TEST_F(RunSecrets, APrivateKeyIsHiddenInEverySpellingOfItsBytes) {
  std::string der = DrawnBytes(1190, 11);
  // Bytes that a reader of escapes may take two ways: a backslash before an
  // escape's letter, quotes, a percent sign before hex digits; and last a
  // backslash, which a literal's closing quote follows.
  for (const auto& [at, bytes] : std::vector<std::pair<size_t, std::string>>{
           {100, "\\f"}, {200, "%5B"}, {300, "\\\""}, {400, "'"}, {500, "\\\\"}, {600, "\\x41"}}) {
    der.replace(at, bytes.size(), bytes);
  }
  der.back() = '\\';
  const std::string body = strutil::Base64(der);
  RegisterSecret("-----BEGIN PRIVATE KEY-----\n" + Wrapped(body, 64, "\n") + "\n-----END PRIVATE KEY-----\n");
  std::string url = body;
  for (char& c : url) c = c == '+' ? '-' : c == '/' ? '_' : c;
  const std::string middle = der.substr(400, 300);
  // A run of the body cut inside its lines, and just too short a run.
  const std::string run = Wrapped(body, 64, "\n").substr(150, 400);
  const std::string short_run = body.substr(700, 15);
  struct Case {
    std::string name;
    std::string text;
    std::string before = "";  // what the writer puts around the key, shown
    std::string after = "";
  };
  std::vector<Case> cases = {
      {"wrapped at 76 columns", Wrapped(body, 76, "\n")},
      {"wrapped at 72 columns with CRLF", Wrapped(body, 72, "\r\n")},
      {"wrapped at 60 columns with JSON's line ends", Wrapped(body, 60, "\\n")},
      {"joined, with blanks between its characters", Wrapped(body, 1, " ")},
      {"in base64url", Wrapped(url, 76, "\r\n")},
      {"a piece of its bytes from one byte on", strutil::Base64(der.substr(301, 200))},
      {"a piece of its bytes from two bytes on", strutil::Base64(der.substr(302, 200))},
      {"hex of its middle", Hex(middle, "0123456789abcdef")},
      {"hex of its middle in capitals", Hex(middle, "0123456789ABCDEF")},
      {"hex with colons", Hex(der.substr(0, 40), "0123456789abcdef", ":")},
      {"hex of either case from a nibble on",
       Hex(middle, "0123456789abcdef").substr(1, 40) + Hex(der.substr(420, 20), "0123456789ABCDEF")},
      {"a run cut inside its lines", run},
      {"sixteen characters", body.substr(900, 16)},
      {"percent-encoded", oru::testing::PercentEncoded(Wrapped(body, 64, "%0A"))},
      {"hex joined by dashes", oru::testing::Spelled(der, oru::testing::ByteWriter::kHexDashes)},
  };
  using oru::testing::ByteWriter;
  for (const auto& [writer, name] : std::vector<std::pair<ByteWriter, std::string>>{
           {ByteWriter::kBytesLiteral, "a bytes literal"},
           {ByteWriter::kQuotedString, "a quoted string"},
           {ByteWriter::kOctal, "octal escapes"},
           {ByteWriter::kJSONBytes, "a JSON string of a character a byte"},
           {ByteWriter::kJSONBytesRaw, "a JSON string of a character a byte, as UTF-8"},
       }) {
    const std::string spelled = oru::testing::Spelled(der, writer);
    // The quotes the writer puts around the bytes stand beside them.
    const size_t open = writer == ByteWriter::kBytesLiteral ? 2 : writer == ByteWriter::kOctal ? 0 : 1;
    const size_t close = open > 0 ? 1 : 0;
    const std::string before = spelled.substr(0, open);
    const std::string after = spelled.substr(spelled.size() - close);
    cases.push_back({name, spelled.substr(open, spelled.size() - open - close), before, after});
    const std::string again = oru::testing::QuotedAgain(spelled);
    const size_t open_again = oru::testing::QuotedAgain(before).size();
    const size_t close_again = oru::testing::QuotedAgain(after).size();
    cases.push_back({name + ", quoted again", again.substr(open_again, again.size() - open_again - close_again),
                     again.substr(0, open_again), again.substr(again.size() - close_again)});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Between brackets: a letter beside the key may be read as one more of
    // its characters.
    EXPECT_EQ(HideSecrets("cannot parse key [" + c.before + c.text + c.after + "] end").value_or(""),
              "cannot parse key [" + c.before + "*** hidden ***" + c.after + "] end");
  }
  // Where the text writes a letter as a character reference too.
  EXPECT_EQ(HideSecrets("&#65; " + Wrapped(body, 76, "\n")).value_or(""), "&#65; *** hidden ***");
  EXPECT_EQ(HideSecrets("short " + short_run).value_or(""), "");
}

// However many secrets the run holds, the search of a text passes over it
// a few times at most and compares only where a secret may stand: a line
// costs its length.
TEST_F(RunSecrets, ALineCostsItsLengthWhateverTheNumberOfSecrets) {
  for (int i = 0; i < 20000; ++i) RegisterSecret("many-secret-" + std::to_string(i));
  for (int i = 0; i < 20000; ++i) RegisterReceivedSecret("vm-" + std::to_string(i) + "-user-data");
  const std::string text =
      R"({"instances":[{"id":"vm-1","metadata":{"user-data":"vm-1-user-data","key":"many-secret-19999"}},)"
      R"({"id":"vm-2","name":"many","metadata":{"user-data":"vm-2-user-data-x","key":"many-secret-x"}}]})";
  const size_t reads = SearchReads();
  const size_t passes = SearchPasses();
  EXPECT_EQ(HideSecrets(text).value_or(""),
            R"({"instances":[{"id":"vm-1","metadata":{"user-data":"*** hidden ***","key":"*** hidden ***"}},)"
            R"({"id":"vm-2","name":"many","metadata":{"user-data":"*** hidden ***-x","key":"many-secret-x"}}]})");
  EXPECT_LE(SearchReads() - reads, 2 * text.size());
  EXPECT_LE(SearchPasses() - passes, kFewEndBytes * text.size());
}

// The one hider hides a stream's private keys and the run's secrets
// together; a run without secrets hides only keys.
TEST_F(RunSecrets, TheHiderHidesKeysAndSecrets) {
  Hider hider;
  EXPECT_EQ(hider.Hide("ERROR: t1.abc.def refused -----BEGIN PRIVATE KEY-----\n").value_or(""),
            "ERROR: *** hidden *** refused *** hidden ***\n");
  // The key goes on in the stream's next piece.
  EXPECT_EQ(hider.Hide("MIIE\n-----END PRIVATE KEY----- t1.abc.def\n").value_or(""), "*** hidden *** *** hidden ***\n");
  ForgetSecrets();
  EXPECT_EQ(hider.Hide("t1.abc.def"), std::nullopt);
  RegisterSecret("t1.abc.def");
  RegisterSecret("t1.abc.def");
  EXPECT_EQ(Hider().Hide("t1.abc.def").value_or(""), "*** hidden ***");
}

// A stream's hider reads its pieces as one text: what may begin a secret at
// a piece's end is held until the next piece completes it or shows it is
// none, and a head too short to hold is written, the rest of the secret
// hidden where the next piece goes on with it. At the stream's end what is
// held is written, a secret's head in it hidden.
TEST_F(RunSecrets, TheHiderHidesASecretAcrossTheStreamsPieces) {
  struct Row {
    const char* name;
    std::vector<std::string> pieces;
    std::vector<std::string> shown;  // for each piece
    std::string end = "";
  };
  const Row rows[] = {
      {"a head held until the next piece completes it",
       {"echo tok=t1.abc", ".def rest\n"},
       {"echo tok=", "*** hidden *** rest\n"}},
      {"a head the next piece shows is none", {"build seve", "nfold\n"}, {"build ", "sevenfold\n"}},
      {"a head of fewer bytes than are held", {"x t", "1.abc.def y"}, {"x t", "*** hidden *** y"}},
      {"a secret in three pieces", {"a t1.a", "bc", ".def b"}, {"a ", "", "*** hidden *** b"}},
      {"cut inside a character's spelling",
       {"password P%C3%A4ssw%C", "3%B6rd1234 x"},
       {"password ", "*** hidden *** x"}},
      {"a secret of two lines, cut after the first",
       {"quote lf-line-9\n", "lf-line-10 end\n"},
       {"quote ", "*** hidden *** end\n"}},
      {"a secret whole at a piece's end", {"x seven77"}, {"x *** hidden ***"}},
      {"the stream ends inside a secret", {"token t1.abc"}, {"token "}, "*** hidden ***"},
      // A secret whole, and the head of a longer one
      {"the stream ends inside a longer secret", {"token t1.abc.def", "ine"}, {"token ", ""}, "*** hidden ***"},
      {"a longer secret ends otherwise", {"token t1.abc.def", "ine\n"}, {"token ", "*** hidden ***ine\n"}},
      {"a secret that repeats itself",
       {"x " + std::string(30, 'a'), std::string(10, 'a') + "b" + std::string(19, 'a') + " y"},
       {"x ", "*** hidden *** y"}},
  };
  RegisterSecret("t1.abc.define-more");
  RegisterSecret(std::string(40, 'a') + "b" + std::string(19, 'a'));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Hider hider;
    for (size_t i = 0; i < row.pieces.size(); ++i) {
      EXPECT_EQ(hider.Hide(row.pieces[i]).value_or(row.pieces[i]), row.shown[i]) << i;
    }
    EXPECT_EQ(hider.End(), row.end);
  }
  // A text written whole holds nothing back, and its end is no cut.
  EXPECT_EQ(HideText("token t1.abc.def").value_or(""), "token *** hidden ***");
  EXPECT_EQ(HideText("build seve"), std::nullopt);

  // A private key's run of characters, in each spelling of its bytes, cut
  // between pieces a few characters into it: the stream writes what one
  // text of the pieces shows, the run under one "*** hidden ***".
  const std::string der = DrawnBytes(1190, 23);
  const std::string body = strutil::Base64(der);
  RegisterSecret("-----BEGIN PRIVATE KEY-----\n" + Wrapped(body, 64, "\n") + "\n-----END PRIVATE KEY-----\n");
  const std::string literal = oru::testing::Spelled(der.substr(700, 40), oru::testing::ByteWriter::kBytesLiteral);
  const std::pair<std::string, std::string> spellings[] = {
      {"its Base64", body.substr(401, 80)},
      {"its hex", Hex(der.substr(501, 40), "0123456789abcdef")},
      {"its bytes escaped", literal.substr(2, literal.size() - 3)},
      {"its hex joined by dashes", Hex(der.substr(802, 30), "0123456789ABCDEF", "-")},
      {"its Base64 percent-encoded", oru::testing::PercentEncoded(body.substr(1200, 80))},
  };
  struct KeyRow {
    std::string name;
    std::vector<std::string> pieces;
    std::string shown;  // what the pieces and the stream's end write together
  };
  std::vector<KeyRow> key_rows;
  for (const auto& [spelling, run] : spellings) {
    for (size_t cut : {1, 8, 15, 17}) {
      key_rows.push_back({spelling + " cut " + std::to_string(cut) + " characters in",
                          {"key [" + run.substr(0, cut), run.substr(cut) + "] end\n"},
                          "key [*** hidden ***] end\n"});
    }
  }
  std::vector<std::string> fives = {"key ["};
  for (size_t at = 0; at < 80; at += 5) fives.push_back(body.substr(401 + at, 5));
  fives.push_back("] end\n");
  const std::string lines = Wrapped(body.substr(640, 192), 64, "\n");
  const std::string few = body.substr(300, 12);
  key_rows.insert(
      key_rows.end(),
      {
          {"its Base64 five characters a piece", fives, "key [*** hidden ***] end\n"},
          {"its lines cut after a line end",
           {"key [" + lines.substr(0, 65), lines.substr(65) + "]\n"},
           "key [*** hidden ***]\n"},
          {"its lines cut after a line end, none after",
           {"key [" + lines.substr(0, 65), "]\n"},
           "key [*** hidden ***\n]\n"},
          {"too few characters, the next piece no key's", {"key " + few, "?? more\n"}, "key " + few + "?? more\n"},
          {"the stream ends inside too few characters", {"key " + few}, "key " + few},
          {"an escape cut short, the next piece no key's", {"path C:\\", "Users\n"}, "path C:\\Users\n"},
      });
  for (const KeyRow& row : key_rows) {
    SCOPED_TRACE(row.name);
    std::string joined;
    for (const std::string& piece : row.pieces) joined += piece;
    ASSERT_EQ(HideText(joined).value_or(joined), row.shown);
    Hider hider;
    std::string shown;
    for (const std::string& piece : row.pieces) shown += hider.Hide(piece).value_or(piece);
    EXPECT_EQ(shown + hider.End(), row.shown);
  }
  // A piece of plain words holds nothing back, wherever it ends.
  Hider prose;
  for (const char* words : {"the job ran.\n", "step 2 of 3: done\n", "closing the session.", "(5s)"}) {
    EXPECT_EQ(prose.Hide(words).value_or(words), words);
  }
  EXPECT_FALSE(prose.Holding());
  // A text of the tool's own is written whole: its end holds nothing back
  // for a key, where a peer's would.
  for (const std::string& own : {std::string("| 5s"), "key [" + body.substr(401, 8)}) {
    EXPECT_EQ(prose.Hide(own, Hider::Piece::kOwn).value_or(own), own);
    EXPECT_FALSE(prose.Holding());
  }
}

// A run that sends many masked values keeps each spelling once: the list
// grows by a slot a spelling, not by a copy of itself, and every secret,
// the first and the last, stays hidden.
TEST_F(RunSecrets, ManySecretsAreKeptOnceEach) {
  constexpr int kValues = 20000;
  for (int i = 0; i < kValues; ++i) RegisterSecret("many-secret-" + std::to_string(i));
  EXPECT_EQ(HideSecrets("first many-secret-0, last many-secret-19999, not many-secret-x").value_or(""),
            "first *** hidden ***, last *** hidden ***, not many-secret-x");
  // One forgotten, the slots are filled again.
  ForgetSecrets();
  RegisterSecret("later-secret");
  EXPECT_EQ(HideSecrets("many-secret-0 later-secret").value_or(""), "many-secret-0 *** hidden ***");
}

// The bytes the process holds allocated.
size_t HeapInUse() {
#ifdef __SANITIZE_ADDRESS__
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks + mallinfo2().hblkhd;
#endif
}

// A masked value of megabytes that the run sends, each of its characters
// one that a line may spell otherwise, is kept in a few times its size, not
// in a copy of its spellings a character; and it is found where it stands.
TEST_F(RunSecrets, ALargeValueIsKeptInAboutItsSize) {
  std::string value;
  // Characters drawn in no pattern, as a file's text is.
  constexpr std::string_view kSpelled[] = {"\xc3\xa4", "\\", " ", "\"", "\xe2\x80\xa8", "\n"};
  for (uint32_t draw = 1; value.size() < (4 << 20);) {
    draw = draw * 1103515245 + 12345;
    value += kSpelled[(draw >> 16) % std::size(kSpelled)];
  }
  const size_t before = HeapInUse();
  RegisterSecret(value);
  const size_t kept = HeapInUse() - before;
  EXPECT_LT(kept, 3 * value.size()) << kept << " bytes kept for a value of " << value.size();
  EXPECT_EQ(HideSecrets("[" + value + "]").value_or(""), "[*** hidden ***]");
  // And so is its head where a text is cut inside it.
  std::string cut = "[" + value.substr(0, value.size() / 2);
  HideCutSecret(&cut);
  EXPECT_TRUE(cut == "[*** hidden ***") << cut.size() << " bytes left of " << value.size() / 2 + 1;
}

// The most this process has held in memory (its peak resident size) since
// the last reset of it; nullopt where the system keeps no such figure.
std::optional<size_t> PeakResidentBytesSinceReset(bool reset) {
  if (reset) {
    std::ofstream clear("/proc/self/clear_refs");
    if (!(clear << "5" << std::flush)) return std::nullopt;
  }
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::stoull(line.substr(6)) * 1024;
  }
  return std::nullopt;
}

// Registering a masked value of megabytes takes about its size in memory
// at its peak too, not a number for each of its bytes; its words and blanks
// are found where it stands.
TEST_F(RunSecrets, ALargeValueIsRegisteredInAboutItsSize) {
  std::string value;
  for (uint32_t draw = 5; value.size() < (16 << 20);) {
    draw = draw * 1103515245 + 12345;
    value += std::string(2 + (draw >> 16) % 8, static_cast<char>('a' + (draw >> 8) % 26));
    value += ' ';
  }
  const std::optional<size_t> before = PeakResidentBytesSinceReset(true);
  if (!before) GTEST_SKIP() << "no peak resident size to read";
  RegisterSecret(value);
  const size_t grown = *PeakResidentBytesSinceReset(false) - *before;
  EXPECT_LT(grown, 2 * value.size()) << grown << " bytes at the peak for a value of " << value.size();
  EXPECT_EQ(HideSecrets("<" + value + ">").value_or(""), "<*** hidden ***>");
}

// A private key costs a few bytes for each of its own to register, not an
// entry for every run of each spelling of its bytes; and it is found where
// it stands.
TEST_F(RunSecrets, APrivateKeyIsRegisteredInAFewBytesForEachOfItsOwn) {
  const std::string der = DrawnBytes(3 << 20, 7);
  const std::string pem =
      "-----BEGIN PRIVATE KEY-----\n" + Wrapped(strutil::Base64(der), 64, "\n") + "\n-----END PRIVATE KEY-----\n";
  const size_t before = HeapInUse();
  const std::optional<size_t> peak = PeakResidentBytesSinceReset(true);
  RegisterSecret(pem);
  const size_t kept = HeapInUse() - before;
  EXPECT_LT(kept, 5 * pem.size()) << kept << " bytes kept for a key of " << pem.size();
  if (peak) {
    const size_t grown = *PeakResidentBytesSinceReset(false) - *peak;
    EXPECT_LT(grown, 8 * pem.size()) << grown << " bytes at the peak for a key of " << pem.size();
  }
  EXPECT_EQ(HideSecrets("key " + strutil::Base64(der.substr(1000, 3000)) + " end").value_or(""),
            "key *** hidden *** end");
}

// Secrets that share their pieces ("value-0000001-secret" beside
// "value-0000002-secret") are each looked for by a piece few others hold: a
// text that holds many of them costs a few reads of each of its bytes (a
// compare for each of the few pieces of a value that are keys), not a
// compare with every secret that shares a piece at each place.
TEST_F(RunSecrets, SecretsSharingPiecesAreEachLookedForByOneOfTheirOwn) {
  ForgetSecrets();
  auto value = [](int i) {
    std::string digits = std::to_string(i);
    return "value-" + std::string(7 - digits.size(), '0') + digits + "-secret";
  };
  constexpr int kValues = 40000;
  for (int i = 0; i < kValues; ++i) RegisterSecret(value(i));
  std::string text;
  std::string want;
  for (int i = 0; i < kValues; i += 20) {
    text += value(i) + " ";
    want += "*** hidden *** ";
  }
  const size_t reads = SearchReads();
  EXPECT_EQ(HideSecrets(text).value_or(""), want);
  EXPECT_LE(SearchReads() - reads, 8 * text.size());
}

// A public key is no secret: given where a secret may be (a file of one, a
// login and one), it is shown where a peer quotes it.
TEST_F(RunSecrets, APublicKeyIsNoSecret) {
  const std::string line = "ssh-ed25519 " +
                           strutil::Base64(ssh::Builder().String("ssh-ed25519").String(DrawnBytes(32, 3)).Take()) +
                           " me@host";
  RegisterSecret(line + "\n");
  RegisterSecret("u:" + line);
  EXPECT_EQ(HideSecrets("bad key " + line + " for u"), std::nullopt);
}

// A value of many characters that a text may read in two ways where they
// stand (a backslash is one, and the first of its own escape) is found as
// it stands, however many such characters it holds.
TEST_F(RunSecrets, AValueOfManyTwoWayCharactersIsFoundAsItStands) {
  const std::string value = "k" + std::string(300, '\\') + "\"" + std::string(300, '\\') + "e";
  RegisterSecret(value);
  EXPECT_EQ(HideSecrets("at " + value + " end").value_or(""), "at *** hidden *** end");
}

// A value of many lines, each ended one way, is found where a text ends
// them the other way, read back from its end as well as forward.
TEST_F(RunSecrets, AValueOfManyLinesIsFoundWithItsLinesEndedTheOtherWay) {
  std::string lf;
  std::string crlf;
  for (int i = 0; i < 200; ++i) {
    const std::string line = "line-" + std::to_string(i) + "-of-the-chain";
    lf += line + "\n";
    crlf += line + "\r\n";
  }
  // The search starts from the rarest kept byte: here the value's last.
  RegisterSecret(lf + "Zq");
  RegisterSecret(crlf + "Zj");
  auto escaped = [](std::string text) {
    std::string out;
    for (char c : text) out += c == '\n' ? "\\n" : c == '\r' ? "\\r" : std::string(1, c);
    return out;
  };
  for (const std::string& text :
       {crlf + "Zq", "{\"m\":\"" + escaped(crlf + "Zq") + "\"}", lf + "Zj", "{\"m\":\"" + escaped(lf + "Zj") + "\"}"}) {
    const std::string hidden = HideSecrets(text).value_or(text);
    EXPECT_TRUE(hidden == "*** hidden ***" || hidden == R"({"m":"*** hidden ***"})") << hidden.substr(0, 80);
  }
}

// A long secret that repeats itself, beside a text that repeats it too, is
// found in about one read of the text: as it stands, written escaped, and
// beside many near-copies that are none (which are read up to the search's
// budget, a few reads of the text, and hidden from where they become too
// many to tell apart). Counted in what the search compares, where reading
// the value again from each place the text repeats it would count a million
// times the text.
TEST_F(RunSecrets, ARepeatingSecretIsFoundInAboutOneReadOfTheText) {
  auto repeat = [](std::string_view piece, size_t size) {
    std::string out;
    while (out.size() < size) out += piece;
    return out;
  };
  const std::string kept = repeat("ab", 1 << 20);
  const std::string spelled = repeat("\xc3\xa4 ", 1 << 20);
  const std::string near = repeat("\xc3\xa9\t", 1 << 18);
  // Only these: each of the fixture's short secrets reads such a text once
  // more on its own.
  ForgetSecrets();
  for (const std::string* value : {&kept, &spelled, &near}) RegisterSecret(*value);
  std::string escaped;
  for (size_t i = 0; i < spelled.size(); i += 3) escaped += "\\u00e4 ";
  const std::string cut = near.substr(0, near.size() - 1) + "#";
  const struct {
    const char* name;
    std::string text;
    std::string want;  // the start of the hidden text
    size_t reads_per_byte;  // the most the search may compare, for each byte of the text
  } cases[] = {
      {"kept bytes, with half a copy more", "x " + kept + kept.substr(0, kept.size() / 2) + " y", "x *** hidden *** y",
       2},
      {"spelled bytes as they stand", "x " + spelled + spelled.substr(0, spelled.size() / 2) + " y", "x *** hidden ***",
       2},
      {"written escaped", "x " + escaped + " y", "x *** hidden *** y", 2},
      {"near-copies only", cut + cut + cut, "", 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = SearchReads();
    const std::string hidden = HideSecrets(c.text).value_or(c.text);
    EXPECT_LE(SearchReads() - before, c.reads_per_byte * c.text.size());
    EXPECT_EQ(hidden.substr(0, c.want.size()), c.want);
    EXPECT_NE(hidden.find("*** hidden ***"), std::string::npos);
    EXPECT_LT(hidden.size(), c.text.size());
  }
}

}  // namespace
}  // namespace pkg::logutil
