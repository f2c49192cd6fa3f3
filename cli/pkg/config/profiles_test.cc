/*
 * Pins down how a profiles file is read, written and refused. The parsing tests hand a text to
 * ParseProfiles and look at the Profiles or the error that comes back; the encoding tests build a
 * Profiles in memory and compare what EncodeProfiles gives, YAML or refusal. Both directions meet
 * in round trips, where encoding what was read must give the same bytes again. Parsing also
 * registers a profile's secrets outside the Profiles it returns, so the test of that clears them
 * before and after.
 */
#include "cli/pkg/config/profiles.h"

#include <gtest/gtest.h>

#include <functional>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "pkg/logutil/hider.h"

namespace cli::config {
namespace {

using namespace std::string_view_literals;

// A null error means success. It becomes "<nil>" so that a text accepted against expectation fails
// the comparison with a readable difference instead of a call through null.
std::string ErrorText(const fendral::errors::Error& err) { return err ? err->Text() : "<nil>"; }

TEST(ParseProfilesTest, StrictReadingRefusesWhatNamesNoSetting) {
  // yaml is a string_view so that the literals with the sv suffix keep their full length past an
  // embedded NUL; a plain literal is measured up to its first NUL.
  struct Case {
    const char* name;
    std::string_view yaml;
    const char* error;  // the parser's text
  };
  const Case cases[] = {
      {"unknown profile key (underscore instead of dash)",
       "profiles:\n  default:\n    folder_id: folder-1\n",
       "line 3, column 5: unknown key \"folder_id\" in a profile"},
      {"unknown top-level key", "current: a\nprofile:\n  a: {}\n",
       "line 2, column 1: unknown key \"profile\" in the profiles file"},
      {"duplicate profile key",
       "profiles:\n  a:\n    token: t1\n    token: t2\n",
       "line 4, column 5: key \"token\" given again (first at line 3)"},
      {"duplicate profile name", "profiles:\n  a: {}\n  a: {}\n",
       "line 3, column 3: profile \"a\" given again (first at line 2)"},
      // An alias stands where it is written, not where its anchor is.
      {"a profile name given again through an alias", "profiles:\n  &a p: {}\n  *a : {}\n",
       "line 3, column 3: profile \"p\" given again (first at line 2)"},
      // A name tagged null is null, whatever its text.
      {"a profile name tagged null", "profiles:\n  !!null a: {}\n",
       "line 2, column 3: nothing where a profile name belongs"},
      {"duplicate top-level key", "current: a\ncurrent: b\n",
       "line 2, column 1: key \"current\" given again (first at line 1)"},
      // A key is read as a key file is, and named by the line it starts at.
      {"unknown member of a key",
       "profiles:\n  a:\n    service-account-key:\n      id: k\n      last_used_at: x\n",
       "line 4, column 7: key unmarshal fail: unknown field \"last_used_at\""},
      {"a key's time that is none",
       "profiles:\n  a:\n    service-account-key:\n      id: k\n      created_at: notatime\n",
       "line 4, column 7: key unmarshal fail: created_at: invalid time \"notatime\""},
      {"a key's algorithm that is none",
       "profiles:\n  a:\n    user-account-key:\n      key_algorithm: RSA_9999\n",
       "line 4, column 7: key unmarshal fail: key_algorithm: unknown algorithm \"RSA_9999\""},
      {"a key with both subjects",
       "profiles:\n  a:\n    service-account-key:\n      user_account_id: u1\n      service_account_id: sa-1\n",
       "line 4, column 7: key unmarshal fail: service_account_id: the key's subject is already set"},
      {"a list for a key's text", "profiles:\n  a:\n    service-account-key:\n      id: [k]\n",
       "line 4, column 7: key unmarshal fail: id holds [\"k\"], not a string"},
      // A key's scalar is read as a request file's, and quoted as written.
      {"a key's number for its text", "profiles:\n  a:\n    service-account-key:\n      id: 010\n",
       "line 4, column 7: key unmarshal fail: id holds 010, not a string"},
      // The private key is a secret in whatever form it was given.
      {"a list for the private key", "profiles:\n  a:\n    service-account-key:\n      private_key: [SEKRIT]\n",
       "line 4, column 7: key unmarshal fail: private_key holds *** hidden ***, not a string"},
      {"a mapping for the private key",
       "profiles:\n  a:\n    user-account-key:\n      id: k\n      privateKey: {SEKRIT: x}\n",
       "line 4, column 7: key unmarshal fail: private_key holds *** hidden ***, not a string"},
      {"the whole key as one text",
       "profiles:\n  a:\n    service-account-key: '{\"id\":\"k1\",\"private_key\":\"SEKRIT\"}'\n",
       "line 3, column 26: the text \"*** hidden ***\" where an account key (a mapping) belongs"},
      {"the whole key as a number", "profiles:\n  a:\n    service-account-key: 12345678\n",
       "line 3, column 26: the number *** hidden *** where an account key (a mapping) belongs"},
      {"a key's value with a key that is no text", "profiles:\n  a:\n    service-account-key:\n      id: {[k]: v}\n",
       "line 4, column 7: invalid YAML at line 4, column 12: a value of the wrong kind"},
      {"a key's member given twice",
       "profiles:\n  a:\n    service-account-key:\n      id: k\n      private_key: p\n      id: k2\n",
       "line 6, column 7: key \"id\" given again (first at line 4)"},
      {"bool that is no bool", "profiles:\n  a:\n    no-browser: maybe\n",
       "line 3, column 17: the text \"maybe\" where true or false belongs"},
      {"quoted true is text, not a bool", "profiles:\n  a:\n    no-browser: \"true\"\n",
       "line 3, column 17: the text \"true\" where true or false belongs"},
      {"mapping for a string", "profiles:\n  a:\n    token:\n      x: y\n",
       "line 4, column 7: a mapping where a string belongs"},
      {"profiles not a mapping", "profiles: [a]\n",
       "line 1, column 11: a list where a mapping of profile names to profiles belongs"},
      {"two errors are both reported", "profiles:\n  a:\n    x: 1\n    y: 2\n",
       "line 3, column 5: unknown key \"x\" in a profile\n"
       "line 4, column 5: unknown key \"y\" in a profile"},
      {"broken syntax", "profiles: [a\n", "invalid YAML at line 2, column 1: a '[' list is not closed"},
      // Left open, the quote would take in the next setting.
      {"a quote left open", "profiles:\n  a:\n    cloud-id: \"c1\n    folder-id: f1\n",
       "invalid YAML at line 5, column 1: the text ends inside a quoted value"},
      {"current not a string", "current:\n  x: y\nprofiles: {}\n",
       "line 2, column 3: a mapping where a string belongs"},
      {"profile not a mapping", "profiles:\n  a: 'x'\n",
       "line 2, column 6: the text \"x\" where a profile (a mapping) belongs"},
      // Bytes that no YAML text holds are named at their own place.
      {"NUL byte in a value", "profiles:\n  default:\n    folder-id: ab\0cd\n"sv,
       "invalid YAML at line 3, column 18: a NUL byte, which a YAML text cannot hold"},
      {"NUL byte before an n, not a line break", "profiles:\n  default:\n    folder-id: ab\0ncd\n"sv,
       "invalid YAML at line 3, column 18: a NUL byte, which a YAML text cannot hold"},
      {"NUL byte first, not another encoding", "\0profiles: {}\n"sv,
       "invalid YAML at line 1, column 1: a NUL byte, which a YAML text cannot hold"},
      {"NUL byte in a quoted value, columns in characters", "profiles:\n  d\u00e9:\n    token: \"\u00e9\0\"\n"sv,
       "invalid YAML at line 3, column 14: a NUL byte, which a YAML text cannot hold"},
      // The file is rewritten whole: a second document would be lost.
      {"a second document", "profiles:\n  a: {}\n---\nprofiles:\n  b: {}\n",
       "more than one YAML document (the second starts at line 3, column 1), where a file rewritten whole may hold "
       "one only"},
      {"one after an end marker", "current: a\n...\n---\ncurrent: b\n",
       "more than one YAML document (the second starts at line 3, column 1), where a file rewritten whole may hold "
       "one only"},
      // A line with no ':' is no key, nor a key with no value: the file is
      // refused rather than rewritten without it, and no part of it shown.
      {"a profile's line with no ':'", "profiles:\n  a:\n    folder-id: f1\n    cloud-id\n",
       "invalid YAML at line 5, column 1: no ':' after the key at line 4, column 5"},
      {"a key's line with no ': '", "profiles:\n  a:\n    service-account-key:\n      id: k\n      private_key:SEKRIT\n",
       "invalid YAML at line 6, column 1: no ':' after the key at line 5, column 7"},
      {"control byte 0x04 in a block value", "profiles:\n  a:\n    token: |\n      ab\004cd\n",
       "invalid YAML at line 4, column 9: the control byte 0x04, which a YAML text cannot hold"},
  };
  for (const auto& c : cases) {
    // The copy goes by the view's length, so embedded NULs reach the parser.
    auto got = ParseProfiles(std::string(c.yaml));
    // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the name tells
    // which one failed.
    EXPECT_EQ(ErrorText(got.error()), c.error) << c.name;
  }
}

// One file with the kinds of value a profile takes: text, a nested account key, booleans and a
// number standing for text. The profile "work" carries settings, "bare" is a name without value.
TEST(ParseProfilesTest, ReadsEveryKey) {
  auto got = ParseProfiles(
      "current: work\n"
      "profiles:\n"
      "  work:\n"
      "    token: t\n"
      "    user-account-key:\n"
      "      id: k1\n"
      "      userAccountId: u1\n"   // the camel-case name reads the same
      "      key_algorithm: RSA_2048\n"
      "    instance-service-account: yes\n"
      "    federation-id: fed\n"
      "    endpoint: api.example:443\n"
      "    federation-endpoint: auth.example\n"
      "    cloud-id: c\n"
      "    folder-id: 123\n"      // a number is taken as its text
      "    folder-name: f\n"
      "    organization-id: o\n"
      "    compute-default-zone: z\n"
      "    format: json\n"
      "    mqtt: m:8883\n"
      "    \"-\": sa1\n"
      "    fed-auth-browser-skip: true\n"
      "    no-browser: false\n"
      "  bare:\n");
  // The checks below dereference got, which holds a Profiles only on success, so a failure has to
  // end the test here.
  ASSERT_TRUE(got.ok()) << ErrorText(got.error());
  EXPECT_EQ(got->Current, "work");
  auto c = got->Conf("work");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->Token, "t");
  ASSERT_TRUE(c->UserAccountKey);
  EXPECT_EQ(c->UserAccountKey->GetUserAccountId(), "u1");
  // The text gives a user key only; the field for the other kind of key must stay unset.
  EXPECT_FALSE(c->ServiceAccountKey);
  // An unquoted yes counts as true, just as true itself does for fed-auth-browser-skip below.
  EXPECT_TRUE(c->InstanceServiceAccount);
  EXPECT_EQ(c->FolderID, "123");
  EXPECT_EQ(c->ImpersonateServiceAccountID, "sa1");
  EXPECT_EQ(c->MqttEndpoint, "m:8883");
  EXPECT_TRUE(c->FedAuthBrowserSkip);
  EXPECT_FALSE(c->NoBrowser);
  // A bare name is present but has no settings.
  EXPECT_TRUE(got->Contains("bare"));
  // Null from Conf does not tell an entry without value from a missing name; Contains does.
  EXPECT_EQ(got->Conf("bare"), nullptr);
  EXPECT_FALSE(got->Contains("missing"));
}

// What a profile holds secret is a secret of the run once the profile is
// read, in every profile of the file: its token, and the private half of
// its key; its other settings are not.
TEST(ParseProfilesTest, TheSecretsOfAProfileAreSecretsOfTheRunOnceRead) {
  // Secrets registered by texts that other tests parsed could hide words in the checks below.
  // Clearing first makes the result depend on this file alone.
  pkg::logutil::ForgetSecrets();
  // No "current" is given, so the active profile is "default", which the file lacks: both secrets
  // belong to profiles that are not the active one and must be registered all the same.
  auto got = ParseProfiles(
      "profiles:\n"
      "  work:\n"
      "    token: token-secret-1\n"
      "    folder-id: folder-plain-1\n"
      "  other:\n"
      "    service-account-key:\n"
      "      id: key-plain-1\n"
      "      private_key: private-secret-1\n");
  ASSERT_TRUE(got.ok()) << ErrorText(got.error());
  // Each secret gives way to a marker of its own and the blank between them stays. value_or turns
  // "nothing hidden" into an empty text, which fails the comparison.
  EXPECT_EQ(pkg::logutil::HideSecrets("token-secret-1 private-secret-1").value_or(""), "*** hidden *** *** hidden ***");
  // nullopt says that nothing in the text had to be hidden: the profile names, the folder and the
  // key's id were not registered.
  EXPECT_EQ(pkg::logutil::HideSecrets("work other folder-plain-1 key-plain-1"), std::nullopt);
  pkg::logutil::ForgetSecrets();
}

// Files of the shape the tool writes are read without the YAML parser; each
// must read as the parser reads it (a document marker in front sends a text
// to the parser), and one the parser refuses or reads otherwise must not be
// taken in the short way.
TEST(ParseProfilesTest, ReadsAsTheYAMLParserDoes) {
  using namespace std::string_literals;
  // The list holds no expected results, because only agreement between the two ways of reading
  // counts, for refused texts as well as accepted ones. In the last four the ':' stands 1024,
  // 1025, 1024 and 1025 characters after the key's start: blanks before it (1022 + 2) and both
  // quotes (1023 + 2) count too. The s suffix keeps the embedded NUL, and the blank in "\x01 b"
  // ends the hex escape, which would otherwise take in the b.
  const std::string texts[] = {
      "profiles:\n  default:\n    folder-id: demo-folder\n",
      "",
      "# only a comment\n",
      "profiles: {}\n",
      "current: work\nprofiles:\n  work: {}\n  bare:\n  other:\n    token: t1\n",
      "# the work profile\n\ncurrent: work   \nprofiles:\n\n  work:\n    # a comment\n    token : t2\n",
      "profiles:\n  a:\n    '-': sa1\n    token: 'it''s'\n    endpoint: \"api.example: 443\"\n  'b c': {}\n",
      "profiles:\n  a:\n    token: ~\n    folder-id: null\n    cloud-id: NULL\n    folder-name: 'null'\n",
      "profiles:\n  a:\n    no-browser: yes\n    fed-auth-browser-skip: 'on'\n    instance-service-account: True\n",
      "profiles:\n  a:\n    no-browser: \"true\"\n",
      "profiles:\n  a:\n    folder-id: 0123\n    cloud-id: 1e3\n    mqtt: m:8883\n    format: -json\n",
      "profiles:\n  a:\n    endpoint: https://api.example/v1 x\n    token: a  b\n",
      "profiles:\n  a:\n    token: abc\n      def\n",
      "profiles:\n  a:\n    token: a#b\n    folder-id: f # a comment\n",
      "profiles:\n  a:\n\ttoken: t\n",
      "profiles:\n  a:\n   token: t\n    folder-id: f\n",
      "profiles:\n  a:\n    token: t\n  folder-id: f\n",
      "profiles:\n- a\n",
      "profiles:\n  a:\n    token:t\n",
      "profiles:\n  a:\n    token: \"t\\u0041\"\n    folder-id: 'x\n      y'\n",
      "profiles:\n  a:\n    token: t\n    token: u\n",
      "profiles:\n  a:\n    service-account-key:\n      id: k1\n      key_algorithm: RSA_2048\n",
      "profiles:\n  ~:\n    token: t\n",
      "current: a\n---\ncurrent: b\n",
      // Every line break YAML knows ends a comment: what follows it is read.
      "# x\u2029current: other\nprofiles:\n  default:\n    folder-id: f1\n  other:\n    folder-id: f2\n",
      "current: a\nprofiles:\n  a:\n    # x\u2028    cloud-id: evil\n    folder-id: f1\n",
      "# x\u0085current: other\nprofiles: {}\n",
      // A comment holds no byte that a YAML text cannot hold.
      "# a\0b\nprofiles: {}\n"s,
      "# a\x01 b\nprofiles: {}\n",
      "# a\x7f\nprofiles: {}\n",
      "# a\xef\xbf\xbe\nprofiles: {}\n",
      "# a\xff\nprofiles: {}\n",
      // A key's ':' must stand within 1024 characters of where it starts.
      "profiles:\n  " + std::string(1024, 'p') + ": {}\n",
      "profiles:\n  " + std::string(1025, 'p') + ": {}\n",
      "profiles:\n  " + std::string(1022, 'p') + "  : {}\n",
      "profiles:\n  '" + std::string(1023, 'p') + "': {}\n",
  };
  for (const std::string& text : texts) {
    auto got = ParseProfiles(text);
    // The marker moves each line of the text down by one, so error positions differ between the
    // two results; that is why success is compared below and the error texts are only printed.
    auto parsed = ParseProfiles("---\n" + text);
    ASSERT_EQ(got.ok(), parsed.ok()) << text << ErrorText(got.error()) << ErrorText(parsed.error());
    // Since both results agree on success, got being ok allows dereferencing parsed too. The
    // encoded text serves as the comparison because it keeps a bare name (null) and an empty
    // profile ({}) apart.
    if (got.ok()) EXPECT_EQ(*EncodeProfiles(*got), *EncodeProfiles(*parsed)) << text;
  }
}

TEST(ParseProfilesTest, EmptyFileAndNoCurrent) {
  auto empty = ParseProfiles("");
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->All.empty());
  auto only = ParseProfiles("profiles:\n  a: {}\n");
  ASSERT_TRUE(only.ok());
  // The fallback to "default" does not depend on such a profile being there: this file holds only
  // "a".
  EXPECT_EQ(only->CurrentProfile(), "default");
}

