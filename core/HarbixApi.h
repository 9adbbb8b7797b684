#pragma once

// Symbols of the framework library are hidden unless marked for export.
#define HARBIX_API __attribute__((visibility("default")))
