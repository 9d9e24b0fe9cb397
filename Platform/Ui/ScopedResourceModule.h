#pragma once
// ScopedResourceModule: one loaded language library, a Qt resource file
// registered under a map root of its own (so that libraries never shadow each
// other) and unregistered again when the object goes. It holds the string table
// ("strings.tsv": one "id<TAB>text" a line, UTF-8) and the pictures at its root.

#include "Platform/KyPlatformExport.h"

#include <QString>

#include <map>
#include <memory>
#include <string>
#include <string_view>

class KYPLATFORM_API ScopedResourceModule
{
public:
    // Null when the file is missing, is no resource file or holds no string table.
    static std::unique_ptr<ScopedResourceModule> Load(const std::wstring& file, const QString& mapRoot);

    ScopedResourceModule(const ScopedResourceModule&) = delete;
    ScopedResourceModule& operator=(const ScopedResourceModule&) = delete;
    ~ScopedResourceModule();

    const std::wstring& File() const { return m_file; }
    const QString& MapRoot() const { return m_mapRoot; }

    bool Contains(std::wstring_view id) const;
    // The text of that id; empty when the table lacks it.
    std::wstring String(std::wstring_view id) const;
    // The resource path of a picture of the library (":/<root>/<name>").
    QString Picture(const QString& name) const;

    // Parses a string table; in a text \r and \n stand for line breaks and
    // \\ for one backslash.
    static std::map<std::wstring, std::wstring, std::less<>> ParseTable(const QByteArray& utf8);

private:
    ScopedResourceModule(std::wstring file, QString mapRoot, std::map<std::wstring, std::wstring, std::less<>> strings);

    std::wstring m_file;
    QString m_mapRoot;
    std::map<std::wstring, std::wstring, std::less<>> m_strings;
};