TEST(EncodeProfilesTest, BlockStyleInFieldOrderAndRoundTrip) {
  Profiles p = NewProfiles();
  EXPECT_EQ(*EncodeProfiles(p), "profiles: {}\n");
  EXPECT_EQ(EncodeConfig(Config{}), "{}\n");
  // A null pointer stands for a name without value and is written as null, while a profile made by
  // Create comes out as {}, as "a" does further down.
  p.All["bare"] = nullptr;
  EXPECT_EQ(*EncodeProfiles(p), "profiles:\n    bare: null\n");
  p.Delete("bare");
  p.Current = "b";
  // b points at the stored settings, so what is set through it becomes part of p without storing
  // it again. The settings are assigned in nearly the reverse of the expected order, which shows
  // that the order in the YAML does not come from the assignments.
  auto b = p.Create("b");
  b->NoBrowser = true;
  b->ImpersonateServiceAccountID = "sa";
  b->FolderID = "f";
  b->Token = "t";
  // The time is 11045 seconds past a UTC midnight, that is 3 * 3600 + 4 * 60 + 5, which gives
  // 03:04:05Z. The public key ends in one line break, which a "|" block keeps on reading.
  b->ServiceAccountKey = sdk::iamkey::Key{.id = "k",
                                          .subject = sdk::iamkey::SubjectKind::kServiceAccount,
                                          .subject_id = "s",
                                          // 2024-01-02T03:04:05Z
                                          .created_at = sdk::iamkey::KeyTime{.seconds = 1704164645},
                                          .key_algorithm = sdk::iamkey::kRsa2048,
                                          .public_key = "-----BEGIN-----\nA\n-----END-----\n",
                                          .private_key = "P"};
  // Created after "b" yet written before it: profiles come out in the map's key order.
  p.Create("a");
  std::string yaml = *EncodeProfiles(p);
  // Indentation is four spaces a level. The subject kind chooses the member name, so subject_id
  // appears as service_account_id. The time is quoted because without quotes it has the form of a
  // YAML timestamp.
  EXPECT_EQ(yaml,
            "current: b\n"
            "profiles:\n"
            "    a: {}\n"
            "    b:\n"
            "        token: t\n"
            "        service-account-key:\n"
            "            id: k\n"
            "            service_account_id: s\n"
            "            created_at: \"2024-01-02T03:04:05Z\"\n"
            "            key_algorithm: RSA_2048\n"
            "            public_key: |\n"
            "                -----BEGIN-----\n"
            "                A\n"
            "                -----END-----\n"
            "            private_key: P\n"
            "        folder-id: f\n"
            "        '-': sa\n"
            "        no-browser: true\n");
  auto back = ParseProfiles(yaml);
  ASSERT_TRUE(back.ok()) << ErrorText(back.error());
  // Both sides are dereferenced to compare settings by value; back holds objects of its own, so
  // the pointers would differ.
  EXPECT_EQ(*back->Conf("b"), *b);
  // Writing again what was read must not change a byte, which also covers "current" and the empty
  // profile "a".
  EXPECT_EQ(*EncodeProfiles(*back), yaml);
}

