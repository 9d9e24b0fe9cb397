/*
 * Builds, compares and names groups. Both constructors take their UID from NewUID, which seeds a
 * fresh generator from the system's entropy, while copies keep theirs.
 */
#include "Engine/Program/EngineProgramBaseGroupNode.h"

#include <boost/random/mersenne_twister.hpp>
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>

CEngineProgramBaseGroupNode::CEngineProgramBaseGroupNode()
    : m_UID(NewUID())
{
}

CEngineProgramBaseGroupNode::CEngineProgramBaseGroupNode(const std::wstring& name, const std::wstring& description,
                                                         uint32_t color, double lower, double upper)
    : m_UID(NewUID()), m_Name(name), m_Description(description), m_Color(color), m_Lower(lower), m_Upper(upper)
{
}

CEngineProgramBaseGroupNode::~CEngineProgramBaseGroupNode() = default;

void CEngineProgramBaseGroupNode::CreateUID()
{
    m_UID = NewUID();
}

int CEngineProgramBaseGroupNode::operator==(const CEngineProgramBaseGroupNode& other) const
{
    // The UID takes part, so two nodes built from the same texts, colour and bounds still differ;
    // only a copy compares equal.
    return m_UID == other.m_UID && m_Name == other.m_Name && m_Description == other.m_Description &&
                   m_Color == other.m_Color && m_Lower == other.m_Lower && m_Upper == other.m_Upper
               ? 1
               : 0;
}

std::wstring CEngineProgramBaseGroupNode::NewUID()
{
    // The generator's whole state from the system's entropy, as boost seeds
    // it, but in one read rather than one per word.
    std::array<uint32_t, boost::random::mt19937::state_size> seed;
    std::size_t filled = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(seed.data());
    // The seed is 624 words, 2496 bytes, and getrandom may deliver fewer than asked, so the loop
    // continues behind the bytes already filled.
    while (filled < sizeof seed) {
        const ssize_t got = getrandom(bytes + filled, sizeof seed - filled, 0);
        if (got <= 0) {
            // A signal only interrupts the read, which is tried again; after another failure boost
            // seeds its own generator.
            if (got < 0 && errno == EINTR)
                continue;
            boost::uuids::random_generator_mt19937 generator;
            return boost::uuids::to_wstring(generator());
        }
        filled += static_cast<std::size_t>(got);
    }
    // seed() advances its first iterator through a reference, so it needs a named variable.
    auto first = seed.begin();
    boost::random::mt19937 engine;
    engine.seed(first, seed.end());
    boost::uuids::basic_random_generator<boost::random::mt19937> generator(engine);
    return boost::uuids::to_wstring(generator());
}
