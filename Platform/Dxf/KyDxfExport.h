#pragma once

// The DXF layer is linked statically into the engine, which hands its classes
// on to hosts: they keep default visibility.
#define KYDXF_API __attribute__((visibility("default")))
