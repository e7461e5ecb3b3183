/*
 * Test entry point that keeps a ScopedHostRuntime alive while every test runs.
 */
#include <gtest/gtest.h>

#include "host/HeadlessHost.h"

int main(int argc, char** argv)
{
    corvalune::host::ScopedHostRuntime runtime;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
