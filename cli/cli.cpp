// What our programs say to the operator's terminal and read from their command line, the same
// way on every platform: names escaped, arguments and paths in UTF-8.
#include "cli/cli.h"

#include <utf8/escape.h>
#include <utf8/utf8.h>

#include <utility>

#include <fmt/format.h>

#if defined(_WIN32)
extern "C" __declspec(dllimport) wchar_t* __stdcall GetCommandLineW();
#endif

namespace mendwell::cli {

std::string TerminalSafe(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const size_t length = utf8::SequenceLength(text, at);
    if (length == 0) {
      shown += text[at++];  // not UTF-8: no character a terminal would obey
      continue;
    }
    const char32_t code = utf8::CodePointAt(text, at, length);
    if (code == '\n' || code == '\t' || !utf8::ShownEscaped(code)) {
      shown.append(text.substr(at, length));
    } else if (code < 0x80) {
      shown += fmt::format("\\x{:02X}", static_cast<unsigned>(code));
    } else {
      utf8::AppendEscape(shown, code);
    }
    at += length;
  }
  return shown;
}

TerminalSafeBuffer::~TerminalSafeBuffer() {
  if (!pending_.empty()) {
    const std::string shown = TerminalSafe(pending_);
    target_->sputn(shown.data(), static_cast<std::streamsize>(shown.size()));
  }
}

bool TerminalSafeBuffer::Put(char c) {
  const auto byte = static_cast<unsigned char>(c);
  const auto write = [this](std::string_view text) {
    return target_->sputn(text.data(), static_cast<std::streamsize>(text.size())) ==
           static_cast<std::streamsize>(text.size());
  };
  // A character of several bytes is held until it is whole, so that one split across two writes
  // is judged whole; a byte that cannot continue it ends it as it stands.
  const bool continues = byte >= 0x80 && byte <= 0xBF;
  if (!pending_.empty()) {
    if (continues) pending_ += c;
    const auto lead = static_cast<unsigned char>(pending_[0]);
    const size_t whole = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (continues && pending_.size() < whole) return true;
    if (!write(TerminalSafe(std::exchange(pending_, {})))) return false;
    if (continues) return true;
  }
  if (byte >= 0xC2 && byte <= 0xF4) {
    pending_ += c;
    return true;
  }
  const char one[] = {c};
  return write(TerminalSafe(std::string_view(one, 1)));
}

TerminalSafeBuffer::int_type TerminalSafeBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  return Put(traits_type::to_char_type(c)) ? c : traits_type::eof();
}

std::streamsize TerminalSafeBuffer::xsputn(const char* text, std::streamsize count) {
  for (std::streamsize i = 0; i < count; ++i) {
    if (!Put(text[i])) return i;
  }
  return count;
}

int TerminalSafeBuffer::sync() { return target_->pubsync(); }

std::string OneLine(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  size_t run = 0;  // where the text that TerminalSafe shows starts
  for (size_t at = 0; at < text.size();) {
    const size_t length = utf8::SequenceLength(text, at);
    if (length != 0 && text[at] != '\n') {
      at += length;
      continue;
    }
    shown += TerminalSafe(text.substr(run, at - run));
    shown += fmt::format("\\x{:02X}", static_cast<unsigned char>(text[at]));
    run = ++at;
  }
  return shown + TerminalSafe(text.substr(run));
}

std::vector<std::u16string> SplitCommandLine(std::u16string_view line) {
  std::vector<std::u16string> args;
  size_t at = 0;
  // The program's name: up to the next quote when it starts with one, else up to a blank; a
  // backslash there is only a backslash.
  std::u16string name;
  if (at < line.size() && line[at] == u'"') {
    for (++at; at < line.size() && line[at] != u'"'; ++at) name += line[at];
    if (at < line.size()) ++at;
  } else {
    for (; at < line.size() && line[at] != u' ' && line[at] != u'\t'; ++at) name += line[at];
  }
  args.push_back(std::move(name));
  while (true) {
    while (at < line.size() && (line[at] == u' ' || line[at] == u'\t')) ++at;
    if (at == line.size()) break;
    std::u16string arg;
    bool quoted = false;
    while (at < line.size() && (quoted || (line[at] != u' ' && line[at] != u'\t'))) {
      size_t backslashes = 0;
      while (at < line.size() && line[at] == u'\\') {
        ++backslashes;
        ++at;
      }
      if (at < line.size() && line[at] == u'"') {
        // 2n backslashes and a quote: n backslashes and a quote that opens or closes;
        // 2n+1: n backslashes and the quote itself.
        arg.append(backslashes / 2, u'\\');
        if (backslashes % 2 == 1) {
          arg += u'"';
        } else if (quoted && at + 1 < line.size() && line[at + 1] == u'"') {
          arg += u'"';  // a doubled quote within quotes is one quote
          ++at;
        } else {
          quoted = !quoted;
        }
        ++at;
      } else {
        arg.append(backslashes, u'\\');
        if (at < line.size() && (quoted || (line[at] != u' ' && line[at] != u'\t'))) {
          arg += line[at++];
        }
      }
    }
    args.push_back(std::move(arg));
  }
  return args;
}

std::vector<std::string> Arguments(int argc, char** argv) {
#if defined(_WIN32)
  (void)argc;
  (void)argv;
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  const auto* line = reinterpret_cast<const char16_t*>(GetCommandLineW());
  std::vector<std::string> args;
  const std::vector<std::u16string> wide = SplitCommandLine(line);
  for (size_t i = 1; i < wide.size(); ++i)
    args.push_back(utf8::FromUtf16(std::u16string_view(wide[i])));
  return args;
#else
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
#endif
}

}  // namespace mendwell::cli
