#pragma once

#include "controller/ControllerApi.h"

#include <QString>
#include <cstdint>

// The IPv4 address (host byte order) of a dotted address or host name, the first one the name
// lookup gives; an empty text is the local host's own name. kUnresolvedHost when the text cannot
// be resolved. The lookup may wait for the name service.
CONTROLLER_API uint32_t ResolveHostIP(const QString& host);
constexpr uint32_t kUnresolvedHost = 0xFFFFFFFFu;
