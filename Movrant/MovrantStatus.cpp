// Status, inputs, user outputs, model name and version, and the parameter
// records read register by register.

#include "Movrant/ModbusRtu.h"

#include <cstddef>
#include <cstring>

// These sizes fix the layout that the exported functions fill in through the caller's pointer. A
// field added to a record fails the build here instead of shifting the fields behind it.
static_assert(sizeof(ParaAllRecord) == 88 * sizeof(int), "the parameter record holds 88 integers");
static_assert(sizeof(ErrorStRecord) == 17 * sizeof(int));
static_assert(sizeof(IsRunRecord) == 7 * sizeof(int));
static_assert(sizeof(AxisIORecord) == 17 * sizeof(int));
// 13 is Result plus the twelve entries filled by kelmot_GetParallelIO.
static_assert(sizeof(ParallelIORecord) == 13 * sizeof(int));
static_assert(offsetof(ModNameRecord, ModName) == 4);
static_assert(offsetof(SofVerRecord, SofVer) == 15);

namespace Movrant {
namespace {

struct AxisRegisters
{
    uint16_t x;
    uint16_t y;
};

// Input registers.
constexpr uint16_t kSoftwareVersion = 0x0064;
constexpr uint16_t kSoftwareVersionRegisters = 4;
constexpr uint16_t kModelName = 0x0068;
constexpr uint16_t kModelNameRegisters = 6;
// 0x03E8 also appears below as a settings register. Modbus keeps input and holding registers in
// separate tables, so the function code decides which one is meant and the two must not be mixed.
constexpr AxisRegisters kPosition{0x03E8, 0x03EA};
constexpr uint16_t kPositionRegisters = 8;
constexpr AxisRegisters kProgramStep{0x03EE, 0x03EF};
constexpr uint16_t kConnection = 0x03F1;
constexpr AxisRegisters kAxisIO{0x03F2, 0x03F3};
constexpr uint16_t kParallelIO = 0x03F4;
constexpr uint16_t kErrorFlags = 0x03F5;
constexpr uint16_t kRunFlags = 0x03F6;

// Holding registers of the parameter record.
constexpr AxisRegisters kSettings{0x03E8, 0x03E9};
constexpr AxisRegisters kHomeMode{0x041C, 0x0421};
constexpr uint16_t kPulseType = 0x0475;

// Coils of the user outputs: output 0 and 1 of X, then of Y.
constexpr AxisRegisters kUserOutputCoil{2, 6};

// One step of a record reader: reads count 1 from a register, puts the result
// into Result and tells whether the reader may go on.
template <typename Record>
bool Step(int port, char slave, uint8_t function, uint16_t reg, Record* record)
{
    // Result is overwritten at each step. Because the readers stop at the first failed one, the
    // code left in the record is either that failure or the outcome of the last read.
    record->Result = ReadRegisters(port, slave, function, reg, 1);
    return !ExchangeFailed(record->Result);
}

// The field is assigned after a good read and otherwise keeps its old content. The register is
// taken as unsigned, so 0xFFFF is stored as 65535.
bool Word16(int port, char slave, uint16_t reg, ParaAllRecord* record, int* field)
{
    if (!Step(port, slave, kReadHoldingRegisters, reg, record))
        return false;
    *field = ReplyRegister();
    return true;
}

bool LowByte(int port, char slave, uint16_t reg, ParaAllRecord* record, int* field)
{
    if (!Step(port, slave, kReadHoldingRegisters, reg, record))
        return false;
    *field = buf[4];
    return true;
}

// Two registers, high word first; after a failure between them the field
// holds the high word alone.
bool Pair(int port, char slave, uint16_t reg, ParaAllRecord* record, int* field, bool signed24)
{
    if (!Step(port, slave, kReadHoldingRegisters, reg, record))
        return false;
    // The high word is saved before the second read, because that read replaces the reply
    // ReplyRegister takes its value from. The shift is done unsigned so that a set top bit does
    // not pass through a signed shift.
    uint32_t word = uint32_t{ReplyRegister()} << 16;
    *field = static_cast<int32_t>(word);
    if (!Step(port, slave, kReadHoldingRegisters, static_cast<uint16_t>(reg + 1), record))
        return false;
    // High word 0x0001 and low word 0x0002 join to 0x00010002, which is 65538. With signed24 the
    // joined word goes through SignExtend24, so bit 23 is treated as the sign.
    word |= ReplyRegister();
    *field = signed24 ? SignExtend24(static_cast<int32_t>(word)) : static_cast<int32_t>(word);
    return true;
}

uint16_t Of(AxisRegisters registers, int column) { return column == 0 ? registers.x : registers.y; }

bool SettingsPart(int port, char slave, int column, ParaAllRecord* r)
{
    if (!Step(port, slave, kReadHoldingRegisters, Of(kSettings, column), r))
        return false;
    const uint16_t word = ReplyRegister();
    // Position in this array is the bit number in the settings register, the same numbering the
    // setters use, so entries cannot be reordered. Input levels 0 and 1 are bits 8 and 9.
    int* fields[] = {r->LmtStopMod, r->LmtActLev, r->SCurve, r->EndPEnable, r->DecValue,
        r->SofLmtEnable, r->PowHomStart, r->PowPgmStart, r->InputLev0, r->InputLev1};
    for (int bit = 0; bit < 10; ++bit)
        fields[bit][column] = Bit(word, bit);
    return true;
}

// Up to 21 one-register reads, joined by && so the first failure ends the chain: fields before it
// are new, fields after it keep what the record held, and Result has the error.
bool ParameterPart(int port, char slave, int column, ParaAllRecord* r)
{
    // Both addresses are given in full because no single offset fits: SpdMul lies 0x12 apart
    // between the axes, while JrkSpd and DrvSpd lie 1 apart.
    auto reg = [column](uint16_t xRegister, uint16_t yRegister) { return column == 0 ? xRegister : yRegister; };
    return LowByte(port, slave, kPulseType, r, &r->PulseType)
        && LowByte(port, slave, reg(0x044E, 0x0460), r, &r->SpdMul[column])
        && Word16(port, slave, reg(0x0472, 0x0473), r, &r->JrkSpd[column])
        && Word16(port, slave, reg(0x044F, 0x0461), r, &r->AccSpdRate[column])
        && Word16(port, slave, reg(0x0450, 0x0462), r, &r->DecSpdRate[column])
        && Word16(port, slave, reg(0x0451, 0x0463), r, &r->StrSpd[column])
        && Word16(port, slave, reg(0x04EC, 0x04ED), r, &r->DrvSpd[column])
        && Word16(port, slave, reg(0x0452, 0x0464), r, &r->DrvSpdPgm1[column])
        && Word16(port, slave, reg(0x0453, 0x0465), r, &r->DrvSpdPgm2[column])
        && Word16(port, slave, reg(0x0454, 0x0466), r, &r->DrvSpdPgm3[column])
        && Word16(port, slave, reg(0x0455, 0x0467), r, &r->DrvSpdPgm4[column])
        && Word16(port, slave, reg(0x0456, 0x0468), r, &r->TimPgm1[column])
        && Word16(port, slave, reg(0x0457, 0x0469), r, &r->TimPgm2[column])
        && Word16(port, slave, reg(0x0458, 0x046A), r, &r->TimPgm3[column])
        && Pair(port, slave, reg(0x0459, 0x046B), r, &r->SofLmt0[column], true)
        && Pair(port, slave, reg(0x045B, 0x046D), r, &r->SofLmt1[column], true)
        && Word16(port, slave, reg(0x045D, 0x046F), r, &r->EndPWidth[column])
        && Word16(port, slave, reg(0x045E, 0x0470), r, &r->PulSclNum[column])
        && Word16(port, slave, reg(0x045F, 0x0471), r, &r->PulSclDen[column]);
}

bool HomeSearchPart(int port, char slave, int column, ParaAllRecord* r)
{
    if (!Step(port, slave, kReadHoldingRegisters, Of(kHomeMode, column), r))
        return false;
    const uint16_t word = ReplyRegister();
    // Enable and direction alternate, so step n has bits 2(n - 1) and 2(n - 1) + 1; step 4 ends at
    // bit 7 and HomEndPosClr is bit 8. The loop stops there because bit 9 is not decoded.
    int* steps[] = {r->Step1Enable, r->Step1Direction, r->Step2Enable, r->Step2Direction, r->Step3Enable,
        r->Step3Direction, r->Step4Enable, r->Step4Direction, r->HomEndPosClr};
    for (int bit = 0; bit < 9; ++bit)
        steps[bit][column] = Bit(word, bit);
    r->NearHomeSignal[column] = Bit(word, 10);
    r->HomeSignalLevel[column] = Bit(word, 11);
    r->ZSignalLevel[column] = Bit(word, 12);
    const bool x = column == 0;
    // The Y addresses lie 5 above those of X. HomOffset occupies two registers and is taken as a
    // full 32-bit signed value, unlike the software limits, which pass through SignExtend24.
    return Word16(port, slave, x ? 0x041D : 0x0422, r, &r->HomSpd0[column])
        && Word16(port, slave, x ? 0x041E : 0x0423, r, &r->HomSpd1[column])
        && Pair(port, slave, x ? 0x041F : 0x0424, r, &r->HomOffset[column], false);
}

ParaAllRecord* AllParts(int port, char slave, int column, ParaAllRecord* record)
{
    // A part runs when the one before it succeeded, so a failure is not hidden by a later good
    // read writing Result.
    if (SettingsPart(port, slave, column, record) && ParameterPart(port, slave, column, record))
        HomeSearchPart(port, slave, column, record);
    return record;
}

// The common front of the record readers: Result, the slave check, clearing
// where the reader clears, the selector check, then the leaves.
template <typename Record, typename LeafX, typename LeafY>
Record* ReadRecord(char slave, char axis, Record* record, bool clear, LeafX x, LeafY y)
{
    record->Result = MOVRANT_OK;
    // A bad slave is reported before clearing, so the rest of the record survives; a bad selector
    // is found after it.
    if (!IsSlave(slave)) {
        record->Result = MOVRANT_ERR_SLAVE;
        return record;
    }
    if (clear)
        *record = {};
    switch (AxisByte(axis)) {
    case AxisX: return x();
    case AxisY: return y();
    // The pointer x returns is the same record, so it can be dropped. Both leaves write Result,
    // and the value left is that of Y.
    case AxisBoth:
        x();
        return y();
    default:
        record->Result = MOVRANT_ERR_AXIS;
        return record;
    }
}

int ReadInput(int port, char slave, uint16_t reg, uint16_t& value)
{
    const int result = ReadRegisters(port, slave, kReadInputRegisters, reg, 1);
    value = ReplyRegister();
    return result;
}

int UserOutput(int port, char slave, uint16_t firstCoil, int output, int state)
{
    // A valid output adds to the axis's first coil: output 1 is coil 3 for X and coil 7 for Y.
    const uint16_t coil = InRange(output, 0, 1) ? static_cast<uint16_t>(firstCoil + output) : 0;
    return WriteSingle(port, slave, kWriteSingleCoil, coil, state == 1 ? kCoilOn : kCoilOff);
}

int Position(int port, char slave, uint16_t reg, int* position)
{
    const int result = ReadRegisters(port, slave, kReadInputRegisters, reg, kPositionRegisters);
    // The reply data starts at buf[3], the top byte of the first register, which is left out; the
    // next three bytes form the 24-bit position, highest first. Bytes 0x01, 0x02, 0x03 give
    // 0x010203, or 66051. The remaining registers of the reply are not decoded.
    const int32_t raw = (buf[4] << 16) | (buf[5] << 8) | buf[6];
    *position = SignExtend24(raw);
    return result;
}

} // namespace
} // namespace Movrant

