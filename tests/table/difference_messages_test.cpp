// The words of a difference message that count a run's further records.
#include "table/difference_messages.hpp"

#include <gtest/gtest.h>

namespace {

TEST(DifferenceMessages, CountTheRecordsAfterTheFirstInWords) {
  EXPECT_EQ("", and_so_do_the_next(0));
  EXPECT_EQ(", and so does the next record", and_so_do_the_next(1));
  EXPECT_EQ(", and so do the next 2 records", and_so_do_the_next(2));
  EXPECT_EQ(", and so do the next 33,790 records", and_so_do_the_next(33790));
}

}  // namespace
