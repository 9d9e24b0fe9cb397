#pragma once
// InputEventForwarding: the one routine a host widget calls from its event
// handlers to feed an input manager, in place of a view's mouse, key and
// set-cursor messages. Moves, presses, releases and double clicks of the left
// and right buttons reach the seven mouse handlers with the MK_ flags and the
// client position floored to whole pixels (Qt delivers them in Windows' order:
// press, release, double click, release); key presses and releases reach
// OnKeyDown and OnKeyUp with the VK_ code, repeat count and flags, without
// auto-repeat releases or keys that have no code. After each forwarded event
// the host's cursor takes the kind the tool set.

#include "Engine/Foundation/EngineExport.h"

class CEngineInputManager;
class QEvent;
class QWidget;

class ENGINE_API InputEventForwarding
{
public:
    // Mouse tracking (moves without a button) and strong focus (keys), which
    // the tools need of a host.
    static void PrepareHost(QWidget& host);
    // Whether the event went to the manager; the host decides whether its base
    // class sees the event too.
    static bool Forward(CEngineInputManager& manager, QWidget& host, QEvent& event);
};
