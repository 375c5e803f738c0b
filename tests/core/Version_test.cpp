/*
 * Checks that the build carries non-empty version and commit texts.
 */
#include <gtest/gtest.h>

#include "Version.h"

#include <QString>

TEST(Version, IsCompiledIn)
{
    EXPECT_FALSE(QString(tvx::version::shortVersion).isEmpty());
    EXPECT_FALSE(QString(tvx::version::commit).isEmpty());
}
