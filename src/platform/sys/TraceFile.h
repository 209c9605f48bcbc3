#pragma once

#include <QString>

namespace platform {

// Saves a statement to a text file of a fixed name in the current directory,
// replacing what the file held. Write failures are not reported.
void writeTraceFile(const QString& fileName, const QString& statement);

// The same for a statement saved before it runs where a file that cannot be
// written must stop the command: throws AppError ("Cannot create file ...").
void writeTraceFileOrThrow(const QString& fileName, const QString& statement);

} // namespace platform
