// Ready-made add-metadata and remove-metadata commands for resources (or the
// templates inside them) that carry a metadata map, as the label commands do
// for labels.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <google/protobuf/field_mask.pb.h>

#include "cli/pkg/cmdcommon/labels.h"

namespace cli::cmdcommon {

using MetadataMap = std::map<std::string, std::string>;

class UpdateMetadata {
 public:
  virtual ~UpdateMetadata() = default;
  virtual void BindFlags(pkg::cmdline::FlagSet& flags) = 0;
  // One path: the parts, then "metadata", joined with ".".
  google::protobuf::FieldMask UpdateMask(const std::vector<std::string>& path = {}) const;
  // The computed map; none clears all metadata.
  virtual const std::optional<MetadataMap>& UpdatedMetadata() const = 0;
  // Reads what the flags name, before any call; nothing to read by default.
  virtual fendral::errors::Error ReadInput() { return nullptr; }
  // Whether the current metadata must be fetched first.
  virtual bool ResourceRequired() const = 0;
  virtual fendral::errors::Error PrepareMetadata(const MetadataMap* current) = 0;
};

class AddMetadata : public UpdateMetadata {
 public:
  // `fills` gives the request field the metadata fills, asked when a file is
  // read.
  explicit AddMetadata(std::function<const google::protobuf::FieldDescriptor*()> fills) : fills_(std::move(fills)) {}
  void BindFlags(pkg::cmdline::FlagSet& flags) override;
  const std::optional<MetadataMap>& UpdatedMetadata() const override { return prepared_; }
  // Joins the two flags (metadata::JoinInstanceMetadata): the files are read
  // and a private key under "ssh-keys" is refused before any call.
  fendral::errors::Error ReadInput() override;
  bool ResourceRequired() const override { return true; }
  fendral::errors::Error PrepareMetadata(const MetadataMap* current) override;

 private:
  std::function<const google::protobuf::FieldDescriptor*()> fills_;
  MetadataMap metadata_;
  MetadataMap metadata_files_;
  MetadataMap joined_;
  std::optional<MetadataMap> prepared_;
};

class RemoveMetadata : public UpdateMetadata {
 public:
  void BindFlags(pkg::cmdline::FlagSet& flags) override;
  const std::optional<MetadataMap>& UpdatedMetadata() const override { return metadata_; }
  bool ResourceRequired() const override { return !delete_all_; }
  fendral::errors::Error PrepareMetadata(const MetadataMap* current) override;

 private:
  std::vector<std::string> keys_;
  bool delete_all_ = false;
  std::optional<MetadataMap> metadata_;
};

struct MetadataCmd {
  std::shared_ptr<CmdWithSync> Cmd;
  std::function<fendral::errors::Result<::zarvok::cloud::operation::Operation>(
      const framework::Context& ctx, sdk::SDK& sdk, const std::string& id, const UpdateMetadata& edit)>
      Update;
  std::function<fendral::errors::Result<MetadataMap>(const framework::Context& ctx, sdk::SDK& sdk,
                                                     const std::string& id)>
      Get;
  // The request field that Update fills with the metadata.
  std::function<const google::protobuf::FieldDescriptor*()> Fills;

  std::shared_ptr<framework::BindRunner> AddCmd() const;
  std::shared_ptr<framework::BindRunner> RemoveCmd() const;
};

}  // namespace cli::cmdcommon
