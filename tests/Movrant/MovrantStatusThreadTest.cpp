/*
 * Checks the calls that read status, parameters and identification from a controller into ints or
 * records, and the calls that switch its user outputs. Registers are loaded into m_slave, one call
 * is made, and then the decoded fields and the requests are compared. Records are filled with 0x55
 * beforehand, which tells a field the call cleared from one it never touched. FaultNext,
 * FaultAt-style indexes and FaultFrom break chosen exchanges to show what a record holds after a
 * partial read.
 */
#include "tests/Movrant/MovrantFixture.h"

#include <cstring>

namespace {

// Writes raw bytes over the whole record, so it suits only plain structs without constructors or
// owned memory. With 0x55, an untouched 32-bit int reads as kFill55.
template <typename Record>
Record FilledWith(unsigned char byte)
{
    Record record;
    std::memset(&record, byte, sizeof record);
    return record;
}

constexpr int kFill55 = 0x55555555;

// The parameter record as a flat array of its 88 integers.
const int* Fields(const ParaAllRecord& record) { return reinterpret_cast<const int*>(&record); }

} // namespace

TEST_F(MovrantTest, ValueReadersDecodeTheirRegisters)
{
    int value = 0;
    // The register holds 3 but the caller gets 1: the result is a flag, not the raw word.
    m_slave.SetInputRegister(0x03F1, 0x0003);
    EXPECT_EQ(kelmot_IsCon(kPort, kSlave, &value), MOVRANT_OK);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(ToHex(m_slave.Requests()[0]), "01 04 03 F1 00 01 60 7D");
    m_slave.ClearRequests();

    // A position takes two registers, high word first, of which the low 24 bits count, with sign.
    // 0x00FF and 0xFFFE give 0xFFFFFE, which is -2; 0x7F01 and 0x86A0 lose the 0x7F and give
    // 0x0186A0, which is 100000.
    m_slave.SetInputRegisters(0x03E8, {0x00FF, 0xFFFE, 0x7F01, 0x86A0});
    value = 12345;
    EXPECT_EQ(kelmot_GetCurPos(kPort, kSlave, 0, &value), MOVRANT_OK);
    EXPECT_EQ(value, -2);
    EXPECT_EQ(kelmot_GetCurPos(kPort, kSlave, 1, &value), MOVRANT_OK);
    EXPECT_EQ(value, 100000);
    const auto requests = m_slave.Requests();
    EXPECT_EQ(ToHex(requests[0]), "01 04 03 E8 00 08 71 BC");
    EXPECT_EQ(ToHex(requests[1]), "01 04 03 EA 00 08 D0 7C");
    m_slave.ClearRequests();

    // Program numbers are one register per axis and are not sign-extended, so 0xFFFF is 65535 and
    // not -1.
    m_slave.SetInputRegisters(0x03EE, {199, 0xFFFF});
    EXPECT_EQ(kelmot_GetCurPgmNo(kPort, kSlave, 0, &value), MOVRANT_OK);
    EXPECT_EQ(value, 199);
    EXPECT_EQ(kelmot_GetCurPgmNo(kPort, kSlave, 1, &value), MOVRANT_OK);
    EXPECT_EQ(value, 65535);
    EXPECT_EQ(kelmot_GetCurPos(kPort, kSlave, 2, &value), MOVRANT_ERR_AXIS);
    EXPECT_EQ(kelmot_GetCurPgmNo(kPort, 0, 0, &value), MOVRANT_ERR_SLAVE);
    EXPECT_EQ(kelmot_IsCon(kPort, 17, &value), MOVRANT_ERR_SLAVE);

    m_slave.FaultNext(Fault::NoReply());
    // A failed read overwrites the caller's value with 0, so only the return code tells a failure
    // from a real position 0.
    value = 777;
    EXPECT_EQ(kelmot_GetCurPos(kPort, kSlave, 0, &value), MOVRANT_ERR_NO_REPLY);
    EXPECT_EQ(value, 0);
}

