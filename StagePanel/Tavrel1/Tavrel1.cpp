#include "StagePanel/Tavrel1/Tavrel1.h"

#include "StagePanel/Common/Commessage.h"
#include "StagePanel/Common/PanelOperations.h"
#include "StagePanel/Common/comm.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace {

using namespace PanelOperations;

// F area: variables and points.
constexpr LVariableMap kLVariables{.lowBase = 6656, .lowLast = 99, .highBase = 175728, .last = 999};
constexpr uint32_t kPBase = 4096;
constexpr int kPLast = 99;
constexpr uint32_t kFBase = 6144;
constexpr int kFLast = 9;
constexpr uint32_t kDBase = 7168;
constexpr int kDLast = 9;
constexpr uint32_t kTPoint = 1382;
constexpr uint32_t kCPoint = 1384;

// Z area: points.
constexpr uint32_t kXBase = 1184;
constexpr int kXLast = 4;
constexpr uint32_t kYBase = 1194;
constexpr int kYLast = 4;
constexpr uint32_t kMBase = 1282;
constexpr int kMLast = 49;

// Z area: words of the axis.
constexpr uint32_t kCommitWord = 1220;
constexpr uint32_t kOriginStatusWord = 1342;
constexpr uint32_t kCurrentPosition = 1344;
constexpr uint32_t kMotorPosition = 1348;
constexpr uint32_t kVelocity = 1352;
constexpr uint32_t kServoWord = 1360;
constexpr uint32_t kCommandWord = 1362;
constexpr uint32_t kStepAmount = 1364;
constexpr uint32_t kStepValue = 1372;
constexpr uint32_t kStepAxisWord = 1376;

constexpr int32_t kServoBit = 0x0020;
constexpr int32_t kOriginCompleteBit = 0x1000;

// Command word codes of this panel's moves.
constexpr int32_t kMove = 0x1000;
constexpr int32_t kMoveSelected = 0x2000;

// F area: axis parameters.
constexpr uint32_t kDecelerate = 18;
constexpr uint32_t kPlusSWLimit = 32;
constexpr uint32_t kMinusSWLimit = 36;
constexpr uint32_t kJogVelocity = 42;
constexpr uint32_t kHomingVelocity[3] = {46, 50, 54};
constexpr uint32_t kAccelerate = 58;
constexpr uint32_t kMotorGain = 70;
constexpr uint32_t kMaximumVelocity = 80;

// The one connection of the process and its one transaction lock. The port
// is declared last so that, should a host never terminate, it is destroyed
// (and its receive thread ended) before the transaction object it feeds.
// g_connectionMutex guards the two pointers and is held only to read or
// change them; the port goes only under the transaction lock as well, so a
// holder of that lock may use it.
CKyFairMutex g_transactionLock;
std::mutex g_connectionMutex;
std::shared_ptr<CCommessage> g_message;
std::unique_ptr<comm> g_port;

// Without the connection objects the library behaves as with a lost link.
struct UnconnectedMessage : CCommessage
{
    UnconnectedMessage() : CCommessage(nullptr, CCommessage::kOneAxis, &g_transactionLock) { MarkLinkLost(); }
};

// The connection's transaction object, or none.
std::shared_ptr<CCommessage> ConnectedMessage()
{
    std::lock_guard lock(g_connectionMutex);
    return g_message;
}

// A reference that keeps the object alive for as long as the caller holds it,
// even across a terminate on another thread.
std::shared_ptr<CCommessage> Message()
{
    static const std::shared_ptr<CCommessage> unconnected = std::make_shared<UnconnectedMessage>();
    std::shared_ptr<CCommessage> message = ConnectedMessage();
    return message ? message : unconnected;
}

int SetCommand(int32_t code)
{
    return Message()->WriteZWord(kCommandWord, CCommessage::kWordWrite, code);
}

int WriteParameter(uint32_t address, const int* value, int commit)
{
    const int result = Message()->WriteFLong(address, *value);
    if (IsSet(commit))
        mcu1_set_variable_data();
    return result;
}

} // namespace

