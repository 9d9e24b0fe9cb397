/*
 * Declares a C-callable interface in which the handle is the link between calls: it is obtained
 * first and then passed back as the leading argument, so a program with two panels must keep the
 * two handles apart itself. Results leave by two routes, the status as the return value and the
 * data through int pointers. Axis, type and commit arguments are all plain int and their order
 * changes between groups, so swapped arguments still compile.
 */
#pragma once
// Tavrel2: plain functions that drive any number of two-axis stage panels,
// each on its own serial port. OpenMCUstd hands out a connection handle;
// every other function takes it first and returns a result code
// (StagePanel/Common/McuResult.h). Per panel: OpenMCUstd, initialization,
// serial_connect, optionally mcu_timeout_set, any operations, mcu_terminate.

#include "StagePanel/Common/McuResult.h"

// Keeps the functions visible to users of the shared library even when it is built with
// -fvisibility=hidden. The attribute is GCC and Clang syntax.
#define TAVREL2_API __attribute__((visibility("default")))

// The struct is incomplete here, so callers can store and pass a handle but not look inside it,
// and its layout can change without breaking them. A distinct pointer type also lets the compiler
// reject an unrelated pointer, which void* would not.
typedef struct McuConnection* MCU_HANDLE;

#ifdef __cplusplus
extern "C" {
#endif

// Connection life cycle.
TAVREL2_API MCU_HANDLE OpenMCUstd(void);
TAVREL2_API int initialization(MCU_HANDLE handle);
TAVREL2_API int serial_connect(MCU_HANDLE handle, int port);
TAVREL2_API int mcu_timeout_set(MCU_HANDLE handle, int timeoutMs, int retryCount);
TAVREL2_API int connect_check(MCU_HANDLE handle);
TAVREL2_API int re_connect(MCU_HANDLE handle);
TAVREL2_API int mcu_terminate(MCU_HANDLE handle);

// Variables and points.
TAVREL2_API int mcu_get_l_variable(MCU_HANDLE handle, int index, int* value);
// The new value goes in by address even for a write, so a literal cannot be passed: put it in an
// int variable first.
TAVREL2_API int mcu_set_l_variable(MCU_HANDLE handle, int index, int* value);
// The count is the one size passed; the function cannot tell when the caller's array is shorter.
TAVREL2_API int mcu_get_l_variables(MCU_HANDLE handle, int first, int count, int* values);
TAVREL2_API int mcu_get_p_variable(MCU_HANDLE handle, int index, int* value, int axis);
TAVREL2_API int mcu_set_p_variable(MCU_HANDLE handle, int index, int* value, int axis);
TAVREL2_API int mcu_get_f_variable(MCU_HANDLE handle, int index, int* value);
TAVREL2_API int mcu_set_f_variable(MCU_HANDLE handle, int index, int* value);
TAVREL2_API int mcu_get_d_variable(MCU_HANDLE handle, int index, int* value);
TAVREL2_API int mcu_set_d_variable(MCU_HANDLE handle, int index, int* value);
TAVREL2_API int mcu_get_t_point(MCU_HANDLE handle, int* value);
TAVREL2_API int mcu_get_c_point(MCU_HANDLE handle, int* value);
TAVREL2_API int mcu_get_x_point(MCU_HANDLE handle, int index, int* value);
TAVREL2_API int mcu_get_y_point(MCU_HANDLE handle, int index, int* value);
TAVREL2_API int mcu_set_y_point(MCU_HANDLE handle, int index, int* value);
TAVREL2_API int mcu_get_m_point(MCU_HANDLE handle, int index, int* value);
TAVREL2_API int mcu_get_m_points(MCU_HANDLE handle, int first, int count, int* values);
TAVREL2_API int mcu_set_m_point(MCU_HANDLE handle, int index, int operation, int* value);

// Modes, pulses and moves.
TAVREL2_API int mcu_reset(MCU_HANDLE handle);
TAVREL2_API int mcu_operation(MCU_HANDLE handle);
TAVREL2_API int mcu_set_auto_mode(MCU_HANDLE handle);
TAVREL2_API int mcu_set_jog_mode(MCU_HANDLE handle);
TAVREL2_API int mcu_set_step_mode(MCU_HANDLE handle);
TAVREL2_API int mcu_set_org_mode(MCU_HANDLE handle);
TAVREL2_API int mcu_jog_origin_move(MCU_HANDLE handle, int selector, int start, int axis);
TAVREL2_API int mcu_origin_complete(MCU_HANDLE handle, int axis);
// No length comes with amounts, and the three ints after it can be swapped unnoticed.
TAVREL2_API int mcu_step_option(MCU_HANDLE handle, int* amounts, int stepValue, int option, int type);

// Positions, servo, overrides.
TAVREL2_API int mcu_read_current_position(MCU_HANDLE handle, int* value, int axis);
TAVREL2_API int mcu_read_motor_position(MCU_HANDLE handle, int* value, int axis);
TAVREL2_API int mcu_read_velocity(MCU_HANDLE handle, int* value);
TAVREL2_API int mcu_servo_control(MCU_HANDLE handle, int on, int axis);
// Value comes before the switch: (handle, 50, 1) is value 50 with on 1, and (handle, 1, 50)
// compiles just as well.
TAVREL2_API int mcu_auto_override(MCU_HANDLE handle, int value, int on);
TAVREL2_API int mcu_jog_override(MCU_HANDLE handle, int value, int on);

// Axis parameters; writes commit them when commit is 1.
TAVREL2_API int mcu_set_variable_data(MCU_HANDLE handle);
TAVREL2_API int mcu_read_plus_SWLimit_para(MCU_HANDLE handle, int* value, int axis);
TAVREL2_API int mcu_write_plus_SWLimit_para(MCU_HANDLE handle, int* value, int commit, int axis);
TAVREL2_API int mcu_read_minus_SWLimit_para(MCU_HANDLE handle, int* value, int axis);
TAVREL2_API int mcu_write_minus_SWLimit_para(MCU_HANDLE handle, int* value, int commit, int axis);
TAVREL2_API int mcu_read_maximum_velocity_para(MCU_HANDLE handle, int* value, int axis);
TAVREL2_API int mcu_write_maximum_velocity_para(MCU_HANDLE handle, int* value, int commit, int axis);
TAVREL2_API int mcu_read_jog_velocity_para(MCU_HANDLE handle, int* value, int axis);
TAVREL2_API int mcu_write_jog_velocity_para(MCU_HANDLE handle, int* value, int commit, int axis);
TAVREL2_API int mcu_read_homing_velocity1_para(MCU_HANDLE handle, int* value, int type);
// Type comes before commit here, the reverse of the axis parameters: a final pair of 1, 0 means
// type 1 without commit, while in mcu_write_jog_velocity_para it means commit on axis 0.
TAVREL2_API int mcu_write_homing_velocity1_para(MCU_HANDLE handle, int* value, int type, int commit);
TAVREL2_API int mcu_read_homing_velocity2_para(MCU_HANDLE handle, int* value, int type);
TAVREL2_API int mcu_write_homing_velocity2_para(MCU_HANDLE handle, int* value, int type, int commit);
TAVREL2_API int mcu_read_motor_gain_para(MCU_HANDLE handle, int* value, int axis);
TAVREL2_API int mcu_write_motor_gain_para(MCU_HANDLE handle, int* value, int commit, int axis);
TAVREL2_API int mcu_read_acc_dec_para(MCU_HANDLE handle, int* value, int axis);
TAVREL2_API int mcu_write_acc_dec_para(MCU_HANDLE handle, int* value, int commit, int axis);
TAVREL2_API int mcu_read_decelerate_para(MCU_HANDLE handle, int* value, int axis);
TAVREL2_API int mcu_write_decelerate_para(MCU_HANDLE handle, int* value, int commit, int axis);

#ifdef __cplusplus
}
#endif
