#pragma once

#include <QString>

namespace platform {

// Saves a statement to a text file of a fixed name in the current directory,
// replacing what the file held. Write failures are not reported.
void writeTraceFile(const QString& fileName, const QString& statement);

} // namespace platform
