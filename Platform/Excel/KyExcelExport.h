#pragma once

// The Excel layer is linked statically into the engine, whose report routines
// hand its workbooks on to hosts: its classes keep default visibility.
#define KYEXCEL_API __attribute__((visibility("default")))