TEST_F(MovrantTest, UserOutputsWriteTheirCoils)
{
    // X outputs 0 and 1 are coils 2 and 3, and Y output 1 is coil 7. Function 5 writes a coil with
    // FF 00 for on and 00 00 for off.
    EXPECT_EQ(kelmot_SetUserOut(kPort, kSlave, 0, 0, 1), MOVRANT_OK);
    EXPECT_EQ(ToHex(m_slave.Requests()[0]), "01 05 00 02 FF 00 2D FA");
    m_slave.ClearRequests();
    EXPECT_EQ(kelmot_SetUserOut(kPort, kSlave, 1, 1, 0), MOVRANT_OK);
    EXPECT_EQ(ToHex(m_slave.Requests()[0]), "01 05 00 07 00 00 7C 0B");
    m_slave.ClearRequests();
    EXPECT_EQ(kelmot_SetUserOut(kPort, kSlave, 2, 1, 1), MOVRANT_OK);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"01 05 00 03 FF 00", "01 05 00 07 FF 00"}));
    // Coil 2 is still on from the first call, and coils 3 and 7 come from the call for both axes.
    // Coil 6 was never addressed and must stay off.
    EXPECT_TRUE(m_slave.Coil(2));
    EXPECT_TRUE(m_slave.Coil(3));
    EXPECT_TRUE(m_slave.Coil(7));
    EXPECT_FALSE(m_slave.Coil(6));
    EXPECT_EQ(kelmot_SetUserOut(kPort, kSlave, 0, 0, 2), MOVRANT_ERR_RANGE);
    EXPECT_EQ(kelmot_SetUserOut(kPort, kSlave, 0, 2, 1), MOVRANT_ERR_RANGE);
    EXPECT_EQ(kelmot_SetUserOut(kPort, kSlave, 3, 0, 1), MOVRANT_ERR_AXIS);
    EXPECT_TRUE(Sent().empty());
    // A leaf with an output that does not exist addresses coil 0.
    EXPECT_EQ(kelmot_SetUserOut_Y(kPort, kSlave, 5, 1), MOVRANT_OK);
    EXPECT_EQ(Sent(), std::vector<std::string>{"01 05 00 00 FF 00"});
}

TEST_F(MovrantTest, ParameterRecordOfOneAxisReadsTwentySevenRegisters)
{
    // X registers hold distinct values; Y registers stay 0.
    m_slave.SetHoldingRegister(0x03E8, 0x0301);
    m_slave.SetHoldingRegister(0x0475, 0x0102);
    // Eleven consecutive registers: SpdMul, two rates, StrSpd, four program speeds and three
    // program times. Different numbers in each make a swapped field visible.
    m_slave.SetHoldingRegisters(0x044E, {0x01F4, 1001, 1002, 1003, 1101, 1102, 1103, 1104, 2001, 2002, 2003});
    // The two soft limits take two registers each, high word first, followed by the pulse width
    // and the two scale values.
    m_slave.SetHoldingRegisters(0x0459, {0x00FF, 0xFFFE, 0x0000, 0x1000, 3001, 3002, 3003});
    m_slave.SetHoldingRegister(0x0472, 900);
    m_slave.SetHoldingRegister(0x04EC, 1500);
    m_slave.SetHoldingRegisters(0x041C, {0x1D55, 4001, 4002, 0x0001, 0x0000});
    ParaAllRecord record = FilledWith<ParaAllRecord>(0x55);
    EXPECT_EQ(kelmot_GetParaAll(kPort, kSlave, 0, &record), &record);
    EXPECT_EQ(record.Result, MOVRANT_OK);
    // 27 is the settings register, the pulse type, the blocks of 11, 7 and 5, and the two single
    // registers 0x0472 and 0x04EC.
    EXPECT_EQ(m_slave.RequestCount(), 27u);
    const int settings[] = {record.LmtStopMod[0], record.LmtActLev[0], record.SCurve[0], record.EndPEnable[0],
        record.DecValue[0], record.SofLmtEnable[0], record.PowHomStart[0], record.PowPgmStart[0],
        record.InputLev0[0], record.InputLev1[0]};
    // 0x0301 has bits 0, 8 and 9 set, which are the first and the last two fields of the list.
    EXPECT_EQ(std::vector<int>(std::begin(settings), std::end(settings)), (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0, 1, 1}));
    EXPECT_EQ(record.PulseType, 2);
    // Only the low byte of 0x01F4 is kept, just as PulseType drops the high byte of 0x0102.
    EXPECT_EQ(record.SpdMul[0], 0xF4);
    EXPECT_EQ(record.AccSpdRate[0], 1001);
    EXPECT_EQ(record.DecSpdRate[0], 1002);
    EXPECT_EQ(record.StrSpd[0], 1003);
    EXPECT_EQ(record.JrkSpd[0], 900);
    EXPECT_EQ(record.DrvSpd[0], 1500);
    EXPECT_EQ(record.DrvSpdPgm1[0], 1101);
    EXPECT_EQ(record.DrvSpdPgm4[0], 1104);
    EXPECT_EQ(record.TimPgm1[0], 2001);
    EXPECT_EQ(record.TimPgm3[0], 2003);
    EXPECT_EQ(record.SofLmt0[0], -2);
    EXPECT_EQ(record.SofLmt1[0], 4096);
    EXPECT_EQ(record.EndPWidth[0], 3001);
    EXPECT_EQ(record.PulSclNum[0], 3002);
    EXPECT_EQ(record.PulSclDen[0], 3003);
    // 0x1D55: steps 1 to 4 enabled, direction bits 0, clear at end, levels 1, 1, 1.
    EXPECT_EQ(record.Step1Enable[0], 1);
    EXPECT_EQ(record.Step1Direction[0], 0);
    EXPECT_EQ(record.Step4Enable[0], 1);
    EXPECT_EQ(record.HomEndPosClr[0], 1);
    EXPECT_EQ(record.NearHomeSignal[0], 1);
    EXPECT_EQ(record.HomeSignalLevel[0], 1);
    EXPECT_EQ(record.ZSignalLevel[0], 1);
    EXPECT_EQ(record.HomSpd0[0], 4001);
    EXPECT_EQ(record.HomSpd1[0], 4002);
    // The offset is also a high and low word pair: 0x0001 and 0x0000 make 0x10000.
    EXPECT_EQ(record.HomOffset[0], 65536);
    // The Y halves were cleared and not read.
    EXPECT_EQ(record.StrSpd[1], 0);
    EXPECT_EQ(record.HomOffset[1], 0);

    // Both axes: 54 exchanges, in the X column then the Y column.
    m_slave.ClearRequests();
    // Y's StrSpd register, 18 after X's at 0x0451.
    m_slave.SetHoldingRegister(0x0463, 3333);
    kelmot_GetParaAll(kPort, kSlave, 2, &record);
    EXPECT_EQ(m_slave.RequestCount(), 54u);
    EXPECT_EQ(record.StrSpd[0], 1003);
    EXPECT_EQ(record.StrSpd[1], 3333);
}

