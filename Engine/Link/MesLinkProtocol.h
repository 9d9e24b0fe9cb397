#pragma once
// The wire format of the MES link: the two queries, the replies, and the
// remote names of the report workbooks. Texts put into a query are escaped
// as XML, and the fields taken from a reply are decoded, so a scanned text can
// never end its element early.

#include "Engine/Foundation/EngineExport.h"

#include <QDateTime>

#include <optional>
#include <string>
#include <vector>

namespace MesLinkProtocol {

// Every complete reply ends with this.
inline constexpr const char* kReplyEnd = "</MSG>";

// "&", "<", ">", '"' and "'" as entities.
ENGINE_API std::wstring EscapeXml(const std::wstring& text);
// The five entities of EscapeXml back to their characters; anything else stays.
ENGINE_API std::wstring DecodeXml(const std::wstring& text);

// "<MSG><CMD>WAFERLIST</CMD><LOTNO>...</LOTNO></MSG>" for a batch.
ENGINE_API std::wstring BatchQuery(const std::wstring& batch);
// "<MSG><CMD>CHECKWAFER</CMD><WAFERNO>...</WAFERNO></MSG>" for a wafer.
ENGINE_API std::wstring CheckQuery(const std::wstring& wafer);

struct Reply
{
    enum class Kind
    {
        WaferList,
        CheckWafer,
        Other,
    };
    Kind kind = Kind::Other;
    // WaferList: the wafer numbers, trimmed and decoded, empty parts
    // included; none when the list is blank.
    std::vector<std::wstring> wafers;
    // CheckWafer: whether the result begins with "OK" once trimmed.
    bool accepted = false;
};

// A complete reply, without its "</MSG>", as wide text.
ENGINE_API Reply ParseReply(std::wstring text);

// Whether a text may be part of a remote file name: no "/", "\", ".." and no
// control character.
ENGINE_API bool IsPlainNamePart(const std::wstring& part);

// The folder as the uploads use it: "/" when empty, with a "/" at each end.
ENGINE_API std::wstring NormaliseFolder(std::wstring folder);

// The remote name of a report: first inspection
// "<folder>C_<batch>_L_<wafer>_<yyyymmdd>_<hhmmss>_<sequence>.xlsx", second
// inspection "<folder>L_<wafer>_<yyyymmdd>_<hhmmss>_<sequence>.xlsx". None
// when a part of the name is not plain.
ENGINE_API std::optional<std::wstring> ReportName(int stage, const std::wstring& folder, const std::wstring& batch,
                                                  const std::wstring& wafer, const std::wstring& sequence,
                                                  const QDateTime& time);

} // namespace MesLinkProtocol
