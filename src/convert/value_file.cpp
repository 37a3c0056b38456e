#include "convert/value_file.hpp"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

namespace {

constexpr int TEMPORARY_NAME_ATTEMPTS = 100;
// Another run may replace the value file while this one opens it.
constexpr int REACH_ATTEMPTS = 10;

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
  stream.access = reached;
  return {};
}

// Tries `make_file` with fresh temporary names beside `beside` until one is
// free. The host module has an interrupt remove the file of that name from
// the moment it is made.
template <class MakeFile>
std::error_code under_fresh_name(ValueFile& stream, const std::filesystem::path& beside, MakeFile make_file) {
  std::random_device random;
  std::error_code error;
  for (int attempt = 0; attempt < TEMPORARY_NAME_ATTEMPTS; ++attempt) {
    stream.temporary_path = temporary_path_for(beside, random);
    error = make_file(stream.temporary_path);
    if (!error) {
      return {};
    }
    if (error != std::errc::file_exists) {
      break;
    }
  }
  stream.temporary_path.clear();
  return error;
}

std::error_code create_named_temporary(ValueFile& stream, const std::filesystem::path& beside) {
  return under_fresh_name(stream, beside,
                          [&](const auto& path) { return host::create_exclusive(path, stream.temporary); });
}

// The temporary file for updating the value file in place lives in the
// system's temporary directory without a name, or loses its name at once:
// the open file holds the values, and nothing is left behind however the
// run ends.
std::error_code create_anonymous_temporary(ValueFile& stream) {
  std::error_code error;
  const auto directory = std::filesystem::temp_directory_path(error);
  if (error) {
    return error;
  }
  if (host::create_unnamed(directory, stream.temporary) == std::error_code{}) {
    return {};  // made without a name
  }
  if ((error = create_named_temporary(stream, directory / stream.target.filename())) ||
      (error = host::remove(stream.temporary_path))) {
    return error;
  }
  host::forget_on_interrupt();
  stream.temporary_path.clear();
  return {};
}

bool may_not_create(std::error_code error) {
  return error == std::errc::permission_denied || error == std::errc::operation_not_permitted;
}

// The temporary file gets no name until its values are complete, where the
// host allows: a run killed before then leaves nothing behind.
std::error_code create_replacement(ValueFile& stream) {
  if (host::create_unnamed(stream.target.parent_path(), stream.temporary) == std::error_code{}) {
    return {};
  }
  return create_named_temporary(stream, stream.target);
}

