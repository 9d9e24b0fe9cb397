/*
 * Exposes a C interface through which a host drives two-axis stage panels, with one heap-allocated
 * connection per handle. A host gets a handle from OpenMCUstd, fills it with initialization, opens
 * the port with serial_connect, runs operations and ends with mcu_terminate. An operation
 * typically checks its index, turns it into an F or Z area address and passes that to the handle's
 * CCommessage, whose result code goes back to the host. If the handle is null or not yet
 * initialized, most operations run against a shared placeholder whose link is marked lost, so they
 * need no null test of their own.
 */
#include "StagePanel/Tavrel2/Tavrel2.h"

#include "StagePanel/Common/Commessage.h"
#include "StagePanel/Common/PanelOperations.h"
#include "StagePanel/Common/comm.h"

#include <cstdint>
#include <memory>
#include <new>

// The handle owns the connection's port and its transaction object.
struct McuConnection
{
    // Declared before message, so the implicit destructor would release message first, while the
    // receive thread could still be feeding it. mcu_terminate therefore resets the two explicitly
    // in the opposite order.
    std::unique_ptr<comm> port;
    std::shared_ptr<CCommessage> message;
};

namespace {

using namespace PanelOperations;

// F area: variables and points.
constexpr LVariableMap kLVariables{.lowBase = 0x1A00, .lowLast = 99, .highBase = 0x2AE70, .last = 1999};
// Both axes of one index sit side by side, so an index takes eight bytes: index 0 is at 4096 for
// axis 0 and 4100 for axis 1, and index 1 starts at 4104.
constexpr uint32_t kPBase = 1024;         // in 32-bit slots: (1024 + 2 * index + axis) * 4
constexpr int kPLast = 99;
constexpr uint32_t kFBase = 0x1800;
constexpr int kFLast = 9;
constexpr uint32_t kDBase = 0x1C00;
constexpr int kDLast = 9;
constexpr uint32_t kTPoint = 1818;
constexpr uint32_t kCPoint = 1820;

// Z area: points.
constexpr uint32_t kXBase = 1376;
// Points are two bytes apart, so the six X points fill 1376 to 1387 and the Y points follow
// directly at 1388.
constexpr int kXLast = 5;
constexpr uint32_t kYBase = 1388;
constexpr int kYLast = 4;
constexpr uint32_t kMBase = 1398;
constexpr int kMLast = 199;

// Z area: words of the axes.
constexpr uint32_t kCommitWord = 1348;
constexpr uint32_t kOriginStatusWord = 1498;
constexpr uint32_t kCurrentPosition[2] = {1500, 1504};
constexpr uint32_t kVelocity = 1508;
constexpr uint32_t kMotorPosition[2] = {1516, 1520};
constexpr uint32_t kCommandWord = 1558;
constexpr uint32_t kStepAmount[2] = {1560, 1564};
constexpr uint32_t kStepValue = 1568;
constexpr uint32_t kStepAxisWord = 1572;
constexpr uint32_t kServoWord = 1586;
constexpr uint32_t kOverrideWord = 1592;

constexpr int32_t kOriginCompleteBit = 0x1000; // axis 0; axis n is shifted left by n
// Wider than the two axes served elsewhere here: mcu_origin_complete accepts axis 0 to 3.
constexpr int kStatusAxes = 4;                 // bits 12 to 15 of a 16-bit word

// F area: axis parameters, first and second axis.
struct AxisParameter
{
    // Element 0 belongs to axis 0. ReadParameter and WriteParameter use element 1 for every other
    // axis number.
    uint32_t address[2];
};
constexpr AxisParameter kPlusSWLimit{{32, 36}};
constexpr AxisParameter kMinusSWLimit{{40, 44}};
constexpr AxisParameter kJogVelocity{{50, 54}};
constexpr AxisParameter kAccDec{{82, 86}};
constexpr AxisParameter kMotorGain{{106, 110}};
constexpr AxisParameter kMaximumVelocity{{124, 128}};
constexpr AxisParameter kDecelerate{{148, 152}};
// Homing velocities by type 0, 1, 2.
constexpr uint32_t kHomingVelocity1[3] = {58, 66, 74};
// Interleaved with the table above: type 1, for example, is at 66 there and at 70 here. Both
// tables are indexed by type, not by axis as AxisParameter is.
constexpr uint32_t kHomingVelocity2[3] = {62, 70, 78};

// A connection without its objects behaves as one whose link is lost.
struct UnconnectedMessage : CCommessage
{
    UnconnectedMessage() : CCommessage(nullptr, CCommessage::kTwoAxis) { MarkLinkLost(); }
};

// The reference does not extend the object's life, so a handle must not be terminated while
// another call on it is still running.
CCommessage& Message(MCU_HANDLE handle)
{
    // One placeholder serves all handles. It is built on first use, and its state must stay as
    // constructed because every unconnected caller shares it.
    static UnconnectedMessage unconnected;
    if (handle && handle->message)
        return *handle->message;
    return unconnected;
}

// Guards calls that would change the transaction object's settings or link state. Sent through
// Message, they would alter the placeholder shared by all handles.
bool HasMessage(MCU_HANDLE handle)
{
    return handle && handle->message;
}

// Turns an index and axis into a byte address; address is written only on success. Index 5 on axis
// 1 gives slot 1024 + 10 + 1 = 1035, which is byte address 4140.
bool PAddress(int index, int axis, uint32_t& address)
{
    if (!InRange(index, kPLast))
        return false;
    // The axis is not tested, but the address must be one the frame can carry.
    const int64_t slot = int64_t{kPBase} + 2 * int64_t{index} + int64_t{axis};
    // The sum is formed in 64 bits because axis can be any int. In 32 bits an extreme value could
    // wrap round and pass the limits below.
    const int64_t byteAddress = slot * 4;
    if (byteAddress < StagePanelFrame::kMinAddress || byteAddress > StagePanelFrame::kMaxAddress)
        return false;
    address = static_cast<uint32_t>(byteAddress);
    return true;
}

// Writes the whole command word rather than merging bits, so a new mode or move code replaces
// whatever code was there.
int SetCommand(MCU_HANDLE handle, int32_t code)
{
    return Message(handle).WriteZWord(kCommandWord, CCommessage::kWordWrite, code);
}

// An axis other than 0 or 1 returns MCU_OK without contacting the panel and leaves *value
// untouched, so a caller should set it beforehand.
int ReadPosition(MCU_HANDLE handle, const uint32_t (&addresses)[2], int* value, int axis)
{
    if (axis != 0 && axis != 1)
        return MCU_OK;
    return Message(handle).ReadZLong(addresses[axis], value);
}

int ReadParameter(MCU_HANDLE handle, const AxisParameter& parameter, int* value, int axis)
{
    return Message(handle).ReadFLong(parameter.address[axis == 0 ? 0 : 1], value);
}

// The commit is a second transaction, sent after the write so that it covers the new value. The
// returned code is that of the parameter write alone.
int WriteAt(MCU_HANDLE handle, uint32_t address, const int* value, int commit)
{
    const int result = Message(handle).WriteFLong(address, *value);
    if (IsSet(commit))
        mcu_set_variable_data(handle);
    return result;
}

int WriteParameter(MCU_HANDLE handle, const AxisParameter& parameter, const int* value, int commit, int axis)
{
    return WriteAt(handle, parameter.address[axis == 0 ? 0 : 1], value, commit);
}

// The type is checked before it indexes the table. A type outside 0 to 2 gives 1, and *value stays
// unchanged.
int ReadHoming(MCU_HANDLE handle, const uint32_t (&addresses)[3], int* value, int type)
{
    if (!InRange(type, 2))
        return 1;
    return Message(handle).ReadFLong(addresses[type], value);
}

int WriteHoming(MCU_HANDLE handle, const uint32_t (&addresses)[3], const int* value, int type, int commit)
{
    if (!InRange(type, 2))
        return 1;
    return WriteAt(handle, addresses[type], value, commit);
}

} // namespace

