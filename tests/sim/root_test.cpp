// Server roots as a real server's, and the plugins loaded from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "sim/os.h"
#include "sim/root.h"
#include "sim/script.h"
#include "sim/server.h"
#include "sim/terminal.h"
#include "sim/world_file.h"
#include "sim_test_support.h"
#include "standin/control.h"
#include "standin/plugins.h"

#ifdef __linux__
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#endif

namespace mendwell::sim {
namespace {

namespace fs = std::filesystem;

// ---- Server roots: laid out as a real server's -------------------------------------------

ProgramRun RunInRoot(const fs::path& root, const std::string& script_text) {
  const TempFile script(script_text);
  return RunProgram({"--root", root.string(), "--script", script.Path().string()});
}

TEST(ServerRoot, ANewFolderIsLaidOutWithTheHostBesideTheExecutable) {
  const TempDir dir;
  const ProgramRun outcome = RunInRoot(dir.Path(), "expect loaded Mendwell yes\nsave\n");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const fs::path host = dir.Path() / "ShooterGame/Binaries/Win64";
  EXPECT_EQ(HostDir(dir.Path()), host);
  EXPECT_TRUE(fs::is_regular_file(host / "ArkApi/Plugins/Mendwell/config.json"));
  EXPECT_TRUE(fs::is_regular_file(host / "ArkApi/Plugins/Mendwell/PluginInfo.json"));
  // The host's log where the host writes it, named as it names it.
  std::vector<std::string> logs;
  for (const auto& entry : fs::directory_iterator(host / "logs")) {
    logs.push_back(entry.path().filename().string());
  }
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_TRUE(std::regex_match(logs[0], std::regex(R"(ArkApi_\d+_\d{4}-\d\d-\d\d_\d\d-\d\d\.log)")))
      << logs[0];
  EXPECT_NE(ReadAll(host / "logs" / logs[0]).find("Mendwell"), std::string::npos);
  EXPECT_FALSE(fs::exists(host / "ArkApi/Logs"));
  EXPECT_TRUE(fs::is_regular_file(dir.Path() / "ShooterGame/Saved/world.json"));
  EXPECT_FALSE(fs::exists(dir.Path() / "ArkApi"));
  // A run that ended leaves no pid file; its lock files stay empty, locked only while one runs.
  for (const char* folder : {"ShooterGame", "ShooterGame/Saved"}) {
    EXPECT_FALSE(fs::exists(dir.Path() / folder / "mendwell-sim.pid")) << folder;
    EXPECT_EQ(ReadAll(dir.Path() / folder / "mendwell-sim.lock"), "") << folder;
  }

  // The same root again is used as it is: the world saved in it comes back.
  const ProgramRun again = RunInRoot(dir.Path(), "expect loaded Mendwell yes\n");
  EXPECT_EQ(again.status, 0) << again.err;
}

// A root with only some of its parts (the ini that the RCON section of README has one write
// first, say) gets the rest laid out, and nothing that was there is replaced; the start says which
// plugins loaded, or that none did.

// An operator's upload of a new build beside the module is taken at the next start, as the host
// takes it, and is gone then.
TEST(ServerRoot, ABuildStagedBesideTheModuleIsTakenAtTheNextStart) {
  const TempDir dir;
  const auto staged = [&] {
    std::vector<std::string> files;
    for (const auto& entry :
         fs::directory_iterator(HostDir(dir.Path()) / "ArkApi/Plugins/Mendwell")) {
      if (entry.path().extension() == ".ArkApi") files.push_back(entry.path().filename().string());
    }
    return files;
  };
  ASSERT_EQ(RunInRoot(dir.Path(), "stage\n").status, 0);
  EXPECT_EQ(staged().size(), 1u) << "nothing takes it while the server runs";
  const ProgramRun next = RunInRoot(dir.Path(), "expect loaded Mendwell yes\n");
  EXPECT_EQ(next.status, 0) << next.out << next.err;
  EXPECT_TRUE(staged().empty());
}
TEST(ServerRoot, WhatARootLacksIsLaidOutAndWhatItHoldsIsKept) {
  const TempDir dir;
  const fs::path ini = dir.Path() / "ShooterGame/Saved/Config/WindowsServer/GameUserSettings.ini";
  fs::create_directories(ini.parent_path());
  const std::string settings = "[ServerSettings]\nRCONEnabled=False\n";
  WriteAll(ini, settings);
  ::testing::internal::CaptureStdout();
  const ProgramRun first = RunInRoot(dir.Path(), "expect loaded Mendwell yes\n");
  std::string said = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_NE(said.find("(it had no plugin folder: the built plugin and the sample config.json are "
                      "laid out now in "),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("Plugins loaded: Mendwell\n"), std::string::npos) << said;
  EXPECT_EQ(ReadAll(ini), settings);

  // The plugin's folder, once there, is the operator's: their config stays, and a module they
  // took out is not put back; the start says that no plugin loaded.
  const fs::path folder = standin::PluginFolder(HostDir(dir.Path()), "Mendwell");
  const std::string mine = "{\"Mendwell\": {\"Enabled\": false}}\n";
  WriteAll(folder / "config.json", mine);
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string extension = entry.path().extension().string();
    if (extension == ".so" || extension == ".dll") fs::remove(entry.path());
  }
  ::testing::internal::CaptureStdout();
  const ProgramRun second = RunInRoot(dir.Path(), "expect loaded Mendwell no\n");
  said = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(said.find("laid out now"), std::string::npos) << said;
  EXPECT_NE(said.find("Plugins loaded: none (no plugin folder in "), std::string::npos) << said;
  EXPECT_EQ(ReadAll(folder / "config.json"), mine);
  EXPECT_EQ(ReadAll(ini), settings);
}

TEST(ServerRoot, OneServerRunsOnARootAtATime) {
  const TempDir dir;
  LayOutRoot(dir.Path());
  WriteAll(dir.Path() / "ShooterGame/Saved/world.json", "{}\n");
  {
    const RootLock held(dir.Path());  // as another server would hold it
    const ProgramRun second = RunInRoot(dir.Path(), "container crate\n");
    EXPECT_EQ(second.status, 2);
    EXPECT_NE(second.err.find("is in use by process "), std::string::npos) << second.err;
    EXPECT_EQ(ReadAll(dir.Path() / "ShooterGame/Saved/world.json"), "{}\n") << "it saved";
  }
  // The lock goes with its holder.
  EXPECT_EQ(RunInRoot(dir.Path(), "container crate\n").status, 0);
}

// The holder is named by the number an operator finds it by: on Linux and under wine alike, the
// one whose /proc entry is this program (wine's own numbers are not the system's).
TEST(ServerRoot, TheProcessThatHoldsARootIsNamedAsPsShowsIt) {
#if defined(_WIN32)
  if (!os::UnderWineOnLinux()) GTEST_SKIP() << "no /proc: Task Manager shows the number as it is";
  const std::string proc = "Z:\\proc\\";
  const std::string program = "mendwell_sim_tests.exe";
#else
  const std::string proc = "/proc/";
  const std::string program = "mendwell_sim_tests";
#endif
  const TempDir dir;
  LayOutRoot(dir.Path());
  const RootLock held(dir.Path());
  const ProgramRun second = RunInRoot(dir.Path(), "");
  const std::string said = "is in use by process ";
  const size_t at = second.err.find(said);
  ASSERT_NE(at, std::string::npos) << second.err;
  const std::string number = second.err.substr(
      at + said.size(),
      second.err.find_first_not_of("0123456789", at + said.size()) - (at + said.size()));
  ASSERT_FALSE(number.empty()) << second.err;
  std::ifstream cmdline(proc + number + (proc == "/proc/" ? "/cmdline" : "\\cmdline"),
                        std::ios::binary);
  const std::string command{std::istreambuf_iterator<char>(cmdline), {}};
  EXPECT_NE(command.find(program), std::string::npos)
      << "process " << number << " is not this program: " << command;
}

// A root whose ShooterGame/ holds only the lock is one that a server locked before it laid it
// out: the server that holds the lock now lays it out, and no other runs on it until then.
TEST(ServerRoot, ARootIsLaidOutOnlyByTheServerThatHoldsItsLock) {
  const TempDir dir;
  fs::create_directories(dir.Path());
  {
    const RootLock held(dir.Path());  // as another server starting on the new root holds it
    const ProgramRun second = RunInRoot(dir.Path(), "expect loaded Mendwell yes\n");
    EXPECT_EQ(second.status, 2);
    EXPECT_NE(second.err.find("is in use by process "), std::string::npos) << second.err;
    EXPECT_FALSE(fs::exists(HostDir(dir.Path()))) << "the server without the lock laid it out";
  }
  const ProgramRun next = RunInRoot(dir.Path(), "expect loaded Mendwell yes\n");
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_TRUE(
      fs::is_regular_file(standin::PluginFolder(HostDir(dir.Path()), "Mendwell") / "config.json"));
}

// The lock is the simulator's own file: one that is a link, or a name of another file such as
// the save, is refused and never written through.
TEST(ServerRoot, ALockFileThatIsNotOursIsRefusedAndNeverWrittenThrough) {
  const struct {
    const char* name;
    void (*make)(const fs::path& save, const fs::path& lock);
  } cases[] = {
    {"hard link",
     [](const fs::path& save, const fs::path& lock) { fs::create_hard_link(save, lock); }},
#if !defined(_WIN32)
    {"symbolic link",
     [](const fs::path& save, const fs::path& lock) { fs::create_symlink(save, lock); }},
#endif
    // Wine follows a link for a Windows program: the pid file is made new, never written into.
    {"pid file",
     [](const fs::path& save, const fs::path& lock) {
       fs::create_hard_link(save, lock.parent_path() / "mendwell-sim.pid");
     }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    LayOutRoot(dir.Path());
    const fs::path save = dir.Path() / "ShooterGame/Saved/world.json";
    const std::string world = "{\"creatures\": [{\"id\": \"rex\"}]}\n";
    WriteAll(save, world);
    const fs::path lock = dir.Path() / "ShooterGame/mendwell-sim.lock";
    std::error_code missing;
    fs::remove(lock, missing);
    c.make(save, lock);
    // A pid file of another file's is replaced, and the run goes on; it saves nothing new here.
    const bool refused = std::string(c.name) != "pid file";
    const ProgramRun outcome = RunInRoot(dir.Path(), refused ? "container crate\n" : "");
    if (refused) {
      EXPECT_EQ(outcome.status, 2);
      EXPECT_NE(outcome.err.find("is not the simulator's lock file"), std::string::npos)
          << outcome.err;
    } else {
      EXPECT_EQ(outcome.status, 0) << outcome.err;
    }
    EXPECT_NE(ReadAll(save).find("rex"), std::string::npos) << "the save was written through";
  }
}

#if defined(MENDWELL_SIM_WINDOWS_PROGRAM)
// The Windows simulator under wine and the Linux one see each other's lock: one server per root
// whichever system it runs on. Needs the windows preset's build beside this one.
TEST(ServerRoot, TheWindowsSimulatorUnderWineSeesTheLinuxOnesLock) {
  const fs::path program = MENDWELL_SIM_WINDOWS_PROGRAM;
  if (!fs::is_regular_file(program) || std::system("command -v wine >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "no Windows simulator at " << program << " or no wine";
  }
  const TempDir dir;
  LayOutRoot(dir.Path());
  WriteAll(dir.Path() / "ShooterGame/Saved/world.json", "{}\n");
  const TempFile script("container crate\n");
  const TempFile said("");
  const RootLock held(dir.Path());
  const std::string command =
      fmt::format("'{}' '{}' '{}' --root '{}' --script '{}' >/dev/null 2>'{}'", MENDWELL_WINE_RUN,
                  (program.parent_path().parent_path() / "wine").string(), program.string(),
                  dir.Path().string(), script.Path().string(), said.Path().string());
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << command;
  EXPECT_EQ(WEXITSTATUS(status), 2) << ReadAll(said.Path());
  EXPECT_NE(ReadAll(said.Path()).find("is in use by process "), std::string::npos)
      << ReadAll(said.Path());
  EXPECT_EQ(ReadAll(dir.Path() / "ShooterGame/Saved/world.json"), "{}\n") << "it saved";
}
#endif

// An option without its value, or RCON without a root to take its settings from, is said in
// words of its own before any server starts, not with the whole usage.
TEST(ServerRoot, ACommandLineThatCannotWorkSaysWhatItLacks) {
  const struct {
    std::vector<std::string> args;
    const char* said;
  } cases[] = {
      {{"--root"}, "mendwell-sim: --root needs a folder, the server root after it"},
      {{"--script", "story.mws", "--root"}, "mendwell-sim: --root needs a folder"},
      {{"--script"}, "mendwell-sim: --script needs a script file after it"},
      {{"--rcon-port"}, "mendwell-sim: --rcon-port needs a port from 0 (a free one) to 65535"},
      {{"--rcon-port", "0"}, "mendwell-sim: --rcon-port needs --root: RCON takes its password"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    const ProgramRun run = RunProgram(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind(c.said, 0), 0u) << run.err;
    EXPECT_EQ(run.err.find("Usage:"), std::string::npos) << run.err;
  }
  // Without --root at all, the start says what RCON needs, not that a file is missing.
  std::istringstream in("save\n");
  std::ostringstream err;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(RunStream(in, std::nullopt, err), 0) << err.str();
  const std::string said = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("RCON is off: it needs --root"), std::string::npos) << said;
}

TEST(ServerRoot, AFolderThatIsNeitherEmptyNorARootIsRefusedUntouched) {
  const TempDir dir;
  fs::create_directories(dir.Path());
  std::ofstream(dir.Path() / "notes.txt") << "my own files\n";
  const ProgramRun outcome = RunInRoot(dir.Path(), "save\n");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("is not a server root"), std::string::npos) << outcome.err;
  size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.Path())) ++entries;
  EXPECT_EQ(entries, 1u) << "something was made inside it";

