/*
 * Turns folder macros into strings here, so that the tests include plain declarations.
 */
#include "tests/support/TestPaths.h"

QString TestProgramDir()
{
    return QStringLiteral(KORVEL_PROGRAM_DIR);
}

QString TestSourceDir()
{
    return QStringLiteral(KORVEL_SOURCE_DIR);
}

QString TestOutputDir()
{
    return QStringLiteral(KORVEL_TEST_OUTPUT_DIR);
}
