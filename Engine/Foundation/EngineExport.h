#pragma once

// Classes and functions that the Engine library exports.
#define ENGINE_API __attribute__((visibility("default")))
