#pragma once
// KySecret: secrets kept in the default collection of the Secret Service (the
// desktop keyring, reached over the D-Bus session bus through libsecret), in
// place of the platform's user-bound data protection. An item is found by its
// schema name and attributes; its secret never leaves the service otherwise.
//
// Nothing here prompts: a locked collection, a missing session bus or service,
// or a service that has not answered within the answer time make the call
// return Unavailable, never wait longer. Losing the session bus never ends the
// process. Safe to call from any thread.

#include <chrono>
#include <map>
#include <string>
#include <string_view>

namespace KySecret {

enum class Status
{
    Done,        // stored, found or removed
    NotFound,    // the service answered and holds no such item
    Unavailable, // no usable service: no bus, no service, locked, no answer in time
};

// Attribute names and values of one item ("server" -> "10.0.0.1").
using Attributes = std::map<std::string, std::string>;

constexpr std::chrono::milliseconds kAnswerTime{5000};

// Stores the secret under the attributes, replacing an item with the same
// ones, in the default collection.
Status Store(std::string_view schema, const Attributes& attributes, std::string_view label, std::string_view secret,
             std::chrono::milliseconds answerTime = kAnswerTime);

struct LookupResult
{
    Status status = Status::Unavailable;
    std::string secret; // set when status is Done
};

LookupResult Lookup(std::string_view schema, const Attributes& attributes,
                    std::chrono::milliseconds answerTime = kAnswerTime);

// Removes every item with the attributes; NotFound when there was none.
Status Clear(std::string_view schema, const Attributes& attributes,
             std::chrono::milliseconds answerTime = kAnswerTime);

} // namespace KySecret
