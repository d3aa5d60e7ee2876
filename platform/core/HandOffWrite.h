// ConfigurateurZembrel: the rules by which the hand-off file is written: replaced whole or rewritten in place, never
// left half-written.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/core/TextForms.h"

#include <QStringList>

namespace Platform {

// Every line in the 8-bit code page followed by CR LF, nothing else. A file in a folder that takes new files is
// replaced atomically, once the new one is whole on the disk: a write or a sync that fails, a kill, leave the
// earlier file exactly as it was; through a symbolic link, the file it names is replaced so. A file of several
// names, or in a folder that takes none, is rewritten in place, its room taken first: a failure puts the old
// bytes back (a message says so when even that fails). A folder, pipe or device, and a link to nothing, are
// refused. A file that another program holds open (Windows) is tried again for about two seconds, then rewritten
// in place where that program shares writing, else refused with a reason that says so; a read-only file is
// refused at once. No temporary file is left. Raises Exception on failure with the system's reason, and EAbort
// when the user left meanwhile (Platform::workStillWanted()), the file then as it was.
void writeHandOffFile(const UnicodeString &fileName, const QStringList &lines);

} // namespace Platform

// The reasons the hand-off write gives, in the user's words (French typography: a no-break space (U+00A0)
// before : ; ! ? and inside guillemets).
namespace HandOffTexts {
UnicodeString cannotWrite(const UnicodeString &fileName, const UnicodeString &reason);
UnicodeString notARegularFile();
UnicodeString danglingLink();
// The disk did not confirm that it holds what was written.
UnicodeString syncFailed(const UnicodeString &reason);
// Why a rewrite stopped that the user left.
UnicodeString stopped();
// A rewrite in place that failed, and whose undoing failed too.
UnicodeString damaged(const UnicodeString &reason, const UnicodeString &restoreReason);
// Another program holds the file open and lets it be neither replaced nor rewritten.
UnicodeString heldByAnotherProgram();
} // namespace HandOffTexts
