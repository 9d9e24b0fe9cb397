#pragma once
// Shared definitions of the capture layer under the WDM camera family.

// The layer's classes are linked whole into the camera library, which exports
// them, so that tests reach the one system-call seam of the process.
#define WDM_SDK_API __attribute__((visibility("default")))
