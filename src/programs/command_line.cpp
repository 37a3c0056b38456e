#include "programs/command_line.hpp"

#include <cerrno>
#include <ostream>

CommandLine read_command_line(int argc, const char* const* argv,
                              std::initializer_list<std::string_view> value_options,
                              std::initializer_list<std::string_view> flag_options,
                              std::string_view operand_name, std::size_t max_operands) {
  CommandLine command_line;
  bool options_ended = false;
  for (int index = 1; index < argc && command_line.mistake.empty(); ++index) {
    const std::string_view argument = argv[index];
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
        std::find_if(value_options.begin(), value_options.end(),
                     [argument](std::string_view name) { return argument.starts_with(name); });
    if (option && argument == "--") {
      options_ended = true;
    } else if (option && flag != flag_options.end()) {
      command_line.flags.push_back(*flag);
    } else if (option && value_option != value_options.end()) {
      std::string_view value = argument.substr(value_option->size());
      if (value.empty() && index + 1 < argc) {
        value = argv[++index];
      } else if (!value.empty() && value.front() == '=') {
        value.remove_prefix(1);
      } else if (!value.empty()) {
        command_line.mistake = "unrecognized option '" + std::string(argument) + "'";
      }
      command_line.option_values.emplace_back(*value_option, value);
    } else if (option) {
      command_line.mistake = "unrecognized option '" + std::string(argument) + "'";
    } else if (command_line.operands.size() == max_operands) {
      command_line.mistake = max_operands == 1 ? "only one " + std::string(operand_name) + " at a time"
                                               : "extra operand '" + std::string(argument) + "'";
    } else {
      command_line.operands.emplace_back(argument);
    }
  }
  return command_line;
}

int usage_error(const char* program, const char* usage, std::ostream& errors, const std::string& problem) {
  errors << program << ": " << problem << "\n"
         << usage << "Try '" << program << " --help' for more information.\n";
  return 2;
}

std::filesystem::path operand_path(std::string_view operand) {
#ifdef _WIN32
  return std::filesystem::path(std::u8string(operand.begin(), operand.end()));
#else
  return std::filesystem::path(operand);
#endif
}

void print_version(const char* program, std::ostream& out) { out << program << " " << GARVO_VERSION << "\n"; }

std::error_code open_operand(const std::filesystem::path& operand, host::File& file) {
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
  for (std::size_t got = 1; got > 0 && bytes.size() < limit;) {
    const std::size_t size = bytes.size();
    bytes.resize(size + std::min(BLOCK_SIZE, limit - size));
    error = host::read_some(file, bytes.data() + size, bytes.size() - size, got);
    bytes.resize(size + (error ? 0 : got));
    if (error) {
      break;
    }
  }
  host::release(file);
  return error;
}

// In UTF-8, as the operand was given, on every host.
std::string operand_name(const std::filesystem::path& operand) {
  if (operand == std::filesystem::path(STANDARD_INPUT_OPERAND)) {
    return std::string(STANDARD_INPUT_NAME);
  }
  const std::u8string name = operand.u8string();
  return std::string(name.begin(), name.end());
}

std::error_code output_error(const std::ostream& out) {
  if (out) {
    return {};
  }
  return {errno != 0 ? errno : EIO, std::generic_category()};
}

int write_error(const char* program, std::ostream& errors, std::error_code reason) {
  errors << program << ": write error: " << reason.message() << "\n";
  return 2;
}

int finish_output(const char* program, std::ostream& out, std::ostream& errors, int status) {
  out.flush();
  const std::error_code error = output_error(out);
  return error ? write_error(program, errors, error) : status;
}
