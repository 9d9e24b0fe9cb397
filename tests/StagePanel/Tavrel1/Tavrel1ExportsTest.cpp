/*
 * Compares the names that libTavrel1.so exports with the full list of its interface, so that
 * neither a lost export nor an extra one goes unnoticed.
 */
#include "tests/StagePanel/Simulator/StagePanelTestSupport.h"
#include "tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

// The sets must be equal, so a new export has to be added to this list too. The names are compared
// as nm prints them, without demangling, so a function that lost its C linkage would fail here
// under its mangled name.
TEST(Tavrel1ExportsTest, ExportsExactlyTheInterface)
{
    const std::set<std::string> expected = {
        "mcu1_initialization", "mcu1_serial_connect", "mcu1_timeout_set", "mcu1_connect_check", "mcu1_re_connect",
        "mcu1_terminate", "mcu1_get_l_variable", "mcu1_set_l_variable", "mcu1_get_l_variables",
        "mcu1_get_p_variable", "mcu1_set_p_variable", "mcu1_get_f_variable", "mcu1_set_f_variable",
        "mcu1_get_d_variable", "mcu1_set_d_variable", "mcu1_get_t_point", "mcu1_get_c_point", "mcu1_get_x_point",
        "mcu1_get_y_point", "mcu1_set_y_point", "mcu1_get_m_point", "mcu1_get_m_points", "mcu1_set_m_point",
        "mcu1_set_auto_mode", "mcu1_set_jog_mode", "mcu1_set_step_mode", "mcu1_set_org_mode", "mcu1_reset",
        "mcu1_operation", "mcu1_jog_origin_move", "mcu1_origin_complete", "mcu1_step_option", "mcu1_servo_control",
        "mcu1_read_current_position", "mcu1_read_motor_position", "mcu1_read_velocity", "mcu1_set_variable_data",
        "mcu1_read_maximum_velocity_para", "mcu1_write_maximum_velocity_para", "mcu1_read_jog_velocity_para",
        "mcu1_write_jog_velocity_para", "mcu1_read_homing_velocity_para", "mcu1_write_homing_velocity_para",
        "mcu1_read_motor_gain_para", "mcu1_write_motor_gain_para", "mcu1_read_accelerate_para",
        "mcu1_write_accelerate_para", "mcu1_read_decelerate_para", "mcu1_write_decelerate_para",
        "mcu1_read_plus_SWLimit_para", "mcu1_write_plus_SWLimit_para", "mcu1_read_minus_SWLimit_para",
        "mcu1_write_minus_SWLimit_para",
    };
    // ExportedNames returns an empty set when nm cannot be started or lists nothing, which fails
    // the comparison rather than passing it.
    const auto library = KyTest::BinaryDir() / "libTavrel1.so";
    EXPECT_EQ(StagePanelTest::ExportedNames(library.string()), expected);
}
