/*
 * Turns a table of protobuf name prefixes into a trie of name segments and finds the endpoint for
 * a full name or an RPC method. Relative tables are first given the private namespace, then take
 * the same path as full ones: newEndpointTrie splits each key with SplitName and hangs an endpoint
 * on its last node. Lookup splits its argument the same way, so keys and queries must keep going
 * through one splitter. ForMethod puts a cache in front of Lookup; the trie itself is read without
 * a lock because nothing here changes it once the set is built.
 */
#include "api/orupsdk/prefix_endpoints.h"

#include <functional>
#include <mutex>
#include <set>

namespace api::orupsdk {
namespace {

// Drops one trailing dot, then cuts at each remaining dot: "a.b." gives "a" and "b", "c.." gives
// "c" and "". The result has at least one segment, even for an empty name, so a table key never
// lands on the root.
std::vector<std::string> SplitName(std::string_view name) {
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  std::vector<std::string> segments;
  while (true) {
    size_t dot = name.find('.');
    segments.emplace_back(name.substr(0, dot));
    if (dot == std::string_view::npos) break;
    name.remove_prefix(dot + 1);
  }
  return segments;
}

}  // namespace

// Allocated once and never freed, so the reference stays valid even while static objects are
// destroyed at exit.
const fendral::errors::Error& ErrConnContextClosed() {
  static const fendral::errors::Error* err =
      new fendral::errors::Error(fendral::errors::Plain("orupsdk: client connection context closed"));
  return *err;
}

// An empty name yields the namespace with its trailing dot, which SplitName later drops, so that
// entry covers the whole namespace.
FullProtoName FullName(const ORUPFullProtoName& name) { return std::string(kPrivateNamespace) + name; }

// "/a.b.S/M" becomes "a.b.S.M", the dotted form that Lookup can split.
std::string MethodDescriptor::FullName() const {
  std::string name = path;
  if (!name.empty() && name[0] == '/') name.erase(0, 1);
  for (char& c : name) {
    if (c == '/') c = '.';
  }
  return name;
}

std::string MethodDescriptor::Service() const {
  std::string name = FullName();
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? "" : name.substr(0, dot);
}

// The set keeps its own copy of the map, so entries added here later do not reach it.
std::shared_ptr<PrefixEndpoints> PrefixToEndpoint::Endpoints() const {
  return std::make_shared<PrefixEndpoints>(newEndpointTrie(*this), Clone());
}

PrefixToEndpoint ORUPPrefixToEndpoint::ToPrefixToEndpoint() const {
  PrefixToEndpoint out;
  for (const auto& [name, params] : *this) out.emplace(FullName(name), params);
  return out;
}

// Walks down from this node, creating what is missing; a second add for the same path replaces the
// endpoint.
void endpointTrie::add(std::vector<std::string> segments, size_t from, std::shared_ptr<Endpoint> ep) {
  endpointTrie* node = this;
  for (size_t i = from; i < segments.size(); ++i) {
    if (!node->children) node->children = std::make_unique<std::map<std::string, std::unique_ptr<endpointTrie>>>();
    auto& child = (*node->children)[segments[i]];
    if (!child) {
      child = std::make_unique<endpointTrie>();
      child->segment = segments[i];
    }
    node = child.get();
  }
  node->endpoint = std::move(ep);
}

const endpointTrie* endpointTrie::Child(const std::string& segment) const {
  if (!children) return nullptr;
  auto it = children->find(segment);
  return it == children->end() ? nullptr : it->second.get();
}

std::unique_ptr<endpointTrie> newEndpointTrie(const PrefixToEndpoint& table) {
  auto root = std::make_unique<endpointTrie>();
  // One allocator serves the whole table, so prefixes with equal parameters share one Endpoint.
  EndpointAllocator allocator;
  for (const auto& [name, params] : table) root->add(SplitName(name), 0, allocator.Endpoint(params));
  return root;
}

std::shared_ptr<Endpoint> PrefixEndpoints::Lookup(std::string_view full_name) const {
  const endpointTrie* node = trie_.get();
  std::shared_ptr<Endpoint> found = node->endpoint;
  for (const auto& segment : SplitName(full_name)) {
    node = node->Child(segment);
    if (!node) break;
    // Keeps the deepest endpoint met so far. With only "iam" set, "iam.v1.UserService" passes
    // "v1", finds no child for the last segment and still returns the "iam" endpoint.
    if (node->endpoint) found = node->endpoint;
  }
  return found;
}

std::shared_ptr<Endpoint> PrefixEndpoints::ForMethod(const MethodDescriptor& method) {
  {
    std::shared_lock lock(rw_);
    if (auto it = descriptorToEndpoint_.find(method); it != descriptorToEndpoint_.end()) return it->second;
  }
  // No lock is held during the lookup, so two threads may both miss; they compute the same
  // endpoint, and emplace keeps the first entry. A null result is cached too.
  auto ep = Lookup(method.FullName());
  std::unique_lock lock(rw_);
  descriptorToEndpoint_.emplace(method, ep);
  return ep;
}

size_t PrefixEndpoints::EndpointCount() const {
  // Collects addresses, so an endpoint shared by several prefixes counts once.
  std::set<const Endpoint*> seen;
  std::function<void(const endpointTrie&)> walk = [&](const endpointTrie& node) {
    if (node.endpoint) seen.insert(node.endpoint.get());
    if (node.children) {
      for (const auto& [_, child] : *node.children) walk(*child);
    }
  };
  walk(*trie_);
  return seen.size();
}

}  // namespace api::orupsdk