extern "C" {

// The nothrow form yields a null handle when memory runs out, so no exception crosses the C
// boundary. The new handle is empty until initialization fills it, and mcu_terminate frees it.
MCU_HANDLE OpenMCUstd(void)
{
    return new (std::nothrow) McuConnection;
}

int initialization(MCU_HANDLE handle)
{
    if (!handle)
        return 1;
    return MakeConnection(handle->port, handle->message, CCommessage::kTwoAxis);
}

// Before initialization, or with a null handle, ConnectPort receives a null port and decides the
// result.
int serial_connect(MCU_HANDLE handle, int port)
{
    return ConnectPort(handle ? handle->port.get() : nullptr, port);
}

// Returns retryCount itself, not a result code, whether or not the settings were applied. Before
// initialization there is no object to hold them, so they are dropped.
int mcu_timeout_set(MCU_HANDLE handle, int timeoutMs, int retryCount)
{
    if (HasMessage(handle))
        handle->message->SetTimeout(timeoutMs, retryCount);
    return retryCount;
}

int connect_check(MCU_HANDLE handle)
{
    return Message(handle).CheckLink();
}

// MCU_OK here does not tell that the link is back; connect_check reports the state of the link.
int re_connect(MCU_HANDLE handle)
{
    if (HasMessage(handle))
        handle->message->Reconnect();
    return MCU_OK;
}

// Frees the handle itself, so the host must not use it again, not even for initialization; a new
// cycle starts with OpenMCUstd. A null handle is accepted and does nothing.
int mcu_terminate(MCU_HANDLE handle)
{
    if (!handle)
        return MCU_OK;
    // The port goes first: its receive thread ends before the transaction
    // object it feeds is destroyed.
    handle->port.reset();
    handle->message.reset();
    delete handle;
    return MCU_OK;
}

int mcu_get_l_variable(MCU_HANDLE handle, int index, int* value)
{
    uint32_t address = 0;
    if (!LAddress(kLVariables, index, address))
        return MCU_ERR_INDEX;
    return Message(handle).ReadFLong(address, value);
}

int mcu_set_l_variable(MCU_HANDLE handle, int index, int* value)
{
    uint32_t address = 0;
    if (!LAddress(kLVariables, index, address))
        return MCU_ERR_INDEX;
    // *value is read whether or not the panel is connected, so the pointer must be valid in either
    // case. The same holds for the other setters that take a pointer.
    return Message(handle).WriteFLong(address, *value);
}

// The range is checked as a whole before anything is sent. ReadFLongs takes a length in bytes,
// hence the multiplication, while values needs room for count ints.
int mcu_get_l_variables(MCU_HANDLE handle, int first, int count, int* values)
{
    uint32_t address = 0;
    if (!LRangeAddress(kLVariables, first, count, address))
        return MCU_ERR_INDEX;
    return Message(handle).ReadFLongs(address, StagePanelFrame::kLongBytes * count, values);
}

int mcu_get_p_variable(MCU_HANDLE handle, int index, int* value, int axis)
{
    uint32_t address = 0;
    if (!PAddress(index, axis, address))
        return MCU_ERR_INDEX;
    return Message(handle).ReadFLong(address, value);
}

int mcu_set_p_variable(MCU_HANDLE handle, int index, int* value, int axis)
{
    uint32_t address = 0;
    if (!PAddress(index, axis, address))
        return MCU_ERR_INDEX;
    return Message(handle).WriteFLong(address, *value);
}

int mcu_get_f_variable(MCU_HANDLE handle, int index, int* value)
{
    if (!InRange(index, kFLast))
        return MCU_ERR_INDEX;
    return Message(handle).ReadFLong(Indexed(kFBase, index, 4), value);
}

int mcu_set_f_variable(MCU_HANDLE handle, int index, int* value)
{
    if (!InRange(index, kFLast))
        return MCU_ERR_INDEX;
    return Message(handle).WriteFLong(Indexed(kFBase, index, 4), *value);
}

int mcu_get_d_variable(MCU_HANDLE handle, int index, int* value)
{
    if (!InRange(index, kDLast))
        return MCU_ERR_INDEX;
    return Message(handle).ReadFLong(Indexed(kDBase, index, 4), value);
}

int mcu_set_d_variable(MCU_HANDLE handle, int index, int* value)
{
    if (!InRange(index, kDLast))
        return MCU_ERR_INDEX;
    return Message(handle).WriteFLong(Indexed(kDBase, index, 4), *value);
}

int mcu_get_t_point(MCU_HANDLE handle, int* value)
{
    return Message(handle).ReadFWord(kTPoint, value);
}

int mcu_get_c_point(MCU_HANDLE handle, int* value)
{
    return Message(handle).ReadFWord(kCPoint, value);
}

int mcu_get_x_point(MCU_HANDLE handle, int index, int* value)
{
    if (!InRange(index, kXLast))
        return MCU_ERR_INDEX;
    return Message(handle).ReadZWord(Indexed(kXBase, index, 2), value);
}

int mcu_get_y_point(MCU_HANDLE handle, int index, int* value)
{
    if (!InRange(index, kYLast))
        return MCU_ERR_INDEX;
    return Message(handle).ReadZWord(Indexed(kYBase, index, 2), value);
}

int mcu_set_y_point(MCU_HANDLE handle, int index, int* value)
{
    if (!InRange(index, kYLast))
        return MCU_ERR_INDEX;
    return Message(handle).WriteZWord(Indexed(kYBase, index, 2), CCommessage::kWordWrite, *value);
}

int mcu_get_m_point(MCU_HANDLE handle, int index, int* value)
{
    if (!InRange(index, kMLast))
        return MCU_ERR_INDEX;
    return Message(handle).ReadZWord(Indexed(kMBase, index, 2), value);
}

int mcu_get_m_points(MCU_HANDLE handle, int first, int count, int* values)
{
    // The limits on count and first are tested before the sum is formed, so neither first + count
    // nor the byte length below can overflow.
    if (count < 1 || count > StagePanelFrame::kMaxByteCount / StagePanelFrame::kWordBytes || !InRange(first, kMLast)
        || first + count > kMLast)
        return MCU_ERR_INDEX;
    return Message(handle).ReadZWords(Indexed(kMBase, first, 2), StagePanelFrame::kWordBytes * count, values);
}

// The operation number is added to kWordWrite to form the transaction code, which relies on the
// write, AND and OR codes of CCommessage being consecutive in that order.
int mcu_set_m_point(MCU_HANDLE handle, int index, int operation, int* value)
{
    if (!InRange(index, kMLast) || !InRange(operation, 2))
        return MCU_ERR_INDEX;
    // 0 write, 1 AND, 2 OR.
    return Message(handle).WriteZWord(Indexed(kMBase, index, 2), CCommessage::kWordWrite + operation, *value);
}

int mcu_reset(MCU_HANDLE handle)
{
    return Pulse(Message(handle), kCommandWord, kResetPulse);
}

int mcu_operation(MCU_HANDLE handle)
{
    return Pulse(Message(handle), kCommandWord, kOperationPulse);
}

int mcu_set_auto_mode(MCU_HANDLE handle)
{
    return SetCommand(handle, kAutoMode);
}

int mcu_set_jog_mode(MCU_HANDLE handle)
{
    return SetCommand(handle, kJogMode);
}

int mcu_set_step_mode(MCU_HANDLE handle)
{
    return SetCommand(handle, kStepMode);
}

int mcu_set_org_mode(MCU_HANDLE handle)
{
    return SetCommand(handle, kOriginMode);
}

// Stopping clears the whole command word, so axis plays no part in it, and any failure comes back
// as 1. Starting picks one bit: axis 1 with selector set sends 0x8000, and without it 0x4000.
// Every axis number other than 1 is handled as axis 0.
int mcu_jog_origin_move(MCU_HANDLE handle, int selector, int start, int axis)
{
    if (!IsSet(start))
        return SetCommand(handle, kCommandClear) == MCU_OK ? MCU_OK : 1;
    int32_t code = 0;
    if (axis == 1)
        code = IsSet(selector) ? 0x8000 : 0x4000;
    else
        code = IsSet(selector) ? 0x2000 : 0x1000;
    // A failed start is not reported.
    SetCommand(handle, code);
    return MCU_OK;
}

int mcu_origin_complete(MCU_HANDLE handle, int axis)
{
    // Only bits 12 to 15 of the status word belong to axes.
    if (!InRange(axis, kStatusAxes - 1))
        return MCU_ORIGIN_PENDING;
    const int32_t status = ReadZWordOrZero(Message(handle), kOriginStatusWord);
    // Axis 1 tests 0x1000 << 1 = 0x2000. The range check above also keeps the shift count valid.
    const int32_t bit = kOriginCompleteBit << axis;
    return (status & bit) == bit ? MCU_OK : MCU_ORIGIN_PENDING;
}

// Type 1 steps the second axis, type 2 both, and any other type the first. amounts must hold two
// values for type 2 and one otherwise; type 1 takes its amount from amounts[0] too. The first
// failed step ends the sequence with MCU_ERR_SEQUENCE, and values already written stay in the
// panel.
int mcu_step_option(MCU_HANDLE handle, int* amounts, int stepValue, int option, int type)
{
    CCommessage& message = Message(handle);
    if (!Succeeded(message, message.WriteZLong(kStepValue, stepValue)))
        return MCU_ERR_SEQUENCE;
    if (type == 1) {
        if (!Succeeded(message, message.WriteZLong(kStepAmount[1], amounts[0])))
            return MCU_ERR_SEQUENCE;
    } else if (type == 2) {
        if (!Succeeded(message, message.WriteZLong(kStepAmount[0], amounts[0]))
            || !Succeeded(message, message.WriteZLong(kStepAmount[1], amounts[1])))
            return MCU_ERR_SEQUENCE;
    } else if (!Succeeded(message, message.WriteZLong(kStepAmount[0], amounts[0]))) {
        return MCU_ERR_SEQUENCE;
    }
    // Bits 14 and 15 say which axes take part, bits 12 and 13 their options.
    int32_t axisBits = 0;
    // With the option set, type 1 gives 0xA000, which is bit 15 for the axis plus bit 13 for its
    // option. Type 2 without the option gives 0xC000, both axes and no option bits.
    if (IsSet(option))
        axisBits = type == 1 ? 0xA000 : (type == 2 ? 0xF000 : 0x5000);
    else
        axisBits = type == 1 ? 0x8000 : (type == 2 ? 0xC000 : 0x4000);
    // The AND clears the four axis bits and keeps the lower twelve. Without it the OR would leave
    // axes or options from an earlier call switched on.
    if (!Succeeded(message, message.WriteZWord(kStepAxisWord, CCommessage::kWordAnd, 0x0FFF))
        || !Succeeded(message, message.WriteZWord(kStepAxisWord, CCommessage::kWordOr, axisBits)))
        return MCU_ERR_SEQUENCE;
    // The pulse comes last, so the operation is triggered only after the amounts, step value and
    // axis bits have all been accepted.
    return Pulse(message, kCommandWord, kOperationPulse);
}

int mcu_read_current_position(MCU_HANDLE handle, int* value, int axis)
{
    return ReadPosition(handle, kCurrentPosition, value, axis);
}

int mcu_read_motor_position(MCU_HANDLE handle, int* value, int axis)
{
    return ReadPosition(handle, kMotorPosition, value, axis);
}

// There is a single velocity word pair for the panel, so no axis is passed.
int mcu_read_velocity(MCU_HANDLE handle, int* value)
{
    return Message(handle).ReadZLong(kVelocity, value);
}

int mcu_servo_control(MCU_HANDLE handle, int on, int axis)
{
    // Bit 12 is the servo of axis 0, bit 13 that of axis 1.
    static constexpr int32_t kServoBits[3] = {0x1000, 0x2000, 0x3000};
    // Axis 2 means both servos. Any number beyond that returns MCU_OK with nothing sent.
    if (!InRange(axis, 2))
        return MCU_OK;
    const int32_t bits = kServoBits[axis];
    if (on != 0)
        return Message(handle).WriteZWord(kServoWord, CCommessage::kWordOr, bits);
    // Switching off axis 1 ANDs with 0xFFFF & ~0x2000 = 0xDFFF. Using OR and AND changes only the
    // chosen bits, so the other servo keeps its state without the word being read first.
    return Message(handle).WriteZWord(kServoWord, CCommessage::kWordAnd, 0xFFFF & ~bits);
}

// Bit 8 is the switch and the value goes in the low bits. With the word at 0x0200, value 10 gives
// 0x0200 | 0x000A | 0x0100 = 0x030A. Switching off clears bit 8 alone and leaves the value in the
// word. The result is MCU_OK whatever the transactions return.
int mcu_auto_override(MCU_HANDLE handle, int value, int on)
{
    CCommessage& message = Message(handle);
    if (IsSet(on)) {
        const uint32_t word = static_cast<uint32_t>(ReadZWordOrZero(message, kOverrideWord));
        message.WriteZWord(kOverrideWord, CCommessage::kWordWrite,
                           static_cast<int32_t>((word & 0xFFE0) | static_cast<uint32_t>(value) | 0x100));
    } else {
        message.WriteZWord(kOverrideWord, CCommessage::kWordAnd, 0xFEFF);
    }
    return MCU_OK;
}

// Shares the override word with mcu_auto_override, but uses bit 9 as its switch and puts the value
// from bit 4 upwards. The 0x20 becomes bit 9 after the shift by four: with the word at 0x010A,
// value 5 gives 0x25 << 4 = 0x0250, merged to 0x035A. The mask 0xFD0F keeps bit 8 and the low four
// bits. MCU_OK is returned in every case.
int mcu_jog_override(MCU_HANDLE handle, int value, int on)
{
    CCommessage& message = Message(handle);
    if (IsSet(on)) {
        const uint32_t word = static_cast<uint32_t>(ReadZWordOrZero(message, kOverrideWord));
        message.WriteZWord(kOverrideWord, CCommessage::kWordWrite,
                           static_cast<int32_t>(((static_cast<uint32_t>(value) | 0x20) << 4) | (word & 0xFD0F)));
    } else {
        message.WriteZWord(kOverrideWord, CCommessage::kWordAnd, 0xFDFF);
    }
    return MCU_OK;
}

// Writes 1 to the commit word; the parameter writers call this when their commit argument is set.
// Unlike most operations it reports MCU_OK, not a lost link, when the handle has no transaction
// object.
int mcu_set_variable_data(MCU_HANDLE handle)
{
    if (!HasMessage(handle))
        return MCU_OK;
    return handle->message->WriteZWord(kCommitWord, CCommessage::kWordWrite, 1);
}

int mcu_read_plus_SWLimit_para(MCU_HANDLE handle, int* value, int axis)
{
    return ReadParameter(handle, kPlusSWLimit, value, axis);
}

int mcu_write_plus_SWLimit_para(MCU_HANDLE handle, int* value, int commit, int axis)
{
    return WriteParameter(handle, kPlusSWLimit, value, commit, axis);
}

int mcu_read_minus_SWLimit_para(MCU_HANDLE handle, int* value, int axis)
{
    return ReadParameter(handle, kMinusSWLimit, value, axis);
}

int mcu_write_minus_SWLimit_para(MCU_HANDLE handle, int* value, int commit, int axis)
{
    return WriteParameter(handle, kMinusSWLimit, value, commit, axis);
}

int mcu_read_maximum_velocity_para(MCU_HANDLE handle, int* value, int axis)
{
    return ReadParameter(handle, kMaximumVelocity, value, axis);
}

int mcu_write_maximum_velocity_para(MCU_HANDLE handle, int* value, int commit, int axis)
{
    return WriteParameter(handle, kMaximumVelocity, value, commit, axis);
}

int mcu_read_jog_velocity_para(MCU_HANDLE handle, int* value, int axis)
{
    return ReadParameter(handle, kJogVelocity, value, axis);
}

int mcu_write_jog_velocity_para(MCU_HANDLE handle, int* value, int commit, int axis)
{
    return WriteParameter(handle, kJogVelocity, value, commit, axis);
}

int mcu_read_homing_velocity1_para(MCU_HANDLE handle, int* value, int type)
{
    return ReadHoming(handle, kHomingVelocity1, value, type);
}

// The arguments run type, then commit, whereas the per-axis writers take commit, then axis. All
// are plain ints, so the compiler does not catch a swap.
int mcu_write_homing_velocity1_para(MCU_HANDLE handle, int* value, int type, int commit)
{
    return WriteHoming(handle, kHomingVelocity1, value, type, commit);
}

int mcu_read_homing_velocity2_para(MCU_HANDLE handle, int* value, int type)
{
    return ReadHoming(handle, kHomingVelocity2, value, type);
}

int mcu_write_homing_velocity2_para(MCU_HANDLE handle, int* value, int type, int commit)
{
    return WriteHoming(handle, kHomingVelocity2, value, type, commit);
}

int mcu_read_motor_gain_para(MCU_HANDLE handle, int* value, int axis)
{
    return ReadParameter(handle, kMotorGain, value, axis);
}

int mcu_write_motor_gain_para(MCU_HANDLE handle, int* value, int commit, int axis)
{
    return WriteParameter(handle, kMotorGain, value, commit, axis);
}

int mcu_read_acc_dec_para(MCU_HANDLE handle, int* value, int axis)
{
    return ReadParameter(handle, kAccDec, value, axis);
}

int mcu_write_acc_dec_para(MCU_HANDLE handle, int* value, int commit, int axis)
{
    return WriteParameter(handle, kAccDec, value, commit, axis);
}

int mcu_read_decelerate_para(MCU_HANDLE handle, int* value, int axis)
{
    return ReadParameter(handle, kDecelerate, value, axis);
}

int mcu_write_decelerate_para(MCU_HANDLE handle, int* value, int commit, int axis)
{
    return WriteParameter(handle, kDecelerate, value, commit, axis);
}

} // extern "C"
