// The host's log in the host's logging library: Debian's spdlog 1 on Linux, where each sink
// formats, and the host SDK's spdlog 0.16 on Windows, where the logger formats and the sinks
// receive the finished line.
#include "standin/log.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <string>

#if __has_include(<spdlog/version.h>)
#include <spdlog/version.h>  // spdlog 1 says its version; 0.16 has no such header
#endif
#include <spdlog/logger.h>
#include <spdlog/sinks/sink.h>
#if defined(SPDLOG_VER_MAJOR)
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>
#endif

#include <utf8/path.h>

#include "abandon.h"
#include "os.h"
#include "standin/control.h"

namespace standin {
namespace {

constexpr const char* kHostPattern = "%D %R [%n][%l] %v";

// What a sink of the host does with a finished line.
class LineWriter {
 public:
  virtual ~LineWriter() = default;
  virtual void Write(const std::string& logger, int level, const std::string& message,
                     std::string formatted) = 0;
  virtual void Flush() {}
};

// A finished line without its end, which is CR LF in the Windows library and LF elsewhere.
std::string WithoutLineEnd(std::string line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

// Keeps every line the sinks got, as spdlog's test sink does.
class RecordingWriter final : public LineWriter {
 public:
  explicit RecordingWriter(std::vector<LogLine>& lines) : lines_(lines) {}
  void Write(const std::string& logger, int level, const std::string& message,
             std::string formatted) override {
    lines_.push_back({logger, level, message, WithoutLineEnd(std::move(formatted))});
  }

 private:
  std::vector<LogLine>& lines_;
};

// Writes the lines to the console, through the program's standard output (whose buffer the
// program may filter), or appends them to a file. The console gets a plain line end, which a
// Windows console stream makes CR LF itself: the library's own CR would be a stray character.
class ConsoleWriter final : public LineWriter {
 public:
  void Write(const std::string&, int, const std::string&, std::string formatted) override {
    std::cout << WithoutLineEnd(std::move(formatted)) << '\n';
  }
  void Flush() override { std::cout.flush(); }
};

// The host's own file in its folder `current_dir`, as its logger names it (spdlog 0.16's daily
// name of "logs/ArkApi_<process id>.log", in the start's local time).
std::string HostLogFile(const std::string& current_dir) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#if defined(_WIN32)
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char stamp[sizeof "YYYY-MM-DD_hh-mm"];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M", &local);
  return current_dir + "/logs/ArkApi_" + std::to_string(ProcessId()) + "_" + stamp + ".log";
}

// The log file is named in UTF-8, which the platform's file functions in its code page do not
// read on Windows: a stream opened by path takes the name whole.
class StreamWriter final : public LineWriter {
 public:
  explicit StreamWriter(const std::string& file)
      : stream_(mendwell::utf8::PathFromUtf8(file), std::ios::binary | std::ios::app) {
    if (!stream_) throw std::runtime_error("cannot open the log file " + file);
  }
  void Write(const std::string&, int, const std::string&, std::string formatted) override {
    stream_.write(formatted.data(), static_cast<std::streamsize>(formatted.size()));
  }
  void Flush() override { stream_.flush(); }

 private:
  std::ofstream stream_;
};

#if defined(SPDLOG_VER_MAJOR)

// A sink of the host's shared list. It knows who made its formatter: its own code when asked
// for a pattern, or the module whose code handed it a formatter object.
class HostSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  HostSink(HostControl& host, std::unique_ptr<LineWriter> writer)
      : host_(host), writer_(std::move(writer)) {
    set_pattern_(kHostPattern);
  }

  uint64_t FormatterOwner() {
    std::lock_guard<std::mutex> lock(mutex_);
    return formatter_owner_;
  }

  void ParkFormatter() {
    std::lock_guard<std::mutex> lock(mutex_);
    Abandon(std::move(formatter_));
    formatter_ = std::make_unique<spdlog::pattern_formatter>(kHostPattern);
    formatter_owner_ = 0;
  }

 protected:
  void set_pattern_(const std::string& pattern) override {
    formatter_ = std::make_unique<spdlog::pattern_formatter>(pattern);
    formatter_owner_ = 0;
  }
  void set_formatter_(std::unique_ptr<spdlog::formatter> formatter) override {
    formatter_ = std::move(formatter);
    formatter_owner_ = host_.Modules().Running();
  }
  void sink_it_(const spdlog::details::log_msg& msg) override {
    spdlog::memory_buf_t formatted;
    formatter_->format(msg, formatted);
    writer_->Write(std::string(msg.logger_name.data(), msg.logger_name.size()),
                   static_cast<int>(msg.level), std::string(msg.payload.data(), msg.payload.size()),
                   std::string(formatted.data(), formatted.size()));
  }
  void flush_() override { writer_->Flush(); }

