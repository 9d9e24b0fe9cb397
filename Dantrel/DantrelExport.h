#pragma once

// Classes and functions that the Dantrel library exports.
#define DANTREL_API __attribute__((visibility("default")))
