/*
 * Builds the flag descriptions that the cluster commands use for service accounts and the KMS key.
 * Each accessor starts from a shared description, adjusts it once on its first call and returns
 * that same object from then on.
 */
#include "cli/pkg/public/k8s/references.h"

#include "cli/pkg/cmdcommon/descriptions/account_description.h"
#include "cli/pkg/public/kms/descriptions.h"

namespace cli::public_::k8s {

namespace {

// `base` with another kind word (which gives the flag names) and one usage
// for both flags, kept for the life of the program.
const resolver::Description* Renamed(const resolver::Description& base, const std::string& kind,
                                     const std::string& usage) {
  // Works on a copy, so the shared base keeps its own kind word and usages for other commands.
  auto* d = new resolver::Description(base);
  d->Args = resolver::SimpleArgNames(kind);
  d->NameDescription = usage;
  d->IDDescription = usage;
  return d;
}

}  // namespace

const resolver::Description& ClusterServiceAccount() {
  // Only the usages change here; the kind word stays, so the flags remain --service-account-id and
  // --service-account-name.
  static const resolver::Description* const kDesc = cmdcommon::descriptions::ServiceAccountDescription().WithUsages(
      "Service account to be used for provisioning Compute and VPC resources for the Kubernetes cluster.");
  return *kDesc;
}

const resolver::Description& NodeServiceAccount() {
  static const resolver::Description* const kDesc =
      Renamed(cmdcommon::descriptions::ServiceAccountDescription(), "node-service-account",
              "Service account to be used by the worker nodes of the Kubernetes cluster to access Container "
              "Registry or to push node logs and metrics.");
  return *kDesc;
}

const resolver::Description& KMSKey() {
  // The kind word "kms-key" yields --kms-key-id and --kms-key-name.
  static const resolver::Description* const kDesc =
      Renamed(kms::SymmetricKeyDescription(), "kms-key", "KMS key for Kubernetes secrets encryption.");
  return *kDesc;
}

}  // namespace cli::public_::k8s
