#pragma once

namespace harness {

// The formats a run can be reported in.
enum class ReportFormat { pretty, terse, json, junit };

}  // namespace harness
