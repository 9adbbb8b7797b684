#pragma once

// Employee photos live in the folder "Photos" of the program folder under bare file names.

#include <QString>

// The stored name of an employee's photo: the id as eight lower-case hex digits and the
// extension of the given file (letters and digits only; none when it has another form).
QString PhotoNameFor(int employeeId, const QString& givenPath);
// The full path of a stored photo name; empty unless the name is a bare file name that stays
// inside Photos/ (no separators, not "." or "..", no control characters).
QString PhotoPath(const QString& storedName);
