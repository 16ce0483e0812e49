#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

// The test program's console report, taken apart line by line.
namespace fault_injection {

struct ConsoleReport {
    std::string running_line;                     // "running N tests"
    std::vector<std::string> passed;              // from "test NAME ... ok", in printed order
    std::vector<std::string> failed;              // from "test NAME ... FAILED", in printed order
    std::vector<std::string> finished;            // both, in printed order
    std::map<std::string, std::string> captured;  // failures section: name -> captured output
    std::vector<std::string> failure_list;        // names listed under the closing "failures:"
    std::string summary_line;                     // "test result: ..."
};

ConsoleReport parse_console_report(std::string_view text);

}  // namespace fault_injection
