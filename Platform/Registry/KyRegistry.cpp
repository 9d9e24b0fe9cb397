#include "Platform/Registry/KyRegistry.h"

#include "Platform/Registry/KyIniFormat.h"
#include "Platform/Text/KyText.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <limits>

namespace {

constexpr wchar_t kRootName[] = L"SOFTWARE";
// QSettings keeps the keys outside every group in the INI section "General".
const QString kGeneralSection = QStringLiteral("General");

// Wide text as a QString; nothing for text that is not valid Unicode, so that
// no name or value is silently replaced.
std::optional<QString> ToQString(std::wstring_view text)
{
    try {
        return QString::fromStdString(KyText::ToUtf8(text));
    } catch (const KyText::ConversionError&) {
        return std::nullopt;
    }
}

// A value, key or section name: QSettings takes '/' and '\' as group
// separators, so names holding them are refused rather than nested.
std::optional<QString> ToName(std::wstring_view name)
{
    if (name.empty() || name.find_first_of(L"/\\") != std::wstring_view::npos)
        return std::nullopt;
    return ToQString(name);
}

bool EqualsIgnoringAsciiCase(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        wchar_t x = a[i], y = b[i];
        if (x >= L'a' && x <= L'z')
            x -= L'a' - L'A';
        if (y >= L'a' && y <= L'z')
            y -= L'a' - L'A';
        if (x != y)
            return false;
    }
    return true;
}