extern "C" {

int mcu1_initialization(void)
{
    std::lock_guard lock(g_connectionMutex);
    return MakeConnection(g_port, g_message, CCommessage::kOneAxis, &g_transactionLock);
}

int mcu1_serial_connect(int port)
{
    // Under the transaction lock the port cannot go while it opens.
    std::lock_guard transaction(g_transactionLock);
    comm* connection = nullptr;
    {
        std::lock_guard lock(g_connectionMutex);
        connection = g_port.get();
    }
    return ConnectPort(connection, port);
}

int mcu1_timeout_set(int timeoutMs, int retryCount)
{
    if (const auto message = ConnectedMessage())
        message->SetTimeout(timeoutMs, retryCount);
    return retryCount;
}

int mcu1_connect_check(void)
{
    return Message()->CheckLink();
}

int mcu1_re_connect(void)
{
    if (const auto message = ConnectedMessage())
        message->Reconnect();
    return MCU_OK;
}

int mcu1_terminate(void)
{
    // A transaction that waits for its reply wakes and fails, and none that
    // comes later touches the port; the transaction lock then waits out the
    // one in flight, so the port and the object go with no transaction inside.
    if (const auto message = ConnectedMessage())
        message->Close();
    std::lock_guard transaction(g_transactionLock);
    std::unique_ptr<comm> port;
    std::shared_ptr<CCommessage> message;
    {
        std::lock_guard lock(g_connectionMutex);
        port = std::move(g_port);
        message = std::move(g_message);
    }
    // The receive thread ends and the port closes before the objects go. A
    // thread that still holds the object keeps a closed one.
    if (port)
        port->Close();
    port.reset();
    message.reset();
    return MCU_OK;
}

int mcu1_get_l_variable(int index, int* value)
{
    uint32_t address = 0;
    if (!LAddress(kLVariables, index, address))
        return MCU_ERR_INDEX;
    return Message()->ReadFLong(address, value);
}

int mcu1_set_l_variable(int index, int* value)
{
    uint32_t address = 0;
    if (!LAddress(kLVariables, index, address))
        return MCU_ERR_INDEX;
    return Message()->WriteFLong(address, *value);
}

int mcu1_get_l_variables(int first, int count, int* values)
{
    uint32_t address = 0;
    if (!LRangeAddress(kLVariables, first, count, address))
        return MCU_ERR_INDEX;
    return Message()->ReadFLongs(address, StagePanelFrame::kLongBytes * count, values);
}

int mcu1_get_p_variable(int index, int* value)
{
    if (!InRange(index, kPLast))
        return MCU_ERR_INDEX;
    return Message()->ReadFLong(Indexed(kPBase, index, 4), value);
}

int mcu1_set_p_variable(int index, int* value)
{
    if (!InRange(index, kPLast))
        return MCU_ERR_INDEX;
    return Message()->WriteFLong(Indexed(kPBase, index, 4), *value);
}

int mcu1_get_f_variable(int index, int* value)
{
    if (!InRange(index, kFLast))
        return MCU_ERR_INDEX;
    return Message()->ReadFLong(Indexed(kFBase, index, 4), value);
}

int mcu1_set_f_variable(int index, int* value)
{
    if (!InRange(index, kFLast))
        return MCU_ERR_INDEX;
    return Message()->WriteFLong(Indexed(kFBase, index, 4), *value);
}

int mcu1_get_d_variable(int index, int* value)
{
    if (!InRange(index, kDLast))
        return MCU_ERR_INDEX;
    return Message()->ReadFLong(Indexed(kDBase, index, 4), value);
}

int mcu1_set_d_variable(int index, int* value)
{
    if (!InRange(index, kDLast))
        return MCU_ERR_INDEX;
    return Message()->WriteFLong(Indexed(kDBase, index, 4), *value);
}

int mcu1_get_t_point(int* value)
{
    return Message()->ReadFWord(kTPoint, value);
}

int mcu1_get_c_point(int* value)
{
    return Message()->ReadFWord(kCPoint, value);
}

int mcu1_get_x_point(int index, int* value)
{
    if (!InRange(index, kXLast))
        return MCU_ERR_INDEX;
    return Message()->ReadZWord(Indexed(kXBase, index, 2), value);
}

int mcu1_get_y_point(int index, int* value)
{
    if (!InRange(index, kYLast))
        return MCU_ERR_INDEX;
    return Message()->ReadZWord(Indexed(kYBase, index, 2), value);
}

int mcu1_set_y_point(int index, int* value)
{
    if (!InRange(index, kYLast))
        return MCU_ERR_INDEX;
    return Message()->WriteZWord(Indexed(kYBase, index, 2), CCommessage::kWordWrite, *value);
}

int mcu1_get_m_point(int index, int* value)
{
    if (!InRange(index, kMLast))
        return MCU_ERR_INDEX;
    return Message()->ReadZWord(Indexed(kMBase, index, 2), value);
}

int mcu1_get_m_points(int first, int count, int* values)
{
    if (count < 1 || !InRange(first, kMLast) || first + count > kMLast)
        return MCU_ERR_INDEX;
    return Message()->ReadZWords(Indexed(kMBase, first, 2), StagePanelFrame::kWordBytes * count, values);
}

int mcu1_set_m_point(int index, int operation, int* value)
{
    if (!InRange(index, kMLast) || !InRange(operation, 2))
        return MCU_ERR_INDEX;
    // 0 write, 1 AND, 2 OR.
    return Message()->WriteZWord(Indexed(kMBase, index, 2), CCommessage::kWordWrite + operation, *value);
}

int mcu1_set_auto_mode(void)
{
    return SetCommand(kAutoMode);
}

int mcu1_set_jog_mode(void)
{
    return SetCommand(kJogMode);
}

int mcu1_set_step_mode(void)
{
    return SetCommand(kStepMode);
}

int mcu1_set_org_mode(void)
{
    return SetCommand(kOriginMode);
}

int mcu1_reset(void)
{
    return Pulse(*Message(), kCommandWord, kResetPulse);
}

int mcu1_operation(void)
{
    return Pulse(*Message(), kCommandWord, kOperationPulse);
}

int mcu1_jog_origin_move(int selector, int start)
{
    if (!IsSet(start))
        return SetCommand(kCommandClear) == MCU_OK ? MCU_OK : 1;
    // A failed start is not reported.
    SetCommand(IsSet(selector) ? kMoveSelected : kMove);
    return MCU_OK;
}

int mcu1_origin_complete(void)
{
    const int32_t status = ReadZWordOrZero(*Message(), kOriginStatusWord);
    return (status & kOriginCompleteBit) ? MCU_OK : MCU_ORIGIN_PENDING;
}

int mcu1_step_option(int stepAmount, int stepValue, int option)
{
    const std::shared_ptr<CCommessage> held = Message();
    CCommessage& message = *held;
    // Bit 14: the axis takes part; bit 12: its option.
    const int32_t axisBits = IsSet(option) ? 0x5000 : 0x4000;
    if (!Succeeded(message, message.WriteZLong(kStepValue, stepValue))
        || !Succeeded(message, message.WriteZLong(kStepAmount, stepAmount))
        || !Succeeded(message, message.WriteZWord(kStepAxisWord, CCommessage::kWordAnd, 0x0FFF))
        || !Succeeded(message, message.WriteZWord(kStepAxisWord, CCommessage::kWordOr, axisBits)))
        return MCU_ERR_SEQUENCE;
    return Pulse(message, kCommandWord, kOperationPulse);
}

int mcu1_servo_control(int on)
{
    if (on != 0)
        return Message()->WriteZWord(kServoWord, CCommessage::kWordOr, kServoBit);
    return Message()->WriteZWord(kServoWord, CCommessage::kWordAnd, 0xFFFF & ~kServoBit);
}

int mcu1_read_current_position(int* value)
{
    return Message()->ReadZLong(kCurrentPosition, value);
}

int mcu1_read_motor_position(int* value)
{
    return Message()->ReadZLong(kMotorPosition, value);
}

int mcu1_read_velocity(int* value)
{
    return Message()->ReadZLong(kVelocity, value);
}

int mcu1_set_variable_data(void)
{
    return Message()->WriteZWord(kCommitWord, CCommessage::kWordWrite, 1);
}

int mcu1_read_maximum_velocity_para(int* value)
{
    return Message()->ReadFLong(kMaximumVelocity, value);
}

int mcu1_write_maximum_velocity_para(int* value, int commit)
{
    return WriteParameter(kMaximumVelocity, value, commit);
}

int mcu1_read_jog_velocity_para(int* value)
{
    return Message()->ReadFLong(kJogVelocity, value);
}

int mcu1_write_jog_velocity_para(int* value, int commit)
{
    return WriteParameter(kJogVelocity, value, commit);
}

int mcu1_read_homing_velocity_para(int* value, int type)
{
    if (!InRange(type, 2))
        return 1;
    return Message()->ReadFLong(kHomingVelocity[type], value);
}

int mcu1_write_homing_velocity_para(int* value, int type, int commit)
{
    if (!InRange(type, 2))
        return 1;
    return WriteParameter(kHomingVelocity[type], value, commit);
}

int mcu1_read_motor_gain_para(int* value)
{
    return Message()->ReadFLong(kMotorGain, value);
}

int mcu1_write_motor_gain_para(int* value, int commit)
{
    return WriteParameter(kMotorGain, value, commit);
}

int mcu1_read_accelerate_para(int* value)
{
    return Message()->ReadFLong(kAccelerate, value);
}

int mcu1_write_accelerate_para(int* value, int commit)
{
    return WriteParameter(kAccelerate, value, commit);
}

int mcu1_read_decelerate_para(int* value)
{
    return Message()->ReadFLong(kDecelerate, value);
}

int mcu1_write_decelerate_para(int* value, int commit)
{
    return WriteParameter(kDecelerate, value, commit);
}

int mcu1_read_plus_SWLimit_para(int* value)
{
    return Message()->ReadFLong(kPlusSWLimit, value);
}

int mcu1_write_plus_SWLimit_para(int* value, int commit)
{
    return WriteParameter(kPlusSWLimit, value, commit);
}

int mcu1_read_minus_SWLimit_para(int* value)
{
    return Message()->ReadFLong(kMinusSWLimit, value);
}

int mcu1_write_minus_SWLimit_para(int* value, int commit)
{
    return WriteParameter(kMinusSWLimit, value, commit);
}

} // extern "C"
