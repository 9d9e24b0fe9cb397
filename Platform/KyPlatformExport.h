#pragma once

// Symbols of the KyPlatform library that other modules may use.
#define KYPLATFORM_API __attribute__((visibility("default")))
