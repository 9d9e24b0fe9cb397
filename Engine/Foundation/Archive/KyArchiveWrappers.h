#pragma once
// The stored forms of the containers that settings objects hold. Each container
// is stored as an object of its own wrapper type (class version 0), which holds
// the archive's collection:
//   array:  wrapper, then a vector (count, element version, elements);
//   map:    wrapper, then a hash map (count, [bucket count,] element version 0,
//           then each entry as a pair object: key, value);
//   string: wrapper, then the text (which ends at its first NUL).
// SerializeArray, SerializeMap and SerializeString store a container through its
// wrapper in either direction; on loading they replace the container's content.

#include <boost/archive/archive_exception.hpp>
#include <boost/serialization/collection_size_type.hpp>
#include <boost/serialization/item_version_type.hpp>
#include <boost/serialization/split_member.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>

#include <map>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace KyArchive {

template <class T>
struct ArrayWrapper
{
    std::vector<T> items;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int /*version*/)
    {
        ar & items;
    }
};

// One entry of a stored hash map.
template <class K, class V>
struct MapEntry
{
    K key{};
    V value{};

    template <class Archive>
    void serialize(Archive& ar, const unsigned int /*version*/)
    {
        ar & key;
        ar & value;
    }
};

// Whether every stored value of the type takes a token of the text: numbers
// do, and texts their length; an object may take none (see TextReader).
template <class T>
inline constexpr bool kTakesAToken = std::is_arithmetic_v<T> || std::is_enum_v<T> ||
                                     std::is_same_v<T, std::string> || std::is_same_v<T, std::wstring>;

// The archive's hash map. Entries are written in key order, so that equal
// settings give equal files.
template <class K, class V>
struct HashMap
{
    std::map<K, V> items;

    template <class Archive>
    void save(Archive& ar, const unsigned int /*version*/) const
    {
        const boost::serialization::collection_size_type count(items.size());
        ar << count;
        if (ar.GetFormat().mapBucketCount) {
            const boost::serialization::collection_size_type buckets(BucketCount());
            ar << buckets;
        }
        const boost::serialization::item_version_type itemVersion(0);
        ar << itemVersion;
        for (const auto& [key, value] : items) {
            const MapEntry<K, V> entry{key, value};
            ar << entry;
        }
    }

    template <class Archive>
    void load(Archive& ar, const unsigned int /*version*/)
    {
        boost::serialization::collection_size_type count;
        ar >> count;
        if (ar.GetFormat().mapBucketCount) {
            // Not an element count: it is not bounded by what is left of the text.
            std::size_t buckets = 0;
            ar >> buckets;
        }
        boost::serialization::item_version_type itemVersion(0);
        ar >> itemVersion;
        // An entry holds at least its key and its value.
        static_assert(kTakesAToken<K> && kTakesAToken<V>, "entries are bounded by the tokens left");
        if (count > ar.TokensLeft() / 2)
            throw boost::archive::archive_exception(boost::archive::archive_exception::input_stream_error);
        items.clear();
        for (std::size_t i = 0; i < count; ++i) {
            MapEntry<K, V> entry;
            ar >> entry;
            items.insert_or_assign(std::move(entry.key), std::move(entry.value));
        }
    }

    BOOST_SERIALIZATION_SPLIT_MEMBER()

private:
    // The bucket count a hash map of these entries has; readers ignore it.
    std::size_t BucketCount() const
    {
        std::unordered_map<K, V> hashed(items.begin(), items.end());
        return hashed.bucket_count();
    }
};

template <class K, class V>
struct MapWrapper
{
    HashMap<K, V> map;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int /*version*/)
    {
        ar & map;
    }
};

struct StringWrapper
{
    std::wstring text;

    template <class Archive>
    void save(Archive& ar, const unsigned int /*version*/) const
    {
        const std::wstring upToNul(text.c_str());
        ar << upToNul;
    }

    template <class Archive>
    void load(Archive& ar, const unsigned int /*version*/)
    {
        ar >> text;
        text = std::wstring(text.c_str());
    }

    BOOST_SERIALIZATION_SPLIT_MEMBER()
};

template <class Archive, class T>
void SerializeArray(Archive& ar, std::vector<T>& items)
{
    if constexpr (Archive::is_saving::value) {
        const ArrayWrapper<T> wrapper{items};
        ar << wrapper;
    } else {
        ArrayWrapper<T> wrapper;
        ar >> wrapper;
        items = std::move(wrapper.items);
    }
}

template <class Archive, class K, class V>
void SerializeMap(Archive& ar, std::map<K, V>& items)
{
    if constexpr (Archive::is_saving::value) {
        MapWrapper<K, V> wrapper;
        wrapper.map.items = items;
        const MapWrapper<K, V>& stored = wrapper;
        ar << stored;
    } else {
        MapWrapper<K, V> wrapper;
        ar >> wrapper;
        items = std::move(wrapper.map.items);
    }
}

template <class Archive>
void SerializeString(Archive& ar, std::wstring& text)
{
    if constexpr (Archive::is_saving::value) {
        const StringWrapper wrapper{text};
        ar << wrapper;
    } else {
        StringWrapper wrapper;
        ar >> wrapper;
        text = std::move(wrapper.text);
    }
}

// One field of a settings record: texts through the string wrapper, every
// other field as it stands.
template <class Archive, class Field>
void SerializeField(Archive& ar, Field& field)
{
    if constexpr (std::is_same_v<Field, std::wstring>)
        SerializeString(ar, field);
    else
        ar & field;
}

} // namespace KyArchive
