#include "shell/autostart.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "tests/support/tempdir.h"

namespace tess {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

// An Exec line is split and unquoted by whoever starts the entry: what it quotes, and how.
TEST(Autostart, ExecArgumentsAreQuotedWhereTheDesktopEntryRulesAskIt) {
  const struct {
    const char* argument;
    const char* exec;
  } cases[] = {
      {"--wallpaper", "--wallpaper"},
      {"General.VarNum=3", "General.VarNum=3"},
      {"100%", "100%%"},
      {"/home/u/My Pics/a.bmp", "\"/home/u/My Pics/a.bmp\""},
      {"say \"hi\" $HOME `x` \\", "\"say \\\"hi\\\" \\$HOME \\`x\\` \\\\\""},
      {"", "\"\""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ExecArgument(c.argument), c.exec) << c.argument;
  // The key file escapes the quoting's backslashes once more.
  const std::string entry =
      AutostartEntry(kWallpaperAutostart, "/usr/bin/tessarine", {"--set", "A.B=x\\y z"});
  EXPECT_NE(entry.find("\nExec=/usr/bin/tessarine --set \"A.B=x\\\\\\\\y z\"\n"), std::string::npos)
      << entry;
}

TEST(Autostart, OnWritesTheEntryOffRemovesItAndAnUnwritableFolderFails) {
  TempDir config;
  const ScopedEnv env("XDG_CONFIG_HOME", config.path().string());
  const std::filesystem::path entry = config / "autostart/tessarine-wallpaper.desktop";
  std::FILE* sink = std::tmpfile();
  EXPECT_EQ(
      SetAutostart(kWallpaperAutostart, true, "/usr/bin/tessarine", {"--wallpaper"}, sink, sink),
      0);
  EXPECT_NE(testing::ReadFile(entry).find("Exec=/usr/bin/tessarine --wallpaper\n"),
            std::string::npos);
  EXPECT_EQ(SetAutostart(kWallpaperAutostart, false, "/usr/bin/tessarine", {}, sink, sink), 0);
  EXPECT_FALSE(std::filesystem::exists(entry));
  EXPECT_EQ(SetAutostart(kWallpaperAutostart, false, "/usr/bin/tessarine", {}, sink, sink),
            0);  // nothing to remove
  // Somebody's folder in the entry's place is not taken away.
  std::filesystem::create_directories(entry);
  EXPECT_EQ(SetAutostart(kWallpaperAutostart, false, "/usr/bin/tessarine", {}, sink, sink), 1);
  EXPECT_TRUE(std::filesystem::is_directory(entry));
  std::filesystem::remove_all(config / "autostart");
  testing::WriteFile(config / "autostart", "a file where the folder belongs");
  EXPECT_EQ(
      SetAutostart(kWallpaperAutostart, true, "/usr/bin/tessarine", {"--wallpaper"}, sink, sink),
      1);
  std::fclose(sink);
}

// Without a usable home in the environment the entry goes where the settings go, under the
// account's home, never under the current folder.
TEST(Autostart, AnUnusableHomeFallsBackToTheAccountsHome) {
  const ScopedEnv noConfig("XDG_CONFIG_HOME", nullptr);
  const passwd* account = ::getpwuid(::getuid());
  ASSERT_NE(account, nullptr);
  for (const char* home : {static_cast<const char*>(nullptr), "", "relative/home"}) {
    const ScopedEnv env("HOME", home);
    EXPECT_EQ(AutostartEntryPath(kIdleWatcherAutostart),
              std::filesystem::path(account->pw_dir) / ".config/autostart/tessarine-idle.desktop")
        << (home ? home : "(unset)");
  }
}

}  // namespace
}  // namespace tess