using namespace Movrant;

extern "C" {

MOVRANT_API int kelmot_IsCon(int port, char slave, int* connected)
{
    if (!IsSlave(slave))
        return MOVRANT_ERR_SLAVE;
    uint16_t value = 0;
    // Just bit 0 of the word is passed on, and it is assigned even if the read failed, so the
    // return code has to be looked at first.
    const int result = ReadInput(port, slave, kConnection, value);
    *connected = Bit(value, 0);
    return DispatchResult(result);
}

MOVRANT_API int kelmot_GetCurPos_X(int port, char slave, int* position) { return Position(port, slave, kPosition.x, position); }
MOVRANT_API int kelmot_GetCurPos_Y(int port, char slave, int* position) { return Position(port, slave, kPosition.y, position); }

MOVRANT_API int kelmot_GetCurPos(int port, char slave, char axis, int* position)
{
    if (!IsSlave(slave))
        return MOVRANT_ERR_SLAVE;
    if (!IsSingleAxis(axis))
        return MOVRANT_ERR_AXIS;
    return ByAxisInTurn(axis, [&] { return kelmot_GetCurPos_X(port, slave, position); },
        [&] { return kelmot_GetCurPos_Y(port, slave, position); });
}

MOVRANT_API int kelmot_GetCurPgmNo_X(int port, char slave, int* pgmNo)
{
    uint16_t value = 0;
    const int result = ReadInput(port, slave, kProgramStep.x, value);
    *pgmNo = value;
    return result;
}

MOVRANT_API int kelmot_GetCurPgmNo_Y(int port, char slave, int* pgmNo)
{
    uint16_t value = 0;
    const int result = ReadInput(port, slave, kProgramStep.y, value);
    *pgmNo = value;
    return result;
}

MOVRANT_API int kelmot_GetCurPgmNo(int port, char slave, char axis, int* pgmNo)
{
    if (!IsSlave(slave))
        return MOVRANT_ERR_SLAVE;
    if (!IsSingleAxis(axis))
        return MOVRANT_ERR_AXIS;
    return ByAxisInTurn(axis, [&] { return kelmot_GetCurPgmNo_X(port, slave, pgmNo); },
        [&] { return kelmot_GetCurPgmNo_Y(port, slave, pgmNo); });
}

MOVRANT_API int kelmot_SetUserOut_X(int port, char slave, int output, int state) { return UserOutput(port, slave, kUserOutputCoil.x, output, state); }
MOVRANT_API int kelmot_SetUserOut_Y(int port, char slave, int output, int state) { return UserOutput(port, slave, kUserOutputCoil.y, output, state); }

MOVRANT_API int kelmot_SetUserOut(int port, char slave, char axis, int output, int state)
{
    if (!IsSlave(slave))
        return MOVRANT_ERR_SLAVE;
    // The leaf would take a state of 2 as off; here it is refused before anything is sent.
    if (!InRange(output, 0, 1) || !InRange(state, 0, 1))
        return MOVRANT_ERR_RANGE;
    if (!IsSelector(axis))
        return MOVRANT_ERR_AXIS;
    return ByAxisInTurn(axis, [&] { return kelmot_SetUserOut_X(port, slave, output, state); },
        [&] { return kelmot_SetUserOut_Y(port, slave, output, state); });
}

MOVRANT_API ParaAllRecord* kelmot_GetParaAll_X(int port, char slave, ParaAllRecord* record) { return AllParts(port, slave, 0, record); }
MOVRANT_API ParaAllRecord* kelmot_GetParaAll_Y(int port, char slave, ParaAllRecord* record) { return AllParts(port, slave, 1, record); }
MOVRANT_API ParaAllRecord* kelmot_GetParaOPMAll_X(int port, char slave, ParaAllRecord* record) { SettingsPart(port, slave, 0, record); return record; }
MOVRANT_API ParaAllRecord* kelmot_GetParaOPMAll_Y(int port, char slave, ParaAllRecord* record) { SettingsPart(port, slave, 1, record); return record; }
MOVRANT_API ParaAllRecord* kelmot_GetParaPMAll_X(int port, char slave, ParaAllRecord* record) { ParameterPart(port, slave, 0, record); return record; }
MOVRANT_API ParaAllRecord* kelmot_GetParaPMAll_Y(int port, char slave, ParaAllRecord* record) { ParameterPart(port, slave, 1, record); return record; }
MOVRANT_API ParaAllRecord* kelmot_GetParaHSMAll_X(int port, char slave, ParaAllRecord* record) { HomeSearchPart(port, slave, 0, record); return record; }
MOVRANT_API ParaAllRecord* kelmot_GetParaHSMAll_Y(int port, char slave, ParaAllRecord* record) { HomeSearchPart(port, slave, 1, record); return record; }

#define MOVRANT_PARAMETER_RECORD_READER(Name, Clear)                                                     \
    MOVRANT_API ParaAllRecord* kelmot_##Name(int port, char slave, char axis, ParaAllRecord* record)     \
    {                                                                                                    \
        return ReadRecord(slave, axis, record, Clear, [&] { return kelmot_##Name##_X(port, slave, record); }, \
            [&] { return kelmot_##Name##_Y(port, slave, record); });                                    \
    }

// The full reader clears the record first. The three part readers do not, so they can be called
// one after another on one record; each starts by resetting Result, which must be looked at
// between the calls.
MOVRANT_PARAMETER_RECORD_READER(GetParaAll, true)
MOVRANT_PARAMETER_RECORD_READER(GetParaOPMAll, false)
MOVRANT_PARAMETER_RECORD_READER(GetParaPMAll, false)
MOVRANT_PARAMETER_RECORD_READER(GetParaHSMAll, false)

MOVRANT_API ErrorStRecord* kelmot_GetErrorSt_X(int port, char slave, ErrorStRecord* record)
{
    // Bits 0 to 7 belong to X and go to column 0. With a word of 0x0201, X gets Error[0] and
    // kelmot_GetErrorSt_Y, which starts at bit 8, gets Error[1].
    if (Step(port, slave, kReadInputRegisters, kErrorFlags, record)) {
        const uint16_t word = ReplyRegister();
        for (int bit = 0; bit < 8; ++bit)
            record->Error[bit][0] = Bit(word, bit);
    }
    return record;
}

MOVRANT_API ErrorStRecord* kelmot_GetErrorSt_Y(int port, char slave, ErrorStRecord* record)
{
    if (Step(port, slave, kReadInputRegisters, kErrorFlags, record)) {
        const uint16_t word = ReplyRegister();
        for (int bit = 0; bit < 8; ++bit)
            record->Error[bit][1] = Bit(word, bit + 8);
    }
    return record;
}

// Both leaves read the same register, so a selector for both axes costs two exchanges and the
// columns may come from different moments.
MOVRANT_API ErrorStRecord* kelmot_GetErrorSt(int port, char slave, char axis, ErrorStRecord* record)
{
    return ReadRecord(slave, axis, record, true, [&] { return kelmot_GetErrorSt_X(port, slave, record); },
        [&] { return kelmot_GetErrorSt_Y(port, slave, record); });
}

MOVRANT_API IsRunRecord* kelmot_IsRun_X(int port, char slave, IsRunRecord* record)
{
    if (Step(port, slave, kReadInputRegisters, kRunFlags, record)) {
        const uint16_t word = ReplyRegister();
        for (int flag = 0; flag < 3; ++flag)
            record->Run[flag][0] = Bit(word, flag);
    }
    return record;
}

MOVRANT_API IsRunRecord* kelmot_IsRun_Y(int port, char slave, IsRunRecord* record)
{
    // Y's three flags follow those of X in the word: 0x0011 sets Run[0] for X through bit 0 and
    // Run[1] for Y through bit 4.
    if (Step(port, slave, kReadInputRegisters, kRunFlags, record)) {
        const uint16_t word = ReplyRegister();
        for (int flag = 0; flag < 3; ++flag)
            record->Run[flag][1] = Bit(word, flag + 3);
    }
    return record;
}

MOVRANT_API IsRunRecord* kelmot_IsRun(int port, char slave, char axis, IsRunRecord* record)
{
    return ReadRecord(slave, axis, record, true, [&] { return kelmot_IsRun_X(port, slave, record); },
        [&] { return kelmot_IsRun_Y(port, slave, record); });
}

MOVRANT_API AxisIORecord* kelmot_GetAxisIO_X(int port, char slave, AxisIORecord* record)
{
    // Each axis has its own register here, so both leaves take bits 8 to 15; the low byte is not
    // decoded.
    if (Step(port, slave, kReadInputRegisters, kAxisIO.x, record)) {
        const uint16_t word = ReplyRegister();
        for (int bit = 0; bit < 8; ++bit)
            record->AxisIO[bit][0] = Bit(word, bit + 8);
    }
    return record;
}

MOVRANT_API AxisIORecord* kelmot_GetAxisIO_Y(int port, char slave, AxisIORecord* record)
{
    if (Step(port, slave, kReadInputRegisters, kAxisIO.y, record)) {
        const uint16_t word = ReplyRegister();
        for (int bit = 0; bit < 8; ++bit)
            record->AxisIO[bit][1] = Bit(word, bit + 8);
    }
    return record;
}

MOVRANT_API AxisIORecord* kelmot_GetAxisIO(int port, char slave, char axis, AxisIORecord* record)
{
    return ReadRecord(slave, axis, record, true, [&] { return kelmot_GetAxisIO_X(port, slave, record); },
        [&] { return kelmot_GetAxisIO_Y(port, slave, record); });
}

MOVRANT_API ParallelIORecord* kelmot_GetParallelIO(int port, char slave, ParallelIORecord* record)
{
    record->Result = MOVRANT_OK;
    if (!IsSlave(slave)) {
        record->Result = MOVRANT_ERR_SLAVE;
        return record;
    }
    *record = {};
    if (Step(port, slave, kReadInputRegisters, kParallelIO, record)) {
        const uint16_t word = ReplyRegister();
        // The high byte comes first in the array: entries 0 to 7 are bits 8 to 15.
        for (int bit = 0; bit < 8; ++bit)
            record->ParallelIO[bit] = Bit(word, bit + 8);
        // Entries 8 to 11 are bits 0 to 3. A word of 0x0102 therefore sets entry 0 through bit 8
        // and entry 9 through bit 1; bits 4 to 7 are not decoded.
        for (int bit = 0; bit < 4; ++bit)
            record->ParallelIO[8 + bit] = Bit(word, bit);
    }
    return record;
}

MOVRANT_API ModNameRecord* kelmot_GetModName(int port, char slave, ModNameRecord* record)
{
    record->Result = MOVRANT_OK;
    // Cleared before the slave check, so on any error the name is all zero bytes instead of an
    // older one.
    std::memset(record->ModName, 0, sizeof record->ModName);
    if (!IsSlave(slave)) {
        record->Result = MOVRANT_ERR_SLAVE;
        return record;
    }
    record->Result = ReadRegisters(port, slave, kReadInputRegisters, kModelName, kModelNameRegisters);
    // Six registers are 12 data bytes, copied in the order received from buf[3], behind slave,
    // function and byte count.
    if (!ExchangeFailed(record->Result))
        std::memcpy(record->ModName, buf + 3, 2 * kModelNameRegisters);
    return record;
}

MOVRANT_API SofVerRecord* kelmot_GetSofVer(int port, char slave, SofVerRecord* record)
{
    record->Result = MOVRANT_OK;
    std::memset(record->SofVer, 0, sizeof record->SofVer);
    if (!IsSlave(slave)) {
        record->Result = MOVRANT_ERR_SLAVE;
        return record;
    }
    record->Result = ReadRegisters(port, slave, kReadInputRegisters, kSoftwareVersion, kSoftwareVersionRegisters);
    // Four registers give 8 bytes. They are copied as bytes because SofVer starts at offset 15,
    // which is no multiple of an int's size.
    if (!ExchangeFailed(record->Result))
        std::memcpy(record->SofVer, buf + 3, 2 * kSoftwareVersionRegisters);
    return record;
}

} // extern "C"
