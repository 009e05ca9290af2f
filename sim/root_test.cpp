// Server roots as a real server's, and the plugins loaded from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/root.h"
#include "sim/script.h"
#include "sim/server.h"
#include "sim/sim_test_support.h"
#include "sim/terminal.h"
#include "sim/world_file.h"
#include "standin/control.h"
#include "standin/plugins.h"

#ifdef __linux__
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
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
  // The script file is a local of this function, so it outlives the run: RunProgram has its answer
  // back before the file object goes out of scope.
  const TempFile script(script_text);
  return RunProgram({"--root", root.string(), "--script", script.Path().string()});
}

// Starts from an empty folder, so whatever is found afterwards was made by the run itself. The
// status is asserted first, because the file checks below mean nothing when the run failed.
TEST(ServerRoot, ANewFolderIsLaidOutWithTheHostBesideTheExecutable) {
  const TempDir dir;
  const ProgramRun outcome = RunInRoot(dir.Path(), "expect loaded Mendwell yes\nsave\n");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const fs::path host = dir.Path() / "ShooterGame/Binaries/Win64";
  EXPECT_EQ(HostDir(dir.Path()), host);
  EXPECT_TRUE(fs::is_regular_file(host / "ArkApi/Plugins/Mendwell/config.json"));
  EXPECT_TRUE(fs::is_regular_file(host / "ArkApi/Plugins/Mendwell/PluginInfo.json"));
  EXPECT_TRUE(fs::is_regular_file(host / "ArkApi/Logs/ArkApi.log"));
  EXPECT_TRUE(fs::is_regular_file(dir.Path() / "ShooterGame/Saved/world.json"));
  // The host's folder belongs under ShooterGame/Binaries/Win64, so one at the top of the root
  // would mean that paths were taken from the wrong base.
  EXPECT_FALSE(fs::exists(dir.Path() / "ArkApi"));

  // The same root again is used as it is: the world saved in it comes back.
  const ProgramRun again = RunInRoot(dir.Path(), "expect loaded Mendwell yes\n");
  EXPECT_EQ(again.status, 0) << again.err;
}

// The save holds "{}" as a marker. A second server that got past the lock would write its world
// with the crate over it, so the unchanged text shows that it stopped before saving.
TEST(ServerRoot, OneServerRunsOnARootAtATime) {
  const TempDir dir;
  LayOutRoot(dir.Path());
  WriteAll(dir.Path() / "ShooterGame/Saved/world.json", "{}\n");
  {
    // The inner block bounds this object's life: its destructor gives the root back at the closing
    // brace, and the run after the block succeeds only because of that.
    const RootLock held(dir.Path());  // as another server would hold it
    const ProgramRun second = RunInRoot(dir.Path(), "container crate\n");
    EXPECT_EQ(second.status, 2);
    EXPECT_NE(second.err.find("is in use by process "), std::string::npos) << second.err;
    EXPECT_EQ(ReadAll(dir.Path() / "ShooterGame/Saved/world.json"), "{}\n") << "it saved";
  }
  // The lock goes with its holder.
  EXPECT_EQ(RunInRoot(dir.Path(), "container crate\n").status, 0);
}

TEST(ServerRoot, AFolderThatIsNeitherEmptyNorARootIsRefusedUntouched) {
  const TempDir dir;
  // An existing folder is no error for this call, so the write on the next line has a place to go
  // whether or not the folder was there already.
  fs::create_directories(dir.Path());
  std::ofstream(dir.Path() / "notes.txt") << "my own files\n";
  const ProgramRun outcome = RunInRoot(dir.Path(), "save\n");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("is not a server root"), std::string::npos) << outcome.err;
  size_t entries = 0;
  // Only the number of entries matters. notes.txt alone makes 1, and a ShooterGame/ made before
  // the refusal would make it 2.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.Path())) ++entries;
  EXPECT_EQ(entries, 1u) << "something was made inside it";

  const ProgramRun file = RunInRoot(dir.Path() / "notes.txt", "save\n");
  EXPECT_EQ(file.status, 2);
  EXPECT_NE(file.err.find("is not a folder"), std::string::npos) << file.err;
}

