#pragma once

#include <QString>

// Common-word texts of the language tables (type 0, main id 0) used by the registry.
namespace ctrltext {
constexpr unsigned kDefaultIpAddress = 3; // address text of a new network controller
} // namespace ctrltext

// The text (0, 0, id) of the current language, or the fallback when it has none.
QString RegistryText(unsigned id, const QString& fallback);