 private:
  HostControl& host_;
  std::unique_ptr<LineWriter> writer_;
  uint64_t formatter_owner_ = 0;  // 0: the host
};

#else

// A sink of the host's shared list, as the host SDK's sinks are: it takes finished lines.
class HostSink final : public spdlog::sinks::sink {
 public:
  HostSink(HostControl& /*host*/, std::unique_ptr<LineWriter> writer)
      : writer_(std::move(writer)) {}

  uint64_t FormatterOwner() { return 0; }
  void ParkFormatter() {}

  void log(const spdlog::details::log_msg& msg) override {
    std::lock_guard<std::mutex> lock(mutex_);
    writer_->Write(msg.logger_name ? *msg.logger_name : std::string(), static_cast<int>(msg.level),
                   msg.raw.str(), msg.formatted.str());
  }
  void flush() override {
    std::lock_guard<std::mutex> lock(mutex_);
    writer_->Flush();
  }

 private:
  std::mutex mutex_;
  std::unique_ptr<LineWriter> writer_;
};

#endif

}  // namespace

class LogSinks {
 public:
  LogSinks(HostControl& host, std::vector<LogLine>& lines) : host_(host), lines_(lines) {}

  void Configure(const HostOptions& options) {
    host_sinks_.clear();
    // A module's sink still listed is its module's to withdraw; parked, never destroyed here.
    for (auto& [sink, owner] : foreign_) Abandon(std::move(sink));
    foreign_.clear();
    Add(std::make_unique<RecordingWriter>(lines_));
    if (options.console_log) Add(std::make_unique<ConsoleWriter>());
    file_.clear();
    if (options.log_file) {
      file_ = HostLogFile(options.current_dir);
      Add(std::make_unique<StreamWriter>(file_));
    }
    sinks_.assign(host_sinks_.begin(), host_sinks_.end());
    logger_ = std::make_shared<spdlog::logger>("ArkApi", sinks_.begin(), sinks_.end());
#if !defined(SPDLOG_VER_MAJOR)
    logger_->set_pattern(kHostPattern, spdlog::pattern_time_type::local);
#endif
    logger_->flush_on(spdlog::level::info);
  }

  void Add(std::unique_ptr<LineWriter> writer) {
    host_sinks_.push_back(std::make_shared<HostSink>(host_, std::move(writer)));
  }

  void Write(int level, std::string_view text) {
#if defined(SPDLOG_VER_MAJOR)
    logger_->log(static_cast<spdlog::level::level_enum>(level),
                 spdlog::string_view_t(text.data(), text.size()));
#else
    logger_->log(static_cast<spdlog::level::level_enum>(level), std::string(text));
#endif
  }

  bool Known(const std::shared_ptr<spdlog::sinks::sink>& sink) const {
    for (const auto& own : host_sinks_) {
      if (own == sink) return true;
    }
    for (const auto& [foreign, owner] : foreign_) {
      if (foreign == sink) return true;
    }
    return false;
  }

  void NoteNewSinks(uint64_t module) {
    if (sinks_.size() == host_sinks_.size() + foreign_.size()) return;  // the usual case
    for (const auto& sink : sinks_) {
      if (!Known(sink)) foreign_.push_back({sink, module});
    }
  }

  int ParkSinksOf(uint64_t module) {
    int parked = 0;
    for (auto it = foreign_.begin(); it != foreign_.end();) {
      if (it->second != module) {
        ++it;
        continue;
      }
      const auto sink = it->first;
      sinks_.erase(std::remove(sinks_.begin(), sinks_.end(), sink), sinks_.end());
      Abandon(std::move(it->first));
      it = foreign_.erase(it);
      ++parked;
    }
    return parked;
  }

  int ParkFormattersOf(uint64_t module) {
    int parked = 0;
    for (auto& sink : host_sinks_) {
      if (sink->FormatterOwner() != module) continue;
      sink->ParkFormatter();
      ++parked;
    }
    return parked;
  }

  HostControl& host_;
  std::vector<LogLine>& lines_;
  std::string file_;
  std::vector<std::shared_ptr<HostSink>> host_sinks_;
  std::vector<std::shared_ptr<spdlog::sinks::sink>> sinks_;
  // Sinks that modules added to the list, with the module that added each.
  std::vector<std::pair<std::shared_ptr<spdlog::sinks::sink>, uint64_t>> foreign_;
  std::shared_ptr<spdlog::logger> logger_;
};

Log::Log(HostControl& host) : sinks_(std::make_unique<LogSinks>(host, lines_)) {}
Log::~Log() = default;
void Log::Configure(const HostOptions& options) { sinks_->Configure(options); }
std::vector<std::shared_ptr<spdlog::sinks::sink>>& Log::Sinks() { return sinks_->sinks_; }
void Log::Write(int level, std::string_view text) { sinks_->Write(level, text); }
const std::string& Log::File() const { return sinks_->file_; }
int Log::ParkFormattersOf(uint64_t module) { return sinks_->ParkFormattersOf(module); }
void Log::NoteNewSinks(uint64_t module) { sinks_->NoteNewSinks(module); }
int Log::ParkSinksOf(uint64_t module) { return sinks_->ParkSinksOf(module); }

}  // namespace standin
