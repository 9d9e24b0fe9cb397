#pragma once
// Result codes of the stage-panel libraries. Every export returns one of these
// as a plain int; a successful range read of the two-axis library returns 1.
// Usable from C and C++.

enum McuResult {
    MCU_OK = 0,
    MCU_ERR_INDEX = 8,        // index or range outside the memory map; nothing sent
    MCU_ERR_REPLY = 11,       // no reply, no EOT, bad checksum or a reply of the wrong form
    MCU_ERR_NAK = 12,         // the panel refused the request
    MCU_ERR_ANSWER = 13,      // a valid reply with an unexpected letter
    MCU_ORIGIN_PENDING = 18,  // the origin of the axis is not complete
    MCU_ERR_PORT_SETUP = 19,  // the port could not be configured
    MCU_ERR_PORT_OPEN = 20,   // no such port, or the port is in use
    MCU_ERR_SEQUENCE = 22,    // a step of a request sequence failed
    MCU_ERR_THREAD = 26,      // the receive thread did not start
    MCU_ERR_LINK_LOST = 50,   // the link was marked lost; nothing sent
};
