// What the program asks the platform directly: whether it talks to a terminal, and typed lines.
#include "sim/terminal.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <streambuf>
#include <string_view>

#include <fmt/format.h>

#if defined(MENDWELL_SIM_EDITLINE)
#include <editline/readline.h>
#endif

#include "sim/line_input.h"
#include "sim/os.h"

namespace mendwell::sim {

bool StdinIsTerminal() { return os::IsTerminal(stdin); }
bool StderrIsTerminal() { return os::IsTerminal(stderr); }

namespace {

#if defined(MENDWELL_SIM_EDITLINE)
void ReadyHistory() {
  static const bool history_ready = [] {
    using_history();
    return true;
  }();
  (void)history_ready;
}

// One line from the editor; null at the end of input.
char* EditedLine(const std::string& prompt) {
  ReadyHistory();
  return readline(prompt.c_str());
}

// What the editor's callback handed over: the C library calls it, so it only keeps the line.
struct Typed {
  bool whole = false;
  char* line = nullptr;  // null with `whole`: the end of input
};
Typed typed_now;

void TakeTyped(char* line) {
  rl_callback_handler_remove();
  typed_now.whole = true;
  typed_now.line = line;
}

void KeepEdited(std::string& line, char* typed) {
  line = typed;
  std::free(typed);
  if (line.size() > kLongestLine) {
    throw InputError(
        fmt::format("the line is longer than {} bytes, the most a line may hold", kLongestLine));
  }
  if (line.find_first_not_of(" \t") != std::string::npos) add_history(line.c_str());
}
#endif

}  // namespace

bool PromptIsEdited() {
#if defined(MENDWELL_SIM_EDITLINE)
  return StdinIsTerminal();
#else
  return false;
#endif
}

bool ReadTypedLine(const std::string& prompt, std::string& line) {
#if defined(MENDWELL_SIM_EDITLINE)
  if (StdinIsTerminal()) {
    char* typed = EditedLine(prompt);
    if (typed == nullptr) return false;
    KeepEdited(line, typed);
    return true;
  }
#endif
  (void)prompt;
  return ReadLine(std::cin, line, 0);
}

bool ReadPromptLine(const std::string& prompt, std::string& line) {
#if defined(MENDWELL_SIM_EDITLINE)
  if (StdinIsTerminal()) {
    std::cout << std::flush;
    char* typed = EditedLine(prompt);
    // Ctrl-D leaves the cursor on the prompt's line: what the stop prints starts a line of its own.
    if (typed == nullptr) {
      std::cout << '\n' << std::flush;
      return false;
    }
    KeepEdited(line, typed);
    return true;
  }
#endif
  std::cout << prompt << std::flush;
  if (ReadLine(std::cin, line, 0)) return true;
  if (StdinIsTerminal()) std::cout << '\n' << std::flush;
  return false;
}

// Between the program's own stream and the terminal: the first thing printed while the prompt is
// on the screen clears its line first, so that it lands where the prompt was.
class EditedPrompt::Output : public std::streambuf {
 public:
  Output() : target_(std::cout.rdbuf(this)) {}
  ~Output() override { std::cout.rdbuf(target_); }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  bool shown = false;    // the prompt is on the screen, with nothing printed over it
  bool printed = false;  // something took its line since it was drawn

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    TakeLine();
    return target_->sputc(traits_type::to_char_type(c));
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    TakeLine();
    return target_->sputn(text, count);
  }
  int sync() override { return target_->pubsync(); }

 private:
  void TakeLine() {
    if (!shown) return;
    shown = false;
    printed = true;
    // Straight to the terminal: the program's own stream shows an escape as text. Both write
    // through the C library's stdout, in order.
    target_->pubsync();
    std::fputs("\r\x1B[K", stdout);
  }

  std::streambuf* target_;
};

EditedPrompt::EditedPrompt(std::string prompt)
    : prompt_(std::move(prompt)), output_(std::make_unique<Output>()) {}

EditedPrompt::~EditedPrompt() {
  if (!waiting_) return;
#if defined(MENDWELL_SIM_EDITLINE)
  rl_callback_handler_remove();
#endif
  // A stop while the prompt waits: what the stop prints starts a line of its own.
  if (output_->shown) {
    output_->shown = false;
    std::cout << '\n' << std::flush;
  }
}

// Standard input's descriptor, where the editor is, which a wait watches as it does a socket.
intptr_t EditedPrompt::Input() { return 0; }

EditedPrompt::Got EditedPrompt::Take(std::string& line) {
#if defined(MENDWELL_SIM_EDITLINE)
  typed_now = {};
  rl_callback_read_char();
  if (!typed_now.whole) return Got::kNothingYet;
#endif
  waiting_ = false;
  output_->shown = false;
  output_->printed = false;
#if defined(MENDWELL_SIM_EDITLINE)
  if (typed_now.line == nullptr) return Got::kEnd;
  KeepEdited(line, typed_now.line);
  return Got::kLine;
#else
  return ReadLine(std::cin, line, 0) ? Got::kLine : Got::kEnd;
#endif
}

void EditedPrompt::Show() {
  std::cout << std::flush;
#if defined(MENDWELL_SIM_EDITLINE)
  ReadyHistory();
  rl_callback_handler_install(prompt_.c_str(), TakeTyped);
#else
  std::cout << prompt_ << std::flush;
#endif
  waiting_ = true;
  output_->shown = true;
  output_->printed = false;
}

void EditedPrompt::Redraw() {
  if (!output_->printed) return;
  std::cout << std::flush;
#if defined(MENDWELL_SIM_EDITLINE)
  rl_forced_update_display();
#else
  std::cout << prompt_ << std::flush;
#endif
  output_->shown = true;
  output_->printed = false;
}

}  // namespace mendwell::sim
