#pragma once
// The reply parsers of the counter models, one per family of reply rules
// (CounterModelTable::ReplyFamily). A parser turns one reply line into the
// readings it holds; a line that matches no rule, or where no value holds a
// number, gives none. Some families end a receive call at certain lines, so
// that the lines still buffered wait for the next arrival of data.

#include "Dantrel/Counter/CounterModelTable.h"
#include "Dantrel/DantrelExport.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class BufferedAsyncSerial;
class CCounterDeviceBase;

namespace CounterReplyParser {

struct Reading
{
    double x = 0, y = 0, z = 0, w = 0;
    uint32_t axisMask = 0;

    bool operator==(const Reading&) const = default;
};

// The last positions a model keeps between lines (the Nikon SC113, whose two
// ports' I/O threads both parse); each value is read and written whole.
struct StoredPosition
{
    std::atomic<double> x = 0, y = 0, z = 0;
};

enum class LineEnd
{
    Next, // go on with the next buffered line
    Stop, // end this receive call
};

// Parses one line (already wide text, without its delimiter) and appends its
// readings. The stored position is used by the NikonSc113 family only.
DANTREL_API LineEnd ParseLine(const CounterModelTable::ReplyRule& rule, std::wstring line,
                              std::vector<Reading>& readings, StoredPosition* stored = nullptr);

// A model's receive step: takes the port's lines up to "\r\n" until none is
// left (or the family stops), drops lines that are not UTF-8 and reports each
// reading at once to the device's owner.
DANTREL_API void ReceiveLines(CCounterDeviceBase& device, BufferedAsyncSerial* port,
                              const CounterModelTable::ReplyRule& rule, StoredPosition* stored = nullptr);

} // namespace CounterReplyParser
