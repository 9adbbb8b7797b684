#pragma once

// Symbols of the communication library are hidden unless marked for export.
#define COMMUNICATION_API __attribute__((visibility("default")))
