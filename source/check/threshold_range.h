// Thresholds in the range format of the Monitoring Plugins development
// guidelines: [@]START:END, where START defaults to 0 and may be ~ (minus
// infinity) and END may be left out (infinity); a value outside the range
// alerts, or inside it after @. One exception, since days left alert when
// they run low: a bare number N (no colon) is N:, "fewer than N".
#pragma once

#include <cstddef>

struct threshold_range {
    double start;
    double end;
    bool inside;    // @: alert inside the range
    char text[48];  // as performance data shows it (N for a bare N:)
};

// Reads text into *range. False for anything else than a range.
bool read_range(const char* text, threshold_range& range);

// Whether value alerts under range.
bool alerts(const threshold_range& range, double value);