TEST_F(MovrantTest, ParameterRecordStopsAtTheFirstFailedExchange)
{
    m_slave.SetHoldingRegister(0x03E8, 0x0001);
    m_slave.SetHoldingRegister(0x0475, 2);
    m_slave.SetHoldingRegister(0x044E, 7);
    m_slave.SetHoldingRegister(0x0472, 8);
    // The index counts from zero, so the settings, the pulse type and SpdMul get through and the
    // fourth exchange, for JrkSpd, fails. Its register holds 8, so a 0 in the field means the
    // value was not read.
    m_slave.FaultFrom(3, Fault::NoReply());
    ParaAllRecord record = FilledWith<ParaAllRecord>(0x55);
    kelmot_GetParaAll(kPort, kSlave, 0, &record);
    EXPECT_EQ(record.Result, MOVRANT_ERR_NO_REPLY);
    EXPECT_EQ(record.LmtStopMod[0], 1);
    EXPECT_EQ(record.PulseType, 2);
    EXPECT_EQ(record.SpdMul[0], 7);
    // From the fourth exchange on everything stays cleared.
    EXPECT_EQ(record.JrkSpd[0], 0);
    // The start index is 26: Result, ten settings pairs, PulseType and two more pairs come before
    // it. Adding or moving a record field shifts this sum and the 88.
    for (int i = 1 + 2 * 10 + 1 + 2 * 2; i < 88; ++i)
        EXPECT_EQ(Fields(record)[i], 0) << "field " << i;
    // The failed request is counted, but nothing is sent after it.
    EXPECT_EQ(m_slave.RequestCount(), 4u);

    // A failure between the two registers of a pair leaves the high word.
    m_slave.ClearRequests();
    m_slave.SetHoldingRegisters(0x0459, {0x0012, 0x3456});
    // Fifteen exchanges succeed, the last being the high word at 0x0459. 0x0012 shifted up by 16
    // is 0x120000, and the low word 0x3456 never arrives.
    m_slave.FaultFrom(15, Fault::NoReply());
    kelmot_GetParaPMAll(kPort, kSlave, 0, &record);
    EXPECT_EQ(record.Result, MOVRANT_ERR_NO_REPLY);
    EXPECT_EQ(record.SofLmt0[0], 0x120000);
}

