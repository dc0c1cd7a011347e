/*
 * Lays out a small installed tree in a scratch folder and checks which data folder
 * host::data_folder_beside finds from a program's path. The program file itself is never made, so
 * the answers come from the path and the folders around it.
 */
#include "host/posix/data_folder.h"

#include <gtest/gtest.h>

#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// A tree laid out like an installation: PREFIX/bin/invite, PREFIX/share/vgademos/.
class InstalledTree : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root / "usr/bin");
        fs::create_directories(root / "usr/share/vgademos");
    }
    test_kit::ScratchFolder scratch{"data_folder_test"};
    // Declared after scratch, which must exist before its path is taken.
    const fs::path root = scratch.path();
};

TEST_F(InstalledTree, FindsTheDataBesideTheProgramsFolder) {
    EXPECT_EQ(host::data_folder_beside(root / "usr/bin/invite"), root / "usr/share/vgademos");
}

TEST_F(InstalledTree, AMovedTreeStillFindsItsData) {
    fs::rename(root / "usr", root / "opt");
    EXPECT_EQ(host::data_folder_beside(root / "opt/bin/invite"), root / "opt/share/vgademos");
}

TEST_F(InstalledTree, NoDataFolderGivesNothing) {
    fs::remove_all(root / "usr/share");
    EXPECT_FALSE(host::data_folder_beside(root / "usr/bin/invite"));
    EXPECT_FALSE(host::data_folder_beside("invite"));  // a bare name has no folder to look from
}

}  // namespace
