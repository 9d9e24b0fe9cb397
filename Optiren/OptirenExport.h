#pragma once

// Classes and functions that the Optiren library exports.
#define OPTIREN_API __attribute__((visibility("default")))