TEST_F(MovrantTest, RecordReadersClearOrKeepTheRecordByTheirRule)
{
    ParaAllRecord record = FilledWith<ParaAllRecord>(0x55);
    // A bad slave number stores only Result, but a bad axis passes that point and has the fields
    // cleared before it is reported.
    kelmot_GetParaAll(kPort, 0, 0, &record);
    EXPECT_EQ(record.Result, MOVRANT_ERR_SLAVE);
    EXPECT_EQ(record.StrSpd[0], kFill55);
    kelmot_GetParaAll(kPort, kSlave, 3, &record);
    EXPECT_EQ(record.Result, MOVRANT_ERR_AXIS);
    for (int i = 1; i < 88; ++i)
        EXPECT_EQ(Fields(record)[i], 0) << "field " << i;
    EXPECT_EQ(m_slave.RequestCount(), 0u);

    // Filled again because the call before cleared the record. kelmot_GetParaPMAll keeps the
    // fields on a bad axis, unlike kelmot_GetParaAll.
    record = FilledWith<ParaAllRecord>(0x55);
    kelmot_GetParaPMAll(kPort, kSlave, 3, &record);
    EXPECT_EQ(record.Result, MOVRANT_ERR_AXIS);
    EXPECT_EQ(record.StrSpd[0], kFill55);

    // Only the settings register; the Y halves keep the caller's values.
    m_slave.SetHoldingRegister(0x03E8, 0x0301);
    kelmot_GetParaOPMAll(kPort, kSlave, 0, &record);
    EXPECT_EQ(record.Result, MOVRANT_OK);
    EXPECT_EQ(record.LmtStopMod[0], 1);
    EXPECT_EQ(record.InputLev1[0], 1);
    EXPECT_EQ(record.SCurve[0], 0);
    EXPECT_EQ(record.LmtStopMod[1], kFill55);
    EXPECT_EQ(record.PulseType, kFill55);
    EXPECT_EQ(m_slave.RequestCount(), 1u);

    m_slave.ClearRequests();
    kelmot_GetParaHSMAll(kPort, kSlave, 1, &record);
    EXPECT_EQ(record.Result, MOVRANT_OK);
    // Five registers: the home mode word, two home speeds and the two words of the offset. Y's are
    // unset and read 0, while X's column keeps the fill.
    EXPECT_EQ(m_slave.RequestCount(), 5u);
    EXPECT_EQ(record.HomSpd0[1], 0);
    EXPECT_EQ(record.HomSpd0[0], kFill55);
}

