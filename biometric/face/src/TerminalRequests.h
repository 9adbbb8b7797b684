#pragma once

#include "Faxtrel.h"

#include <json/value.h>

#include <cstdint>
#include <optional>
#include <string>

namespace faxtrel {

// "http://<address>:<port><path>" with the port's low 16 bits; nullopt when the address
// holds characters that would change the URL's meaning.
std::optional<std::string> TerminalUrl(const std::string& address, uint32_t port, const char* path);

// {"id":"..","idcardNum":"..","name":".."}; idcardNum is left out for FAXTREL_NO_CARD.
std::string PersonJson(const PersonParam& person);

// Every field as a string member, each followed by a comma (the terminal expects the last one
// too); null texts are left out.
std::string ConfigJson(const DeviceConfigParam& config);

// Milliseconds since 1970-01-01 UTC of a local standard time; utcOffsetSeconds is the zone's
// standard offset east of UTC. nullopt for fields out of range.
std::optional<int64_t> TimestampMs(const BioSystemTime& time, long utcOffsetSeconds);

// The code for a reply whose "success" is not true: the listed message of the path, else -5001.
int FailureCode(const char* path, const Json::Value& reply);

// True when the reply says "success": true.
bool Succeeded(const Json::Value& reply);

} // namespace faxtrel
