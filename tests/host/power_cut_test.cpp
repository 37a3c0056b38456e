// A simulated power cut after every host call of a run that replaces the
// value file, or updates it in place, and of garvo-check --fix, which
// replaces the table after making its backup. A test layer follows the calls
// and, after each, builds every state of the directory that a power cut
// could leave: writes and truncations not yet synced lost, kept, or (writes)
// kept up to a 512-byte sector; creations, links, renames and removals not
// yet made durable by a sync of their own directory undone, in any mix. In
// each, the replaced file must hold the earlier file or the whole new one (in
// place, while the values are copied in, the new values up to some byte and
// the earlier file's after), and once the run has reported success, only the
// new one; a backup, where there is one, holds the earlier table whole, and
// is there wherever the table is fixed.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "convert/conversion.hpp"
#include "host/host_file.hpp"
#include "table/table_fix.hpp"
#include "test_support.hpp"

namespace {

using garvo_test::numbered_lines;
using garvo_test::tab_separated_lines;
using garvo_test::TemporaryDirectory;
using garvo_test::write_file;

constexpr std::size_t SECTOR_SIZE = 512;
using FileId = int;

// A write of `bytes` at `offset`, or a truncation to `truncated_to`.
struct PendingWrite {
  std::uint64_t offset;
  std::string bytes;
  std::optional<std::uint64_t> truncated_to{};
};

// One file as the disk has it and as the process sees it.
struct ModelFile {
  std::string durable;
  std::string current;
  std::vector<PendingWrite> pending;  // since the last sync
};

struct DirectoryChange {
  std::string name;            // the name made, or taken away
  std::optional<FileId> file;  // what it names after the change; none when it is removed
  std::string moved_from;      // a rename's old name
};

// The directory the run works in, and the files in it, as a power cut
// would find them.
class DiskModel {
 public:
  // `names` all name the earlier file.
  DiskModel(const std::filesystem::path& directory, const std::string& earlier,
            const std::vector<std::string>& names)
      : directory_(directory) {
    files_.push_back({earlier, earlier, {}});
    for (const auto& name : names) {
      durable_names_[name] = 0;
    }
    current_names_ = durable_names_;
  }

  void apply(host::Call call, const host::CallDetails& details) {
    switch (call) {
      case host::Call::open_existing_for_writing:
      case host::Call::create_through_link:
        if (const auto name = name_in_directory(details.path); name && current_names_.contains(*name)) {
          open_[details.file->handle] = {current_names_[*name], 0};
        }
        break;
      case host::Call::create_exclusive:
        if (const auto name = name_in_directory(details.path)) {
          files_.push_back({});
          open_[details.file->handle] = {last_file(), 0};
          change({*name, last_file(), {}});
        }
        break;
      case host::Call::create_unnamed:
        files_.push_back({});
        open_[details.file->handle] = {last_file(), 0};
        break;
      case host::Call::give_name:
        if (const auto name = name_in_directory(details.new_path)) {
          change({*name, open_.at(details.file->handle).file, {}});
        }
        break;
      case host::Call::replace:
        if (const auto from = name_in_directory(details.path), to = name_in_directory(details.new_path);
            from && to) {
          change({*to, current_names_.at(*from), *from});
        }
        break;
      case host::Call::remove:
        if (const auto name = name_in_directory(details.path)) {
          change({*name, std::nullopt, {}});
        }
        break;
      case host::Call::write:
        if (auto found = open_.find(details.file->handle); found != open_.end()) {
          ModelFile& file = files_[found->second.file];
          PendingWrite write{found->second.offset, std::string(details.bytes, details.size)};
          overlay(file.current, write);
          file.pending.push_back(std::move(write));
          found->second.offset += details.size;
        }
        break;
      case host::Call::truncate:
        if (auto found = open_.find(details.file->handle); found != open_.end()) {
          ModelFile& file = files_[found->second.file];
          PendingWrite truncation{0, {}, details.size};
          overlay(file.current, truncation);
          file.pending.push_back(std::move(truncation));
        }
        break;
      case host::Call::rewind:
        if (auto found = open_.find(details.file->handle); found != open_.end()) {
          found->second.offset = 0;
        }
        break;
      case host::Call::sync:
        if (auto found = open_.find(details.file->handle); found != open_.end()) {
          ModelFile& file = files_[found->second.file];
          file.durable = file.current;
          file.pending.clear();
        }
        break;
      case host::Call::sync_directory:
        // Only a sync of the directory itself makes its names durable.
        if (std::filesystem::weakly_canonical(details.path->empty() ? "." : *details.path) == directory_) {
          durable_names_ = current_names_;
          pending_changes_.clear();
        }
        break;
      case host::Call::close:
        open_.erase(details.file->handle);
        break;
      default:
        break;
    }
  }

