/*
 * Compares the names exported by the built two-axis library with a fixed list, so that adding,
 * dropping or renaming an export fails until the list is changed as well.
 */
#include "tests/StagePanel/Simulator/StagePanelTestSupport.h"
#include "tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

// The comparison works in both directions: a missing name and an extra one both fail. The list
// holds plain names, so an export that lost its C linkage would appear under a mangled name and
// fail too.
TEST(Tavrel2ExportsTest, ExportsExactlyTheInterface)
{
    // A set, so neither the order here nor the order in the library matters.
    const std::set<std::string> expected = {
        "OpenMCUstd", "initialization", "serial_connect", "mcu_timeout_set", "connect_check", "re_connect",
        "mcu_terminate", "mcu_get_l_variable", "mcu_set_l_variable", "mcu_get_l_variables", "mcu_get_p_variable",
        "mcu_set_p_variable", "mcu_get_f_variable", "mcu_set_f_variable", "mcu_get_d_variable",
        "mcu_set_d_variable", "mcu_get_t_point", "mcu_get_c_point", "mcu_get_x_point", "mcu_get_y_point",
        "mcu_set_y_point", "mcu_get_m_point", "mcu_get_m_points", "mcu_set_m_point", "mcu_reset", "mcu_operation",
        "mcu_set_auto_mode", "mcu_set_jog_mode", "mcu_set_step_mode", "mcu_set_org_mode", "mcu_jog_origin_move",
        "mcu_origin_complete", "mcu_step_option", "mcu_read_current_position", "mcu_read_motor_position",
        "mcu_read_velocity", "mcu_servo_control", "mcu_auto_override", "mcu_jog_override", "mcu_set_variable_data",
        "mcu_read_plus_SWLimit_para", "mcu_write_plus_SWLimit_para", "mcu_read_minus_SWLimit_para",
        "mcu_write_minus_SWLimit_para", "mcu_read_maximum_velocity_para", "mcu_write_maximum_velocity_para",
        "mcu_read_jog_velocity_para", "mcu_write_jog_velocity_para", "mcu_read_homing_velocity1_para",
        "mcu_write_homing_velocity1_para", "mcu_read_homing_velocity2_para", "mcu_write_homing_velocity2_para",
        "mcu_read_motor_gain_para", "mcu_write_motor_gain_para", "mcu_read_acc_dec_para", "mcu_write_acc_dec_para",
        "mcu_read_decelerate_para", "mcu_write_decelerate_para",
    };
    // Reads the library file from the build directory, which means it has to be built before this
    // test runs.
    const auto library = KyTest::BinaryDir() / "libTavrel2.so";
    EXPECT_EQ(StagePanelTest::ExportedNames(library.string()), expected);
}