std::vector<std::wstring> SplitKeyPath(std::wstring_view path)
{
    std::vector<std::wstring> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of(L"\\/", start);
        if (end == std::wstring_view::npos)
            end = path.size();
        if (end > start)
            parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::optional<QVariant> CurrentValue(const QSettings& settings, const QString& key)
{
    if (!settings.contains(key))
        return std::nullopt;
    return settings.value(key);
}

// Removes the value alone: QSettings would also drop a group of the same name.
void RemoveValueOnly(QSettings& settings, const QString& key)
{
    settings.beginGroup(key);
    const QStringList below = settings.allKeys();
    std::vector<QVariant> values;
    values.reserve(below.size());
    for (const QString& name : below)
        values.push_back(settings.value(name));
    settings.endGroup();
    settings.remove(key);
    for (qsizetype i = 0; i < below.size(); ++i)
        settings.setValue(key + u'/' + below[i], values[static_cast<size_t>(i)]);
}

void Apply(QSettings& settings, const QString& key, const std::optional<QVariant>& value)
{
    if (value)
        settings.setValue(key, *value);
    else
        RemoveValueOnly(settings, key);
}

// QSettings writes a file it cannot read over with what it could read; such
// a file is left as it is for the user to mend.
bool ReadsWhole(const QString& fileName)
{
    QFile file(fileName);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QSettings::SettingsMap map;
    return KyIniFormat::Parse(file.readAll(), map);
}

// Sets (or, without a value, removes) one key and writes the file whole.
// QSettings keeps a failed change pending in its process-wide cache, where
// later reads and writes would pick it up; it is undone on failure, so that
// memory keeps matching the file.
bool Commit(QSettings& settings, const QString& key, const std::optional<QVariant>& value)
{
    if (!ReadsWhole(settings.fileName()))
        return false;
    const std::optional<QVariant> previous = CurrentValue(settings, key);
    Apply(settings, key, value);
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return true;
    Apply(settings, key, previous);
    settings.sync();
    return false;
}

// A fresh object for every write: QSettings keeps an error status for good,
// and a write must report its own outcome.
std::unique_ptr<QSettings> OpenUserSettings(const QString& organisation, const QString& application)
{
    auto settings =
        std::make_unique<QSettings>(KyIniFormat::Format(), QSettings::UserScope, organisation, application);
    // Per-user values only, like the current user's hive.
    settings->setFallbacksEnabled(false);
    settings->setAtomicSyncRequired(true);
    return settings;
}

std::optional<uint32_t> ToDword(const QVariant& value)
{
    if (value.typeId() == QMetaType::QByteArray || value.typeId() == QMetaType::QStringList ||
        !value.canConvert<QString>())
        return std::nullopt;
    const std::optional<int64_t> number = KyText::ParseInteger(value.toString().toStdWString());
    if (!number || *number < std::numeric_limits<int32_t>::min() ||
        *number > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    return static_cast<uint32_t>(*number);
}

std::optional<std::wstring> ToText(const QVariant& value)
{
    // An unquoted "a, b" in a file edited by hand reads as a list.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", ")).toStdWString();
    if (value.typeId() == QMetaType::QByteArray || !value.canConvert<QString>())
        return std::nullopt;
    return value.toString().toStdWString();
}

std::vector<std::wstring> ToWide(const QStringList& names)
{
    std::vector<std::wstring> result;
    result.reserve(static_cast<size_t>(names.size()));
    for (const QString& name : names)
        result.push_back(name.toStdWString());
    return result;
}

// What list (child keys or child groups) gives in the group, the top for "".
std::vector<std::wstring> NamesIn(QSettings& settings, const std::wstring& group,
                                  QStringList (QSettings::*list)() const)
{
    settings.sync();
    if (group.empty())
        return ToWide((settings.*list)());
    settings.beginGroup(*ToQString(group));
    const QStringList names = (settings.*list)();
    settings.endGroup();
    return ToWide(names);
}

} // namespace

std::unique_ptr<CKyRegistryKey> CKyRegistryKey::Open(std::wstring_view keyPath, bool create)
{
    const std::vector<std::wstring> parts = SplitKeyPath(keyPath);
    if (parts.size() < 3 || !EqualsIgnoringAsciiCase(parts[0], kRootName))
        return nullptr;
    // Organisation and application name a folder and a file.
    for (size_t i = 1; i < 3; ++i)
        if (parts[i] == L"." || parts[i] == L"..")
            return nullptr;
    const std::optional<QString> organisation = ToQString(parts[1]);
    const std::optional<QString> application = ToQString(parts[2]);
    if (!organisation || !application)
        return nullptr;
    std::wstring group;
    for (size_t i = 3; i < parts.size(); ++i) {
        if (!ToQString(parts[i]))
            return nullptr;
        group += (group.empty() ? L"" : L"/") + parts[i];
    }

    std::unique_ptr<QSettings> settings = OpenUserSettings(*organisation, *application);
    if (!create) {
        // Only keys that hold something are kept in the file.
        bool exists = false;
        if (group.empty()) {
            exists = QFileInfo::exists(settings->fileName());
        } else {
            settings->beginGroup(*ToQString(group));
            exists = !settings->allKeys().isEmpty();
            settings->endGroup();
        }
        if (!exists)
            return nullptr;
    }
    return std::unique_ptr<CKyRegistryKey>(new CKyRegistryKey(std::move(settings), std::move(group)));
}

CKyRegistryKey::CKyRegistryKey(std::unique_ptr<QSettings> settings, std::wstring group)
    : m_settings(std::move(settings)), m_group(std::move(group))
{
}

CKyRegistryKey::~CKyRegistryKey() = default;

std::optional<QString> CKyRegistryKey::KeyOf(std::wstring_view name) const
{
    const std::optional<QString> valueName = ToName(name);
    if (!valueName)
        return std::nullopt;
    if (m_group.empty())
        return valueName;
    return *ToQString(m_group) + u'/' + *valueName;
}

std::optional<QVariant> CKyRegistryKey::Read(std::wstring_view name) const
{
    const std::optional<QString> key = KeyOf(name);
    if (!key)
        return std::nullopt;
    // Picks up what other processes wrote since.
    m_settings->sync();
    return CurrentValue(*m_settings, *key);
}

bool CKyRegistryKey::Write(std::wstring_view name, const std::optional<QVariant>& value)
{
    const std::optional<QString> key = KeyOf(name);
    if (!key)
        return false;
    const std::unique_ptr<QSettings> writer =
        OpenUserSettings(m_settings->organizationName(), m_settings->applicationName());
    return Commit(*writer, *key, value);
}

std::optional<uint32_t> CKyRegistryKey::ReadInt(std::wstring_view name) const
{
    const std::optional<QVariant> value = Read(name);
    return value ? ToDword(*value) : std::nullopt;
}

std::optional<std::wstring> CKyRegistryKey::ReadString(std::wstring_view name) const
{
    const std::optional<QVariant> value = Read(name);
    return value ? ToText(*value) : std::nullopt;
}

std::optional<std::vector<uint8_t>> CKyRegistryKey::ReadBinary(std::wstring_view name) const
{
    const std::optional<QVariant> value = Read(name);
    if (!value || value->typeId() != QMetaType::QByteArray)
        return std::nullopt;
    const QByteArray bytes = value->toByteArray();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

bool CKyRegistryKey::WriteInt(std::wstring_view name, uint32_t value)
{
    return Write(name, QVariant(static_cast<quint32>(value)));
}

bool CKyRegistryKey::WriteString(std::wstring_view name, std::wstring_view value)
{
    const std::optional<QString> text = ToQString(value);
    if (!text)
        return false;
    return Write(name, QVariant(*text));
}

bool CKyRegistryKey::WriteBinary(std::wstring_view name, const std::vector<uint8_t>& value)
{
    const QByteArray bytes(reinterpret_cast<const char*>(value.data()), static_cast<qsizetype>(value.size()));
    return Write(name, QVariant(bytes));
}

bool CKyRegistryKey::HasValue(std::wstring_view name) const
{
    return Read(name).has_value();
}

bool CKyRegistryKey::DeleteValue(std::wstring_view name)
{
    if (!HasValue(name))
        return false;
    return Write(name, std::nullopt);
}

std::vector<std::wstring> CKyRegistryKey::ValueNames() const
{
    return NamesIn(*m_settings, m_group, &QSettings::childKeys);
}

std::vector<std::wstring> CKyRegistryKey::SubKeyNames() const
{
    return NamesIn(*m_settings, m_group, &QSettings::childGroups);
}

namespace KyProfile {

namespace {

std::unique_ptr<QSettings> OpenProfile(const QString& file)
{
    auto settings = std::make_unique<QSettings>(file, KyIniFormat::Format());
    settings->setAtomicSyncRequired(true);
    return settings;
}

std::optional<QString> FindIgnoringCase(const QStringList& names, const QString& name)
{
    for (const QString& candidate : names)
        if (candidate.compare(name, Qt::CaseInsensitive) == 0)
            return candidate;
    return std::nullopt;
}

// The settings key of a section and key, matched without case against what
// the file holds, as private-profile names are; nothing for a name QSettings
// would take apart.
std::optional<QString> ProfileKey(QSettings& settings, std::wstring_view section, std::wstring_view key)
{
    const std::optional<QString> sectionName = ToName(section);
    const std::optional<QString> keyName = ToName(key);
    if (!sectionName || !keyName)
        return std::nullopt;
    // The section "General" holds the keys outside every group.
    if (sectionName->compare(kGeneralSection, Qt::CaseInsensitive) == 0)
        return FindIgnoringCase(settings.childKeys(), *keyName).value_or(*keyName);
    const QString group = FindIgnoringCase(settings.childGroups(), *sectionName).value_or(*sectionName);
    settings.beginGroup(group);
    const QString name = FindIgnoringCase(settings.childKeys(), *keyName).value_or(*keyName);
    settings.endGroup();
    return group + u'/' + name;
}

std::optional<QString> ReadValue(const std::wstring& file, std::wstring_view section, std::wstring_view key)
{
    const std::optional<QString> path = ToQString(file);
    if (!path || file.empty() || !QFileInfo(*path).isFile())
        return std::nullopt;
    const std::unique_ptr<QSettings> settings = OpenProfile(*path);
    const std::optional<QString> settingsKey = ProfileKey(*settings, section, key);
    if (!settingsKey)
        return std::nullopt;
    const std::optional<QVariant> value = CurrentValue(*settings, *settingsKey);
    if (!value)
        return std::nullopt;
    const std::optional<std::wstring> text = ToText(*value);
    if (!text)
        return std::nullopt;
    return QString::fromStdWString(*text);
}

// The integer at the start of the text (blanks and a sign allowed before it),
// saturated to the range of int; nothing when the text starts otherwise.
std::optional<int> LeadingInteger(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    int64_t value = 0;
    bool digits = false;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        digits = true;
        value = std::min<int64_t>(value * 10 + (text[i].unicode() - u'0'), int64_t{1} << 32);
    }
    if (!digits)
        return std::nullopt;
    if (negative)
        value = -value;
    value = std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    return static_cast<int>(value);
}

} // namespace

std::wstring ReadString(const std::wstring& file, std::wstring_view section, std::wstring_view key,
                        std::wstring_view fallback)
{
    const std::optional<QString> value = ReadValue(file, section, key);
    return value ? value->toStdWString() : std::wstring(fallback);
}

int ReadInt(const std::wstring& file, std::wstring_view section, std::wstring_view key, int fallback)
{
    const std::optional<QString> value = ReadValue(file, section, key);
    if (!value)
        return fallback;
    return LeadingInteger(*value).value_or(fallback);
}

bool WriteString(const std::wstring& file, std::wstring_view section, std::wstring_view key,
                 std::wstring_view value)
{
    const std::optional<QString> path = ToQString(file);
    const std::optional<QString> text = ToQString(value);
    if (!path || file.empty() || !text)
        return false;
    const std::unique_ptr<QSettings> settings = OpenProfile(*path);
    const std::optional<QString> settingsKey = ProfileKey(*settings, section, key);
    if (!settingsKey)
        return false;
    return Commit(*settings, *settingsKey, QVariant(*text));
}

} // namespace KyProfile
