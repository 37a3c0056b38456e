/*
 * Turns argv into a CommandLine and supplies what the tools do with it: choosing colour, opening
 * and reading operands, and writing messages that return the matching exit status. Parsing prints
 * nothing; it records the first mistake, and the caller passes that to usage_error. Opening an
 * operand, directly or through read_operand, also records its path in one variable shared by the
 * process, which last_operand returns. The output helpers take the reason for a failure from
 * errno, so they must run straight after the write.
 */
#include "programs/command_line.hpp"

#include <cerrno>
#include <cstdlib>
#include <ostream>

namespace {

// Built by appends: g++ 12 warns falsely of a literal + a string.
std::string quoted(std::string_view text) {
  std::string result(1, '\'');
  result += text;
  result += '\'';
  return result;
}

}  // namespace

CommandLine read_command_line(int argc, const char* const* argv,
                              std::initializer_list<std::string_view> value_options,
                              std::initializer_list<std::string_view> flag_options,
                              std::size_t max_operands) {
  CommandLine command_line;
  bool options_ended = false;
  for (int index = 1; index < argc && command_line.mistake.empty(); ++index) {
    const std::string_view argument = argv[index];
    // A lone "-" is too short to be an option and so stays an operand, as does everything after
    // "--".
    const bool option = !options_ended && argument.size() > 1 && argument.front() == '-';
    if (option && argument == "--help") {
      command_line.help = true;
      return command_line;
    }
    if (option && argument == "--version") {
      command_line.version = true;
      return command_line;
    }
    const auto flag = std::find(flag_options.begin(), flag_options.end(), argument);
    const auto value_option =
        std::find_if(value_options.begin(), value_options.end(), [&](std::string_view name) {
          // The index is in range: an argument that starts with the name but does not equal it is
          // longer. "--colorful" does not match "--color", as an f stands where the = must be.
          return argument == name || (argument.starts_with(name) && argument[name.size()] == '=');
        });
    if (option && argument == "--") {
      options_ended = true;
    } else if (option && flag != flag_options.end()) {
      // The view stored is of the tool's own option text, which must outlive the CommandLine;
      // string literals do.
      command_line.flags.push_back(*flag);
    } else if (option && value_option != value_options.end()) {
      // For "--color=always" this skips 7 + 1 characters and leaves "always". For a bare "--color"
      // min holds the start at 7, giving an empty value instead of a throw from substr.
      std::string_view value = argument.substr(std::min(value_option->size() + 1, argument.size()));
      // The next argument is the value whatever it looks like, even with a leading dash. When
      // there is none the value stays empty, for the tool to judge.
      if (argument == *value_option && index + 1 < argc) {
        value = argv[++index];
      }
      command_line.values.emplace_back(*value_option, value);
    } else if (option) {
      command_line.mistake = "unrecognized option " + quoted(argument);
    } else if (command_line.operands.size() == max_operands) {
      command_line.mistake = "extra operand " + quoted(argument);
    } else {
      command_line.operands.emplace_back(argument);
    }
  }
  return command_line;
}

std::optional<ColourChoice> read_colour_choice(const std::string* when) {
  const std::string_view choice = when != nullptr ? std::string_view(*when) : "auto";
  if (choice == "auto") {
    return ColourChoice::automatic;
  }
  if (choice == "always") {
    return ColourChoice::always;
  }
  if (choice == "never") {
    return ColourChoice::never;
  }
  return std::nullopt;
}

bool uses_colour(ColourChoice choice, const host::File* stream) {
  if (choice == ColourChoice::never) {
    return false;
  }
  if (choice == ColourChoice::always) {
    if (stream != nullptr) {
      host::enable_colour(*stream);  // where it cannot be, the codes are asked for all the same
    }
    return true;
  }
  const char* no_colour = std::getenv("NO_COLOR");
  // An empty NO_COLOR counts as not set. enable_colour comes last, so the stream is left untouched
  // when an earlier condition already rules colour out.
  return (no_colour == nullptr || *no_colour == '\0') && stream != nullptr && host::enable_colour(*stream);
}

