/*
 * Declares the C interface through which a host drives the controllers: it opens a port, calls
 * operations on a slave, and takes results back as a code, through an int pointer or in a record
 * it supplies. Operations mostly come in families, a dispatcher with an axis selector beside
 * leaves whose suffix fixes the axis. Macros stamp out the repetitive families and are undefined
 * at the end, so their short names do not leak into the host's code. The functions have C linkage,
 * which rules out overloading, so each variant needs a name of its own. A reply passes through one
 * shared buffer, so whatever a host wants from it must be taken before the next call.
 */
#pragma once
// Movrant: a Modbus RTU master for two-axis pulse motion controllers (slaves 1
// to 16) on serial ports. Plain C functions; every call runs on the caller's
// thread, and since the reply buffer `buf` and the port table `hComm` are
// shared by the whole process, the host makes one call at a time.
//
// Exports named kelmot_<Op> check their arguments and call the per-axis leaves
// kelmot_<Op>_X, kelmot_<Op>_Y and kelmot_<Op>_X_Y, which send one request each
// (some several) and decode the reply from `buf`.

#ifdef __cplusplus
extern "C" {
#endif

// Default visibility keeps a symbol exported even when the library is built with hidden symbols.
// The definitions repeat the macro, and the attribute is the GCC and Clang spelling.
#define MOVRANT_API __attribute__((visibility("default")))

// Result codes of every export.
enum MovrantResult {
    // Zero, so a host can test a code for non-zero. Dispatchers that pass a leaf's result through
    // DispatchResult keep only IO, CRC and NO_REPLY and turn any other leaf code into this one.
    MOVRANT_OK = 0,
    MOVRANT_ERR_PORT = 1,     // open, time-out setting or close failed
    MOVRANT_ERR_BAUDRATE = 2, // not 9600, 19200, 38400, 57600 or 115200
    // The slave travels as a char, so where char is signed the broadcast address 0x80 arrives as
    // -128. SlaveByte converts it to an unsigned byte before it is compared, and new checks need
    // the same step.
    MOVRANT_ERR_SLAVE = 3,    // slave byte not 1 to 16 (or 0x80 where broadcast is allowed)
    // IsSelector accepts 0 for X, 1 for Y and 2 for both axes. A negative char becomes a large
    // unsigned byte and is refused as well.
    MOVRANT_ERR_AXIS = 4,     // axis selector not allowed
    // kelmot_PgmStepRun also answers a bad axis selector with this code, so there it does not
    // prove that the step was wrong.
    MOVRANT_ERR_RANGE = 5,    // value, index or flag out of range
    // This code and the two after it are the transport failures. They are the ones ExchangeFailed
    // recognises and the dispatchers hand on unchanged.
    MOVRANT_ERR_IO = 6,       // write or read failed, or the reply does not fit the request
    MOVRANT_ERR_CRC = 7,      // CRC over the reply is wrong
    MOVRANT_ERR_NO_REPLY = 8  // nothing came
};

// Port table, indexed by port number: the descriptor of the open port, -1 when
// closed. Port N is the device of the environment variable COM<N>, else
// /dev/ttyS<N-1>.
MOVRANT_API extern int hComm[256];
// The raw bytes of the last reply (slave address first, CRC included), then zeros.
MOVRANT_API extern unsigned char buf[256];

// Records filled by the record readers; the result code is in Result, and in
// every pair the X value comes first.
typedef struct HomModRecord {
    // Each record type here begins with this field. The record readers return a pointer instead of
    // a code, so the host has to look here before it uses the other fields.
    int Result;
    int Enable[2];
    int Direction[2];
} HomModRecord;

// One layout serves four readers, GetParaAll, GetParaOPMAll, GetParaPMAll and GetParaHSMAll. Apart
// from Result and PulseType, each field is an X and Y pair. Hosts are compiled against the field
// order, so inserting or moving a field shifts everything behind it and breaks hosts that are not
// rebuilt.
typedef struct ParaAllRecord {
    int Result;
    int LmtStopMod[2];
    int LmtActLev[2];
    int SCurve[2];
    int EndPEnable[2];
    int DecValue[2];
    int SofLmtEnable[2];
    int PowHomStart[2];
    int PowPgmStart[2];
    // Numbered settings are spread over separate pairs here, where ErrorStRecord uses a
    // two-dimensional array, so a host cannot index them with a variable and has to name the
    // field.
    int InputLev0[2];
    int InputLev1[2];
    // The one setting without an axis pair, matching kelmot_GetPulseType, which takes no axis. It
    // follows Result and ten pairs, so it is 21 ints in, at byte 84 with four-byte ints, and the
    // pairs behind it do not start on an even int.
    int PulseType;
    int SpdMul[2];
    int JrkSpd[2];
    int AccSpdRate[2];
    int DecSpdRate[2];
    int StrSpd[2];
    int DrvSpd[2];
    int DrvSpdPgm1[2];
    int DrvSpdPgm2[2];
    int DrvSpdPgm3[2];
    int DrvSpdPgm4[2];
    int TimPgm1[2];
    int TimPgm2[2];
    int TimPgm3[2];
    int SofLmt0[2];
    int SofLmt1[2];
    int EndPWidth[2];
    int PulSclNum[2];
    int PulSclDen[2];
    int Step1Enable[2];
    int Step1Direction[2];
    int Step2Enable[2];
    int Step2Direction[2];
    int Step3Enable[2];
    int Step3Direction[2];
    int Step4Enable[2];
    int Step4Direction[2];
    int HomEndPosClr[2];
    int NearHomeSignal[2];
    int HomeSignalLevel[2];
    int ZSignalLevel[2];
    int HomSpd0[2];
    int HomSpd1[2];
    int HomOffset[2];
} ParaAllRecord;

typedef struct ErrorStRecord {
    int Result;
    // The row comes first and the axis second: Error[3][1] is the Y value of the fourth row.
    // Swapping the indexes still compiles, but reads another cell or runs past the end of a row.
    int Error[8][2];
} ErrorStRecord;

typedef struct IsRunRecord {
    int Result;
    // Three rows of X and Y, laid out row by row, so Run[2][0] is the fifth of the six values.
    int Run[3][2];
} IsRunRecord;

typedef struct AxisIORecord {
    int Result;
    // Same shape as ErrorStRecord, yet a type of its own, so the compiler rejects a record handed
    // to the wrong reader in C++.
    int AxisIO[8][2];
} AxisIORecord;

typedef struct ParallelIORecord {
    int Result;
    // A flat list with no axis dimension. Its reader accordingly takes a slave but no axis
    // selector.
    int ParallelIO[12];
} ParallelIORecord;

typedef struct ModNameRecord {
    int Result;
    // Thirteen bytes hold at most twelve characters if the text is to end in a zero. With a
    // four-byte int in front, the record has 17 bytes of content and is padded to 20.
    char ModName[13];
} ModNameRecord;

typedef struct SofVerRecord {
    int Result;
    // These bytes hold SofVer in place at offset 15, four for Result plus these eleven. Dropping
    // them would move the text for hosts already compiled against the record.
    char Reserved[11]; // neither read nor written
    // Eight characters and a closing zero fit. The field ends at byte 24, so the record needs no
    // padding at its end.
    char SofVer[9];
} SofVerRecord;

// Port and transport.
MOVRANT_API int kelmot_Open(int port, int baudRate);
// The five values carry the names and order of the fields in the Win32 COMMTIMEOUTS structure, so
// a host that knows that structure can pass them in sequence. They are all plain ints, and the
// compiler will not notice two that are exchanged.
MOVRANT_API int kelmot_Timeout(int port, int readIntervalTimeout, int readTotalTimeoutMultiplier,
    int readTotalTimeoutConstant, int writeTotalTimeoutMultiplier, int writeTotalTimeoutConstant);
MOVRANT_API int kelmot_Close(int port);
// The frame pointer is not const, so pass a writable array and not a constant table.
MOVRANT_API int kelmot_Send(int port, unsigned char* frame, int length);
// Returns only a result code. The bytes themselves land in buf, where the next reply replaces
// them.
MOVRANT_API int kelmot_Read(int port);
// The Modbus CRC-16 with its two bytes exchanged: bits 8 to 15 hold the byte
// sent first.
MOVRANT_API int CRC16(const unsigned char* data, int length);

// Command register.
MOVRANT_API int kelmot_ContMove(int port, char slave, char axis, int direction);
// The leaves of this section send the slave byte and their argument without checking them. The
// checks sit in the dispatcher, so a host that calls a leaf directly has to keep the ranges
// itself.
MOVRANT_API int kelmot_ContMove_X(int port, char slave, int direction);
MOVRANT_API int kelmot_ContMove_Y(int port, char slave, int direction);
// Not open to broadcast: slave 0x80 is answered with MOVRANT_ERR_SLAVE, and nothing is sent.
MOVRANT_API int kelmot_ClrINCPos(int port, char slave, char axis);
MOVRANT_API int kelmot_ClrINCPos_X(int port, char slave);
MOVRANT_API int kelmot_ClrINCPos_Y(int port, char slave);
// Covers both axes with a single request, which is why it exists next to the two one-axis leaves.
MOVRANT_API int kelmot_ClrINCPos_X_Y(int port, char slave);
MOVRANT_API int kelmot_ClrABSPos(int port, char slave, char axis);
MOVRANT_API int kelmot_ClrABSPos_X(int port, char slave);
MOVRANT_API int kelmot_ClrABSPos_Y(int port, char slave);
MOVRANT_API int kelmot_ClrABSPos_X_Y(int port, char slave);
// The speed is a selection number from 1 to 4, not a pulse rate. With selector 2 the two axes are
// set by two requests.
MOVRANT_API int kelmot_SetDrvSpd(int port, char slave, char axis, int speed);
MOVRANT_API int kelmot_SetDrvSpd_X(int port, char slave, int speed);
MOVRANT_API int kelmot_SetDrvSpd_Y(int port, char slave, int speed);
// Takes single slaves only, while kelmot_HomStop, kelmot_PgmStop and kelmot_EmgStop also accept
// the broadcast address.
MOVRANT_API int kelmot_SlowStop(int port, char slave, char axis);
MOVRANT_API int kelmot_SlowStop_X(int port, char slave);
MOVRANT_API int kelmot_SlowStop_Y(int port, char slave);
MOVRANT_API int kelmot_SlowStop_X_Y(int port, char slave);
MOVRANT_API int kelmot_HomRun(int port, char slave, char axis);
MOVRANT_API int kelmot_HomRun_X(int port, char slave);
MOVRANT_API int kelmot_HomRun_Y(int port, char slave);
MOVRANT_API int kelmot_HomRun_X_Y(int port, char slave);
MOVRANT_API int kelmot_HomStop(int port, char slave, char axis);
MOVRANT_API int kelmot_HomStop_X(int port, char slave);
MOVRANT_API int kelmot_HomStop_Y(int port, char slave);
MOVRANT_API int kelmot_HomStop_X_Y(int port, char slave);
// This family and the next two have no leaf for both axes. Selector 2 sends the X request and then
// the Y request, and only the Y result reaches the host.
MOVRANT_API int kelmot_PgmPause(int port, char slave, char axis);
MOVRANT_API int kelmot_PgmPause_X(int port, char slave);
MOVRANT_API int kelmot_PgmPause_Y(int port, char slave);
MOVRANT_API int kelmot_PgmStop(int port, char slave, char axis);
MOVRANT_API int kelmot_PgmStop_X(int port, char slave);
MOVRANT_API int kelmot_PgmStop_Y(int port, char slave);
MOVRANT_API int kelmot_PgmReRun(int port, char slave, char axis);
MOVRANT_API int kelmot_PgmReRun_X(int port, char slave);
MOVRANT_API int kelmot_PgmReRun_Y(int port, char slave);
// The dispatcher holds the step to 0 to 199. The leaves cut it down to one byte, so a direct call
// with 256 would ask for step 0.
MOVRANT_API int kelmot_PgmRun(int port, char slave, char axis, int step);
MOVRANT_API int kelmot_PgmRun_X(int port, char slave, int step);
MOVRANT_API int kelmot_PgmRun_Y(int port, char slave, int step);
MOVRANT_API int kelmot_PgmRun_X_Y(int port, char slave, int step);
MOVRANT_API int kelmot_PgmStepRun(int port, char slave, char axis, int step);
MOVRANT_API int kelmot_PgmStepRun_X(int port, char slave, int step);
MOVRANT_API int kelmot_PgmStepRun_Y(int port, char slave, int step);
MOVRANT_API int kelmot_PgmStepRun_X_Y(int port, char slave, int step);
// Only sends a request to the controller. The port on this side keeps the rate it was opened with,
// since nothing here touches it. The rate is checked before the slave, so when both are wrong the
// result is MOVRANT_ERR_BAUDRATE.
MOVRANT_API int kelmot_SetBaudrate(int port, char slave, int baudRate);
MOVRANT_API int kelmot_Reset(int port, char slave);
MOVRANT_API int kelmot_Init(int port, char slave);
// Has no axis argument, so the request concerns the slave as a whole. It writes a coil and not the
// command register that the other commands of this section use, apart from the program starts.
MOVRANT_API int kelmot_EmgStop(int port, char slave);

// Positioning and interpolated moves.
MOVRANT_API int kelmot_ABSMove(int port, char slave, char axis, int target);
MOVRANT_API int kelmot_ABSMove_X(int port, char slave, int target);
MOVRANT_API int kelmot_ABSMove_Y(int port, char slave, int target);
// A single target serves both axes. Different targets for X and Y need two calls to the one-axis
// leaves.
MOVRANT_API int kelmot_ABSMove_X_Y(int port, char slave, int target);
MOVRANT_API int kelmot_INCMove(int port, char slave, char axis, int distance);
MOVRANT_API int kelmot_INCMove_X(int port, char slave, int distance);
MOVRANT_API int kelmot_INCMove_Y(int port, char slave, int distance);
// As with the absolute move, one distance applies to both axes.
MOVRANT_API int kelmot_INCMove_X_Y(int port, char slave, int distance);
// There is no axis selector, because the move involves both axes. The _ON and _OFF leaves take the
// same arguments without the flag, which their names replace.
MOVRANT_API int kelmot_LIDMove(int port, char slave, int flag, int value1, int value2);
MOVRANT_API int kelmot_LIDMove_ON(int port, char slave, int value1, int value2);
MOVRANT_API int kelmot_LIDMove_OFF(int port, char slave, int value1, int value2);
MOVRANT_API int kelmot_CIDMove(int port, char slave, int flag, int value1, int value2);
MOVRANT_API int kelmot_CIDMove_ON(int port, char slave, int value1, int value2);
MOVRANT_API int kelmot_CIDMove_OFF(int port, char slave, int value1, int value2);
// Takes five values where LIDMove and CIDMove take two. RIDMove has the same signature, so mixing
// up the two calls compiles without a warning.
MOVRANT_API int kelmot_FIDMove(int port, char slave, int flag, int value1, int value2, int value3, int value4, int value5);
MOVRANT_API int kelmot_FIDMove_ON(int port, char slave, int value1, int value2, int value3, int value4, int value5);
MOVRANT_API int kelmot_FIDMove_OFF(int port, char slave, int value1, int value2, int value3, int value4, int value5);
MOVRANT_API int kelmot_RIDMove(int port, char slave, int flag, int value1, int value2, int value3, int value4, int value5);
MOVRANT_API int kelmot_RIDMove_ON(int port, char slave, int value1, int value2, int value3, int value4, int value5);
MOVRANT_API int kelmot_RIDMove_OFF(int port, char slave, int value1, int value2, int value3, int value4, int value5);

// Axis parameter registers.
#define MOVRANT_PARAMETER(Name)                                                        \
    MOVRANT_API int kelmot_Set##Name(int port, char slave, char axis, int value);      \
    MOVRANT_API int kelmot_Set##Name##_X(int port, char slave, int value);             \
    MOVRANT_API int kelmot_Set##Name##_Y(int port, char slave, int value);             \
    MOVRANT_API int kelmot_Get##Name(int port, char slave, char axis, int* value);     \
    MOVRANT_API int kelmot_Get##Name##_X(int port, char slave, int* value);            \
    MOVRANT_API int kelmot_Get##Name##_Y(int port, char slave, int* value);
// Like MOVRANT_PARAMETER, with an index placed before the value. TimPgm, for example, gives
// kelmot_SetTimPgm(port, slave, axis, index, value), the matching getter and two leaves for each.
// Index and value are both ints, so their order is easy to get wrong unnoticed.
#define MOVRANT_INDEXED_PARAMETER(Name)                                                        \
    MOVRANT_API int kelmot_Set##Name(int port, char slave, char axis, int index, int value);   \
    MOVRANT_API int kelmot_Set##Name##_X(int port, char slave, int index, int value);          \
    MOVRANT_API int kelmot_Set##Name##_Y(int port, char slave, int index, int value);          \
    MOVRANT_API int kelmot_Get##Name(int port, char slave, char axis, int index, int* value);  \
    MOVRANT_API int kelmot_Get##Name##_X(int port, char slave, int index, int* value);         \
    MOVRANT_API int kelmot_Get##Name##_Y(int port, char slave, int index, int* value);
// Each line declares six functions, so these thirteen lines make 78. They end without a semicolon
// because the macro bodies bring their own.
MOVRANT_PARAMETER(StrSpd)
MOVRANT_PARAMETER(SpdMul)
MOVRANT_PARAMETER(AccSpdRate)
MOVRANT_PARAMETER(DecSpdRate)
MOVRANT_PARAMETER(JrkSpd)
MOVRANT_INDEXED_PARAMETER(DrvSpdPgm)
MOVRANT_INDEXED_PARAMETER(TimPgm)
MOVRANT_INDEXED_PARAMETER(SofLmt)
MOVRANT_PARAMETER(EndPWidth)
MOVRANT_PARAMETER(PulSclNum)
MOVRANT_PARAMETER(PulSclDen)
MOVRANT_INDEXED_PARAMETER(HomSpd)
MOVRANT_PARAMETER(HomOffset)
MOVRANT_API int kelmot_GetCurDrvSpd(int port, char slave, char axis, int* value);
// This value has readers only. It is written out by hand because MOVRANT_PARAMETER would declare
// setters for it too.
MOVRANT_API int kelmot_GetCurDrvSpd_X(int port, char slave, int* value);
MOVRANT_API int kelmot_GetCurDrvSpd_Y(int port, char slave, int* value);

// Setting bits and signal levels.
#define MOVRANT_BIT_WRITER(Name)                                                  \
    MOVRANT_API int kelmot_##Name(int port, char slave, char axis, int value);    \
    MOVRANT_API int kelmot_##Name##_X(int port, char slave, int value);           \
    MOVRANT_API int kelmot_##Name##_Y(int port, char slave, int value);
// Here, as in the writer macro, the argument is the whole name after kelmot_, verb included.
// MOVRANT_PARAMETER adds Set and Get itself, but names such as Step1Enable have no verb, so the
// same pattern would not fit them.
#define MOVRANT_BIT_READER(Name)                                                  \
    MOVRANT_API int kelmot_##Name(int port, char slave, char axis, int* value);   \
    MOVRANT_API int kelmot_##Name##_X(int port, char slave, int* value);          \
    MOVRANT_API int kelmot_##Name##_Y(int port, char slave, int* value);
// Seventeen writers stand against nine readers. The eight Step functions have no reader of their
// own, though ParaAllRecord has fields of the same names.
MOVRANT_BIT_WRITER(SetLmtStopMod)
MOVRANT_BIT_WRITER(SetLmtActLev)
MOVRANT_BIT_WRITER(SetSCurve)
MOVRANT_BIT_WRITER(SetEndPEnable)
MOVRANT_BIT_WRITER(SetDecValue)
MOVRANT_BIT_WRITER(SetSofLmtEnable)
MOVRANT_BIT_WRITER(SetPowHomStart)
MOVRANT_BIT_WRITER(SetPowPgmStart)
MOVRANT_BIT_WRITER(Step1Enable)
MOVRANT_BIT_WRITER(Step1Direction)
MOVRANT_BIT_WRITER(Step2Enable)
MOVRANT_BIT_WRITER(Step2Direction)
MOVRANT_BIT_WRITER(Step3Enable)
MOVRANT_BIT_WRITER(Step3Direction)
MOVRANT_BIT_WRITER(Step4Enable)
MOVRANT_BIT_WRITER(Step4Direction)
MOVRANT_BIT_WRITER(SetHomEndPosClr)
MOVRANT_BIT_READER(GetLmtStopMod)
MOVRANT_BIT_READER(GetLmtActLev)
MOVRANT_BIT_READER(GetSCurve)
MOVRANT_BIT_READER(GetEndPEnable)
MOVRANT_BIT_READER(GetDecValue)
MOVRANT_BIT_READER(GetSofLmtEnable)
MOVRANT_BIT_READER(GetPowHomStart)
MOVRANT_BIT_READER(GetPowPgmStart)
MOVRANT_BIT_READER(GetHomEndPosClr)
MOVRANT_API int kelmot_SetInputLev(int port, char slave, char axis, int input, int level);
MOVRANT_API int kelmot_SetInputLev_X(int port, char slave, int input, int level);
MOVRANT_API int kelmot_SetInputLev_Y(int port, char slave, int input, int level);
MOVRANT_API int kelmot_GetInputLev(int port, char slave, char axis, int input, int* level);
MOVRANT_API int kelmot_GetInputLev_X(int port, char slave, int input, int* level);
MOVRANT_API int kelmot_GetInputLev_Y(int port, char slave, int input, int* level);
// The leaves of this family do not carry its name. They are the six setters that follow, a pair of
// X and Y for each of three signals, so a search for kelmot_SetHomSigLev_X finds nothing.
MOVRANT_API int kelmot_SetHomSigLev(int port, char slave, char axis, int signal, int level);
MOVRANT_API int kelmot_SetNearHomeSignal_X(int port, char slave, int level);
MOVRANT_API int kelmot_SetNearHomeSignal_Y(int port, char slave, int level);
MOVRANT_API int kelmot_SetHomeSignalLevel_X(int port, char slave, int level);
MOVRANT_API int kelmot_SetHomeSignalLevel_Y(int port, char slave, int level);
MOVRANT_API int kelmot_SetZSignalLevel_X(int port, char slave, int level);
MOVRANT_API int kelmot_SetZSignalLevel_Y(int port, char slave, int level);
MOVRANT_API int kelmot_GetHomSigLev(int port, char slave, char axis, int signal, int* level);
MOVRANT_API int kelmot_GetNearHomeSignal_X(int port, char slave, int* level);
MOVRANT_API int kelmot_GetNearHomeSignal_Y(int port, char slave, int* level);
MOVRANT_API int kelmot_GetHomeSignalLevel_X(int port, char slave, int* level);
MOVRANT_API int kelmot_GetHomeSignalLevel_Y(int port, char slave, int* level);
MOVRANT_API int kelmot_GetZSignalLevel_X(int port, char slave, int* level);
MOVRANT_API int kelmot_GetZSignalLevel_Y(int port, char slave, int* level);
MOVRANT_API int kelmot_SetHomMod(int port, char slave, char axis, int step, int enable, int direction);
// Takes an axis argument in addition to the axis in its name, which kelmot_GetHomMod_X does not.
// The step is therefore the fourth argument here and the third there.
MOVRANT_API int kelmot_SetHomMod_X(int port, char slave, char axis, int step, int enable, int direction);
MOVRANT_API int kelmot_SetHomMod_Y(int port, char slave, char axis, int step, int enable, int direction);
// The caller supplies the storage, and success or failure is found in the record's Result.
MOVRANT_API HomModRecord* kelmot_GetHomMod(int port, char slave, char axis, int step, HomModRecord* record);
MOVRANT_API HomModRecord* kelmot_GetHomMod_X(int port, char slave, int step, HomModRecord* record);
MOVRANT_API HomModRecord* kelmot_GetHomMod_Y(int port, char slave, int step, HomModRecord* record);
// Set once per slave, not per axis, hence no selector and no leaves.
MOVRANT_API int kelmot_SetPulseType(int port, char slave, int type);
MOVRANT_API int kelmot_GetPulseType(int port, char slave, int* type);

// Status, inputs and parameter records.
MOVRANT_API int kelmot_IsCon(int port, char slave, int* connected);
MOVRANT_API int kelmot_GetCurPos(int port, char slave, char axis, int* position);
MOVRANT_API int kelmot_GetCurPos_X(int port, char slave, int* position);
MOVRANT_API int kelmot_GetCurPos_Y(int port, char slave, int* position);
MOVRANT_API int kelmot_GetCurPgmNo(int port, char slave, char axis, int* pgmNo);
MOVRANT_API int kelmot_GetCurPgmNo_X(int port, char slave, int* pgmNo);
MOVRANT_API int kelmot_GetCurPgmNo_Y(int port, char slave, int* pgmNo);
MOVRANT_API int kelmot_SetUserOut(int port, char slave, char axis, int output, int state);
MOVRANT_API int kelmot_SetUserOut_X(int port, char slave, int output, int state);
MOVRANT_API int kelmot_SetUserOut_Y(int port, char slave, int output, int state);
// Record is the type name and serves as both the return type and the type of the last parameter.
// IsRun, for example, yields IsRunRecord* kelmot_IsRun(port, slave, axis, record).
#define MOVRANT_RECORD_READER(Name, Record)                                                \
    MOVRANT_API Record* kelmot_##Name(int port, char slave, char axis, Record* record);    \
    MOVRANT_API Record* kelmot_##Name##_X(int port, char slave, Record* record);           \
    MOVRANT_API Record* kelmot_##Name##_Y(int port, char slave, Record* record);
MOVRANT_RECORD_READER(GetParaAll, ParaAllRecord)
MOVRANT_RECORD_READER(GetParaOPMAll, ParaAllRecord)
MOVRANT_RECORD_READER(GetParaPMAll, ParaAllRecord)
MOVRANT_RECORD_READER(GetParaHSMAll, ParaAllRecord)
MOVRANT_RECORD_READER(GetErrorSt, ErrorStRecord)
MOVRANT_RECORD_READER(IsRun, IsRunRecord)
MOVRANT_RECORD_READER(GetAxisIO, AxisIORecord)
MOVRANT_API ParallelIORecord* kelmot_GetParallelIO(int port, char slave, ParallelIORecord* record);
MOVRANT_API ModNameRecord* kelmot_GetModName(int port, char slave, ModNameRecord* record);
MOVRANT_API SofVerRecord* kelmot_GetSofVer(int port, char slave, SofVerRecord* record);

// Program steps. Steps are numbered 0 to 199 in the X and the Y program area.
#define MOVRANT_MOVE_STEP_WRITER(Name)                                                                                   \
    MOVRANT_API int kelmot_##Name(int port, char slave, char axis, int step, int value, int speed, int option, int bit5, int bit6); \
    MOVRANT_API int kelmot_##Name##_X(int port, char slave, char axis, int step, int value, int speed, int option, int bit5, int bit6); \
    MOVRANT_API int kelmot_##Name##_Y(int port, char slave, char axis, int step, int value, int speed, int option, int bit5, int bit6);
// The dispatcher and both leaves have identical parameter lists, axis included. Seven of the nine
// arguments are ints in a row, so check the order at each call by hand.
MOVRANT_MOVE_STEP_WRITER(PgmABS)
MOVRANT_MOVE_STEP_WRITER(PgmINC)
MOVRANT_API int kelmot_PgmHOM(int port, char slave, char axis, int step, int bit5, int bit4);
// The bit arguments come in falling order, bit5 before bit4, unlike PgmABS and PgmINC, where bit5
// precedes bit6.
MOVRANT_API int kelmot_PgmHOM_X(int port, char slave, char axis, int step, int bit5, int bit4);
MOVRANT_API int kelmot_PgmHOM_Y(int port, char slave, char axis, int step, int bit5, int bit4);
// One instruction carries both the X and the Y value, so no axis is passed. The bit flags are
// split: bit5 stands before the speed, and bit4 comes last.
MOVRANT_API int kelmot_PgmLID(int port, char slave, int step, int xValue, int yValue, int bit5, int speed, int option, int bit4);
MOVRANT_API int kelmot_PgmLID_X(int port, char slave, int step, int xValue, int yValue, int bit5, int speed, int option, int bit4);
MOVRANT_API int kelmot_PgmLID_Y(int port, char slave, int step, int xValue, int yValue, int bit5, int speed, int option, int bit4);

// Extra parameters are passed after an empty argument. In the PgmJMP line the variadic part is ",
// int target", so the comma lands behind "int step". Without the empty argument the comma would be
// missing and the declaration would not compile. PgmRPE, PgmEND and PgmNOP pass nothing, and their
// lists end at the step.
#define MOVRANT_STEP_WRITER(Name, ...)                                                  \
    MOVRANT_API int kelmot_##Name(int port, char slave, char axis, int step __VA_ARGS__);     \
    MOVRANT_API int kelmot_##Name##_X(int port, char slave, char axis, int step __VA_ARGS__); \
    MOVRANT_API int kelmot_##Name##_Y(int port, char slave, char axis, int step __VA_ARGS__);
MOVRANT_STEP_WRITER(PgmICJ, , int target, int input)
MOVRANT_STEP_WRITER(PgmIRD, , int input)
MOVRANT_STEP_WRITER(PgmOPC, , int output, int state)
MOVRANT_STEP_WRITER(PgmOPT, , int time, int output, int state)
MOVRANT_STEP_WRITER(PgmJMP, , int target)
MOVRANT_STEP_WRITER(PgmREP, , int count)
MOVRANT_STEP_WRITER(PgmTIM, , int timer)
MOVRANT_STEP_WRITER(PgmRPE)
MOVRANT_STEP_WRITER(PgmEND)
MOVRANT_STEP_WRITER(PgmNOP)

// Interpolated program instructions: CID over steps n and n+1, FID and RID
// over n to n+2, each in both areas.
MOVRANT_API int kelmot_PgmCID(int port, int slave, int step, int radius, int bit4, int speed, int option, int bit5);
// The slave is an int in this group and in the arc and deletion functions, not a char. A broadcast
// byte kept in a signed char would widen to -128 on its way in.
MOVRANT_API int kelmot_PgmCID_1(int port, int slave, int step, int radius, int bit4, int speed, int option, int bit5);
// Variants 2 and 4 take a deceleration value as an extra last argument, which the plain function
// and variant 1 lack.
MOVRANT_API int kelmot_PgmCID_2(int port, int slave, int step, int radius, int bit4, int speed, int option, int bit5, int decel);
// Takes nothing but the step, so no radius, speed or flag of the move reaches it.
MOVRANT_API int kelmot_PgmCID_3(int port, int slave, int step);
MOVRANT_API int kelmot_PgmCID_4(int port, int slave, int step, int radius, int bit4, int speed, int option, int bit5, int decel);
// The numbered variants have no underscore, kelmot_PgmFID1 against kelmot_PgmCID_1. Coordinates
// are grouped by axis, centreX, endX, centreY, endY, while CalculateManualDecelPoint wants
// centreX, centreY, endX, endY, so a list copied from one call to the other exchanges two values.
// Only variants 3 and 6 take decel.
#define MOVRANT_ARC_WRITER(Name)                                                                                          \
    MOVRANT_API int kelmot_##Name(int port, int slave, int step, int centreX, int endX, int centreY, int endY, int bit4,    \
        int speed, int option, int bit5);                                                                                   \
    MOVRANT_API int kelmot_##Name##1(int port, int slave, int step, int centreX, int endX, int centreY, int endY, int bit4, \
        int speed, int option, int bit5);                                                                                   \
    MOVRANT_API int kelmot_##Name##2(int port, int slave, int step, int centreX, int endX, int centreY, int endY, int bit4, \
        int speed, int option, int bit5);                                                                                   \
    MOVRANT_API int kelmot_##Name##3(int port, int slave, int step, int centreX, int endX, int centreY, int endY, int bit4, \
        int speed, int option, int bit5, int decel);                                                                        \
    MOVRANT_API int kelmot_##Name##4(int port, int slave, int step, int centreX, int endX, int centreY, int endY, int bit4, \
        int speed, int option, int bit5);                                                                                   \
    MOVRANT_API int kelmot_##Name##5(int port, int slave, int step, int centreX, int endX, int centreY, int endY, int bit4, \
        int speed, int option, int bit5);                                                                                   \
    MOVRANT_API int kelmot_##Name##6(int port, int slave, int step, int centreX, int endX, int centreY, int endY, int bit4, \
        int speed, int option, int bit5, int decel);