// Starts from a complete root and swaps only the module, so the plugin's folder, its
// PluginInfo.json and its config.json cannot be the reason for the refusal.
TEST(ServerRoot, AModuleOfTheOtherPlatformNamesTheProgramThatLoadsIt) {
  const TempDir dir;
  LayOutRoot(dir.Path());
  const fs::path folder = standin::PluginFolder(HostDir(dir.Path()), "Mendwell");
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string extension = entry.path().extension().string();
    // Both extensions go, whichever platform the test runs on, which leaves the foreign file
    // written below as the only module in the folder.
    if (extension == ".so" || extension == ".dll") fs::remove(entry.path());
  }
#if defined(_WIN32)
  const char* foreign = "libMendwell.so";
  const char* program = "build/ci/sim/mendwell-sim --root";
#else
  const char* foreign = "Mendwell.dll";
  const char* program =
      "WINEDLLOVERRIDES=version=n,b wine build/windows/bin/mendwell-sim.exe --root";
#endif
  // Plain text is enough for a module here: the test wants the file named in the error together
  // with the program to run, and never expects it to be loaded.
  std::ofstream(folder / foreign) << "a module built for the other platform";
  const ProgramRun outcome = RunInRoot(dir.Path(), "save\n");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find(foreign), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find(program), std::string::npos) << outcome.err;
  // LayOutRoot was called directly and no server has run on this root before, so a world.json
  // could only come from the refused run.
  EXPECT_FALSE(fs::exists(dir.Path() / "ShooterGame/Saved/world.json")) << "it saved a world";
}

// Something does exist under the name PluginInfo.json, but it is a folder on Windows and a named
// pipe elsewhere. The plugin is then reported and skipped while the server itself still starts and
// ends with status 0.
TEST(ServerRoot, APluginInfoThatIsNoRegularFileIsAPluginNotLoaded) {
  const TempDir dir;
  LayOutRoot(dir.Path());
  const fs::path info = standin::PluginFolder(HostDir(dir.Path()), "Mendwell") / "PluginInfo.json";
  // The laid-out file has to go first, as neither a folder nor a pipe can be made under a name
  // that is taken.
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
  // The overload with an error code does not throw when the filesystem refuses the name, so such a
  // machine skips the test instead of failing it.
  fs::create_directories(standin::PluginsDir(HostDir(dir.Path())) / name, error);
  if (error) GTEST_SKIP() << "this filesystem cannot hold a folder of 252 characters here";
  // The script checks both halves: the long-named folder is reported, and Mendwell beside it still
  // loads, so one bad folder does not keep the others out.
  const ProgramRun outcome = RunInRoot(
      dir.Path(), "expect log \"Plugin " + name + " not loaded\"\nexpect loaded Mendwell yes\n");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
}

#if defined(MENDWELL_MODULE_LEAVES_DELAYED_RUN)
TEST(ServerRoot, APluginThatMakesAMistakeTheRealHostCrashesOnFailsTheRun) {
  // Each case pairs a module with the shortest script that brings its mistake out and the words
  // the run must end with. The module that throws in its entry needs nothing but a start, so any
  // harmless command will do, while the one that frees a game string needs a player to type its
  // command.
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
    // Each case gets a root of its own, so a plugin folder left by one case cannot be loaded in
    // the next.
    const TempDir dir;
    LayOutRoot(dir.Path());
    const fs::path module = c.module;
    const fs::path folder = standin::PluginFolder(HostDir(dir.Path()), "Broken");
    fs::create_directories(folder);
    // The copy is named after its folder, whatever the build called the module, and keeps the
    // extension of the platform it was built for.
    fs::copy_file(module, folder / ("Broken" + module.extension().string()));
    const ProgramRun outcome = RunInRoot(dir.Path(), c.script);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find(c.report), std::string::npos) << outcome.out << outcome.err;
  }
}
#endif

}  // namespace
}  // namespace mendwell::sim