  const ProgramRun file = RunInRoot(dir.Path() / "notes.txt", "save\n");
  EXPECT_EQ(file.status, 2);
  EXPECT_NE(file.err.find("is not a folder"), std::string::npos) << file.err;
}

TEST(ServerRoot, AModuleOfTheOtherPlatformNamesTheProgramThatLoadsIt) {
  const TempDir dir;
  LayOutRoot(dir.Path());
  const fs::path folder = standin::PluginFolder(HostDir(dir.Path()), "Mendwell");
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string extension = entry.path().extension().string();
    if (extension == ".so" || extension == ".dll") fs::remove(entry.path());
  }
#if defined(_WIN32)
  const char* foreign = "libMendwell.so";
  const char* program = MENDWELL_SIM_OTHER_PROGRAM " --root";
#else
  const char* foreign = "Mendwell.dll";
  const char* program = "WINEDLLOVERRIDES=version=n,b wine " MENDWELL_SIM_OTHER_PROGRAM " --root";
#endif
  std::ofstream(folder / foreign) << "a module built for the other platform";
  const ProgramRun outcome = RunInRoot(dir.Path(), "save\n");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find(foreign), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find(program), std::string::npos) << outcome.err;
  EXPECT_FALSE(fs::exists(dir.Path() / "ShooterGame/Saved/world.json")) << "it saved a world";
}

