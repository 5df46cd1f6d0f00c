// Messages: the whole explanation however long the text, nothing a terminal
// acts on, and every exception a main leaves turned into a message and
// status 1.
#include "diagnostics/messages.h"

#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "diagnostics/display_name.h"
#include "diagnostics/run_main.h"

namespace {

TEST(Messages, WholeAndSafe) {
  // Used twice below: passed raw, all 10000 bytes must come out; through display_name, only 100
  // bytes from each end remain.
  const std::string long_name(10000, 'x');
  struct Case {
    const char *name;
    std::string text;   // the %s of the message
    std::string shown;  // the captured line
  };
  const Case cases[] = {
      {"10 kB of text, the explanation kept", long_name + " names two conductors",
       long_name + " names two conductors\n"},
      {"a long name through display_name", egm::display_name(long_name) + " names two conductors",
       "\"" + std::string(100, 'x') + "..." + std::string(100, 'x') +
           "\" (10000 bytes) names two conductors\n"},
      {"ESC and BEL raw in a message", "\"X\x1B[2J\x07\" names two conductors",
       "\"X\\x1B[2J\\x07\" names two conductors\n"},
      {"a byte that is no UTF-8", "tower Tr\xE4ger", "tower Tr\\xE4ger\n"},
  };
  for (const Case &c : cases) {
    egm::message_capture capture;
    // The text goes in as an argument, never as the format, so a percent sign in it is not read as
    // a conversion. The newline each expected line ends in comes from report_error.
    egm::report_error("%s", c.text.c_str());
    EXPECT_EQ(capture.text(), c.shown) << c.name;
  }
}

TEST(RunMain, EveryExceptionEndsWithAMessageAndStatusOne) {
  struct Case {
    const char *name;
    // A plain function pointer, so the lambdas below can convert to it only while they capture
    // nothing.
    void (*body)();
    std::string shown;
  };
  // 2^62 doubles exceed what a vector can hold, so reserve throws std::length_error before
  // allocating. The case after it throws the same type with other words, so the type alone cannot
  // choose the message.
  const Case cases[] = {
      {"memory exhausted", [] { throw std::bad_alloc(); }, "out of memory\n"},
      {"the library's terse text", [] { throw std::invalid_argument("stoul"); },
       "stopped by an internal error (stoul)\n"},
      {"a table beyond memory", [] { std::vector<double>(1).reserve(std::size_t(1) << 62); },
       "out of memory: a table larger than memory can hold\n"},
      {"the program's own words", [] { throw std::length_error("the figures sent by a rank end early"); },
       "the figures sent by a rank end early\n"},
      {"anything else", [] { throw 42; }, "stopped by an error of unknown kind\n"},
  };
  for (const Case &c : cases) {
    egm::message_capture capture;
    EXPECT_EQ(egm::run_main([&] {
                // The body would return 0, so a status of 1 can only come from the exception.
                c.body();
                return 0;
              }),
              1)
        << c.name;
    EXPECT_EQ(capture.text(), c.shown) << c.name;
  }
  // With no exception the body's own status passes through; 2 differs from both success and the
  // failure status.
  EXPECT_EQ(egm::run_main([] { return 2; }), 2);
}

TEST(RunMainDeathTest, AnExceptionLeavingAThreadEndsWithAMessage) {
  // This style runs the test binary afresh for the child instead of continuing from a bare fork,
  // which matters once threads are involved.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(egm::run_main([] {
                // An exception leaving a thread's function calls std::terminate; it does not reach
                // join or a catch around the body.
                std::thread([] { throw std::runtime_error("lost in a thread"); }).join();
                return 0;
              }),
              testing::ExitedWithCode(1), "^egmshield: lost in a thread\n$");
}

}  // namespace
