/*
 * Loads a compiled Qt resource file under a given root and serves its string table and picture
 * paths. Load registers the file and parses the table before it creates the object, whose
 * destructor then undoes the registration.
 */
#include "Platform/Ui/ScopedResourceModule.h"

#include <QFile>
#include <QResource>

std::unique_ptr<ScopedResourceModule> ScopedResourceModule::Load(const std::wstring& file, const QString& mapRoot)
{
    const QString path = QString::fromStdWString(file);
    // Registration comes last in the chain, so a failure at any of these tests leaves nothing to
    // unregister.
    if (file.empty() || !QFile::exists(path) || !QResource::registerResource(path, mapRoot))
        return nullptr;
    QFile table(QStringLiteral(":") + mapRoot + QStringLiteral("/strings.tsv"));
    if (!table.open(QIODevice::ReadOnly)) {
        // No object exists yet whose destructor would do this, so the registration is undone by
        // hand.
        QResource::unregisterResource(path, mapRoot);
        return nullptr;
    }
    auto strings = ParseTable(table.readAll());
    return std::unique_ptr<ScopedResourceModule>(new ScopedResourceModule(file, mapRoot, std::move(strings)));
}

ScopedResourceModule::ScopedResourceModule(std::wstring file, QString mapRoot,
                                           std::map<std::wstring, std::wstring, std::less<>> strings)
    : m_file(std::move(file)), m_mapRoot(std::move(mapRoot)), m_strings(std::move(strings))
{
}

ScopedResourceModule::~ScopedResourceModule()
{
    // Qt needs the same file and root pair that was used to register.
    QResource::unregisterResource(QString::fromStdWString(m_file), m_mapRoot);
}

bool ScopedResourceModule::Contains(std::wstring_view id) const
{
    // The map's transparent comparison accepts a string_view, so a lookup builds no temporary
    // string.
    return m_strings.find(id) != m_strings.end();
}

std::wstring ScopedResourceModule::String(std::wstring_view id) const
{
    const auto found = m_strings.find(id);
    return found == m_strings.end() ? std::wstring() : found->second;
}

QString ScopedResourceModule::Picture(const QString& name) const
{
    return QStringLiteral(":") + m_mapRoot + QStringLiteral("/") + name;
}

namespace {

// A text may hold line breaks written as \r and \n; \\ is one backslash.
std::wstring Unescape(const QString& text)
{
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // At the last character next is a null QChar, so a trailing backslash is kept as it
        // stands.
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
        if (text[i] == u'\\' && (next == u'n' || next == u'r' || next == u'\\')) {
            plain += next == u'n' ? u'\n' : next == u'r' ? u'\r' : u'\\';
            // Skips the second half of the pair. Two backslashes followed by n therefore give one
            // backslash and the letter n, not a line break.
            ++i;
        } else {
            plain += text[i];
        }
    }
    return plain.toStdWString();
}

} // namespace

std::map<std::wstring, std::wstring, std::less<>> ScopedResourceModule::ParseTable(const QByteArray& utf8)
{
    std::map<std::wstring, std::wstring, std::less<>> strings;
    for (QByteArray line : utf8.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype tab = line.indexOf('\t');
        // Drops lines without a tab and lines whose id is empty.
        if (tab <= 0)
            continue;
        // Splits at the first tab only, so later tabs belong to the text. A repeated id keeps its
        // last text.
        strings[QString::fromUtf8(line.left(tab)).toStdWString()] = Unescape(QString::fromUtf8(line.mid(tab + 1)));
    }
    return strings;
}