TEST(ServerRoot, APluginInfoThatIsNoRegularFileIsAPluginNotLoaded) {
  const TempDir dir;
  LayOutRoot(dir.Path());
  const fs::path info = standin::PluginFolder(HostDir(dir.Path()), "Mendwell") / "PluginInfo.json";
  fs::remove(info);
#if defined(_WIN32)
  fs::create_directory(info);
#else
  ASSERT_EQ(mkfifo(info.c_str(), 0600), 0);  // read, it would hold the loader for ever
#endif
  const ProgramRun outcome = RunInRoot(
      dir.Path(),
      "expect log \"Plugin Mendwell not loaded: its PluginInfo.json is broken: it is not a "
      "regular file\"\n"
      "expect loaded Mendwell no\n");
  EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
}

TEST(ServerRoot, APluginFolderWithALongNameIsAPluginNotLoaded) {
  const TempDir dir;
  LayOutRoot(dir.Path());
  const std::string name(252, 'x');
  std::error_code error;
  fs::create_directories(standin::PluginsDir(HostDir(dir.Path())) / name, error);
  if (error) GTEST_SKIP() << "this filesystem cannot hold a folder of 252 characters here";
  const ProgramRun outcome = RunInRoot(
      dir.Path(), "expect log \"Plugin " + name + " not loaded\"\nexpect loaded Mendwell yes\n");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
}

