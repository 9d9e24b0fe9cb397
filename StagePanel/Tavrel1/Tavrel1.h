#pragma once
// Tavrel1: plain functions that drive one one-axis stage panel. The library
// holds a single connection for the whole process; every function returns a
// result code (StagePanel/Common/McuResult.h). A host calls
// mcu1_initialization, optionally mcu1_timeout_set, mcu1_serial_connect, any
// operations, and mcu1_terminate, after which the cycle may start again.

#include "StagePanel/Common/McuResult.h"

#define TAVREL1_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

// Connection life cycle; the host calls these while no other function runs.
TAVREL1_API int mcu1_initialization(void);
TAVREL1_API int mcu1_serial_connect(int port);
TAVREL1_API int mcu1_timeout_set(int timeoutMs, int retryCount);
TAVREL1_API int mcu1_connect_check(void);
TAVREL1_API int mcu1_re_connect(void);
TAVREL1_API int mcu1_terminate(void);

// Variables and points.
TAVREL1_API int mcu1_get_l_variable(int index, int* value);
TAVREL1_API int mcu1_set_l_variable(int index, int* value);
TAVREL1_API int mcu1_get_l_variables(int first, int count, int* values);
TAVREL1_API int mcu1_get_p_variable(int index, int* value);
TAVREL1_API int mcu1_set_p_variable(int index, int* value);
TAVREL1_API int mcu1_get_f_variable(int index, int* value);
TAVREL1_API int mcu1_set_f_variable(int index, int* value);
TAVREL1_API int mcu1_get_d_variable(int index, int* value);
TAVREL1_API int mcu1_set_d_variable(int index, int* value);
TAVREL1_API int mcu1_get_t_point(int* value);
TAVREL1_API int mcu1_get_c_point(int* value);
TAVREL1_API int mcu1_get_x_point(int index, int* value);
TAVREL1_API int mcu1_get_y_point(int index, int* value);
TAVREL1_API int mcu1_set_y_point(int index, int* value);
TAVREL1_API int mcu1_get_m_point(int index, int* value);
TAVREL1_API int mcu1_get_m_points(int first, int count, int* values);
TAVREL1_API int mcu1_set_m_point(int index, int operation, int* value);

// Modes, moves, servo and status.
TAVREL1_API int mcu1_set_auto_mode(void);
TAVREL1_API int mcu1_set_jog_mode(void);
TAVREL1_API int mcu1_set_step_mode(void);
TAVREL1_API int mcu1_set_org_mode(void);
TAVREL1_API int mcu1_reset(void);
TAVREL1_API int mcu1_operation(void);
TAVREL1_API int mcu1_jog_origin_move(int selector, int start);
TAVREL1_API int mcu1_origin_complete(void);
TAVREL1_API int mcu1_step_option(int stepAmount, int stepValue, int option);
TAVREL1_API int mcu1_servo_control(int on);
TAVREL1_API int mcu1_read_current_position(int* value);
TAVREL1_API int mcu1_read_motor_position(int* value);
TAVREL1_API int mcu1_read_velocity(int* value);
TAVREL1_API int mcu1_set_variable_data(void);

// Axis parameters; writes commit them when commit is 1.
TAVREL1_API int mcu1_read_maximum_velocity_para(int* value);
TAVREL1_API int mcu1_write_maximum_velocity_para(int* value, int commit);
TAVREL1_API int mcu1_read_jog_velocity_para(int* value);
TAVREL1_API int mcu1_write_jog_velocity_para(int* value, int commit);
TAVREL1_API int mcu1_read_homing_velocity_para(int* value, int type);
TAVREL1_API int mcu1_write_homing_velocity_para(int* value, int type, int commit);
TAVREL1_API int mcu1_read_motor_gain_para(int* value);
TAVREL1_API int mcu1_write_motor_gain_para(int* value, int commit);
TAVREL1_API int mcu1_read_accelerate_para(int* value);
TAVREL1_API int mcu1_write_accelerate_para(int* value, int commit);
TAVREL1_API int mcu1_read_decelerate_para(int* value);
TAVREL1_API int mcu1_write_decelerate_para(int* value, int commit);
TAVREL1_API int mcu1_read_plus_SWLimit_para(int* value);
TAVREL1_API int mcu1_write_plus_SWLimit_para(int* value, int commit);
TAVREL1_API int mcu1_read_minus_SWLimit_para(int* value);
TAVREL1_API int mcu1_write_minus_SWLimit_para(int* value, int commit);

#ifdef __cplusplus
}
#endif
