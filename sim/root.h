// Server roots laid out as a real server's: the host beside the executable, saves under Saved.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "sim/os.h"

namespace mendwell::sim {

// The commented example configuration as the plugin can read it: plain JSON, no comments.
std::string SampleConfig();

// <root>/ShooterGame/Binaries/Win64: where the host lives, beside the server's executable, and
// what ArkApi::Tools::GetCurrentDir() answers.
std::filesystem::path HostDir(const std::filesystem::path& root);

// The folders a server has whatever its plugins: the host's logs/, which the host's package
// brings and its logger does not make (a start without it fails, as the host's would), and the
// game's Saved/.
void LayOutFolders(const std::filesystem::path& root);

// How to run the simulator that loads the other platform's modules on this root, for the host
// to say when a plugin's folder holds only such a module.
std::string OtherPlatformAdvice(const std::filesystem::path& root);

// Makes the folders of a root and puts the built plugin into it: its module, PluginInfo.json and
// the sample config.json under ShooterGame/Binaries/Win64/ArkApi/Plugins/Mendwell/.
void LayOutRoot(const std::filesystem::path& root);

// A root given by the operator: one with ShooterGame/ is used as it is, an empty folder is one
// to lay out, and a new one is made; anything else throws std::runtime_error, and nothing is made
// inside it. Lays out nothing: that waits for the root's lock (LayOutMissing).
void OpenRoot(const std::filesystem::path& root);

// What LayOutMissing made.
enum class LaidOut {
  kNothing,  // every part was there (folders missing are made, and not worth a word)
  kRoot,     // ShooterGame/ held nothing but the lock: a new root, laid out whole
  kPlugin,   // a root without the plugin's folder (one where only GameUserSettings.ini was
             // written, say): the built plugin with the sample config.json is put in
};

// Lays out what of the root is missing, never replacing what is there: the host's and the
// save's folders, and the built plugin when there is no folder of it (what is in one is the
// operator's, and stays as it is). Only the holder of the root's lock does it: two servers
// started at once would otherwise lay it out one over the other.
LaidOut LayOutMissing(const std::filesystem::path& root);

// One server per root, and one per save: held while a server runs on it, and gone with its
// process however that ends. Linux and Windows servers (under wine too) see each other's: both
// lock one byte of ShooterGame/mendwell-sim.lock (os::ByteLock). Nothing is written into the lock
// file: the holder's number goes into a fresh ShooterGame/mendwell-sim.pid, removed again at the
// end. The lock file stays: it is empty, and locked only while a server runs. Throws
// std::runtime_error naming the process that holds the root, and when the lock file is not one
// the simulator made (a link, or a file of other names too).
class RootLock {
 public:
  explicit RootLock(const std::filesystem::path& root);
  ~RootLock();
  RootLock(const RootLock&) = delete;
  RootLock& operator=(const RootLock&) = delete;

  // Locks the folder that `save` is really in, every link resolved, as the root: its own
  // mendwell-sim.lock and .pid beside the save. Two roots that reach one save through a link
  // (a linked Saved/ or world.json) are then two servers on one world, and the second is refused
  // in words. False when the folder cannot be written (a read-only disk): no server can write
  // or remove a save there then, and nothing beside the save is to be touched.
  bool CoverSave(const std::filesystem::path& save);

 private:
  os::ByteLock lock_;
  os::ByteLock save_lock_;
  // The pid files this holder wrote, removed at the end while the locks still hold.
  std::vector<std::filesystem::path> pid_files_;
};

// A root laid out in a fresh temporary folder, removed again at the end. Throws
// std::runtime_error when it cannot be laid out.
class TemporaryRoot {
 public:
  TemporaryRoot();
  ~TemporaryRoot();
  TemporaryRoot(const TemporaryRoot&) = delete;
  TemporaryRoot& operator=(const TemporaryRoot&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace mendwell::sim
