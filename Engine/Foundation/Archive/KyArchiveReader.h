#pragma once
// TextReader: boost.serialization's input archive for the settings files. It
// checks the header (signature, library version not above the format's), splits
// the text into tokens at any white space and reads numbers in any form a stream
// reads. Every malformed, missing or out-of-range token, and every count larger
// than what is left of the text, raises boost's archive exception. Vectors are
// filled element by element as they are read, never sized by a stored count;
// elements that take no token of the text count against a fixed limit.

#include "Engine/Foundation/Archive/KyArchiveFormat.h"

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/basic_archive.hpp>
#include <boost/archive/detail/common_iarchive.hpp>
#include <boost/serialization/collection_size_type.hpp>
#include <boost/serialization/item_version_type.hpp>
#include <boost/serialization/library_version_type.hpp>
#include <boost/serialization/nvp.hpp>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace KyArchive {

class TextReader : public boost::archive::detail::common_iarchive<TextReader>
{
    friend class boost::archive::detail::interface_iarchive<TextReader>;
    friend class boost::archive::detail::common_iarchive<TextReader>;
    friend class boost::archive::load_access;

public:
    // Reads the header of the archive text.
    TextReader(std::wstring text, const Format& format);
    ~TextReader() override;

    const Format& GetFormat() const { return m_format; }

    // Characters not read yet.
    std::size_t Remaining() const { return m_text.size() - m_position; }
    // The most tokens that can follow: each takes a character and a separator.
    std::size_t TokensLeft() const { return Remaining() / 2; }

    // The most elements, over the whole archive, that are read without a
    // token of their own. An object whose stored class version holds no field
    // (a macro step of version 1) takes nothing of the text, so the bound by
    // the tokens left does not hold for it; nested collections of such
    // objects would multiply. Real archives hold none (no program writes such
    // versions), and no macro holds more than a few hundred steps.
    static constexpr std::size_t kLargestEmptyElementCount = std::size_t{1} << 14;
    // Counts elements read without a token; raises the archive exception
    // beyond the limit.
    void CountEmptyElements(std::size_t count);

protected:
    template <class T>
    void load_override(T& t)
    {
        common_iarchive<TextReader>::load_override(t);
    }
    void load_override(boost::archive::class_id_optional_type&) {}
    void load_override(boost::archive::class_name_type& t);

    template <class T>
        requires std::is_integral_v<T>
    void load(T& t)
    {
        if constexpr (std::is_same_v<T, bool>) {
            t = LoadRange(0, 1) != 0;
        } else if constexpr (std::is_signed_v<T>) {
            t = static_cast<T>(LoadRange(std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
        } else {
            t = static_cast<T>(LoadUnsigned(std::numeric_limits<T>::max()));
        }
    }
    void load(float& t);
    void load(double& t);
    void load(std::wstring& t);
    void load(std::string& t);
    void load(boost::archive::version_type& t);
    void load(boost::archive::tracking_type& t) { t = LoadRange(0, 1) != 0; }
    void load(boost::archive::class_id_type& t);
    void load(boost::archive::object_id_type& t);
    void load(boost::serialization::collection_size_type& t);
    void load(boost::serialization::item_version_type& t);
    void load(boost::serialization::library_version_type& t);

private:
    [[noreturn]] static void Fail();
    std::string NextToken();
    long long LoadRange(long long lowest, long long highest);
    unsigned long long LoadUnsigned(unsigned long long highest);
    // The characters of a text token after its length.
    std::wstring LoadCharacters(std::size_t utf16Length);

    Format m_format;
    std::wstring m_text;
    std::size_t m_position = 0;
    std::size_t m_emptyElements = 0;
};

// The vector load of this archive, chosen over boost's own by argument lookup.
// boost's reserves and default-constructs the stored count of elements before
// it reads one, so a count that the rest of the text cannot hold would
// allocate for nothing; here the vector grows only by elements read.
template <class U, class A>
void serialize(TextReader& ar, std::vector<U, A>& items, const unsigned int /*version*/)
{
    boost::serialization::collection_size_type count;
    ar >> count;
    boost::serialization::item_version_type itemVersion(0);
    if (boost::serialization::library_version_type(3) < ar.get_library_version())
        ar >> itemVersion;
    items.clear();
    bool emptyCounted = false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t before = ar.Remaining();
        // Read in place: no element is ever tracked by its address, since no
        // object of these archives is stored through a pointer.
        items.emplace_back();
        ar >> boost::serialization::make_nvp("item", items.back());
        // An element that took nothing was read from its class version alone,
        // like every element after it: they are counted before they are made.
        if (!emptyCounted && ar.Remaining() == before) {
            ar.CountEmptyElements(count - i);
            emptyCounted = true;
        }
    }
}

} // namespace KyArchive
