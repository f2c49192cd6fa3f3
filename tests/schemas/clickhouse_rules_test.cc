// The rules and masks of the managed ClickHouse schemas: the rule forms these
// schemas use that others do not (a required message and a required number
// with a bound, a plain lower bound where 0 fails, required enumerations with
// their range, a double range that NaN passes, two exactly-one oneofs whose
// gate looks at option names, the two page-size bounds), deep paths, and the
// passwords masked wherever a reply, a request or an operation carries them.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "pkg/logutil/hide_message.h"
#include "tests/support/rule_cases.h"
#include "zarvok/cloud/mdb/clickhouse/v1/cluster_service.pb.h"
#include "zarvok/cloud/mdb/clickhouse/v1/database_service.pb.h"
#include "zarvok/cloud/mdb/clickhouse/v1/format_schema_service.pb.h"
#include "zarvok/cloud/mdb/clickhouse/v1/ml_model_service.pb.h"
#include "zarvok/cloud/mdb/clickhouse/v1/user_service.pb.h"
#include "zarvok/cloud/mdb/clickhouse/v1/versions_service.pb.h"
#include "zarvok/cloud/operation/operation.pb.h"

namespace {

namespace ch = zarvok::cloud::mdb::clickhouse::v1;
namespace chc = zarvok::cloud::mdb::clickhouse::v1::config;
using Dictionary = chc::ClickhouseConfig::ExternalDictionary;
using oru::testing::MakeRow;

// The text the mask tests expect in place of a secret that was set. A password that was empty
// stays empty instead of turning into this text, which ExpectMasked checks on the second MySQL
// replica.
constexpr char kHidden[] = "*** hidden ***";

// A dictionary that breaks no rule: a flat layout, one column, a fixed
// lifetime and an HTTP source.
Dictionary GoodDictionary(const std::string& name) {
  // Each part set here answers one of the five violations an empty dictionary gives: name,
  // structure, layout, lifetime and source. A case starts from this dictionary and breaks one
  // thing, so a violation it reports comes from its own change.
  Dictionary d;
  d.set_name(name);
  auto* column = d.mutable_structure()->add_attributes();
  column->set_name("value");
  column->set_type("String");
  d.mutable_layout()->set_type(Dictionary::Layout::FLAT);
  // This picks the fixed option of the lifetime oneof. A case that calls mutable_lifetime_range()
  // switches the oneof, and the 300 is gone.
  d.set_fixed_lifetime(300);
  // The source is a oneof as well: a later mutable_mysql_source() or mutable_postgresql_source()
  // drops this HTTP source and still leaves exactly one option held.
  d.mutable_http_source()->set_url("https://example.com/data.csv");
  d.mutable_http_source()->set_format("CSV");
  return d;
}

// Each row holds a label, a message, the violations expected of it and, in some rows, a fourth
// list with the field paths of an update mask. An empty third list means that the message passes.
TEST(ClickhouseRules, TheFormsOfTheseSchemas) {
  const std::string key_pattern = "Field does not match the pattern /[a-z][-_0-9a-z]*/";
  const std::string value_pattern = "Field does not match the pattern /[-_0-9a-z]*/";
  const std::string name_pattern = "Field does not match the pattern /[a-zA-Z0-9_-]*/";
  const std::string one_of = "One of the options must be selected";
  // Builds a row around a good dictionary and then applies the change. The change is captured by
  // value, because the inner lambda may run after this helper has returned and its parameter is
  // gone.
  auto dictionary = [](std::function<void(Dictionary&)> change) {
    return MakeRow<ch::CreateClusterExternalDictionaryRequest>([change](auto& r) {
      r.set_cluster_id("cluster-1");
      *r.mutable_external_dictionary() = GoodDictionary("dict-1");
      change(*r.mutable_external_dictionary());
    });
  };
  // Sets just the cluster id, which is enough for an update to pass, as the row with an empty
  // change shows. What a labels or window row reports is therefore due to its own change.
  auto update = [](std::function<void(ch::UpdateClusterRequest&)> change) {
    return MakeRow<ch::UpdateClusterRequest>([change](auto& r) {
      r.set_cluster_id("cluster-1");
      change(r);
    });
  };
  oru::testing::RunRuleCases({
      {"a good dictionary passes", dictionary([](Dictionary&) {}), {}},
      {"an empty dictionary: five violations, the oneofs last",
       MakeRow<ch::CreateClusterExternalDictionaryRequest>([](auto& r) {
         r.set_cluster_id("cluster-1");
         // Calling the mutable accessor marks the dictionary as present although nothing in it is
         // set, so the rules inside it run. The next row leaves it absent, and then neither its
         // fields nor the dictionary itself is reported.
         r.mutable_external_dictionary();
       }),
       {"external_dictionary.name: Field is required", "external_dictionary.structure: Field is required",
        "external_dictionary.layout: Field is required", "external_dictionary.lifetime: " + one_of,
        "external_dictionary.source: " + one_of}},
      {"no dictionary at all passes the create request",
       MakeRow<ch::CreateClusterExternalDictionaryRequest>([](auto& r) { r.set_cluster_id("cluster-1"); }), {}},
      {"a fixed lifetime of 0 is held; a range with min above max passes", dictionary([](Dictionary& d) {
         d.set_fixed_lifetime(0);
         // No rule compares the two ends of the range, so a min of 10 with a max of 1 gives no
         // violation.
         d.mutable_lifetime_range()->set_min(10);
         d.mutable_lifetime_range()->set_max(1);
       }),
       {}},
      {"a replica's priority 0 is required and must be above 0; -5 only the bound", dictionary([](Dictionary& d) {
         auto* mysql = d.mutable_mysql_source();
         mysql->set_db("db");
         mysql->set_table("t");
         // The priority stays unset and reads as 0, which breaks two rules at once: required, and
         // greater than 0. The second replica's -5 counts as set, so just the bound is reported
         // for replicas[1].
         mysql->add_replicas()->set_host("replica-1");
         auto* second = mysql->add_replicas();
         second->set_host("replica-2");
         second->set_priority(-5);
       }),
       {"external_dictionary.mysql_source.replicas[0].priority: Field is required",
        "external_dictionary.mysql_source.replicas[0].priority: Value must be greater than 0",
        "external_dictionary.mysql_source.replicas[1].priority: Value must be greater than 0"}},
      {"a MySQL source without replicas, and ports out of range", dictionary([](Dictionary& d) {
         auto* mysql = d.mutable_mysql_source();
         mysql->set_db("db");
         mysql->set_table("t");
         // The first value past the inclusive end of 65535. Leaving out the replicas breaks a
         // separate rule on the number of elements, so the two violations come together.
         mysql->set_port(65536);
         mysql->set_password("unused");
       }),
       {"external_dictionary.mysql_source.port: Value must be in the range of 0 to 65535",
        "external_dictionary.mysql_source.replicas: Number of elements must be greater than 0"}},
      {"a PostgreSQL source: one empty host passes, any SSL mode too", dictionary([](Dictionary& d) {
         auto* pg = d.mutable_postgresql_source();
         pg->set_db("db");
         pg->set_table("t");
         pg->set_user("reader");
         // The list needs at least one element, and an empty string counts as one, since no rule
         // looks at the text of a host here.
         pg->add_hosts("");
         // Generated enums can carry numbers that have no name. The SSL mode has no range rule, so
         // 42 passes, unlike the layout type in the rows below.
         pg->set_ssl_mode(static_cast<Dictionary::PostgresqlSource::SslMode>(42));
       }),
       {}},
      {"a layout type of 0 is only required", dictionary([](Dictionary& d) { d.mutable_layout()->set_type({}); }),
       {"external_dictionary.layout.type: Field is required"}},
      {"a layout type of 7 is only out of range", dictionary([](Dictionary& d) {
         // A value other than 0 satisfies the required rule, so an unknown 7 is reported by the
         // enum range alone. A type of 0 in the row above is the reverse: required fails and the
         // range does not.
         d.mutable_layout()->set_type(static_cast<Dictionary::Layout::Type>(7));
       }),
       {"external_dictionary.layout.type: Invalid enum value"}},
      {"a layout type of -1 too", dictionary([](Dictionary& d) {
         d.mutable_layout()->set_type(static_cast<Dictionary::Layout::Type>(-1));
       }),
       {"external_dictionary.layout.type: Invalid enum value"}},
      {"a composite key still needs columns", dictionary([](Dictionary& d) {
         // An empty key is present, so its own rule on columns applies. Clearing the attributes
         // removes the one column GoodDictionary added, which breaks the same rule on the
         // structure itself. The key's violation is listed before the structure's.
         d.mutable_structure()->mutable_key();
         d.mutable_structure()->clear_attributes();
       }),
       {"external_dictionary.structure.key.attributes: Number of elements must be greater than 0",
        "external_dictionary.structure.attributes: Number of elements must be greater than 0"}},
      {"a mask naming only the name skips everything else",
       MakeRow<ch::CreateClusterExternalDictionaryRequest>([](auto& r) { r.mutable_external_dictionary(); }),
       {"external_dictionary.name: Field is required"},
       {"external_dictionary.name"}},
      {"a mask naming the option not held", dictionary([](Dictionary& d) {
         // The range replaces the fixed lifetime of 300, so the oneof does hold an option. The
         // mask names fixed_lifetime, which is not the one held, and the violation is expected all
         // the same. Naming the oneof itself, as in the next row, does not trigger the check.
         d.mutable_lifetime_range()->set_min(1);
       }),
       {"external_dictionary.lifetime: " + one_of},
       {"external_dictionary.fixed_lifetime"}},
      {"a mask naming a oneof itself skips its check",
       MakeRow<ch::CreateClusterExternalDictionaryRequest>([](auto& r) { r.mutable_external_dictionary(); }), {},
       {"external_dictionary.lifetime", "external_dictionary.source"}},

      {"settings: a set without effective settings, under a cluster",
       MakeRow<ch::ListClustersResponse>([](auto& r) {
         // The chain creates each message on its way down to user_config, so the settings set
         // exists while its effective_config does not. The expected path shows that the rules are
         // followed through the list and four nested messages.
         r.add_clusters()->mutable_config()->mutable_clickhouse()->mutable_config()->mutable_user_config();
       }),
       {"clusters[0].config.clickhouse.config.effective_config: Field is required"}},
      {"settings: a compression rule without its smallest part size; level -1",
       MakeRow<chc::ClickhouseConfig>([](auto& c) {
         // 1 is the smallest size that passes. The second rule leaves the size at 0 and breaks the
         // lower bound without a separate "Field is required", as this field has a bound but no
         // required rule.
         c.add_compression()->set_min_part_size(1);
         auto* second = c.add_compression();
         // The level is a wrapper message, so an absent one can be told from a 0. The first rule
         // has no level and reports nothing; here -1 is present and falls below 0.
         second->mutable_level()->set_value(-1);
       }),
       {"compression[1].min_part_size: Value must be greater than or equal to 1",
        "compression[1].level: Value must be greater than or equal to 0"}},
      {"settings: deep in a rollup and a topic, nested first, then the values",
       MakeRow<chc::ClickhouseConfig>([](auto& c) {
         auto* rollup = c.add_graphite_rollup();
         rollup->set_name("rollup-1");
         rollup->add_patterns()->set_function("avg");
         // A valid first pattern, so that the failing one sits at index 1 and the expected path
         // proves that indexes are counted per list.
         rollup->mutable_patterns(0)->add_retention()->set_precision(60);
         auto* pattern = rollup->add_patterns();
         pattern->set_function("max");
         // Indexes 0 and 1 get a precision of 60 and index 2 gets 0, so the one violation is at
         // patterns[1].retention[2].
         for (int i = 0; i < 3; ++i) pattern->add_retention()->set_precision(i < 2 ? 60 : 0);
         auto* topic = c.add_kafka_topics();
         topic->set_name("events");
         // Empty settings are enough for the required rule, which asks for presence and not for
         // content.
         topic->mutable_settings();
         c.add_kafka_topics()->set_name("audit");
         c.mutable_kafka_topics(1)->mutable_settings()->mutable_session_timeout_ms()->set_value(-1);
         // A third topic with neither name nor settings gives two required violations, both at
         // kafka_topics[2].
         c.add_kafka_topics();
         // One below the smallest accepted value of 10. It is set after the topics and is also
         // listed after them, behind the violations from nested messages.
         c.mutable_max_connections()->set_value(9);
         // The same -1 is put in two retention sizes, but the expected list names the session log
         // alone: the query log's size has no lower bound that -1 would break.
         c.mutable_query_log_retention_size()->set_value(-1);
         c.mutable_session_log_retention_size()->set_value(-1);
       }),
       {"graphite_rollup[0].patterns[1].retention[2].precision: Value must be greater than 0",
        "kafka_topics[1].settings.session_timeout_ms: Value must be greater than or equal to 0",
        "kafka_topics[2].name: Field is required", "kafka_topics[2].settings: Field is required",
        "max_connections: Value must be greater than or equal to 10",
        "session_log_retention_size: Value must be greater than or equal to 0"}},

      {"a move factor of NaN, 0 and 1 pass", MakeRow<ch::ConfigSpec>([](auto& s) {
         // Comparisons of NaN with < and > are all false, so a check that looks for a value below
         // 0 or above 1 finds nothing to report. Rewriting such a check as "not within 0 to 1"
         // would make this row fail.
         s.mutable_cloud_storage()->mutable_move_factor()->set_value(std::numeric_limits<double>::quiet_NaN());
       }),
       {}},
      {"a move factor of 1.5 does not", MakeRow<ch::ConfigSpec>([](auto& s) {
         s.mutable_cloud_storage()->mutable_move_factor()->set_value(1.5);
       }),
       {"cloud_storage.move_factor: Value must be in the range of 0 to 1"}},

      {"an empty creation request: eight violations in field order", MakeRow<ch::CreateClusterRequest>([](auto&) {}),
       {"folder_id: Field is required", "name: Field is required", "environment: Field is required",
        "config_spec: Field is required", "database_specs: Number of elements must be greater than 0",
        "user_specs: Number of elements must be greater than 0",
        "host_specs: Number of elements must be greater than 0", "network_id: Field is required"}},
      {"a host of type 0 under a restore request", MakeRow<ch::RestoreClusterRequest>([](auto& r) {
         r.set_backup_id("backup-1");
         r.set_name("restored");
         r.set_environment(ch::Cluster::PRODUCTION);
         // Presence is all that the creation and restore requests require of the config spec, so
         // an empty one will do. The fields around it are filled in to leave the host as the sole
         // source of a violation.
         r.mutable_config_spec();
         r.set_network_id("network-1");
         // The added host is empty and its type reads as 0. The path carries the host's index,
         // host_specs[0].
         r.add_host_specs();
       }),
       {"host_specs[0].type: Field is required"}},
      {"labels: a capital key, a capital value", update([](auto& r) { (*r.mutable_labels())["Env"] = "Prod"; }),
       {"labels[Env]: " + key_pattern, "labels: " + value_pattern}},
      {"labels: an empty key fails its pattern at the map, an empty value passes",
       update([](auto& r) { (*r.mutable_labels())[""] = ""; }), {"labels: " + key_pattern}},
      {"a window without a policy", update([](auto& r) { r.mutable_maintenance_window(); }),
       {"maintenance_window.policy: " + one_of}},
      {"an update with an empty mask and only its id passes", update([](auto&) {}), {}},

      {"log service type 0 is required", MakeRow<ch::StreamClusterLogsRequest>([](auto& r) {
         r.set_cluster_id("cluster-1");
       }),
       {"service_type: Field is required"}},
      {"log service type 2 is out of range", MakeRow<ch::ListClusterLogsRequest>([](auto& r) {
         r.set_cluster_id("cluster-1");
         // Not 0, so the required rule is met, and past the known values, so the enum range
         // reports it.
         r.set_service_type(static_cast<ch::ListClusterLogsRequest::ServiceType>(2));
         // A negative page size is not reported for this request, while the versions and shards
         // requests below reject the same -1. The two kinds of page-size bound must not be merged.
         r.set_page_size(-1);
       }),
       {"service_type: Invalid enum value"}},
      {"versions page from 0: -1 fails", MakeRow<ch::ListVersionsRequest>([](auto& r) { r.set_page_size(-1); }),
       {"page_size: Value must be in the range of 0 to 1000"}},
      {"shards page from 0 too", MakeRow<ch::ListClusterShardsRequest>([](auto& r) {
         r.set_cluster_id("cluster-1");
         r.set_page_size(-1);
       }),
       {"page_size: Value must be in the range of 0 to 1000"}},
      {"databases page: only the upper bound", MakeRow<ch::ListDatabasesRequest>([](auto& r) {
         r.set_cluster_id("cluster-1");
         // One past the limit. The wording differs from the rows above because this request has a
         // plain upper bound and no range starting at 0.
         r.set_page_size(1001);
       }),
       {"page_size: Value must be less than or equal to 1000"}},
      {"a shard name: empty is only required", MakeRow<ch::GetClusterShardRequest>([](auto& r) {
         // The unset name breaks the required rule alone. An empty string matches a pattern that
         // ends in "*", so no pattern violation joins it.
         r.set_cluster_id("cluster-1");
       }),
       {"shard_name: Field is required"}},
      {"a shard group name of 64 characters with a space", MakeRow<ch::DeleteClusterShardGroupRequest>([](auto& r) {
         r.set_cluster_id("cluster-1");
         // 63 letters and a space make 64 characters, one too many, and the space is outside the
         // allowed set. Both violations are expected, so a failed length check does not stop the
         // pattern check.
         r.set_shard_group_name(std::string(63, 'g') + " ");
       }),
       {"shard_group_name: Length must be less than or equal to 63", "shard_group_name: " + name_pattern}},
      {"host names: 253 and 353 characters", MakeRow<ch::DeleteClusterHostsRequest>([](auto& r) {
         r.set_cluster_id("cluster-1");
         // An empty host name passes and moves the one that is too long to index 1, which the
         // expected path has to show.
         r.add_host_names("");
         r.add_host_names(std::string(254, 'h'));
       }),
       {"host_names[1]: Length must be less than or equal to 253"}},
      {"a restart takes 353", MakeRow<ch::RestartClusterHostsRequest>([](auto& r) {
         r.set_cluster_id("cluster-1");
         // 353 characters are accepted here and 354 are not, while deleting hosts stops at 253.
         // The limit belongs to the request, not to host names in general.
         r.add_host_names(std::string(353, 'h'));
         r.add_host_names(std::string(354, 'h'));
       }),
       {"host_names[1]: Length must be less than or equal to 353"}},

      {"a user spec: empty name, short password, a quota below its bound", MakeRow<ch::UserSpec>([](auto& u) {
         // Five characters against a minimum of 8. The name is left unset and fails twice: it is
         // required, and its pattern wants at least one character, unlike the shard name's
         // pattern, which an empty string matches.
         u.set_password("short");
         // One below the bound of 1000. The quota is set before the settings, yet its violation is
         // expected last, so the order does not follow the order of the setters.
         u.add_quotas()->mutable_interval_duration()->set_value(999);
         u.mutable_settings()->mutable_readonly()->set_value(3);
         // A wrapper holding 0 is present, so the rule of being greater than 0 applies to it.
         // Timeouts that are not set at all are not reported.
         u.mutable_settings()->mutable_connect_timeout_with_failover()->set_value(0);
         u.mutable_settings()->mutable_receive_timeout()->set_value(0);
       }),
       {"name: Field is required", "name: Field does not match the pattern /[a-zA-Z0-9_][a-zA-Z0-9_-]*/",
        "password: Length must be in the range of 8 to 128", "settings.readonly: Value must be in the range of 0 to 2",
        "settings.connect_timeout_with_failover: Value must be greater than 0",
        "settings.receive_timeout: Value must be greater than 0",
        "quotas[0].interval_duration: Value must be greater than or equal to 1000"}},
      {"an update of settings alone breaks the password rule", MakeRow<ch::UpdateUserRequest>([](auto& r) {
         r.set_cluster_id("cluster-1");
         r.set_user_name("alice");
         // The password is never set, and its empty text of length 0 fails the range of 8 to 128.
         // So an update without a mask has to carry a password even if it is about settings.
         r.mutable_settings()->mutable_max_threads()->set_value(0);
         r.mutable_settings()->mutable_connect_timeout()->set_value(0);
       }),
       {"password: Length must be in the range of 8 to 128", "settings.connect_timeout: Value must be greater than 0",
        "settings.max_threads: Value must be greater than 0"}},
      {"unless the mask leaves the password out", MakeRow<ch::UpdateUserRequest>([](auto& r) {
         // The ids and the password are missing here and the connect timeout is 0 as well, but the
         // mask names settings.max_threads, and that is the one violation expected.
         r.mutable_settings()->mutable_max_threads()->set_value(0);
         r.mutable_settings()->mutable_connect_timeout()->set_value(0);
       }),
       {"settings.max_threads: Value must be greater than 0"},
       {"settings.max_threads"}},
      {"a user name with a hyphen fails in the user service", MakeRow<ch::GetUserRequest>([](auto& r) {
         r.set_cluster_id("cluster-1");
         // The pattern for user names in this request has no hyphen. A user spec allows one after
         // the first character, so the same name would match the pattern there.
         r.set_user_name("read-only");
       }),
       {"user_name: Field does not match the pattern /[a-zA-Z0-9_]*/"}},
      {"a model type of 2 is out of range", MakeRow<ch::CreateMlModelRequest>([](auto& r) {
         r.set_cluster_id("cluster-1");
         r.set_ml_model_name("model-1");
         r.set_type(static_cast<ch::MlModelType>(2));
         r.set_uri("https://example.com/model.bin");
       }),
       {"type: Invalid enum value"}},
      {"where a format schema type of 2 passes", MakeRow<ch::CreateFormatSchemaRequest>([](auto& r) {
         r.set_cluster_id("cluster-1");
         r.set_format_schema_name("schema-1");
         // The schema type accepts the value 2 that the model type in the row above rejects, so
         // the two enum ranges cannot share one bound.
         r.set_type(ch::FORMAT_SCHEMA_TYPE_CAPNPROTO);
         r.set_uri("https://example.com/schema.capnp");
       }),
       {}},
  });
}

// Every kind of secret these schemas hold, three times over in one reply.
ch::Cluster ClusterWithSecrets() {
  ch::Cluster cluster;
  cluster.set_id("cluster-1");
  auto* set = cluster.mutable_config()->mutable_clickhouse()->mutable_config();
  // The three sets get identical contents, so ExpectMasked can run the same checks on each, and a
  // set that masking missed shows up. The five dictionaries are read back there by index, so their
  // order here matters.
  for (chc::ClickhouseConfig* c : {set->mutable_effective_config(), set->mutable_user_config(),
                                   set->mutable_default_config()}) {
    c->set_geobase_uri("https://storage.example.com/geobase.tar.gz");
    Dictionary* mysql = c->add_dictionaries();
    *mysql = GoodDictionary("from-mysql");
    // Switches the source from HTTP to MySQL. It has to follow the assignment of the good
    // dictionary, which replaces the whole message and would wipe the secrets.
    auto* source = mysql->mutable_mysql_source();
    source->set_user("reader");
    source->set_password("mysql-secret");
    source->add_replicas()->set_password("replica-secret");
    // A replica without a password, to show that masking does not write the hidden text into an
    // empty field.
    source->add_replicas()->set_host("replica-2");
    // A dictionary that holds no password; after masking it has to be the same byte for byte.
    Dictionary* http = c->add_dictionaries();
    *http = GoodDictionary("from-http");
    *c->add_dictionaries()->mutable_clickhouse_source() = [] {
      Dictionary::ClickhouseSource s;
      s.set_host("ch-1");
      s.set_password("clickhouse-secret");
      return s;
    }();
    c->add_dictionaries()->mutable_mongodb_source()->set_password("mongodb-secret");
    c->add_dictionaries()->mutable_postgresql_source()->set_password("postgresql-secret");
    c->mutable_kafka()->set_sasl_username("kafka-user");
    c->mutable_kafka()->set_sasl_password("kafka-secret");
    // A topic without settings, to catch masking that creates the settings message while looking
    // for a password inside it.
    c->add_kafka_topics()->set_name("no-settings");
    auto* topic = c->add_kafka_topics();
    topic->set_name("events");
    topic->mutable_settings()->set_sasl_password("topic-secret");
    c->mutable_rabbitmq()->set_username("rabbit");
    c->mutable_rabbitmq()->set_password("rabbitmq-secret");
    c->mutable_rabbitmq()->set_vhost("/");
  }
  return cluster;
}

// What masking leaves of the secrets of ClusterWithSecrets, set by set.
void ExpectMasked(const ch::Cluster& cluster) {
  const auto& set = cluster.config().clickhouse().config();
  for (const chc::ClickhouseConfig* c : {&set.effective_config(), &set.user_config(), &set.default_config()}) {
    // An ASSERT ends this function on a mismatch, so the reads at indexes 0 to 4 below never go
    // past the end of the list.
    ASSERT_EQ(c->dictionaries_size(), 5);
    const auto& mysql = c->dictionaries(0).mysql_source();
    EXPECT_EQ(mysql.password(), kHidden);
    EXPECT_EQ(mysql.replicas(0).password(), kHidden);
    EXPECT_EQ(mysql.replicas(1).password(), "");
    EXPECT_EQ(mysql.user(), "reader");
    EXPECT_EQ(mysql.replicas(1).host(), "replica-2");
    // Comparing the serialized forms covers all the fields at once, including those the other
    // checks do not name.
    EXPECT_EQ(c->dictionaries(1).SerializeAsString(), GoodDictionary("from-http").SerializeAsString());
    EXPECT_EQ(c->dictionaries(2).clickhouse_source().password(), kHidden);
    EXPECT_EQ(c->dictionaries(2).clickhouse_source().host(), "ch-1");
    EXPECT_EQ(c->dictionaries(3).mongodb_source().password(), kHidden);
    EXPECT_EQ(c->dictionaries(4).postgresql_source().password(), kHidden);
    EXPECT_EQ(c->kafka().sasl_password(), kHidden);
    EXPECT_EQ(c->kafka().sasl_username(), "kafka-user");
    EXPECT_FALSE(c->kafka_topics(0).has_settings());
    EXPECT_EQ(c->kafka_topics(1).settings().sasl_password(), kHidden);
    EXPECT_EQ(c->rabbitmq().password(), kHidden);
    EXPECT_EQ(c->rabbitmq().username(), "rabbit");
    EXPECT_EQ(c->rabbitmq().vhost(), "/");
    EXPECT_EQ(c->geobase_uri(), "https://storage.example.com/geobase.tar.gz");
  }
}

TEST(ClickhouseMasks, EveryPasswordOfAClusterReply) {
  ch::Cluster cluster = ClusterWithSecrets();
  // Masking changes the message in place, so the checks that follow read the same object that was
  // passed in.
  EXPECT_TRUE(pkg::logutil::HideSensitive(&cluster));
  ExpectMasked(cluster);

  // The same through a list, and a shard's settings.
  ch::ListClustersResponse list;
  *list.add_clusters() = ClusterWithSecrets();
  // An ordinary field beside the clusters. It is called a token but is expected to survive, as it
  // is no password.
  list.set_next_page_token("next");
  pkg::logutil::HideSensitive(&list);
  ExpectMasked(list.clusters(0));
  EXPECT_EQ(list.next_page_token(), "next");
  ch::ListClusterShardsResponse shards;
  *shards.add_shards()->mutable_config()->mutable_clickhouse()->mutable_config() =
      ClusterWithSecrets().config().clickhouse().config();
  pkg::logutil::HideSensitive(&shards);
  EXPECT_EQ(shards.shards(0).config().clickhouse().config().user_config().rabbitmq().password(), kHidden);

  // A cluster without settings has nothing to change.
  ch::Cluster bare;
  bare.set_name("bare");
  // Taken before masking, so that the comparison also catches a nested message that was created
  // empty by the walk.
  const std::string before = bare.SerializeAsString();
  pkg::logutil::HideSensitive(&bare);
  EXPECT_EQ(bare.SerializeAsString(), before);
}

TEST(ClickhouseMasks, PasswordsOfTheRequests) {
  ch::CreateClusterRequest create;
  create.set_name("cluster-1");
  // This password sits directly in the config spec, while the Kafka one set next lies three
  // messages deeper. One call has to reach both.
  create.mutable_config_spec()->set_admin_password("admin-secret");
  create.mutable_config_spec()->mutable_clickhouse()->mutable_config()->mutable_kafka()->set_sasl_password("kafka");
  create.add_user_specs()->set_password("user-secret");
  // The second user has no password, which checks that list elements are treated one by one and
  // that an empty password stays empty.
  create.add_user_specs()->set_name("no-password");
  create.add_database_specs()->set_name("db1");
  create.add_host_specs()->set_zone_id("zone-a");
  pkg::logutil::HideSensitive(&create);
  EXPECT_EQ(create.config_spec().admin_password(), kHidden);
  EXPECT_EQ(create.config_spec().clickhouse().config().kafka().sasl_password(), kHidden);
  EXPECT_EQ(create.user_specs(0).password(), kHidden);
  EXPECT_EQ(create.user_specs(1).password(), "");
  EXPECT_EQ(create.user_specs(1).name(), "no-password");
  EXPECT_EQ(create.database_specs(0).name(), "db1");
  EXPECT_EQ(create.host_specs(0).zone_id(), "zone-a");

  ch::UpdateUserRequest update_user;
  update_user.set_user_name("alice");
  update_user.set_password("new-secret");
  pkg::logutil::HideSensitive(&update_user);
  EXPECT_EQ(update_user.password(), kHidden);
  EXPECT_EQ(update_user.user_name(), "alice");

  ch::AddClusterShardRequest shard;
  shard.set_shard_name("shard-2");
  shard.mutable_config_spec()->mutable_clickhouse()->mutable_config()->mutable_rabbitmq()->set_password("rabbit");
  // The weight lies beside the settings in the same message and has to keep its value of 2 while
  // the RabbitMQ password is replaced.
  shard.mutable_config_spec()->mutable_clickhouse()->mutable_weight()->set_value(2);
  pkg::logutil::HideSensitive(&shard);
  EXPECT_EQ(shard.config_spec().clickhouse().config().rabbitmq().password(), kHidden);
  EXPECT_EQ(shard.config_spec().clickhouse().weight().value(), 2);

  ch::UpdateClusterExternalDictionaryRequest dictionary;
  dictionary.mutable_external_dictionary()->mutable_postgresql_source()->set_password("pg-secret");
  // The path names the source that holds the password, but it is just text in the mask and must
  // come out unchanged.
  dictionary.mutable_update_mask()->add_paths("external_dictionary.postgresql_source");
  pkg::logutil::HideSensitive(&dictionary);
  EXPECT_EQ(dictionary.external_dictionary().postgresql_source().password(), kHidden);
  EXPECT_EQ(dictionary.update_mask().paths(0), "external_dictionary.postgresql_source");

  ch::ListClusterExternalDictionariesResponse listed;
  listed.add_external_dictionaries()->mutable_mongodb_source()->set_password("mongo-secret");
  *listed.add_external_dictionaries() = GoodDictionary("plain");
  pkg::logutil::HideSensitive(&listed);
  EXPECT_EQ(listed.external_dictionaries(0).mongodb_source().password(), kHidden);
  EXPECT_EQ(listed.external_dictionaries(1).SerializeAsString(), GoodDictionary("plain").SerializeAsString());
}

// One length-delimited field in the wire form.
std::string Wire(int number, const std::string& bytes) {
  // Builds the key, the length and then the raw bytes. The payload may be plain text or the result
  // of other Wire calls, since a string and a nested message look alike in this form.
  std::string out;
  auto varint = [&](uint64_t v) {
    // Writes seven bits at a time, lowest first, and sets the top bit while more follow. For 300
    // the loop writes 0xAC and leaves 2, which goes out as the last byte, 0x02.
    for (; v >= 0x80; v >>= 7) out += static_cast<char>(v | 0x80);
    out += static_cast<char>(v);
  };
  // The field number is shifted left by three and joined with wire type 2, length-delimited. Field
  // 7 gives 58, a single byte; field 37 gives 298, which takes two, so the key must go through
  // varint as well.
  varint(static_cast<uint64_t>(number) << 3 | 2);
  varint(bytes.size());
  return out + bytes;
}

// In a fresh process, where no ClickHouse file is registered yet: an
// operation packing a cluster (written in the wire form, so that nothing
// registers the cluster's file first) loses the cluster's passwords when it is
// masked.
[[noreturn]] void MaskOperationAndExit() {
  // This lookup comes before any use of a cluster message in the process. The result is collected
  // in ok instead of through test macros, because the parent process sees just the exit code and
  // the output.
  bool ok = google::protobuf::DescriptorPool::generated_pool()->FindFileByName(
                "zarvok/cloud/mdb/clickhouse/v1/cluster.proto") == nullptr;
  // config.clickhouse.config.user_config: a MySQL dictionary source and RabbitMQ.
  const std::string mysql = Wire(7, Wire(4, "reader") + Wire(5, "mysql-secret"));
  const std::string rabbitmq = Wire(37, Wire(1, "rabbit") + Wire(2, "rabbitmq-secret"));
  // Read it from the inside out: 4 is a dictionary, joined with the RabbitMQ field as its sibling;
  // around them come user_config (2), config (1), clickhouse (2) and the cluster's config (9). The
  // id in field 1 stands beside that. A wrong number would make the checks after unpacking fail.
  const std::string cluster = Wire(1, "cluster-1") + Wire(9, Wire(2, Wire(1, Wire(2, Wire(4, mysql) + rabbitmq))));
  zarvok::cloud::operation::Operation op;
  op.set_id("op-1");
  // The part after the slash is the full message name. Masking has nothing else here to tell what
  // the bytes are, and UnpackTo compares the name with the type it is given.
  op.mutable_response()->set_type_url("type.googleapis.com/zarvok.cloud.mdb.clickhouse.v1.Cluster");
  op.mutable_response()->set_value(cluster);
  pkg::logutil::HideSensitive(&op);
  // The generated cluster type is first used here, after masking. Moving this above the
  // HideSensitive call could register the file early and defeat the test.
  ch::Cluster unpacked;
  ok = ok && op.response().UnpackTo(&unpacked);
  const auto& user = unpacked.config().clickhouse().config().user_config();
  // The size is checked first, and && stops there if it is not 1, so dictionaries(0) is not read
  // from an empty list. The user names and ids show that masking packed the rest of the cluster
  // back intact.
  ok = ok && user.dictionaries_size() == 1 && user.dictionaries(0).mysql_source().password() == kHidden &&
       user.dictionaries(0).mysql_source().user() == "reader" && user.rabbitmq().password() == kHidden &&
       user.rabbitmq().username() == "rabbit" && unpacked.id() == "cluster-1" && op.id() == "op-1";
  std::fprintf(stderr, "masked: %s\n", ok ? "yes" : "no");
  // _Exit ends the process without running static destructors or exit handlers. The line above
  // still gets out, because stderr is not held back in a buffer by default.
  std::_Exit(ok ? 0 : 1);
}

TEST(ClickhouseMasksDeathTest, AnOperationPackingAClusterInAFreshProcess) {
  // The threadsafe style starts the test binary anew for the child instead of just forking. A
  // plain fork would inherit what earlier tests in this process had already registered, and the
  // lookup at the start of MaskOperationAndExit would no longer mean anything.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Both conditions have to hold: exit code 0, and "masked: yes" in what the child wrote to
  // stderr. A crash in the child fails the test as well.
  EXPECT_EXIT(MaskOperationAndExit(), ::testing::ExitedWithCode(0), "masked: yes");
}

}  // namespace