std::error_code open_temporary(ValueFile& stream) {
  const bool hard_linked = stream.earlier && stream.earlier->link_count > 1;
  if (!hard_linked) {
    const std::error_code error = create_replacement(stream);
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

void write_bytes(ValueFile& stream, std::string_view bytes) {
  while (!bytes.empty()) {
    if (stream.used == stream.buffer.size()) {
      flush_value_buffer(stream);
    }
    const std::size_t taken = std::min(bytes.size(), stream.buffer.size() - stream.used);
    std::copy(bytes.begin(), bytes.begin() + static_cast<long>(taken),
              stream.buffer.begin() + static_cast<long>(stream.used));
    stream.used += taken;
    bytes.remove_prefix(taken);
  }
}

namespace {

// Copies the `size` bytes of `from` into `to` at its current position.
std::error_code copy_values(host::File from, host::File to, std::uint64_t size, ValueFile& stream) {
  std::error_code error = host::rewind(from);
  for (std::uint64_t copied = 0; !error && copied < size;) {
    std::size_t count = 0;
    error = host::read_some(from, stream.buffer.data(), stream.buffer.size(), count);
    if (!error && count == 0) {
      error = std::make_error_code(std::errc::io_error);  // the temporary file came back short
    }
    if (!error) {
      error = host::write_all(to, stream.buffer.data(), count);
      copied += count;
    }
  }
  return error;
}

std::error_code make_durable(ValueFile& stream) {
  std::error_code error;
  if (stream.access && (error = host::copy_access(stream.temporary, *stream.access))) {
    return error;
  }
  return host::sync(stream.temporary);
}

// Names the unnamed temporary file beside the value file. Where the host
// will not, the values go to a named temporary file the usual way.
std::error_code name_temporary(ValueFile& stream) {
  const auto give_name = [&](const auto& path) { return host::give_name(stream.temporary, path); };
  if (under_fresh_name(stream, stream.target, give_name) == std::error_code{}) {
    return {};
  }
  host::File unnamed = stream.temporary;
  stream.temporary = {};
  std::error_code error = create_named_temporary(stream, stream.target);
  if (!error && !(error = copy_values(unnamed, stream.temporary, stream.size, stream))) {
    error = make_durable(stream);
  }
  host::release(unnamed);
  return error;
}

// The values reach stable storage before they take the value file's name,
// and the directory after, so that after a crash the name holds either the
// whole earlier file or the whole new one. An unnamed temporary file is
// named only then, and replaces the value file at once.
std::error_code replace_target(ValueFile& stream) {
  std::error_code error;
  if ((error = make_durable(stream))) {
    return error;
  }
  if (stream.temporary_path.empty()) {
    // Named and moved with nothing between, so that a run killed in between
    // leaves its temporary file behind only at that one step. Its values
    // are on disk already: closing it can lose nothing.
    if ((error = name_temporary(stream)) ||
        (error = host::replace(stream.temporary_path, stream.target, stream.earlier.has_value()))) {
      return error;
    }
    host::release(stream.temporary);
  } else if ((error = host::close(stream.temporary)) ||
             (error = host::replace(stream.temporary_path, stream.target, stream.earlier.has_value()))) {
    return error;  // Windows moves only a closed file
  }
  host::forget_on_interrupt();
  stream.temporary_path.clear();  // it is the value file now
  return host::sync_directory(stream.target.parent_path());
}

// Another run updating the same file in place waits for this one's lock, so
// that the two never mix their values in it.
std::error_code copy_into_target(ValueFile& stream) {
  std::error_code error = host::lock(stream.target_file);
  if (!error && !(error = copy_values(stream.temporary, stream.target_file, stream.size, stream)) &&
      !(error = host::truncate(stream.target_file, stream.size))) {
    error = host::sync(stream.target_file);
  }
  const std::error_code closed = host::close(stream.target_file);
  return error ? error : closed;
}

}  // namespace

bool open_value_file(ValueFile& stream, const std::filesystem::path& path) {
  host::watch_interrupts();
  stream.path = path;
  std::error_code error;
  for (int attempt = 1; attempt <= REACH_ATTEMPTS; ++attempt) {
    error = reach_target(stream);
    if (error != changed_while_opening()) {
      break;
    }
    // A file replaced under its name in the meantime: the name is reached anew.
    host::release(stream.target_file);
    stream.earlier.reset();
  }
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

bool open_backup_file(ValueFile& stream, const std::filesystem::path& path,
                      const std::filesystem::path& original) {
  host::watch_interrupts();
  stream.path = path;
  stream.target = path;  // the name itself: nothing it names now is reached
  host::FileIdentity access;
  std::error_code error = host::identify(original, access);
  if (!error) {
    stream.access = access;
    error = create_replacement(stream);
  }
  // A copy of a private file is private before it holds a byte of it; its
  // access is given again once it is written (make_durable), since a write
  // may clear a set-ID bit.
  if (!error) {
    error = host::copy_access(stream.temporary, access);
  }
  if (error) {
    stream.error = error;
    abandon_value_file(stream);
    return false;
  }
  return true;
}

void open_value_stream(ValueFile& stream, host::File output) {
  stream.temporary = output;
  stream.streamed = true;
}

bool commit_value_file(ValueFile& stream) {
  flush_value_buffer(stream);
  if (!stream.error && !stream.streamed) {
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
