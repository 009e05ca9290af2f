// What the program asks the platform directly: whether it talks to a terminal, and typed lines.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cli/cli.h"

namespace mendwell::sim {

bool StdinIsTerminal();
bool StderrIsTerminal();

// What goes to the operator's terminal, by the one rule our programs share: a player's or a box's
// name cannot retitle or clear the terminal. Wraps std::cout's and std::cerr's buffers.
using TerminalSafeBuffer = cli::TerminalSafeBuffer;

// One line typed at the prompt, with line editing and history where the build has libedit, plain
// input elsewhere; false at the end of input. Throws InputError as ReadLine does.
bool ReadPromptLine(const std::string& prompt, std::string& line);

// As ReadPromptLine, for a reader on a thread of its own while the program's own thread prints:
// it writes nothing through std::cout. With line editing the prompt is the editor's; without
// (PromptIsEdited false) the caller prints it before the read.
bool PromptIsEdited();
bool ReadTypedLine(const std::string& prompt, std::string& line);

// The prompt's line editor on the program's own thread, where the prompt is edited: the caller
// waits for standard input (Input) beside its sockets and hands each wake to Take. Whatever the
// program prints while the prompt waits takes the prompt's line, and Redraw then draws the prompt
// again below it, with what was typed so far.
class EditedPrompt {
 public:
  explicit EditedPrompt(std::string prompt);
  ~EditedPrompt();
  EditedPrompt(const EditedPrompt&) = delete;
  EditedPrompt& operator=(const EditedPrompt&) = delete;

  static intptr_t Input();  // standard input's descriptor

  enum class Got { kLine, kNothingYet, kEnd };
  // Takes what the terminal holds: kLine once a line is whole (the prompt is off the screen then
  // until Show), kEnd at the end of input. Throws InputError as ReadLine does.
  Got Take(std::string& line);
  // The prompt for the next line.
  void Show();
  // The prompt again, if something was printed over it since it was drawn.
  void Redraw();

 private:
  class Output;
  std::string prompt_;
  std::unique_ptr<Output> output_;
  bool waiting_ = false;  // for a line, between Show and the line
};

}  // namespace mendwell::sim
