// The report as aligned plain text: the inputs as read (tower table, six
// parameters), the striking distances and ground factor at a few currents,
// and the four rates with their meaning.
#pragma once

#include <cstdio>

#include "report/report_data.h"

namespace egm {

void write_text_report(std::FILE *out, const report_data &data);

}  // namespace egm
