/*
 * Registers one language's Qt resource library at a time under a root path private to the manager,
 * then answers text lookups from tables read out of it. SetLanguage is the single switch point: it
 * builds the new library completely before replacing the old one, and a failed switch keeps the
 * current language. Pictures are read on demand and fall back to the built-in set, while texts
 * have no fallback and come back empty.
 */
#include "Engine/Foundation/EngineResourceManager.h"

#include "Platform/Folders/KyFolders.h"

#include <QFile>
#include <QResource>

#include <atomic>
#include <unordered_map>

namespace {

constexpr const wchar_t* kLibraryName = L"Engine.Resource.rcc";
// The engine's own pictures, compiled into the library.
constexpr const char* kBuiltinRoot = ":/Engine/Builtin";

std::wstring EngineFolder()
{
    // Its address lies inside this library's image, which lets ModuleFolder find this module; a
    // stack variable's address would not.
    static const int anchor = 0;
    return KyFolders::ModuleFolder(&anchor);
}

QString NextRootPrefix()
{
    // The first manager gets /Engine, the second /Engine/1, the third /Engine/2. Numbers are not
    // reused, so two managers never register under the same root.
    static std::atomic<int> managers{0};
    const int index = managers++;
    return index == 0 ? QStringLiteral("/Engine") : QStringLiteral("/Engine/%1").arg(index);
}

// "id<TAB>text" per line; a backslash before n, t or another backslash stands for
// a line end, a tab or the backslash itself.
std::wstring Unescape(const QString& text)
{
    std::wstring result;
    const std::wstring raw = text.toStdWString();
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // A backslash at the very end, or before another character, is kept as it is. An escaped
        // backslash followed by n gives a backslash and the letter n, because the pair is consumed
        // together.
        if (raw[i] == L'\\' && i + 1 < raw.size()) {
            const wchar_t next = raw[i + 1];
            if (next == L'n' || next == L't' || next == L'\\') {
                result.push_back(next == L'n' ? L'\n' : next == L't' ? L'\t' : L'\\');
                ++i;
                continue;
            }
        }
        result.push_back(raw[i]);
    }
    return result;
}

// The numbered strings, and every text by its key as written (numbers and
// dialog text keys alike).
std::unordered_map<int, std::wstring> ReadStrings(const QString& file,
                                                  std::unordered_map<std::wstring, std::wstring>& texts)
{
    std::unordered_map<int, std::wstring> strings;
    QFile table(file);
    // An unreadable table gives empty maps, and SetLanguage still succeeds.
    if (!table.open(QIODevice::ReadOnly))
        return strings;
    const QStringList lines = QString::fromUtf8(table.readAll()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        // Skips lines without a tab (-1) and lines with an empty key (0). Later tabs stay in the
        // text.
        if (tab <= 0)
            continue;
        bool isNumber = false;
        const int id = line.left(tab).toInt(&isNumber);
        std::wstring text = Unescape(line.mid(tab + 1));
        // Copied before the move below empties text. On duplicates the last line wins; keys 7 and
        // 007 share number 7 but remain two separate text keys.
        if (isNumber)
            strings[id] = text;
        texts[line.left(tab).toStdWString()] = std::move(text);
    }
    return strings;
}

} // namespace

// One registered language library; released with its registration.
struct CEngineResourceManager::Library
{
    QString file;
    QString root;
    std::unordered_map<int, std::wstring> strings;
    std::unordered_map<std::wstring, std::wstring> texts;
    bool registered = false;

    bool Register()
    {
        registered = QResource::registerResource(file, root);
        return registered;
    }
    void Unregister()
    {
        // Qt needs the same file and root as at registration, so neither may change in between.
        // The flag makes a second call harmless.
        if (registered)
            QResource::unregisterResource(file, root);
        registered = false;
    }
    ~Library() { Unregister(); }
};

CEngineResourceManager::CEngineResourceManager() : CEngineResourceManager(EngineFolder()) {}

CEngineResourceManager::CEngineResourceManager(std::wstring engineFolder)
    : m_engineFolder(std::move(engineFolder)), m_rootPrefix(NextRootPrefix())
{
    // Needs the folder and root prefix set above. If the Korean library is missing, the manager
    // starts without one and lookups return empty.
    SetLanguage(kKorean);
}

QString CEngineResourceManager::RootOf(int language) const
{
    switch (language) {
    case kKorean: return m_rootPrefix + QStringLiteral("/Ko");
    case kEnglish: return m_rootPrefix + QStringLiteral("/En");
    default: return m_rootPrefix + QStringLiteral("/Root");
    }
}

// Defined here, where Library is complete, as the unique_ptr must be able to delete it.
CEngineResourceManager::~CEngineResourceManager() = default;

std::wstring CEngineResourceManager::LibraryPath(int language) const
{
    if (m_engineFolder.empty())
        return {};
    std::wstring folder = m_engineFolder;
    folder += L"/Resource/";
    if (language == kKorean)
        folder += L"Ko/";
    else if (language == kEnglish)
        folder += L"En/";
    return folder + kLibraryName;
}

int CEngineResourceManager::SetLanguage(int language)
{
    const std::wstring path = LibraryPath(language);
    if (path.empty() || !QFile::exists(QString::fromStdWString(path)))
        return 0;
    auto next = std::make_unique<Library>();
    next->file = QString::fromStdWString(path);
    next->root = RootOf(language);
    // A root holds one library: the one held under the same root is released
    // first, and taken back when the new one cannot be registered.
    std::unique_ptr<Library> previous;
    // True when the same language is loaded again. With a different root, both libraries stay
    // registered until the assignment below releases the old one.
    if (m_library && m_library->root == next->root) {
        previous = std::move(m_library);
        previous->Unregister();
    }
    if (!next->Register()) {
        if (previous) {
            previous->Register();
            m_library = std::move(previous);
        }
        return 0;
    }
    // Must follow registration, since the table lies inside the library.
    next->strings = ReadStrings(QLatin1Char(':') + next->root + QStringLiteral("/strings.tsv"), next->texts);
    // Destroys the former library, so a pointer obtained earlier from GetResourceInstance becomes
    // invalid.
    m_library = std::move(next);
    m_language = language;
    return 1;
}

int CEngineResourceManager::GetLanguage() const
{
    return m_library ? m_language : 0;
}

const void* CEngineResourceManager::GetResourceInstance() const
{
    return m_library.get();
}

QString CEngineResourceManager::GetResourceRoot() const
{
    return m_library ? QLatin1Char(':') + m_library->root : QString();
}

std::wstring CEngineResourceManager::GetResourceString(int id) const
{
    if (!m_library)
        return {};
    const auto found = m_library->strings.find(id);
    // An unknown id and an empty text look the same to the caller.
    return found == m_library->strings.end() ? std::wstring() : found->second;
}

std::wstring CEngineResourceManager::GetResourceText(const std::wstring& key) const
{
    if (!m_library)
        return {};
    const auto found = m_library->texts.find(key);
    return found == m_library->texts.end() ? std::wstring() : found->second;
}

QImage CEngineResourceManager::GetResourcePicture(int id) const
{
    const QString name = QString::number(id) + QStringLiteral(".png");
    if (m_library) {
        QImage picture(GetResourceRoot() + QLatin1Char('/') + name);
        if (!picture.isNull())
            return picture;
    }
    return QImage(QString::fromLatin1(kBuiltinRoot) + QLatin1Char('/') + name);
}

CEngineResourceManager* EngineResourceManager()
{
    // Built on the first call, which C++ makes thread-safe; callers must not delete it.
    static CEngineResourceManager manager;
    return &manager;
}