#if defined(MENDWELL_MODULE_LEAVES_DELAYED_RUN)
TEST(ServerRoot, APluginThatMakesAMistakeTheRealHostCrashesOnFailsTheRun) {
  const struct {
    const char* module;
    const char* script;
    const char* report;
  } cases[] = {
      {MENDWELL_MODULE_LEAVES_DELAYED_RUN, "console - plugins.unload Broken\n",
       "a delayed run of unloaded module Broken is pending"},
      {MENDWELL_MODULE_THROWS_IN_ENTRY, "save\n",
       "a chat command \"/broken\" of unloaded module Broken is left registered"},
      {MENDWELL_MODULE_FREES_GAME_STRING, "player alice\nchat alice /broken\n",
       "the game allocator was asked to free a block that is not live"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.module);
    const TempDir dir;
    LayOutRoot(dir.Path());
    const fs::path module = c.module;
    const fs::path folder = standin::PluginFolder(HostDir(dir.Path()), "Broken");
    fs::create_directories(folder);
    fs::copy_file(module, folder / ("Broken" + module.extension().string()));
    const ProgramRun outcome = RunInRoot(dir.Path(), c.script);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find(c.report), std::string::npos) << outcome.out << outcome.err;
  }
}
#endif

}  // namespace
}  // namespace mendwell::sim