// What is not UTF-8 would be written as binary that reads back as its base64
// text: refused, a setting named by its key and never shown.
TEST(EncodeProfilesTest, TextThatIsNotUTF8IsRefused) {
  // change spoils one spot of an otherwise valid Profiles, and error is the whole refusal expected
  // for it.
  struct Case {
    const char* name;
    std::function<void(Profiles&)> change;
    std::string error;
  };
  // The bytes 0xff and 0xfe occur nowhere in UTF-8, so one of them is enough. In the expected
  // texts "\\xfe" is four printable characters: a name is shown with the byte escaped, whereas for
  // a setting only its key and its profile appear.
  const Case cases[] = {
      {"a setting", [](Profiles& p) { p.Conf("a")->Token = "t\xff"; },
       "value of property 'token' of profile 'a' is not valid UTF-8"},
      {"a profile's name", [](Profiles& p) { p.Create("b\xfe"); },
       "invalid profile name 'b\\xfe': it is not valid UTF-8"},
      {"the current profile", [](Profiles& p) { p.Current = "c\xfe"; },
       "invalid profile name 'c\\xfe': it is not valid UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Profiles p = NewProfiles();
    // The profile must exist before change runs: the first case writes through Conf("a"), which
    // would be null for a missing name.
    p.Create("a")->FolderID = "folder-1";
    c.change(p);
    auto encoded = EncodeProfiles(p);
    // An encoding that succeeds ends the test here and prints the YAML, as there would be no error
    // to compare.
    ASSERT_FALSE(encoded.ok()) << *encoded;
    EXPECT_EQ(ErrorText(encoded.error()), c.error);
  }
}

TEST(ProfilesTest, CreateReplacesDeleteIgnoresMissingListSorts) {
  Profiles p = NewProfiles();
  p.Create("b")->Token = "x";
  p.Create("B");
  p.Create("a");
  // This Create puts new, empty settings in place of the old ones, so the token "x" is gone both
  // from the returned object and from what Conf finds.
  EXPECT_EQ(p.Create("b")->Token, "");
  EXPECT_EQ(p.Conf("b")->Token, "");
  p.Delete("missing");
  // Bytes decide the order, not the alphabet: 'B' is 0x42 and sorts before 'a', 0x61. Deleting an
  // unknown name has left the three entries alone.
  EXPECT_EQ(p.List(), (std::vector<std::string>{"B", "a", "b"}));
}

TEST(ProfileNameTest, NamesThatLeaveTheirDirectoryOrTakeACacheFilesNeighbourAreRefused) {
  // The last three would collide with the lock and temporary files of a profile "x". Their near
  // misses are accepted below: "x.lock" lacks the leading dot, and ".x.tmp-a1" has two characters
  // after the dash where the refused name has six.
  for (const char* bad : {"", "a/b", "/etc", ".", "..", "../x", ".x.lock", ".x.tmp", ".x.tmp-a1B2c3"}) {
    auto err = ValidateProfileName(bad);
    ASSERT_TRUE(err) << bad;
    EXPECT_NE(framework::clierrors::ExtractMessages(err)[0].find("invalid profile name '"), std::string::npos);
    // Building the path has to refuse the same names: "../x", for one, would lead out of the
    // credentials directory.
    EXPECT_FALSE(GetCredentialsFilePath("/home/u/.config/c/config.yaml", bad).ok()) << bad;
  }
  // Dots matter only when they make up the whole name "." or ".."; "a..b" and "..." are ordinary
  // file names.
  for (const char* good : {"default", "Bad_Name", "a.b", "prod-1", "a..b", ".hidden", "...", "x.lock", ".x.tmp-a1"}) {
    EXPECT_FALSE(ValidateProfileName(good)) << good;
  }
  auto path = GetCredentialsFilePath("/home/u/.config/c/config.yaml", "default");
  ASSERT_TRUE(path.ok());
  // The last part of the path, config.yaml, is replaced by credentials/ and the profile's name;
  // the directory before it stays.
  EXPECT_EQ(*path, "/home/u/.config/c/credentials/default");
}

}  // namespace
}  // namespace cli::config
