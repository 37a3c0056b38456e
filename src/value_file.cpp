#include "value_file.hpp"

#include <cstdint>
#include <random>
#include <string>

namespace {

constexpr int TEMPORARY_NAME_ATTEMPTS = 100;

class ValueFileErrors : public std::error_category {
 public:
  const char* name() const noexcept override { return "value file"; }
  std::string message(int) const override { return "the file changed while it was being opened"; }
};

// The path named another file by the time its link was resolved.
std::error_code changed_while_opening() {
  static const ValueFileErrors category;
  return {1, category};
}

std::filesystem::path temporary_path_for(const std::filesystem::path& path, std::random_device& random) {
  constexpr char HEX_DIGITS[] = "0123456789abcdef";
  std::string suffix = ".tmp-";
  for (std::uint32_t bits = random(), k = 0; k < 8; ++k, bits >>= 4) {
    suffix += HEX_DIGITS[bits & 0xF];
  }
  std::filesystem::path temporary = path;
  temporary += suffix;
  return temporary;
}

// Opens the file that the values will go to, as a program that writes to
// `stream.path` would reach it: through a symbolic link, and through a
// dangling one to create the file it names. The kernel decides which links
// may be followed; the replacement then goes to the very file it reached.
std::error_code reach_target(ValueFile& stream) {
  std::error_code error = host::open_existing_for_writing(stream.path, stream.target_file);
  if (error == std::errc::no_such_file_or_directory && host::is_symbolic_link(stream.path)) {
    error = host::create_through_link(stream.path, stream.target_file);
  }
  if (error == std::errc::no_such_file_or_directory) {
    stream.target = stream.path;  // a new value file
    return {};
  }
  if (error) {
    return error;
  }
  host::FileIdentity reached;
  host::FileIdentity named;
  if ((error = host::identify(stream.target_file, reached)) ||
      (error = host::resolve(stream.path, stream.target)) || (error = host::identify(stream.target, named))) {
    return error;
  }
  if (named.device != reached.device || named.inode != reached.inode) {
    return changed_while_opening();
  }
  stream.earlier = reached;
  return {};
}

// Creates a temporary file named after `beside`, and has an interrupt remove it.
std::error_code create_temporary(ValueFile& stream, const std::filesystem::path& beside) {
  std::random_device random;
  std::error_code error;
  for (int attempt = 0; attempt < TEMPORARY_NAME_ATTEMPTS; ++attempt) {
    stream.temporary_path = temporary_path_for(beside, random);
    error = host::create_exclusive(stream.temporary_path, stream.temporary);
    if (!error) {
      host::remove_on_interrupt(stream.temporary_path);
      return {};
    }
    if (error != std::errc::file_exists) {
      break;
    }
  }
  stream.temporary_path.clear();
  return error;
}

// The temporary file for updating the value file in place lives in the
// system's temporary directory and loses its name at once: the open file
// holds the values, and nothing is left behind however the run ends.
std::error_code create_anonymous_temporary(ValueFile& stream) {
  std::error_code error;
  const auto directory = std::filesystem::temp_directory_path(error);
  if (error || (error = create_temporary(stream, directory / stream.target.filename()))) {
    return error;
  }
  if ((error = host::remove(stream.temporary_path))) {
    return error;
  }
  host::forget_on_interrupt();
  stream.temporary_path.clear();
  return {};
}

bool may_not_create(std::error_code error) {
  return error == std::errc::permission_denied || error == std::errc::operation_not_permitted;
}

std::error_code open_temporary(ValueFile& stream) {
  const bool hard_linked = stream.earlier && stream.earlier->link_count > 1;
  if (!hard_linked) {
    const std::error_code error = create_temporary(stream, stream.target);
    if (!error) {
      host::release(stream.target_file);  // the replacement takes its place
      return {};
    }
    if (!stream.earlier || !may_not_create(error)) {
      return error;
    }
  }
  // Replacing would split the hard links, or is not allowed here: the file
  // that is there takes the values itself.
  stream.in_place = true;
  return create_anonymous_temporary(stream);
}

}  // namespace

void flush_value_buffer(ValueFile& stream) {
  if (!stream.error && stream.used > 0) {
    stream.error = host::write_all(stream.temporary, stream.buffer.data(), stream.used);
    stream.size += stream.used;
  }
  stream.used = 0;
}

namespace {

// The values reach stable storage before they take the value file's name,
// and the directory after, so that after a crash the name holds either the
// whole earlier file or the whole new one.
std::error_code replace_target(ValueFile& stream) {
  std::error_code error;
  if ((stream.earlier && (error = host::copy_access(stream.temporary, *stream.earlier))) ||
      (error = host::sync(stream.temporary)) || (error = host::close(stream.temporary)) ||
      (error = host::replace(stream.temporary_path, stream.target, stream.earlier.has_value()))) {
    return error;
  }
  host::forget_on_interrupt();
  stream.temporary_path.clear();  // it is the value file now
  return host::sync_directory(stream.target.parent_path());
}

std::error_code copy_into_target(ValueFile& stream) {
  std::error_code error = host::rewind(stream.temporary);
  for (std::uint64_t copied = 0; !error && copied < stream.size;) {
    std::size_t count = 0;
    error = host::read_some(stream.temporary, stream.buffer.data(), stream.buffer.size(), count);
    if (!error && count == 0) {
      error = std::make_error_code(std::errc::io_error);  // the temporary file came back short
    }
    if (!error) {
      error = host::write_all(stream.target_file, stream.buffer.data(), count);
      copied += count;
    }
  }
  if (!error && !(error = host::truncate(stream.target_file, stream.size))) {
    error = host::sync(stream.target_file);
  }
  const std::error_code closed = host::close(stream.target_file);
  return error ? error : closed;
}

}  // namespace

bool open_value_file(ValueFile& stream, const std::filesystem::path& path) {
  stream.path = path;
  std::error_code error = reach_target(stream);
  if (!error) {
    error = open_temporary(stream);
  }
  if (error) {
    stream.error = error;
    abandon_value_file(stream);
    return false;
  }
  return true;
}

bool commit_value_file(ValueFile& stream) {
  flush_value_buffer(stream);
  if (!stream.error) {
    stream.error = stream.in_place ? copy_into_target(stream) : replace_target(stream);
  }
  abandon_value_file(stream);  // whatever is left of the temporary file
  return !stream.error;
}

void abandon_value_file(ValueFile& stream) {
  host::release(stream.temporary);
  host::release(stream.target_file);
  if (!stream.temporary_path.empty()) {
    host::remove(stream.temporary_path);
    host::forget_on_interrupt();
    stream.temporary_path.clear();
  }
}