TEST_F(MovrantTest, FlagRecords)
{
    // The low byte holds X's flags and the high byte Y's. 0x02 gives Y flag 1, and 0x81 gives X
    // flags 0 and 7. Reading Y alone must still leave X's column at 0, although X's bits are set.
    m_slave.SetInputRegister(0x03F5, 0x0281);
    ErrorStRecord errors = FilledWith<ErrorStRecord>(0x55);
    kelmot_GetErrorSt(kPort, kSlave, 1, &errors);
    EXPECT_EQ(errors.Result, MOVRANT_OK);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(errors.Error[k][1], k == 1 ? 1 : 0) << k;
        EXPECT_EQ(errors.Error[k][0], 0) << k;
    }
    kelmot_GetErrorSt(kPort, kSlave, 0, &errors);
    EXPECT_EQ(errors.Error[0][0], 1);
    EXPECT_EQ(errors.Error[7][0], 1);

    m_slave.ClearRequests();
    // Bits 0 to 2 belong to X and bits 3 to 5 to Y. 0x0019 has bits 0, 3 and 4 set, so X gets 1,
    // 0, 0 and Y gets 1, 1, 0.
    m_slave.SetInputRegister(0x03F6, 0x0019);
    IsRunRecord run = FilledWith<IsRunRecord>(0x55);
    kelmot_IsRun(kPort, kSlave, 2, &run);
    EXPECT_EQ(run.Result, MOVRANT_OK);
    EXPECT_EQ(run.Run[0][0], 1);
    EXPECT_EQ(run.Run[1][0], 0);
    EXPECT_EQ(run.Run[2][0], 0);
    EXPECT_EQ(run.Run[0][1], 1);
    EXPECT_EQ(run.Run[1][1], 1);
    EXPECT_EQ(run.Run[2][1], 0);
    const auto requests = Sent();
    // Both axes share one register, yet selector 2 reads it once per axis.
    EXPECT_EQ(requests, (std::vector<std::string>{"01 04 03 F6 00 01", "01 04 03 F6 00 01"}));

    // Here each axis has its own register and the flags sit in the high byte: 0xA5 has bits 0, 2,
    // 5 and 7 set.
    m_slave.SetInputRegisters(0x03F2, {0xA500, 0x0100});
    AxisIORecord io = FilledWith<AxisIORecord>(0x55);
    kelmot_GetAxisIO(kPort, kSlave, 2, &io);
    const int expectedX[] = {1, 0, 1, 0, 0, 1, 0, 1};
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(io.AxisIO[k][0], expectedX[k]) << k;
        EXPECT_EQ(io.AxisIO[k][1], k == 0 ? 1 : 0) << k;
    }

    // Fields 0 to 7 come from the high byte and fields 8 to 11 from the low four bits. 0x81 sets
    // fields 0 and 7; 0xA sets fields 9 and 11.
    m_slave.SetInputRegister(0x03F4, 0x810A);
    ParallelIORecord parallel = FilledWith<ParallelIORecord>(0x55);
    kelmot_GetParallelIO(kPort, kSlave, &parallel);
    EXPECT_EQ(parallel.Result, MOVRANT_OK);
    const int expectedParallel[] = {1, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1};
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(parallel.ParallelIO[k], expectedParallel[k]) << k;

    // A failed exchange leaves the cleared fields.
    m_slave.FaultNext(Fault::BadCrc());
    kelmot_GetParallelIO(kPort, kSlave, &parallel);
    EXPECT_EQ(parallel.Result, MOVRANT_ERR_CRC);
    // This field was 1 after the call before, so the 0 shows that the record is cleared before the
    // exchange.
    EXPECT_EQ(parallel.ParallelIO[0], 0);
    parallel = FilledWith<ParallelIORecord>(0x55);
    kelmot_GetParallelIO(kPort, 0, &parallel);
    EXPECT_EQ(parallel.Result, MOVRANT_ERR_SLAVE);
    EXPECT_EQ(parallel.ParallelIO[0], kFill55);
}

TEST_F(MovrantTest, ModelNameAndVersionAreCopiedAsTheyCome)
{
    m_slave.SetInputRegisters(0x0068, {0x4B45, 0x4C2D, 0x3241, 0x5820, 0x3031, 0x2020}); // "KEL-2AX 01  "
    m_slave.SetInputRegisters(0x0064, {0x5631, 0x2E30, 0x322E, 0x3033});                // "V1.02.03"
    ModNameRecord name = FilledWith<ModNameRecord>(0x55);
    EXPECT_EQ(kelmot_GetModName(kPort, kSlave, &name), &name);
    EXPECT_EQ(name.Result, MOVRANT_OK);
    // Each register carries two characters, high byte first, and trailing spaces are kept.
    // Building the string relies on the call writing a terminator after the 12 characters, since
    // the fill left no zero byte.
    EXPECT_EQ(std::string(name.ModName), "KEL-2AX 01  ");
    SofVerRecord version = FilledWith<SofVerRecord>(0x55);
    kelmot_GetSofVer(kPort, kSlave, &version);
    EXPECT_EQ(version.Result, MOVRANT_OK);
    EXPECT_EQ(std::string(version.SofVer), "V1.02.03");
    // The byte behind the version text keeps its fill, so the call must not clear or write the
    // whole struct.
    EXPECT_EQ(static_cast<unsigned char>(version.Reserved[0]), 0x55);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"01 04 00 68 00 06", "01 04 00 64 00 04"}));

    m_slave.FaultNext(Fault::NoReply());
    name = FilledWith<ModNameRecord>(0x55);
    kelmot_GetModName(kPort, kSlave, &name);
    EXPECT_EQ(name.Result, MOVRANT_ERR_NO_REPLY);
    // The explicit length compares all 13 bytes, the terminator's place included; without it the
    // comparison would stop at the first zero.
    EXPECT_EQ(std::string(name.ModName, 13), std::string(13, '\0'));
    name = FilledWith<ModNameRecord>(0x55);
    kelmot_GetModName(kPort, 0, &name);
    EXPECT_EQ(name.Result, MOVRANT_ERR_SLAVE);
    // Unlike the flag and parameter records, the name is cleared even when the slave number is
    // rejected.
    EXPECT_EQ(name.ModName[0], 0);
}
