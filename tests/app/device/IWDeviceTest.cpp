/*
 * Checks that IWDevice::getDeviceInfo returns the non-empty hardware machine field from uname, not
 * the operating-system name field.
 */
#include "device/IWDevice.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

namespace {

TEST(IWDevice, ReportsTheMachineNameNotTheSystemName) {
    struct utsname info {};
    ASSERT_EQ(uname(&info), 0);
    const std::string model = IWDevice::getDeviceInfo();
    EXPECT_FALSE(model.empty());
    EXPECT_EQ(model, info.machine);
    EXPECT_NE(model, info.sysname);
}

}  // namespace