std::string usage_line(const Program& program) {
  return std::string("Usage: ") + program.name + " [OPTION]... " + program.operands + "\n";
}

std::string usage_message(const Program& program, const std::string& problem) {
  return std::string(program.name) + ": " + problem + "\n" + usage_line(program) + "Try '" + program.name +
         " --help' for more information.\n";
}

int usage_error(const Program& program, std::ostream& errors, const std::string& problem) {
  errors << usage_message(program, problem);
  return USAGE_STATUS;
}

std::filesystem::path operand_path(std::string_view operand) {
#ifdef _WIN32
  // A u8string is taken as UTF-8, where a plain char string would be read in the system's code
  // page.
  return std::filesystem::path(std::u8string(operand.begin(), operand.end()));
#else
  return std::filesystem::path(operand);
#endif
}

void print_version(const Program& program, std::ostream& out) {
  out << program.name << " " << GARVO_VERSION << "\n";
}

namespace {

std::filesystem::path operand_opened_last;

}  // namespace

const std::filesystem::path& last_operand() { return operand_opened_last; }

std::error_code open_operand(const std::filesystem::path& operand, host::File& file) {
  // Recorded before the attempt, so a file that fails to open is also the last operand.
  operand_opened_last = operand;
  if (operand == std::filesystem::path(STANDARD_INPUT_OPERAND)) {
    file = host::standard_input();
    return {};
  }
  return host::open_for_reading(operand, file);
}

std::error_code read_operand(const std::filesystem::path& operand, std::size_t limit, std::string& bytes) {
  host::File file;
  if (const auto error = open_operand(operand, file)) {
    return error;
  }
  constexpr std::size_t BLOCK_SIZE = 64 * 1024;
  std::error_code error;
  bytes.clear();
  // A got of 0 marks the end of the input, so it starts at 1 to let the first read happen. A short
  // read just leads to another.
  for (std::size_t got = 1; got > 0 && bytes.size() < limit;) {
    const std::size_t size = bytes.size();
    // With a limit of 100000 the first read asks for 65536 bytes and the next for at most 34464,
    // so the limit is never passed.
    bytes.resize(size + std::min(BLOCK_SIZE, limit - size));
    error = host::read_some(file, bytes.data() + size, bytes.size() - size, got);
    // Trims the block to what arrived; after an error, earlier blocks are kept and this one is
    // dropped.
    bytes.resize(size + (error ? 0 : got));
    if (error) {
      break;
    }
  }
  host::release(file);
  return error;
}

// In UTF-8, as the operand was given, on every host; the empty name quoted,
// so that the message still shows what was named.
std::string operand_name(const std::filesystem::path& operand) {
  if (operand == std::filesystem::path(STANDARD_INPUT_OPERAND)) {
    return std::string(STANDARD_INPUT_NAME);
  }
  if (operand.empty()) {
    return quoted("");
  }
  const std::u8string name = operand.u8string();
  return std::string(name.begin(), name.end());
}

std::error_code output_error(const std::ostream& out) {
  if (out) {
    return {};
  }
  // A zero code would count as no error, so EIO stands in when errno gives no reason.
  return {errno != 0 ? errno : EIO, std::generic_category()};
}

std::string write_error_message(const Program& program, std::error_code reason) {
  return std::string(program.name) + ": write error: " + reason.message();
}

int write_error(const Program& program, std::ostream& errors, std::error_code reason) {
  errors << write_error_message(program, reason) << "\n";
  return program.failure_status;
}

int finish_output(const Program& program, std::ostream& out, std::ostream& errors, int status) {
  // Buffered text may fail only when it is flushed, so the stream is tested after this.
  out.flush();
  const std::error_code error = output_error(out);
  return error ? write_error(program, errors, error) : status;
}

std::string as_shell_word(const std::string& operand) {
  if (!operand.empty() &&
      operand.find_first_not_of(
          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._/:\\-+=,@") == std::string::npos) {
    return operand;
  }
  std::string word = "'";
  for (const char c : operand) {
    // Nothing can be escaped inside single quotes, so each quote closes the word, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s'. An empty operand becomes ''.
    word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return word + "'";
}