  // What each of the `watched` names holds in every state a power cut could
  // leave now, in every mix; std::nullopt where a name is gone.
  template <class Check>
  void each_state_after_a_cut(const std::vector<std::string>& watched, Check check) const {
    for (std::uint64_t kept = 0; kept < (std::uint64_t{1} << pending_changes_.size()); ++kept) {
      std::map<std::string, FileId> names = durable_names_;
      for (std::size_t k = 0; k < pending_changes_.size(); ++k) {
        if ((kept >> k & 1) != 0) {
          redo(names, pending_changes_[k]);
        }
      }
      std::vector<std::optional<std::string>> state(watched.size());
      each_mix(names, watched, state, 0, check);
    }
  }

 private:
  struct OpenFile {
    FileId file;
    std::uint64_t offset;
  };

  std::optional<std::string> name_in_directory(const std::filesystem::path* path) const {
    if (path == nullptr || std::filesystem::weakly_canonical(path->parent_path()) != directory_) {
      return std::nullopt;
    }
    return path->filename().string();
  }

  FileId last_file() const { return static_cast<FileId>(files_.size() - 1); }

  // Every mix of what the watched names from `next` on may hold.
  template <class Check>
  void each_mix(const std::map<std::string, FileId>& names, const std::vector<std::string>& watched,
                std::vector<std::optional<std::string>>& state, std::size_t next, Check& check) const {
    if (next == watched.size()) {
      check(state);
      return;
    }
    const auto found = names.find(watched[next]);
    if (found == names.end()) {
      state[next].reset();
      each_mix(names, watched, state, next + 1, check);
      return;
    }
    for (const std::string& contents : contents_after_a_cut(files_[found->second])) {
      state[next] = contents;
      each_mix(names, watched, state, next + 1, check);
    }
  }

  void change(const DirectoryChange& change) {
    redo(current_names_, change);
    pending_changes_.push_back(change);
  }

  static void redo(std::map<std::string, FileId>& names, const DirectoryChange& change) {
    if (!change.moved_from.empty()) {
      if (!names.contains(change.moved_from)) {
        return;  // the file it moves was never made durable
      }
      names[change.name] = names[change.moved_from];
      names.erase(change.moved_from);
    } else if (change.file) {
      names[change.name] = *change.file;
    } else {
      names.erase(change.name);
    }
  }

  static void overlay(std::string& contents, const PendingWrite& write) {
    if (write.truncated_to) {
      contents.resize(*write.truncated_to);
      return;
    }
    if (contents.size() < write.offset + write.bytes.size()) {
      contents.resize(write.offset + write.bytes.size());
    }
    contents.replace(write.offset, write.bytes.size(), write.bytes);
  }

  // The write cut back to the last sector boundary it reaches.
  static PendingWrite torn(const PendingWrite& write) {
    if (write.truncated_to) {
      return write;
    }
    const std::uint64_t end = (write.offset + write.bytes.size()) / SECTOR_SIZE * SECTOR_SIZE;
    return {write.offset, write.bytes.substr(0, end > write.offset ? end - write.offset : 0)};
  }

  // The writes since the last sync: the first k kept, the next kept up to a
  // sector or lost, the rest lost; or every one kept up to a sector.
  static std::vector<std::string> contents_after_a_cut(const ModelFile& file) {
    std::vector<std::string> states;
    std::string contents = file.durable;
    for (std::size_t k = 0; k <= file.pending.size(); ++k) {
      states.push_back(contents);
      if (k < file.pending.size()) {
        std::string with_torn = contents;
        overlay(with_torn, torn(file.pending[k]));
        states.push_back(std::move(with_torn));
        overlay(contents, file.pending[k]);
      }
    }
    std::string every_one_torn = file.durable;
    for (const auto& write : file.pending) {
      overlay(every_one_torn, torn(write));
    }
    states.push_back(std::move(every_one_torn));
    return states;
  }

