/*
 * Checks which pictures folder is chosen for a given home and configuration folder. The tests
 * write a user-dirs.dirs file under a scratch home, call host::pictures_folder and compare the
 * path it returns. Home and configuration folder go in as arguments, so the tests set no
 * environment variables.
 */
#include "host/posix/pictures_folder.h"

#include <gtest/gtest.h>

#include <fstream>

#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

class PicturesFolder : public ::testing::Test {
protected:
    void user_dirs(const fs::path& config, const std::string& text) {
        fs::create_directories(config);
        // The temporary stream truncates the old file and closes at the end of the statement, so
        // the text is on disk before the lookup reads it.
        std::ofstream(config / "user-dirs.dirs") << text;
    }
    test_kit::ScratchFolder scratch{"pictures_folder_test"};
    // Must stay declared after scratch: members are initialised in declaration order.
    const std::string home = scratch.path().string();
};

TEST_F(PicturesFolder, TheUserDirectoriesEntryAsXdgUserDirReadsIt) {
    struct Row {
        const char* file;
        std::string expected;  // under home, or absolute
        const char* shows;
    };
    const Row rows[] = {
        {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
         home + "/Bilder", "$HOME put in"},
        {"XDG_PICTURES_DIR=\"/srv/shared pictures\"\n", "/srv/shared pictures", "an absolute path, spaces and all"},
        {"XDG_PICTURES_DIR=\"$HOME\"\n", home, "home itself"},
        {"XDG_PICTURES_DIR=\"$HOME/a\"\nXDG_PICTURES_DIR=\"$HOME/b\"\n", home + "/b", "the last entry counts"},
        {"XDG_PICTURES_DIR=\"Pictures\"\n", home + "/Pictures", "a relative path is no entry: ~/Pictures"},
        {"XDG_PICTURES_DIR=$HOME/Bilder\n", home + "/Pictures", "unquoted is no entry: ~/Pictures"},
        {"XDG_PICTURES_DIRS=\"/elsewhere\"\n", home + "/Pictures", "another key"},
    };
    // Each row replaces the same file, so no entry carries over to the next.
    for (const Row& r : rows) {
        user_dirs(fs::path(home) / ".config", r.file);
        EXPECT_EQ(host::pictures_folder(home, ""), fs::path(r.expected)) << r.shows;
    }
}

TEST_F(PicturesFolder, XdgConfigHomeIsWhereTheFileIs) {
    // A decoy in the default place: ignoring the second argument would give home/not-this.
    user_dirs(fs::path(home) / ".config", "XDG_PICTURES_DIR=\"$HOME/not-this\"\n");
    user_dirs(fs::path(home) / "conf", "XDG_PICTURES_DIR=\"$HOME/this\"\n");
    EXPECT_EQ(host::pictures_folder(home, home + "/conf"), fs::path(home) / "this");
}

// Without the file, ~/Pictures whether it is there or not (the screenshot makes it).
TEST_F(PicturesFolder, WithoutTheFilePicturesMadeOrNot) {
    EXPECT_EQ(host::pictures_folder(home, ""), fs::path(home) / "Pictures");
    fs::create_directory(fs::path(home) / "Pictures");
    EXPECT_EQ(host::pictures_folder(home, ""), fs::path(home) / "Pictures");
    // With an empty home there is no folder to fall back on, so the result is empty.
    EXPECT_EQ(host::pictures_folder("", ""), std::nullopt);
}

}  // namespace
