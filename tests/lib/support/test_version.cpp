// The version is set once, in vrek.h; the string and the build's project
// version are derived from it and must agree with the macros.
#include <gtest/gtest.h>

#include <string>

#include <vrek/vrek.h>

namespace {

std::string macro_version() {
    return std::to_string(VREK_VERSION_MAJOR) + "." + std::to_string(VREK_VERSION_MINOR) + "." +
           std::to_string(VREK_VERSION_PATCH);
}

TEST(Version, StringMatchesMacros) { EXPECT_EQ(std::string(vrek_version), "vrek " + macro_version()); }

TEST(Version, ProjectVersionMatchesMacros) { EXPECT_EQ(std::string(VREK_PROJECT_VERSION), macro_version()); }

TEST(Version, NumberOrdersReleases) {
    EXPECT_EQ(VREK_VERSION, VREK_VERSION_MAJOR * 10000 + VREK_VERSION_MINOR * 100 + VREK_VERSION_PATCH);
    EXPECT_LT(VREK_VERSION_MINOR, 100);
    EXPECT_LT(VREK_VERSION_PATCH, 100);
}

}  // namespace
