// The message key sets of the iot group: constants that cost nothing at start-
// up; nothing reads them.
#pragma once

#include "api/pkg/i18n/key_set.h"

namespace cli::public_::iot {

inline constexpr api::i18n::KeySet kKeySet = api::i18n::NewKeySet("cmd.iot");
inline constexpr api::i18n::KeySet kRegistryKeySet = api::i18n::NewKeySet("cmd.iot.registry");
inline constexpr api::i18n::KeySet kRegistryCertificateKeySet = api::i18n::NewKeySet("cmd.iot.registry.certificate");
inline constexpr api::i18n::KeySet kRegistryPasswordKeySet = api::i18n::NewKeySet("cmd.iot.registry.password");
inline constexpr api::i18n::KeySet kRegistryDsExportKeySet = api::i18n::NewKeySet("cmd.iot.registry.ds-export");
inline constexpr api::i18n::KeySet kBrokerKeySet = api::i18n::NewKeySet("cmd.iot.broker");
inline constexpr api::i18n::KeySet kBrokerCertificateKeySet = api::i18n::NewKeySet("cmd.iot.broker.certificate");
inline constexpr api::i18n::KeySet kBrokerPasswordKeySet = api::i18n::NewKeySet("cmd.iot.broker.password");
inline constexpr api::i18n::KeySet kDeviceKeySet = api::i18n::NewKeySet("cmd.iot.device");
inline constexpr api::i18n::KeySet kDeviceCertificateKeySet = api::i18n::NewKeySet("cmd.iot.device.certificate");
inline constexpr api::i18n::KeySet kDevicePasswordKeySet = api::i18n::NewKeySet("cmd.iot.device.password");
inline constexpr api::i18n::KeySet kMqttKeySet = api::i18n::NewKeySet("cmd.iot.mqtt");

}  // namespace cli::public_::iot
