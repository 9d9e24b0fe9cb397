#pragma once
// TextWriter: boost.serialization's output archive for the settings files. The
// class preambles (tracking flag and class version on a type's first occurrence)
// come from boost's archive base; this class writes the header and the tokens in
// the files' own forms and collects the text in memory, so that a file is only
// written once the whole archive has been built.

#include "Engine/Foundation/Archive/KyArchiveFormat.h"

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/basic_archive.hpp>
#include <boost/archive/detail/common_oarchive.hpp>
#include <boost/serialization/collection_size_type.hpp>
#include <boost/serialization/item_version_type.hpp>
#include <boost/serialization/library_version_type.hpp>

#include <cstdint>
#include <string>
#include <type_traits>

namespace KyArchive {

class TextWriter : public boost::archive::detail::common_oarchive<TextWriter>
{
    friend class boost::archive::detail::interface_oarchive<TextWriter>;
    friend class boost::archive::detail::common_oarchive<TextWriter>;
    friend class boost::archive::save_access;

public:
    // Starts the archive with its signature and the format's library version.
    explicit TextWriter(const Format& format);
    ~TextWriter() override;

    const Format& GetFormat() const { return m_format; }

    // Ends the archive with its line end and hands out the whole text.
    std::wstring Finish();

protected:
    template <class T>
    void save_override(T& t)
    {
        common_oarchive<TextWriter>::save_override(t);
    }
    // Text archives carry no class ids for objects stored by value.
    void save_override(const boost::archive::class_id_optional_type&) {}
    void save_override(const boost::archive::class_name_type& t) { save(std::string(t)); }

    // Tokens.
    template <class T>
        requires std::is_integral_v<T>
    void save(const T& t)
    {
        if constexpr (std::is_same_v<T, bool>)
            SaveInteger(t ? 1 : 0);
        else if constexpr (std::is_signed_v<T>)
            SaveInteger(static_cast<long long>(t));
        else
            SaveUnsigned(static_cast<unsigned long long>(t));
    }
    void save(float t);
    void save(double t);
    void save(const std::wstring& t);
    void save(const std::string& t);
    void save(const boost::archive::version_type& t) { SaveUnsigned(static_cast<uint32_t>(t)); }
    void save(const boost::archive::tracking_type& t) { SaveInteger(t.t ? 1 : 0); }
    void save(const boost::archive::class_id_type& t) { SaveInteger(static_cast<int>(t)); }
    void save(const boost::archive::class_id_reference_type& t) { SaveInteger(static_cast<int>(t)); }
    void save(const boost::archive::object_id_type& t) { SaveUnsigned(static_cast<uint32_t>(t)); }
    void save(const boost::archive::object_reference_type& t) { SaveUnsigned(static_cast<uint32_t>(t)); }
    void save(const boost::serialization::collection_size_type& t) { SaveUnsigned(static_cast<std::size_t>(t)); }
    void save(const boost::serialization::item_version_type& t) { SaveUnsigned(static_cast<unsigned int>(t)); }
    void save(const boost::serialization::library_version_type& t) { SaveUnsigned(static_cast<uint16_t>(t)); }

private:
    void NewToken();
    void SaveInteger(long long value);
    void SaveUnsigned(unsigned long long value);
    void SaveAscii(const char* text, std::size_t length);

    Format m_format;
    std::wstring m_text;
    bool m_firstToken = true;
};

} // namespace KyArchive
