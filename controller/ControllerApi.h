#pragma once

// Symbols of the controller registry are hidden unless marked for export.
#define CONTROLLER_API __attribute__((visibility("default")))
