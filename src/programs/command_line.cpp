/*
 * Turns a tool's arguments into a CommandLine and words the answers the tools share: usage,
 * version and the colour decision. Parsing prints nothing; it stops at --help, --version or the
 * first mistake, and the caller looks at those members before it uses operands or values. The
 * colour choice takes two steps: read_colour_choice checks the word, then uses_colour settles it
 * for one stream.
 */
#include "programs/command_line.hpp"

#include <cstdlib>
#include <ostream>

#include "text/diagnostics.hpp"

CommandLine read_command_line(int argc, const char* const* argv,
                              std::initializer_list<std::string_view> value_options,
                              std::initializer_list<std::string_view> flag_options,
                              std::size_t max_operands) {
  CommandLine command_line;
  bool options_ended = false;
  // Index 0 is the program's name. The first mistake ends the loop, so "--bad --help" reports the
  // mistake, while "--help --bad" answers with the help.
  for (int index = 1; index < argc && command_line.mistake.empty(); ++index) {
    const std::string_view argument = argv[index];
    // A lone "-" is too short to be an option and counts as an operand, as does everything after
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
    // When the prefix matches but the whole does not, the argument is longer than the name, so the
    // character at name.size() exists.
    const auto value_option =
        std::find_if(value_options.begin(), value_options.end(), [&](std::string_view name) {
          return argument == name || (argument.starts_with(name) && argument[name.size()] == '=');
        });
    if (option && argument == "--") {
      options_ended = true;
    } else if (option && flag != flag_options.end()) {
      command_line.flags.push_back(*flag);
    } else if (option && value_option != value_options.end()) {
      // "--color=never" is cut at 8, which leaves "never". For a bare "--color" the cut is held at
      // its length, 7, because substr throws when it starts past the end.
      std::string_view value = argument.substr(std::min(value_option->size() + 1, argument.size()));
      // The next argument is taken whatever it looks like, even "--help". With none left the value
      // stays empty, and it is for the tool to refuse that.
      if (argument == *value_option && index + 1 < argc) {
        value = argv[++index];
      }
      // The tool's own spelling is stored, not the argument, so value_of finds "--color=never"
      // under "--color".
      command_line.values.emplace_back(*value_option, value);
    } else if (option) {
      command_line.mistake = "unrecognized option " + enclosed('\'', argument, '\'');
    } else if (command_line.operands.size() == max_operands) {
      command_line.mistake = "extra operand " + enclosed('\'', argument, '\'');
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
  // An empty NO_COLOR counts as unset. The stream comes last, so it is left alone when NO_COLOR
  // has already decided.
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

std::string version_line(const Program& program) {
  return std::string(program.name) + " " + GARVO_VERSION + "\n";
}

void print_version(const Program& program, std::ostream& out) { out << version_line(program); }
