// KyRegistryDump <key path> <value name>...
// Prints one line per value: its 32-bit number, its text and its bytes, each in
// hexadecimal (text as UTF-8) or "-" when it does not read as that type.

#include "Platform/Registry/KyRegistry.h"
#include "Platform/Text/KyText.h"

#include <cstdio>
#include <string>

namespace {

std::string Hex(const unsigned char* data, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < size; ++i) {
        hex += digits[data[i] >> 4];
        hex += digits[data[i] & 0xF];
    }
    return hex;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: KyRegistryDump <key path> <value name>...\n");
        return 2;
    }
    const std::unique_ptr<CKyRegistryKey> key = CKyRegistryKey::Open(KyText::FromUtf8(argv[1]), false);
    if (!key) {
        std::printf("no key\n");
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        const std::wstring name = KyText::FromUtf8(argv[i]);
        const std::optional<uint32_t> number = key->ReadInt(name);
        const std::optional<std::wstring> text = key->ReadString(name);
        const std::optional<std::vector<uint8_t>> bytes = key->ReadBinary(name);
        const std::string utf8 = text ? KyText::ToUtf8(*text) : std::string();
        std::printf("%s\t%s\t%s\n", number ? std::to_string(*number).c_str() : "-",
                    text ? Hex(reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size()).c_str()
                         : "-",
                    bytes ? Hex(bytes->data(), bytes->size()).c_str() : "-");
    }
    return 0;
}
