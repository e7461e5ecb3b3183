#include "host/HeadlessHost.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // Discovery sees the build tree's Corvalune.lv2 only, not one installed for the user.
    setenv("LV2_PATH", CORVALUNE_LV2_DIR, 1);
    corvalune::host::ScopedHostRuntime runtime;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
