// The operator's check of a config.json: read as the plugin reads it, every problem in words.
// It needs neither the host nor the stand-in, so that the checker can ship on its own. Here the
// file is opened and read, and the parts of check_config_parts.h run in turn.
#include "tools/check_config.h"

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "cli/cli.h"
#include "config/validate.h"
#include "tools/check_config_parts.h"
#include "utf8/path.h"

namespace mendwell::checker {
namespace {

// A file far larger than any config.json: the checker does not try to hold it.
constexpr std::uintmax_t kLargestFile = 16 * 1024 * 1024;

// A file that parses: its structure, then each known section's meaning.
void CheckDocument(const Json& doc, const std::string& text, Report& report) {
  // The first value again, for the keys given twice in it.
  CheckDuplicateKeys(text, report);

  const std::vector<std::string> refused = ConfigProblems(doc);
  for (const std::string& problem : refused) report.problems.push_back(problem + ".");
  if (!refused.empty()) report.refusal = refused.front();
  if (!doc.is_object()) return;

  if (const auto section = doc.find(kSettingsSection);
      section != doc.end() && section->is_object()) {
    CheckSettings(*section, report);
  }
  if (const auto messages = doc.find(kMessagesSection);
      messages != doc.end() && messages->is_object()) {
    // Looked at where it is, never copied: a copy is recursive, and a value may nest as deep as
    // the parser lets it.
    const auto section = doc.find(kSettingsSection);
    const bool settings = section != doc.end() && section->is_object();
    CheckMessages(*messages, settings ? &*section : nullptr, report);
  }
  std::set<std::string> sections;
  for (const KnownSection& known : kSections) sections.emplace(known.name);
  NoteUnread(doc, "", std::move(sections), report);
}

void Print(const std::string& name, const Report& report, std::ostream& out) {
  if (report.problems.empty()) {
    out << name << ": no problems; the plugin will run with it.\n";
  } else {
    out << name << ": " << report.problems.size()
        << (report.problems.size() == 1 ? " problem\n" : " problems\n");
    for (const std::string& problem : report.problems) out << "  - " << problem << "\n";
  }
  if (report.refusal) {
    out << "  The plugin refuses this file: it does not load with it (its log shows \"Error "
           "reading config: "
        << *report.refusal
        << "\"), and \"Mendwell.Reload\" answers in red and keeps the configuration in use.\n";
  }
  for (const std::string& warning : report.warnings) out << "  Warning: " << warning << "\n";
  for (const std::string& note : report.notes) out << "  Note: " << note << "\n";
}

// Why a file that the plugin's rule refuses, or that did not open, cannot be opened; `error` is
// the system's number of a failed open, 0 when none was tried.
std::string WhyNotOpened(const std::filesystem::path& file, int error) {
  std::error_code ignored;
  const std::filesystem::file_status link = std::filesystem::symlink_status(file, ignored);
  const std::filesystem::file_status status = std::filesystem::status(file, ignored);
  if (status.type() == std::filesystem::file_type::not_found) {
    if (std::filesystem::is_symlink(link)) return "it is a link to a file that is not there";
    const std::filesystem::path folder = file.parent_path();
    if (!folder.empty() && !std::filesystem::is_directory(folder, ignored)) {
      return "there is no folder " + utf8::Utf8Name(folder);
    }
    return "there is no such file";
  }
  if (std::filesystem::is_directory(status)) return "it is a folder";
  if (!std::filesystem::is_regular_file(status)) return "it is no regular file (a pipe or device)";
  if (error != 0) return std::generic_category().message(error);
  return "the system did not say why";
}

// The check itself, the file read into `doc`; throws std::bad_alloc when the file cannot be held.
int Check(const std::filesystem::path& file, const std::string& name, Json& doc,
          std::ostream& out) {
  const auto cannot_open = [&](const std::string& refusal, int error) {
    out << name << ": cannot open it: " << WhyNotOpened(file, error)
        << ". The plugin logs \"Error reading config: " << refusal << "\" and does not load.\n";
    return 1;
  };
  // The plugin's own rule first: a FIFO is never opened.
  if (auto refusal = ConfigFileRefusal(file)) return cannot_open(*refusal, 0);
  // Text mode, as the plugin opens it; the bytes themselves are read apart for the checks.
  errno = 0;
  std::ifstream stream(file);
  std::ifstream bytes(file, std::ios::binary);
  if (!stream.is_open() || !bytes.is_open()) return cannot_open("Can't open config.json", errno);
  std::error_code size_error;
  if (const std::uintmax_t size = std::filesystem::file_size(file, size_error);
      !size_error && size > kLargestFile) {
    out << name << ": it holds " << size << " bytes, more than the " << kLargestFile
        << " (16 MiB) the checker reads: a config.json holds about a kilobyte, so this is not "
           "one. Nothing was checked.\n";
    return 2;
  }
  const std::string text{std::istreambuf_iterator<char>(bytes), {}};
  if (bytes.bad()) {
    out << name << ": cannot read it. A plugin that cannot read its config.json does not load.\n";
    return 1;
  }

  Report report;
  try {
    // As the plugin reads it, from a file opened as the plugin opens it.
    const std::string read{std::istreambuf_iterator<char>(stream), {}};
    if (auto ignored = ParseConfigText(read, doc)) report.problems.push_back(*ignored + ".");
  } catch (const Json::exception& error) {
    CheckText(text, report);
    report.refusal = error.what();
    Print(name, report, out);
    return 1;
  }
  CheckDocument(doc, text, report);
  Print(name, report, out);
  return report.problems.empty() ? 0 : 1;
}

}  // namespace

int CheckConfig(const std::filesystem::path& file, std::ostream& out) {
  // Names and texts from the file reach the operator's terminal: escaped, by the simulator's rule.
  cli::TerminalSafeBuffer safe(out.rdbuf());
  std::ostream shown(&safe);
  const std::string name = utf8::Utf8Name(file);
  auto doc = std::make_unique<Json>();
  int status;
  try {
    status = Check(file, name, *doc, shown);
  } catch (const std::bad_alloc&) {
    // Left to the end of the program: the library frees a large document with memory of its
    // own, and without it a destructor would end the program. What was built of the report is
    // gone with the stack; these words need little memory.
    (void)doc.release();
    shown << name << ": there is not enough memory to read it whole, so nothing was checked; the "
          << "plugin would fail to read it too.\n";
    status = 2;
  }
  shown.flush();
  return status;
}

}  // namespace mendwell::checker
