/*
 * Checks the XML report built from a run, first as one complete document and then through
 * fragments for class names, escaping and failure kinds. Runs go through render, while the listing
 * test calls the formatter directly since listing is no part of a run.
 */
#include "report/junit_formatter.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "report/sample_run.hpp"

namespace harness {
namespace {

using testing::completed;
using testing::make_run;
using testing::mixed_run;
using testing::render;

TEST(JunitFormatter, OneDocumentWithCountsCasesAndFailureOutput) {
    // The opening testsuite tag carries the totals, so it can't be written before the results are
    // known. Times are in seconds, 12 ms giving 0.012. Line breaks stand in ordinary literals
    // because a raw one would keep the backslash and the n.
    const std::string expected =
        R"(<?xml version="1.0" encoding="UTF-8"?><testsuites>)"
        R"(<testsuite name="test" package="test" id="0" errors="0" failures="2" tests="4" skipped="1" >)"
        R"(<testcase classname="integration" name="alpha_passes" time="0.012"/>)"
        R"(<testcase classname="integration" name="delta_fails_silently" time="0.003">)"
        R"(<failure type="assert"/></testcase>)"
        R"(<testcase classname="integration" name="beta_fails" time="0.5">)"
        R"(<failure type="assert"/><system-out>beta says 1 &lt; 2 &amp; &quot;fine&quot;)"
        "\n"
        R"(thread &apos;beta_fails&apos; failed at tests/t.cpp:7:5:)"
        "\nboom\n"
        R"(</system-out></testcase>)"
        R"(<testcase classname="integration" name="gamma_ignored" time="0"><skipped/></testcase>)"
        R"(<system-out/><system-err/></testsuite></testsuites>)"
        "\n";
    EXPECT_EQ(render("junit", FormatterSettings{}, mixed_run()), expected);
}

TEST(JunitFormatter, ClassNamesFollowTheKindOfTest) {
    TestAttributes unit;
    unit.kind = TestKind::unit;
    TestAttributes documentation;
    documentation.kind = TestKind::documentation;
    CompletedTest unmet = completed("unmet", TestOutcome::failed_with_message, "", 1);
    unmet.message = "did <not> fail";
    FormatterSettings settings;
    settings.show_output = true;
    // A unit test's name is cut at its last "::", so parser::tokens::splits gives class
    // parser::tokens and name splits; without a "::" the class is "unit". A documentation test is
    // cut at " - " instead.
    const std::string text = render(
        "junit", settings,
        make_run({completed("parser::tokens::splits", TestOutcome::passed, "said\x02", 1, unit),
                  completed("lonely", TestOutcome::passed, "", 1, unit),
                  completed("src/lib.rs - add (line 5)", TestOutcome::passed, "", 1, documentation),
                  unmet, completed("slow", TestOutcome::failed_time_limit, "", 1)}));
    // XML 1.0 forbids the character 0x02 even as a numeric reference, so it is replaced by U+FFFD
    // instead of being escaped.
    EXPECT_NE(text.find(R"(<testcase classname="parser::tokens" name="splits" time="0.001">)"
                        "<system-out>said\xEF\xBF\xBD</system-out></testcase>"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(R"(<testcase classname="unit" name="lonely" time="0.001"/>)"),
              std::string::npos);
    // The x delimiter is needed because the text itself contains a parenthesis followed by a
    // quote, which would end a plain raw string early.
    EXPECT_NE(text.find(R"x(<testcase classname="src/lib.rs" name="add (line 5)" time="0.001"/>)x"),
              std::string::npos);
    EXPECT_NE(text.find(R"(<failure message="did &lt;not&gt; fail" type="assert"/>)"),
              std::string::npos);
    // Exceeding the time limit changes the failure type from "assert" to "timeout".
    EXPECT_NE(text.find(R"(<failure type="timeout"/>)"), std::string::npos);
}

// A listing is plain text even in this format, with no XML around it.
TEST(JunitFormatter, ListsLikeThePrettyFormat) {
    std::ostringstream out;
    JunitFormatter formatter(out, FormatterSettings{});
    formatter.list_started();
    formatter.test_listed(TestEntry{"native_setup", nullptr, {}});
    formatter.list_finished(ListSummary{1, 0, 0});
    EXPECT_EQ(out.str(), "native_setup: test\n\n1 test, 0 benchmarks\n");
}

}  // namespace
}  // namespace harness
