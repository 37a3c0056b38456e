/*
 * Words a grid finding as one message, its departure choosing the sentence. Most sentences set the
 * record the line is against the one its index fields name. The finding has to carry what its
 * departure needs: `next_named` for swapped and extra lines, `named` for a repeated record.
 */
#include "table/grid_message.hpp"

#include "text/diagnostics.hpp"

namespace {

// "this line is record 41 (1,2,8), but its index fields name (1,2,9)".
std::string what_the_line_names(const GridFinding& finding) {
  std::string which = "this line is " + record_name(finding.record) + ", but ";
  // Blank is asked first, so a blank line is never told as one whose index fields name no grid
  // point.
  which += finding.blank   ? "it is blank"
           : finding.named ? "its index fields name " + grid_indices(*finding.named)
                           : "its index fields name no grid point";
  return which;
}

}  // namespace

std::string grid_message(const GridFinding& finding) {
  // Not every departure has a named record, so the name is left empty there rather than read from
  // an empty optional.
  const std::string named_record_name = finding.named ? record_name(*finding.named) : std::string();
  switch (finding.departure) {
    case GridDeparture::blank_first_line:
      return "this line is " + record_name(finding.record) + ", but its index fields name " +
             named_record_name +
             ": the blank first line is record 1, and shifts every record after it by one";
    case GridDeparture::other_order:
      return "the index fields run the first index fastest (1 1 1, then 2 1 1), but the converter's "
             "records run the last one fastest (1 1 1, then 1 1 2): the grid is not checked further";
    case GridDeparture::swapped:
      // With record 1 naming 2 and the next line naming 1, it reads: this line is record 2
      // (1,1,2), but its index fields name (1,1,3), and the next line's (1,1,2).
      return what_the_line_names(finding) + ", and the next line's " + grid_indices(*finding.next_named) +
             ": the two lines are swapped";
    case GridDeparture::extra_line:
      return what_the_line_names(finding) + ", and the next line's index fields name " +
             grid_indices(*finding.next_named) + ": " + (finding.blank ? "a blank" : "an extra") +
             " line here shifts every record after it by one";
    case GridDeparture::no_grid_point:
      return what_the_line_names(finding);
    case GridDeparture::typo:
      return what_the_line_names(finding) + ": a typo, since the lines around it are in step";
    case GridDeparture::missing:
      return "this line is " + record_name(finding.record) + ", but its index fields name " +
             named_record_name + ": " +
             (finding.missing == 1 ? "a record line is" : grouped(finding.missing) + " record lines are") +
             " missing before line " + std::to_string(finding.at.line);
    case GridDeparture::repeated:
      return "this line is " + record_name(finding.record) + ", but its index fields name " +
             named_record_name + ": record " + grid_indices(*finding.named) + " appears twice";
  }
  // Reached only by a departure none of the cases handles, which gives an empty message.
  return {};
}