MOVRANT_ARC_WRITER(PgmFID)
MOVRANT_ARC_WRITER(PgmRID)

// The number of major-axis pulses after which an arc or circle from the start
// point (centre and end relative to it) starts to decelerate; direction 1
// clockwise, 0 counter-clockwise. 0 where the computation has no value.
MOVRANT_API int CalculateManualDecelPoint(int multiplier, int accelerationRate, int decelerationRate, int startSpeed,
    int driveSpeed, int centreX, int centreY, int endX, int endY, int direction, int correction);
// The total pulses of an arc that starts and ends in one octant with the end
// behind the start: count whole octants of length h plus the two parts.
MOVRANT_API int CalTotShortPulse(int direction, int startOctant, double startX, double startY, double endX, double endY,
    double octantLength, int endOctant, int* total, double* startPart, double* endPart, int* count);

// Program deletion.
MOVRANT_API int kelmot_DelPgmDataAll(int port, int slave, int axis);
// The leaves keep the axis argument even though their names already fix the axis.
MOVRANT_API int kelmot_DelPgmDataAll_X(int port, int slave, int axis);
MOVRANT_API int kelmot_DelPgmDataAll_Y(int port, int slave, int axis);
// Differs from kelmot_DelPgmDataAll by the step argument, which narrows the deletion to one step.
MOVRANT_API int kelmot_DelPgmData(int port, int slave, int axis, int step);
MOVRANT_API int kelmot_DelPgmData_X(int port, int slave, int axis, int step);
MOVRANT_API int kelmot_DelPgmData_Y(int port, int slave, int axis, int step);

#undef MOVRANT_MOVE_STEP_WRITER
#undef MOVRANT_STEP_WRITER
#undef MOVRANT_ARC_WRITER
#undef MOVRANT_PARAMETER
#undef MOVRANT_INDEXED_PARAMETER
#undef MOVRANT_BIT_WRITER
#undef MOVRANT_BIT_READER
#undef MOVRANT_RECORD_READER

#ifdef __cplusplus
}
#endif