  std::filesystem::path directory_;
  std::vector<ModelFile> files_;
  std::map<std::string, FileId> durable_names_;
  std::map<std::string, FileId> current_names_;
  std::vector<DirectoryChange> pending_changes_;
  std::map<host::NativeHandle, OpenFile> open_;
};

struct CutCount {
  int steps = 0;
  long states = 0;
  long torn = 0;                // neither the earlier file nor the new one
  long mixed = 0;               // in place: the new values up to some byte, the earlier file's after
  long lost_after_success = 0;  // not the new file although the run had said it was done
  long backup_torn = 0;         // a backup that is not the earlier table whole
  long fixed_without_backup = 0;
};

DiskModel* active_model = nullptr;
std::function<void()> after_each_call;

struct Scenario {
  const char* name;
  bool unnamed_refused;  // a named temporary file from the start, as on Windows and some file systems
  bool in_place;         // the value file has a second name, and is updated in place
  bool fix = false;      // garvo-check --fix replaces the table, keeping it as it was as its backup
  // The file the run replaces, and what is watched: it, and its backup.
  std::vector<std::string> watched() const {
    return fix ? std::vector<std::string>{"garvo_data.txt", "garvo_data.txt~"}
               : std::vector<std::string>{"garvo_data.dat"};
  }
};

int run(const Scenario& scenario, const TemporaryDirectory& directory) {
  if (scenario.fix) {
    std::ostringstream out;
    FixedResult fixed;
    return fix_table({directory / "garvo_data.txt"}, out, out, fixed);
  }
  std::string errors;
  return convert_table(directory / "garvo_data.txt", directory / "garvo_data.dat", errors);
}

// Runs the scenario, following its calls; after each, `after_call` looks at
// the model.
int run_followed(const Scenario& scenario, const TemporaryDirectory& directory, DiskModel& model,
                 std::function<void()> after_call) {
  active_model = &model;
  after_each_call = std::move(after_call);
  host::set_call_recorder([](host::Call call, const host::CallDetails& details) {
    active_model->apply(call, details);
    after_each_call();
  });
  const int status = run(scenario, directory);
  host::set_call_recorder(nullptr);
  active_model = nullptr;
  after_each_call = nullptr;
  return status;
}

bool refuse_unnamed_files(host::Call call, host::InjectedFault& fault) {
  fault.error = std::make_error_code(std::errc::operation_not_supported);
  return call == host::Call::create_unnamed;
}

const Scenario SCENARIOS[] = {
    {"unnamed_temporary_file", false, false},
    {"named_temporary_file", true, false},
    {"updated_in_place", false, true},
    {"table_fixed", false, false, true},
    {"table_fixed_through_named_temporary_files", true, false, true},
};

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

std::string converted(const std::string& table) {
  TemporaryDirectory clean;
  write_file(clean / "garvo_data.txt", table);
  std::string errors;
  EXPECT_EQ(0, convert_table(clean / "garvo_data.txt", clean / "garvo_data.dat", errors));
  return garvo_test::read_file(clean / "garvo_data.dat");
}

class PowerCut : public testing::TestWithParam<Scenario> {};

TEST_P(PowerCut, AfterEveryCallTheReplacedFileIsTheEarlierOrTheWholeNewOne) {
  const Scenario& scenario = GetParam();
  // Fixing a table of tab-separated lines writes them with spaces.
  const std::string table = numbered_lines(0, 2000);
  const std::string new_output = scenario.fix ? table : converted(table);
  ASSERT_EQ(scenario.fix ? table.size() : 1'351'680U, new_output.size());
  // In place, an earlier file longer than the new one must be cut to size.
  const std::string earlier = scenario.fix        ? tab_separated_lines(0, 2000)
                              : scenario.in_place ? std::string(new_output.size() + 4096, 'e')
                                                  : std::string("earlier value file");
  const std::string replaced = scenario.watched().front();
  TemporaryDirectory directory;
  write_file(directory / "garvo_data.txt", table);
  write_file(directory / replaced, earlier);
  std::vector<std::string> names = {replaced};
  if (scenario.in_place) {
    std::filesystem::create_hard_link(directory / "garvo_data.dat", directory / "other_name.dat");
    names.push_back("other_name.dat");
  }

  DiskModel model(std::filesystem::canonical(directory.path()), earlier, names);
  CutCount count;
  const auto check_every_state = [&](bool run_done) {
    ++count.steps;
    model.each_state_after_a_cut(
        scenario.watched(), [&](const std::vector<std::optional<std::string>>& state) {
          ++count.states;
          const std::optional<std::string>& value_file = state.front();
          if (scenario.fix) {
            const std::optional<std::string>& backup = state.back();
            count.backup_torn += backup && backup != earlier;
            count.fixed_without_backup += value_file == new_output && backup != earlier;
          }
          const bool is_new = value_file == new_output;
          if (!is_new && value_file != earlier) {
            const bool mixed = scenario.in_place && value_file &&
                               garvo_test::partly_copied(*value_file, earlier, new_output);
            ++(mixed ? count.mixed : count.torn);
            if (mixed && run_done) {
              ++count.lost_after_success;
            }
          } else if (!is_new && run_done) {
            ++count.lost_after_success;
          }
        });
  };
  host::set_fault_injector(scenario.unnamed_refused ? refuse_unnamed_files : nullptr);
  const int status = run_followed(scenario, directory, model, [&] { check_every_state(false); });
  host::set_fault_injector(nullptr);
  ASSERT_EQ(0, status);
  check_every_state(true);
  std::cout << count.steps << " steps, " << count.states << " power-cut states, " << count.torn << " torn, "
            << count.mixed << " mixed while copying in place, " << count.lost_after_success
            << " losing the new file after the run said it was done, " << count.backup_torn
            << " with a torn backup, " << count.fixed_without_backup << " fixed without the backup\n";
  EXPECT_EQ(0, count.torn);
  EXPECT_EQ(0, count.lost_after_success);
  EXPECT_EQ(0, count.backup_torn);
  EXPECT_EQ(0, count.fixed_without_backup);
  EXPECT_GT(count.states, count.steps);  // the model saw the run's writes and names
  if (scenario.in_place) {
    EXPECT_GT(count.mixed, 0);  // the model saw the values copied in
  }
}

INSTANTIATE_TEST_SUITE_P(Replacement, PowerCut, testing::ValuesIn(SCENARIOS),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
