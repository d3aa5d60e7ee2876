// ConfigurateurZembrel: what the hand-off file's path names before the program writes there.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/core/TextForms.h"

namespace Platform {

enum class FileTarget {
    Absent,
    RegularFile,
    LinkToRegularFile, // a symbolic link whose target is a regular file
    DanglingLink, // a symbolic link whose target does not exist
    NotRegularFile, // a folder, a pipe, a device, a socket, or a link to one
};

FileTarget fileTarget(const UnicodeString &path);

// Whether the folder of `path` takes a new file, as the atomic replace needs for its temporary file.
bool folderTakesNewFiles(const UnicodeString &path);

} // namespace Platform
