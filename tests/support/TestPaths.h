#pragma once

#include <QString>

// Folders of this build, for tests. Kept out of the compiler's command line of every test so that
// two checkouts compile identical test objects (and share the compiler cache).
QString TestProgramDir();  // the built program folder (bin/)
QString TestSourceDir();   // the source tree
QString TestOutputDir();   // where tests leave pictures and files to look at
